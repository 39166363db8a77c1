// How a field list file is read: as a workbook or as a CSV list.
#pragma once

#include <functional>
#include <string_view>

namespace sorrelby {

enum class FieldListKind { workbook, csv };

/// True for a file name ending ".xls" or ".xlsx" in any case: such a file must be a workbook,
/// whatever it holds.
bool namedAsWorkbook(std::string_view path);

/// A workbook by its name, else by its first bytes, else a CSV list. startsAsWorkbook is asked only
/// when the name does not decide, so that a file named as a workbook is never opened to be told.
FieldListKind fieldListKind(std::string_view path, const std::function<bool()>& startsAsWorkbook);

} // namespace sorrelby
