// The field list workbook: opening it, its field names, a field's row and coordinates.
#pragma once

#include "fieldlist/cell_value.h"
#include "fieldlist/workbook_error.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorrelby {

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
    /// Opens a workbook held in memory, as open() does for a file; name stands for the file in
    /// messages.
    void openMemory(const void* data, std::size_t size, const std::string& name);
    /// Drops the content.
    void close();
    bool isOpen() const;
    /// Path (or name) of the open workbook; empty when none is open.
    std::string path() const;

    /// Value of the cell at (row, column) of the first worksheet, both counted from 1; empty outside
    /// the sheet or when no workbook is open.
    CellValue cell(int row, int column) const;

    /// Column-5 names from row 2 down to the row above the first empty cell below row 2, in their
    /// text forms (numbers in general form with decimalMark, dates YYYY-MM-DD). Throws
    /// WorkbookError when row 2 is empty or no workbook is open.
    std::vector<std::string> fieldNames(const std::string& decimalMark = ".") const;

    /// Row of the first column-5 cell, from row 1, that equals fieldName by the cell's kind; no row
    /// when not found. A name that cannot be converted for a number, date or Boolean cell is not
    /// equal to it, and the search goes on. Throws WorkbookError when no workbook is open. Answers
    /// from an index built on open, with the same results as the row-by-row search.
    std::optional<int> findFieldRow(const std::string& fieldName, const std::string& decimalMark = ".") const;

    /// Latitude (column 3) and longitude (column 4) of row; number cells or text that reads as a
    /// number. Throws WorkbookError for an empty cell, a text that is not a number, a date or a
    /// Boolean, or when no workbook is open.
    std::pair<double, double> readFieldCoordinates(int row, const std::string& decimalMark = ".") const;

private:
    struct Content;
    void replaceContent(std::unique_ptr<Content> next);
    const Content& openContent() const;
    std::unique_ptr<Content> m_content;
};

/// True when the file starts like a workbook (OLE2 signature or a zip), not a CSV text.
bool looksLikeWorkbook(const std::string& path);
/// The same for the first bytes of a file (8 suffice).
bool looksLikeWorkbook(const void* start, std::size_t size);

/// Text form of a cell value: text unchanged, a number in general form with up to 15 significant
/// digits and decimalMark, a date as YYYY-MM-DD, a Boolean as TRUE or FALSE, empty as "".
std::string cellText(const CellValue& value, const std::string& decimalMark = ".");

} // namespace sorrelby
