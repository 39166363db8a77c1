// Workbooks written by real spreadsheet programs: their first worksheets' cells.
#include "fieldlist/field_list_book.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

// Opens fixture workbooks and compares sampled cells with the type and text form expected of them.
// A table gives each file, what it exercises and its sample cells; one loop opens the file in a
// fresh book, then looks the cells up by position. Two further tests check the field list of one
// fixture and the refusal of an encrypted one. The fixtures are looked for in the real folder
// under SORRELBY_FIXTURES.
struct Cell {
    // Both count from 1, as cell() takes them: { 3, 2 } is B3.
    int row, column;
    CellValue::Kind kind;
    const char* text; // the text form, "." as decimal mark
};

// The cells are a sample, so a cell that is not listed goes unchecked.
struct RealWorkbook {
    const char* file;
    // Printed in the failure trace beside the file name; no check depends on it.
    const char* seen; // what the file is there for
    std::vector<Cell> cells;
};

constexpr auto text = CellValue::Kind::text;
constexpr auto number = CellValue::Kind::number;
constexpr auto date = CellValue::Kind::date;
constexpr auto boolean = CellValue::Kind::boolean;
constexpr auto empty = CellValue::Kind::empty;

} // namespace

TEST(RealWorkbooks, FirstWorksheetCells)
{
    // An entry of kind empty with "" asserts that the reader finds nothing at that place, which
    // differs from a zero-length text. The long numbers guard precision: 1246912.89012345 has 15
    // significant digits, and 123456789012 does not fit into 32 bits.
    const RealWorkbook workbooks[] = {
        { "ExampleExcelFile.xls", "Excel BIFF8, four sheets, formulas",
            { { 1, 1, text, "A" }, { 3, 2, number, "4" }, { 8, 3, number, "343" }, { 9, 1, empty, "" } } },
        { "ExampleExcelFile_1904.xlsx", "Mac Excel, 1904 date system",
            { { 1, 3, text, "C" }, { 8, 3, number, "343" } } },
        { "Rich.xls", "rich-text strings", { { 1, 1, text, "example " }, { 2, 1, text, "example " } } },
        { "Test1904.xls", "BIFF8 in the 1904 date system",
            { { 2, 2, date, "1964-03-23" }, { 3, 2, number, "12345" },
                { 6, 2, number, "1246912.89012345" } } },
        { "Test95.xls", "BIFF5 of Excel 95, code page 932",
            { { 1, 2, text, "This Data is 'ASC Only'" }, { 2, 2, date, "1964-03-23" },
                { 8, 2, number, "12345678901" } } },
        { "Test97J.xls", "BIFF8, Japanese",
            { { 2, 2, date, "1964-03-23" }, { 7, 2, number, "1234567.89" },
                { 8, 2, number, "123456789012" } } },
        { "apachepoi_49609.xlsx", "absolute targets, backslashes, lower-case part names",
            { { 1, 1, empty, "" }, { 1, 2, text, "Cycle" }, { 2, 3, number, "11698.2415270953" } } },
        { "deaths.xls", "BIFF8 with notes above the table",
            { { 1, 1, text, "Lots of people" }, { 5, 5, text, "Date of birth" }, { 6, 4, boolean, "TRUE" },
                { 11, 4, boolean, "FALSE" }, { 6, 5, date, "1947-01-08" }, { 6, 3, number, "69" } } },
        { "deaths.xlsx", "the same from Mac Excel, a merged area",
            { { 2, 6, text, "some notes" }, { 4, 2, text, "merging" }, { 4, 3, empty, "" },
                { 6, 4, boolean, "TRUE" }, { 7, 6, date, "2016-12-27" } } },
        { "inlineStr.xlsx", "inline strings, no shared strings part",
            { { 1, 1, text, "this" }, { 3, 2, text, "with open.xlsx::read.xlsx" } } },
        { "issue_261.xlsx", "rows and cells without references",
            { { 1, 1, text, "String Value 32" }, { 7, 2, date, "2023-03-15" }, { 7, 7, number, "901" },
                { 11, 2, text, " " } } },
        { "latin-1.xls", "accented Latin-1 text",
            { { 1, 1, text, " \xc3\xa1 " }, { 3, 2, text, " \xc3\x81 " } } },
        { "loadExample.xlsx", "Excel 2013, rich text, four sheets",
            { { 1, 1, text, "Sepal Length" }, { 2, 5, text, "virginica" }, { 3, 8, number, "95.5" } } },
        { "namesdemo.xls", "defined names", { { 12, 1, number, "42" }, { 1, 1, empty, "" } } },
        { "richtext-namespaced.xlsx", "x: prefixes, merged areas",
            { { 1, 1, text, "inline string\nLine 2\nLine 3" },
                { 1, 8, text, "shared string\nLine 2\nLine 3" }, { 1, 2, empty, "" } } },
    };
    for (const auto& workbook : workbooks) {
        SCOPED_TRACE(std::string(workbook.file) + ": " + workbook.seen);
        fieldListBook book;
        // A file that fails to open ends the whole test here, so the workbooks after it in the
        // table are not tried.
        ASSERT_NO_THROW(book.open(std::string(SORRELBY_FIXTURES) + "/real/" + workbook.file));
        for (const auto& cell : workbook.cells) {
            SCOPED_TRACE("row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column));
            CellValue value = book.cell(cell.row, cell.column);
            // The type is checked beside the text, since a text cell "343" and the number 343 look
            // alike in text form.
            EXPECT_EQ(value.type, cell.kind);
            EXPECT_EQ(cellText(value), cell.text);
        }
    }
}

TEST(RealWorkbooks, LoadExampleListsItsSpecies)
{
    fieldListBook book;
    book.open(std::string(SORRELBY_FIXTURES) + "/real/loadExample.xlsx");
    auto names = book.fieldNames();
    // Stops the test on a wrong count, so front() is not called on an empty list.
    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(names.front(), "virginica");
    // The result is a worksheet row, not an index into names: row 2 holds the first name,
    // "virginica", so "setosa" in row 3 is the second.
    EXPECT_EQ(book.findFieldRow("setosa"), 3);
    EXPECT_EQ(book.readFieldCoordinates(3), std::make_pair(1.3, 0.2));
}

TEST(RealWorkbooks, EncryptedWorkbookIsRefused)
{
    fieldListBook book;
    std::string path = std::string(SORRELBY_FIXTURES) + "/real/pass_protected.xlsx";
    EXPECT_THROW_MSG(
        book.open(path), WorkbookError, "cannot open \"" + path + "\": it is encrypted (password-protected)");
    // A failed open must leave the book closed.
    EXPECT_FALSE(book.isOpen());
}
