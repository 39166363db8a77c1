// What the workbook fuzzers do with a workbook once read, as a run would.
#pragma once

#include "fieldlist/field_index.h"
#include "fieldlist/field_list_book.h"
#include "fieldlist/sheet_cells.h"

namespace sorrelby {

/// What a run does with a workbook after reading it: seal the cells, index column 5, list the names
/// and look each one up again, read coordinates.
inline void exerciseSheet(SheetCells& cells)
{
    cells.finish();
    FieldIndex index;
    index.build(cells);
    for (std::uint32_t row = 1; row <= index.lastRow() + 1; ++row) {
        for (const char* mark : { ".", "," }) {
            std::string name = cellText(cells.value(row, FieldIndex::nameColumn), mark);
            index.find(name, mark);
        }
        cells.value(row, 3);
        cells.value(row, 4);
    }
}

} // namespace sorrelby
