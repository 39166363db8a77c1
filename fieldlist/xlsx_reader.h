// Reading the first worksheet of an .xlsx workbook (Office Open XML).
#pragma once

#include "fieldlist/sheet_cells.h"

#include <cstddef>
#include <string>

namespace sorrelby {

/// Reads the first worksheet of an Office Open XML workbook (.xlsx, .xlsm; transitional or strict).
/// Throws WorkbookError with the reason (without the file's name) when the file is no such
/// workbook or is damaged.
void readXlsxFile(const std::string& path, SheetCells& cells);
/// The same for a package held in memory.
void readXlsxMemory(const void* data, std::size_t size, SheetCells& cells);

/// Text with the _xHHHH_ escapes of Office Open XML strings turned into their characters.
std::string decodeXmlEscapes(std::string_view text);

} // namespace sorrelby
