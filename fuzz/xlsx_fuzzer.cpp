// Feeds any bytes to the .xlsx reader (zip package, XML parts) and the lookups after it.
#include "fieldlist/workbook_error.h"
#include "fieldlist/xlsx_reader.h"
#include "fuzz/exercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sorrelby::SheetCells cells;
    try {
        sorrelby::readXlsxMemory(data, size, cells);
        sorrelby::exerciseSheet(cells);
    } catch (const sorrelby::WorkbookError&) {
    }
    return 0;
}
