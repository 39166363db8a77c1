// The value of one cell of a field list's first worksheet.
#pragma once

#include <string>

namespace sorrelby {

/// The value of one cell of the first worksheet.
struct CellValue {
    enum class Kind { empty, text, number, date, boolean };
    Kind type = Kind::empty;
    std::string text; ///< text (UTF-8), or the code of an error value ("#DIV/0!")
    double number = 0; ///< number; for a date the serial day number in the workbook's date system
    bool boolean = false;
    int year = 0, month = 0, day = 0; ///< calendar date of a date cell
};

} // namespace sorrelby
