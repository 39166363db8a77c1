// The workbook fuzzers' seeds and regressions: each file opens or fails cleanly.
#include "fieldlist/field_list_book.h"
#include "fuzz/leak_suppressions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace sorrelby;
namespace fs = std::filesystem;

// Every input the workbook fuzzers found harmful once (fuzz/regressions) and every seed of theirs
// (fuzz/corpus) either opens or fails with a WorkbookError; under the sanitizers this also checks
// memory use. The other fuzzers' files are no workbooks.
TEST(FuzzCorpus, EveryFileOpensOrFailsCleanly)
{
    int files = 0;
    for (const char* folder : { "regressions/xls", "regressions/xlsx", "corpus/xls", "corpus/xlsx" }) {
        fs::path root = fs::path(SORRELBY_FUZZ_FILES) / folder;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().filename().string().front() == '.'
                || entry.path().extension() == ".md")
                continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            fieldListBook book;
            try {
                book.openMemory(bytes.data(), bytes.size(), entry.path().filename().string());
                auto names = book.fieldNames();
                for (const auto& name : names)
                    if (auto row = book.findFieldRow(name))
                        book.readFieldCoordinates(*row);
            } catch (const WorkbookError&) {
            }
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}
