#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sorrelby {

/// A workbook that cannot be opened or read, or a field lookup that fails.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The value of one cell of the first worksheet.
struct cellValue {
    enum class kind { empty, text, number, date, boolean };
    kind type = kind::empty;
    std::string text;   ///< text (UTF-8), or the code of an error value ("#DIV/0!")
    double number = 0;  ///< number; for a date the serial day number in the workbook's date system
    bool boolean = false;
    int year = 0, month = 0, day = 0; ///< calendar date of a date cell
};

/// The field list workbook: .xls (BIFF5/BIFF8) or .xlsx, told apart by content. One object lives
/// as long as the window; open() replaces its content, a failed open keeps the earlier content.
class fieldListBook {
public:
    fieldListBook();
    ~fieldListBook();
    fieldListBook(const fieldListBook&) = delete;
    fieldListBook& operator=(const fieldListBook&) = delete;

    /// Opens the workbook at path. Throws WorkbookError (naming the file and the reason) on failure,
    /// leaving the earlier content in place.
    void open(const std::string& path);
    /// Drops the content.
    void close();
    bool isOpen() const;

    /// Value of the cell at (row, column) of the first worksheet, both counted from 1.
    cellValue cell(int row, int column) const;

    /// Column-5 names from row 2 down to the row above the first empty cell below row 2, in their
    /// text forms (numbers in general form with decimalMark, dates YYYY-MM-DD). Throws
    /// WorkbookError when row 2 is empty or no workbook is open.
    std::vector<std::string> fieldNames(const std::string& decimalMark = ".") const;

    /// Row of the first column-5 cell, from row 1, that equals fieldName by the cell's kind; no row
    /// when not found. Throws WorkbookError when fieldName cannot be converted for a number, date or
    /// Boolean cell met on the way. Answers from an index built on open, with the same results and
    /// errors as the row-by-row search.
    std::optional<int> findFieldRow(const std::string& fieldName, const std::string& decimalMark = ".") const;

    /// Latitude (column 3) and longitude (column 4) of row; number cells or text that reads as a
    /// number. Throws WorkbookError for an empty cell or a text that is not a number.
    std::pair<double, double> readFieldCoordinates(int row, const std::string& decimalMark = ".") const;

private:
    struct content;
    std::unique_ptr<content> m_content;
};

/// True when the file starts like a workbook (OLE2 signature or a zip), not a CSV text.
bool looksLikeWorkbook(const std::string& path);

} // namespace sorrelby
