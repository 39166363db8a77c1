// Reading the first worksheet of an .xls workbook (BIFF5 or BIFF8 in an OLE2 compound file).
#pragma once

#include "fieldlist/sheet_cells.h"

#include <cstddef>
#include <string>

namespace sorrelby {

/// Reads the first worksheet of a binary workbook (BIFF8 of Excel 97 and later, or BIFF5 of
/// Excel 5 and 95) held in an OLE2 compound file. Throws WorkbookError with the reason (without
/// the file's name) when the file is no such workbook, is encrypted or is damaged.
void readXlsFile(const std::string& path, SheetCells& cells);
/// The same for a compound file held in memory.
void readXlsMemory(const void* data, std::size_t size, SheetCells& cells);

} // namespace sorrelby
