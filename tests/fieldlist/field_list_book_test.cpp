// Field list workbooks of every writer: names of each kind found again, and their coordinates.
#include "fieldlist/field_list_book.h"
#include "tests/support/expect_throw.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

using namespace sorrelby;
namespace fs = std::filesystem;

namespace {

// Holds the workbooks that several spreadsheet programs wrote for one case to the same answers.
// CheckCase gets the files of a case from variants, opens each with fieldListBook, and compares
// the names, the row found for each lookup, and the coordinates or the error text. Names stand in
// column 5 from row 2 on, latitudes in column 3 and longitudes in column 4; a lookup also sees the
// header in row 1. Further tests open single files for serial dates, failed opens and telling the
// kind of a file, and the last one formats cell values without any workbook.
const std::string fixtures = SORRELBY_FIXTURES;

/// The files written for a case by the various spreadsheet programs: "<case>.<writer>.xls[x]".
std::vector<std::string> variants(const std::string& caseName)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        std::string name = entry.path().filename().string();
        // The dot after the case name keeps "dates" from also taking the files of "dates1904".
        // Scripts with the same prefix are left out because CheckCase opens whatever is returned.
        if (name.rfind(caseName + ".", 0) == 0 && entry.path().extension() != ".py")
            files.push_back(entry.path().string());
    }
    // directory_iterator gives no fixed order; sorting makes the files come in the same order on
    // each run.
    std::sort(files.begin(), files.end());
    return files;
}

// One name to search for and the sheet row, counted from 1, where it must be found; nullopt means
// that it must not be found.
struct Lookup {
    const char* name;
    std::optional<int> row;
};

// What reading one row must give. When failure is set an exception is expected and the two numbers
// are ignored, hence the zeros in such entries.
struct Coordinates {
    int row;
    double latitude = 0, longitude = 0;
    const char* failure = nullptr; // the message after 'in "FILE": '
};

// The expectations for one case under one decimal mark, applied to each of its files. Empty names
// are an expectation too: fieldNames must then throw. Empty lookups or coordinates just check
// nothing.
struct FieldListCase {
    const char* caseName;
    const char* decimalMark;
    std::vector<std::string> names;
    std::vector<Lookup> lookups;
    std::vector<Coordinates> coordinates;
};

void CheckCase(const FieldListCase& c)
{
    auto files = variants(c.caseName);
    // Without this, a misspelt case name or absent fixtures would leave the loop below with
    // nothing to do and the test would pass. ASSERT leaves only CheckCase, so the caller goes on
    // to its next case.
    ASSERT_FALSE(files.empty()) << c.caseName;
    for (const auto& path : files) {
        SCOPED_TRACE(path + " with decimal mark " + c.decimalMark);
        fieldListBook book;
        ASSERT_NO_THROW(book.open(path));
        if (c.names.empty()) {
            EXPECT_THROW_MSG(book.fieldNames(c.decimalMark), WorkbookError,
                "\"" + path + "\" holds no field name in row 2 of column 5");
        } else {
            EXPECT_EQ(book.fieldNames(c.decimalMark), c.names);
        }
        for (const auto& lookup : c.lookups) {
            SCOPED_TRACE(std::string("lookup of \"") + lookup.name + "\"");
            EXPECT_EQ(book.findFieldRow(lookup.name, c.decimalMark), lookup.row);
        }
        for (const auto& coordinates : c.coordinates) {
            SCOPED_TRACE("coordinates of row " + std::to_string(coordinates.row));
            if (coordinates.failure) {
                // The expected message names the coordinate as well as the column, so the word is
                // derived from the failure text: "column 3 is empty" gives latitude, a text about
                // column 4 gives longitude.
                std::string what = std::string(coordinates.failure).find("column 3") != std::string::npos
                    ? "latitude"
                    : "longitude";
                EXPECT_THROW_MSG(book.readFieldCoordinates(coordinates.row, c.decimalMark), WorkbookError,
                    "cannot read the " + what + " of row " + std::to_string(coordinates.row) + " in \"" + path
                        + "\": " + coordinates.failure);
            } else {
                auto [latitude, longitude] = book.readFieldCoordinates(coordinates.row, c.decimalMark);
                // Compared exactly, without a tolerance: the reader must arrive at the same double
                // as the literal here.
                EXPECT_EQ(latitude, coordinates.latitude);
                EXPECT_EQ(longitude, coordinates.longitude);
            }
        }
    }
}

} // namespace

