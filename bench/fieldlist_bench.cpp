// Times the field list workbook as a run uses it: open and list the names, then look every name up
// and read its coordinates. For scale, the row-by-row search (every lookup from row 1, cell by
// cell) is timed on a sample of names and its full cost extrapolated.
//
//     sorrelby-bench-fieldlist [--repeat N] WORKBOOK...
#include "fieldlist/field_list_book.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace sorrelby;
using Clock = std::chrono::steady_clock;

namespace {

// The steady clock never runs backwards, so a change of the system time during a run can't distort
// or negate the result.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's times in run order. Needs at least one value, which
// a repeat count of 1 or more ensures. An even count gives the upper of the two middle values: of
// 4 times, the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The lookup without an index: from row 1, one cell at a time (text names only, as in the bench data).
std::optional<int> rowByRow(const fieldListBook& book, const std::string& name)
{
    for (int row = 1;; ++row) {
        if (cellText(book.cell(row, 5)) == name)
            return row;
        // The search looks one row ahead and ends at the first empty cell in column 5, so names
        // below a gap are not found.
        if (book.cell(row + 1, 5).type == CellValue::Kind::empty)
            return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv)
{
    int repeat = 5;
    std::vector<std::string> files;
    const char* usage = "usage: sorrelby-bench-fieldlist [--repeat N] WORKBOOK...\n";
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::printf(
                "%sTimes opening each workbook, listing its names and looking every name up.\n", usage);
            return 0;
        }
        if (argument == "--repeat") {
            // A missing value and text that doesn't start with a number both become 0, which the
            // check below rejects.
            int value = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
            if (value < 1) {
                std::fprintf(
                    stderr, "sorrelby-bench-fieldlist: --repeat needs a whole number of 1 or more\n");
                return 2;
            }
            repeat = value;
            ++i;
        } else if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "sorrelby-bench-fieldlist: unknown option %s\n%s", argument.c_str(), usage);
            return 2;
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    std::printf("%-28s %8s %12s %14s %14s %16s\n", "workbook", "names", "open+list s", "lookups s",
        "per lookup us", "row-by-row est s");
    for (const auto& file : files) {
        std::vector<double> openTimes, lookupTimes;
        std::size_t names = 0;
        double rowByRowEstimate = 0;
        try {
            for (int run = 0; run < repeat; ++run) {
                // A new book for each run, so nothing the object holds from the run before
                // shortens the opening or the lookups.
                fieldListBook book;
                auto start = Clock::now();
                book.open(file);
                std::vector<std::string> list = book.fieldNames();
                openTimes.push_back(secondsSince(start));
                names = list.size();

                start = Clock::now();
                // Summing the coordinates uses every result, so the compiler can't drop the reads
                // being timed.
                double checksum = 0;
                for (const auto& name : list) {
                    if (auto row = book.findFieldRow(name))
                        checksum += book.readFieldCoordinates(*row).first;
                }
                lookupTimes.push_back(secondsSince(start));
                if (checksum == 0)
                    std::fprintf(stderr, "no coordinates read\n");

                if (run == 0) {
                    const std::size_t sample = std::min<std::size_t>(200, list.size());
                    start = Clock::now();
                    // Spreads the sample over the whole list, because a row-by-row search costs
                    // more the deeper the name lies. With 1000 names and a sample of 200 it takes
                    // every fifth: 0, 5, up to 995.
                    for (std::size_t i = 0; i < sample; ++i)
                        rowByRow(book, list[i * list.size() / sample]);
                    // Scales the sample to the full list: 0.4 s for 200 names becomes 2 s for
                    // 1000.
                    rowByRowEstimate = secondsSince(start) / static_cast<double>(sample)
                        * static_cast<double>(list.size());
                }
            }
        } catch (const WorkbookError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
        // name.
        std::string name = file.substr(file.find_last_of('/') + 1);
        double lookups = median(lookupTimes);
        std::printf("%-28s %8zu %12.3f %14.3f %14.2f %16.1f\n", name.c_str(), names, median(openTimes),
            lookups, lookups / static_cast<double>(names) * 1e6, rowByRowEstimate);
    }
    return 0;
}
