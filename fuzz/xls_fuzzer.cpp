// Feeds any bytes to the .xls reader (OLE2 compound file, BIFF records) and the lookups after it.
#include "fieldlist/workbook_error.h"
#include "fieldlist/xls_reader.h"
#include "fuzz/exercise.h"
#include "fuzz/leak_suppressions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sorrelby::SheetCells cells;
    try {
        sorrelby::readXlsMemory(data, size, cells);
        sorrelby::exerciseSheet(cells);
    } catch (const sorrelby::WorkbookError&) {
    }
    return 0;
}