TEST(FieldListBook, TextNames)
{
    // The nine names fill rows 2 to 10, so entry i belongs to row i + 2. The empty name in row 4
    // does not end the list, and "Oak", also in row 6, is found at its first row. Coordinates are
    // read from whatever row is asked for, even row 12 beyond the list.
    CheckCase({ "names", ".",
        { "Oak", "Elm Ridge", "", "  Spaced  ", "Oak", "Pine Hill", "No Latitude", "Bad Longitude",
            "Ünïcödé €" },
        {
            { "Oak", 2 },
            { "Elm Ridge", 3 },
            { "", 4 },
            { "  Spaced  ", 5 },
            { "Pine Hill", 7 },
            { "Ünïcödé €", 10 },
            { "Field", 1 },
            { "oak", std::nullopt },
            { "Spaced", std::nullopt },
            { "Beyond", std::nullopt },
        },
        {
            { 2, 41.5, -83.25 },
            { 3, 42.125, -84.5 },
            { 6, 45, -85 },
            { 8, 0, 0, "column 3 is empty" },
            { 9, 0, 0, "column 4 holds \"west\", which is not a number" },
            { 1, 0, 0, "column 3 holds \"Latitude\", which is not a number" },
            { 11, 0, 0, "column 3 is empty" },
            { 12, 1, 2 },
        } });
    // Row 2 reads alike under both marks, so its coordinates do not depend on the mark. The
    // latitude of row 3 is the text "42.125", which is a number with a decimal point but not with
    // a comma.
    CheckCase({ "names", ",",
        { "Oak", "Elm Ridge", "", "  Spaced  ", "Oak", "Pine Hill", "No Latitude", "Bad Longitude",
            "Ünïcödé €" },
        { { "Oak", 2 } },
        {
            { 2, 41.5, -83.25 },
            { 3, 0, 0, "column 3 holds \"42.125\", which is not a number" },
        } });
}

TEST(FieldListBook, NumberNamesAreFoundAgainByNumber)
{
    // A word is no number: the number cells above it are not equal to it, and the search goes on.
    CheckCase({ "numbers", ".", { "1207", "1.5", "0.1", "-3", "123456789012345", "2.5", "1e+20", "Oak" },
        {
            { "1207", 2 },
            { "1.5", 3 },
            { "0.1", 4 },
            { "-3", 5 },
            { "123456789012345", 6 },
            { "2.5", 7 },
            { "1e+20", 8 },
            { "1207.000", 2 },
            { "7", std::nullopt },
            { "Oak", 9 },
            { "1,5", std::nullopt },
        },
        { { 2, 41.25, -83.5 }, { 9, 48, -90 } } });
    // The names now come out with a comma, and a lookup must use the same mark: "1,5" finds row 3,
    // while "1.5" is no longer a number and finds nothing.
    CheckCase({ "numbers", ",", { "1207", "1,5", "0,1", "-3", "123456789012345", "2,5", "1e+20", "Oak" },
        {
            { "1,5", 3 },
            { "2,5", 7 },
            { "1.5", std::nullopt },
            { "Oak", 9 },
        },
        {} });
}

TEST(FieldListBook, DateAndBooleanNamesCompareByTheirKind)
{
    // An error value such as #DIV/0! is listed and found as text, and does not end the list.
    const std::vector<std::string> dates = { "2021-03-04", "1999-12-31", "#DIV/0!", "Oak" };
    // "2000-01-01" is a proper date that is not in the list. The last two cannot be read as dates
    // at all, so they equal no date cell and must not match by their text either.
    const std::vector<Lookup> dateLookups = {
        { "2021-03-04", 2 },
        { "1999-12-31", 3 },
        { "2000-01-01", std::nullopt },
        { "#DIV/0!", 4 },
        { "Oak", 5 },
        { "2021-3-4", std::nullopt },
        { "2021-02-29", std::nullopt },
    };
    CheckCase({ "dates", ".", dates, dateLookups, { { 2, 41, -83 } } });
    // The serial numbers in these files count from 1904, yet the names and rows must be the same
    // as above.
    CheckCase({ "dates1904", ".", dates, dateLookups, {} });

    // Names are compared by their truth value, so "true" and "1" both find the TRUE cell in row 2.
    // "maybe" has no truth value and equals neither cell.
    CheckCase({ "booleans", ".", { "TRUE", "FALSE", "Oak" },
        {
            { "TRUE", 2 },
            { "true", 2 },
            { "1", 2 },
            { "FALSE", 3 },
            { "0", 3 },
            { "Oak", 4 },
            { "maybe", std::nullopt },
        },
        { { 3, 42, -84 } } });
}

TEST(FieldListBook, DateCellsKeepTheirSerialNumberAndCalendarDay)
{
    // All four files hold 2021-03-04 in row 2. The cell keeps the serial as its own date system
    // counts it, 44259 or 42797, while year, month and day come out equal.
    for (const auto& [file, serial] :
        { std::pair { "dates.xlsxwriter.xlsx", 44259.0 }, { "dates.xlwt.xls", 44259.0 },
            { "dates1904.xlsxwriter.xlsx", 42797.0 }, { "dates1904.openpyxl.xlsx", 42797.0 } }) {
        SCOPED_TRACE(file);
        fieldListBook book;
        book.open(fixtures + "/" + file);
        CellValue date = book.cell(2, 5);
        EXPECT_EQ(date.type, CellValue::Kind::date);
        EXPECT_EQ(date.number, serial);
        // Packs the date into one number for a single comparison: 2021 * 10000 + 3 * 100 + 4 =
        // 20210304.
        EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, 20210304);
        // The fraction of a serial is the time of day; 18 of 24 hours is 0.75, which a double
        // holds exactly.
        EXPECT_EQ(book.cell(3, 5).number - std::floor(book.cell(3, 5).number), 0.75); // 18:00
        EXPECT_EQ(book.cell(4, 5).type, CellValue::Kind::text); // the error value
    }
}

TEST(FieldListBook, ListShapes)
{
    // Row 2 empty: no list, and the search ends at row 2.
    CheckCase({ "empty_row2", ".", {}, { { "Oak", std::nullopt }, { "Field", 1 } }, {} });
    // A header equal to a name wins, and its coordinate cells are no numbers.
    CheckCase({ "header_name", ".", { "Oak" }, { { "Oak", 1 } },
        { { 1, 0, 0, "column 3 holds \"Latitude\", which is not a number" }, { 2, 41, -83 } } });
    // A word below a number cell is found in its own row.
    CheckCase({ "mixed", ".", { "Oak", "17", "Elm" },
        {
            { "Oak", 2 },
            { "17", 3 },
            { "18", std::nullopt },
            { "Elm", 4 },
        },
        {} });
}

TEST(FieldListBook, FormulasWithoutAResultAreEmpty)
{
    // openpyxl stores a formula without its result, and "" as a cell without value.
    fieldListBook book;
    std::string path = fixtures + "/openpyxl_formula.xlsx";
    book.open(path);
    EXPECT_EQ(book.cell(2, 5).type, CellValue::Kind::empty);
    EXPECT_EQ(book.cell(3, 5).type, CellValue::Kind::empty);
    EXPECT_EQ(book.cell(4, 5).text, "After");
    // The list must begin in row 2, so the text in row 4 does not make one.
    EXPECT_THROW_MSG(
        book.fieldNames(), WorkbookError, "\"" + path + "\" holds no field name in row 2 of column 5");
}

TEST(FieldListBook, SampleFieldListsLoadTheSameNames)
{
    // The slash is joined on by the compiler, so the macro has to be a string literal.
    const std::string samples = SORRELBY_SAMPLES "/";
    fieldListBook xls, xlsx;
    xls.open(samples + "fields.xls");
    xlsx.open(samples + "fields.xlsx");
    auto names = xls.fieldNames();
    // ASSERT, because front() and names[13] below are undefined on a shorter list. The 28 names
    // fill rows 2 to 29.
    ASSERT_EQ(names.size(), 28u);
    EXPECT_EQ(xlsx.fieldNames(), names);
    EXPECT_EQ(names.front(), "Palmyra Bottom");
    // Entry 13 lies in row 13 + 2 = 15, a number cell, as the loop below checks in both files.
    EXPECT_EQ(names[13], "1207");
    for (fieldListBook* book : { &xls, &xlsx }) {
        EXPECT_EQ(book->cell(15, 5).type, CellValue::Kind::number);
        EXPECT_EQ(book->findFieldRow("1207"), 15);
        EXPECT_EQ(book->findFieldRow("Palmyra Bottom"), 2);
        EXPECT_EQ(book->readFieldCoordinates(2), std::make_pair(41.856, -83.942));
        // A word below the number 1207 is found all the same.
        EXPECT_EQ(book->findFieldRow("Berne Road Field"), 29);
    }
}

TEST(FieldListBook, OpeningReplacesTheContentAndAFailedOpenKeepsIt)
{
    TempDir dir;
    fieldListBook book;
    EXPECT_FALSE(book.isOpen());
    // Without a workbook a single cell reads as empty, while the calls that need a list throw.
    EXPECT_EQ(book.cell(1, 5).type, CellValue::Kind::empty);
    EXPECT_THROW_MSG(book.fieldNames(), WorkbookError, "no field list workbook is open");
    EXPECT_THROW_MSG(book.findFieldRow("Oak"), WorkbookError, "no field list workbook is open");
    EXPECT_THROW_MSG(book.readFieldCoordinates(2), WorkbookError, "no field list workbook is open");

    std::string first = fixtures + "/names.xlsxwriter.xlsx";
    std::string second = fixtures + "/mixed.xlwt.xls";
    book.open(first);
    EXPECT_EQ(book.path(), first);
    // Opened without a close in between: the second workbook takes the place of the first.
    book.open(second);
    EXPECT_EQ(book.path(), second);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(book.fieldNames(), (std::vector<std::string> { "Oak", "17", "Elm" }));
    EXPECT_EQ(book.findFieldRow("Oak"), 2);
    EXPECT_EQ(book.cell(3, 5).type, CellValue::Kind::number);

    // A file that cannot be opened and the text that must follow 'cannot open "FILE": '. A reason
    // ending in "(" is only the beginning of the message.
    struct Failure {
        std::string path;
        std::string reason;
    };
    // The kind is told by the first bytes, so broken.xlsx starts with the zip signature and
    // broken.xls with the OLE2 one. That takes them past the check for the kind, and they fail in
    // the reader of their format instead.
    const Failure failures[] = {
        { dir.file("missing.xlsx"), "No such file or directory" },
        { dir.write("fields.csv", "Farm,County,Latitude,Longitude,Field\r\n"),
            "it is neither an .xls nor an .xlsx workbook" },
        { dir.write("empty.xls", ""), "it is neither an .xls nor an .xlsx workbook" },
        { dir.write("broken.xlsx", "PK\x03\x04 and then nothing"),
            "it is not a valid zip archive (Not a zip archive)" },
        { dir.write(
              "broken.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0')),
            "it is not a valid OLE2 compound file (" },
        { fixtures + "/real/pass_protected.xlsx", "it is encrypted (password-protected)" },
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.path);
        std::string error = errorOf<WorkbookError>([&] { book.open(failure.path); });
        std::string expected = "cannot open \"" + failure.path + "\": " + failure.reason;
        if (failure.reason.back() == '(') // the rest comes from libgsf
            EXPECT_EQ(error.substr(0, expected.size()), expected);
        else
            EXPECT_EQ(error, expected);
        // The earlier workbook is still there.
        EXPECT_EQ(book.path(), second);
        // Reading the list again shows that the content was kept and not just the path, so open
        // may give up the old workbook only once the new one has been read completely.
        EXPECT_EQ(book.fieldNames(), (std::vector<std::string> { "Oak", "17", "Elm" }));
        EXPECT_EQ(book.findFieldRow("17"), 3);
    }

    // Closing brings back the state before the first open: no path, and cells that read as empty.
    book.close();
    EXPECT_FALSE(book.isOpen());
    EXPECT_EQ(book.path(), "");
    EXPECT_EQ(book.cell(2, 5).type, CellValue::Kind::empty);
}

TEST(FieldListBook, KindIsToldByContent)
{
    TempDir dir;
    // The extensions are swapped on purpose, and the third copy has none, so only the content can
    // tell the reader which format it has.
    fs::copy_file(fixtures + "/names.xlwt.xls", dir.file("fields.xlsx"));
    fs::copy_file(fixtures + "/names.xlsxwriter.xlsx", dir.file("fields.xls"));
    fs::copy_file(fixtures + "/names.xlsxwriter.xlsx", dir.file("fields"));
    for (const char* name : { "fields.xlsx", "fields.xls", "fields" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(looksLikeWorkbook(dir.file(name)));
        fieldListBook book;
        book.open(dir.file(name));
        EXPECT_EQ(book.fieldNames().front(), "Oak");
    }
    EXPECT_FALSE(looksLikeWorkbook(dir.write("fields.csv", "Field\r\nOak\r\n")));
    // A file that does not exist gives false here, whereas open throws for it.
    EXPECT_FALSE(looksLikeWorkbook(dir.file("missing.xls")));
}

TEST(FieldListBook, OutOfRangeCellsAreEmpty)
{
    fieldListBook book;
    book.open(fixtures + "/names.xlsxwriter.xlsx");
    // Zero and negative positions must read as empty too, as must row 2000000 and column 20000,
    // which lie beyond the 1048576 rows and 16384 columns of a sheet.
    for (auto [row, column] : { std::pair { 0, 5 }, { 5, 0 }, { -1, -1 }, { 2000000, 5 }, { 2, 20000 } })
        EXPECT_EQ(book.cell(row, column).type, CellValue::Kind::empty) << row << "," << column;
    // Both coordinate cells of row 0 are empty, and the error names the latitude.
    EXPECT_THROW_MSG(book.readFieldCoordinates(0), WorkbookError,
        "cannot read the latitude of row 0 in \"" + fixtures + "/names.xlsxwriter.xlsx\": column 3 is empty");
}

TEST(FieldListBook, TextForms)
{
    struct Case {
        const char* name;
        CellValue value;
        const char* decimalMark;
        const char* text;
    };
    auto number = [](double value) {
        CellValue cell;
        cell.type = CellValue::Kind::number;
        cell.number = value;
        return cell;
    };
    // Only year, month and day are set, so the text must be built from them and not from the
    // serial number. Year 987 is padded to four digits.
    CellValue date;
    date.type = CellValue::Kind::date;
    date.year = 987;
    date.month = 1;
    date.day = 2;
    CellValue yes;
    yes.type = CellValue::Kind::boolean;
    yes.boolean = true;
    // Text that looks like a number keeps its spaces and its point even under a decimal comma; the
    // mark applies to number cells only.
    CellValue text;
    text.type = CellValue::Kind::text;
    text.text = " 1.5 ";
    // Numbers are written with up to 15 significant digits: 0.1 + 0.2 is 0.30000000000000004 as a
    // double and comes out as "0.3". Very large and very small ones take an exponent of at least
    // two digits, as in "-1,5e-07".
    const Case cases[] = {
        { "seven", number(7), ".", "7" },
        { "one and a half", number(1.5), ".", "1.5" },
        { "decimal comma", number(1.5), ",", "1,5" },
        { "fifteen digits", number(0.1 + 0.2), ".", "0.3" },
        { "large", number(1e20), ".", "1e+20" },
        { "small", number(-1.5e-7), ",", "-1,5e-07" },
        { "date", date, ".", "0987-01-02" },
        { "Boolean", yes, ".", "TRUE" },
        { "text unchanged", text, ",", " 1.5 " },
        { "empty", CellValue {}, ".", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cellText(c.value, c.decimalMark), c.text);
    }
}
