// Opening a field list as .xls or .xlsx by its content, and reading its names and coordinates.
#include "fieldlist/field_list_book.h"

#include "core/number_forms.h"
#include "fieldlist/cell_conversions.h"
#include "fieldlist/field_index.h"
#include "fieldlist/sheet_cells.h"
#include "fieldlist/xls_reader.h"
#include "fieldlist/xlsx_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

namespace sorrelby {

namespace {

// Opens a field list from a file or from memory, choosing the .xls or .xlsx reader by the first
// bytes and not by the file name. The reader fills the cells of a new Content, replaceContent()
// finishes and indexes them, and only then does the new book take the old one's place. Lookups go
// through the index, while names and coordinates are read from the cells. Reading names or
// coordinates or searching without an open book throws; cell() and path() return empty values
// instead.
enum class FileKind { compound, zip, other };

const unsigned char compoundSignature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };

FileKind kindOf(const unsigned char* start, std::size_t size)
{
    // The size is tested before any byte is looked at, so short or empty input comes out as other.
    if (size >= 8 && std::memcmp(start, compoundSignature, 8) == 0)
        return FileKind::compound;
    // A local file header, or the end record of an archive without entries.
    if (size >= 4 && start[0] == 'P' && start[1] == 'K'
        && ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6)))
        return FileKind::zip;
    return FileKind::other;
}

/// The first bytes of a file; throws when it cannot be read.
std::size_t readStart(const std::string& path, unsigned char (&start)[8])
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw WorkbookError(std::generic_category().message(errno));
    std::size_t size = std::fread(start, 1, sizeof start, file);
    // The error flag must be read before fclose, after which the stream is gone. A file shorter
    // than 8 bytes is no error and just gives a smaller size.
    bool failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        throw WorkbookError("it cannot be read");
    return size;
}

const char* kindName(CellValue::Kind kind)
{
    switch (kind) {
    case CellValue::Kind::number:
        return "a number";
    case CellValue::Kind::date:
        return "a date";
    case CellValue::Kind::boolean:
        return "a Boolean";
    case CellValue::Kind::text:
        return "a text";
    case CellValue::Kind::empty:
        break;
    }
    return "nothing";
}

} // namespace

// The index holds views into cells, so the two live and go together. Being declared last, index is
// destroyed first.
struct fieldListBook::Content {
    std::string path;
    SheetCells cells;
    FieldIndex index;
};

// Defaulted below the definition of Content, since a unique_ptr can delete only a complete type.
fieldListBook::fieldListBook() = default;
fieldListBook::~fieldListBook() = default;

void fieldListBook::replaceContent(std::unique_ptr<Content> next)
{
    // The index is built over a finished sheet, so finish() comes first. Moving the pointer
    // afterwards leaves the Content where it is, and the index's views stay valid.
    next->cells.finish();
    next->index.build(next->cells);
    m_content = std::move(next);
}

// Every failure becomes one WorkbookError naming the file; the earlier content stays until the
// new one is complete.
template <typename Read> static void openWith(const std::string& name, Read read)
{
    try {
        read();
    } catch (const WorkbookError& error) {
        // Messages thrown while reading are clauses that complete this sentence, such as "it
        // cannot be read".
        throw WorkbookError("cannot open " + quote(name) + ": " + error.what());
    } catch (const std::bad_alloc&) {
        throw WorkbookError("cannot open " + quote(name) + ": not enough memory");
    }
}

void fieldListBook::open(const std::string& path)
{
    openWith(path, [&] {
        unsigned char start[8] = {};
        std::size_t size = readStart(path, start);
        auto next = std::make_unique<Content>();
        next->path = path;
        switch (kindOf(start, size)) {
        case FileKind::compound:
            readXlsFile(path, next->cells);
            break;
        case FileKind::zip:
            readXlsxFile(path, next->cells);
            break;
        case FileKind::other:
            throw WorkbookError("it is neither an .xls nor an .xlsx workbook");
        }
        replaceContent(std::move(next));
    });
}

void fieldListBook::openMemory(const void* data, std::size_t size, const std::string& name)
{
    openWith(name, [&] {
        auto next = std::make_unique<Content>();
        next->path = name;
        switch (kindOf(static_cast<const unsigned char*>(data), size)) {
        case FileKind::compound:
            readXlsMemory(data, size, next->cells);
            break;
        case FileKind::zip:
            readXlsxMemory(data, size, next->cells);
            break;
        case FileKind::other:
            throw WorkbookError("it is neither an .xls nor an .xlsx workbook");
        }
        replaceContent(std::move(next));
    });
}

void fieldListBook::close() { m_content.reset(); }

bool fieldListBook::isOpen() const { return m_content != nullptr; }

std::string fieldListBook::path() const { return m_content ? m_content->path : std::string(); }

const fieldListBook::Content& fieldListBook::openContent() const
{
    // The reference returned below holds only until the next successful open or a close().
    if (!m_content)
        throw WorkbookError("no field list workbook is open");
    return *m_content;
}

CellValue fieldListBook::cell(int row, int column) const
{
    // Tested before the casts, which would turn a negative row or column into a huge unsigned one.
    if (!m_content || row < 1 || column < 1)
        return {};
    return m_content->cells.value(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column));
}

std::vector<std::string> fieldListBook::fieldNames(const std::string& decimalMark) const
{
    const Content& book = openContent();
    std::uint32_t last = book.index.lastRow();
    // The last row is 1 when row 2 of the name column is empty, so there is no name to list.
    if (last < 2)
        throw WorkbookError(quote(book.path) + " holds no field name in row 2 of column 5");
    std::vector<std::string> names;
    names.reserve(last - 1);
    // Element i is the name in row i + 2: a last row of 5 gives 4 names. Row 1 is left out here,
    // although findFieldRow() can return it.
    for (std::uint32_t row = 2; row <= last; ++row)
        names.push_back(cellText(book.cells.value(row, FieldIndex::nameColumn), decimalMark));
    return names;
}

std::optional<int> fieldListBook::findFieldRow(
    const std::string& fieldName, const std::string& decimalMark) const
{
    const Content& book = openContent();
    FieldIndex::Outcome outcome = book.index.find(fieldName, decimalMark);
    if (outcome.result == FieldIndex::Outcome::What::none)
        return std::nullopt;
    return static_cast<int>(outcome.row);
}

std::pair<double, double> fieldListBook::readFieldCoordinates(int row, const std::string& decimalMark) const
{
    const Content& book = openContent();
    auto coordinate = [&](int column, const char* what) {
        // A row below 1 or outside the sheet's data is not refused here; a row below 1 reads as an
        // empty cell and is reported as such.
        CellValue value = cell(row, column);
        auto fail = [&](const std::string& reason) {
            // Returned, not thrown, so that each use is a visible throw and every branch of the
            // switch plainly ends.
            return WorkbookError("cannot read the " + std::string(what) + " of row " + std::to_string(row)
                + " in " + quote(book.path) + ": " + reason);
        };
        switch (value.type) {
        case CellValue::Kind::number:
            return value.number;
        case CellValue::Kind::text: {
            double number = 0;
            // Numbers typed as text are accepted: with "," as the mark, "52,5" gives 52.5. An
            // error value such as "#DIV/0!" is also stored as text and fails here.
            if (!readNumberText(value.text, decimalMark, number))
                throw fail("column " + std::to_string(column) + " holds " + quote(value.text)
                    + ", which is not a number");
            return number;
        }
        case CellValue::Kind::empty:
            throw fail("column " + std::to_string(column) + " is empty");
        default:
            throw fail(
                "column " + std::to_string(column) + " holds " + kindName(value.type) + ", not a number");
        }
    };
    // Read in separate statements so that the latitude is reported first when both cells are bad.
    double latitude = coordinate(3, "latitude");
    double longitude = coordinate(4, "longitude");
    return { latitude, longitude };
}

bool looksLikeWorkbook(const std::string& path)
{
    unsigned char start[8] = {};
    try {
        // readStart() fills start before kindOf() runs, as arguments are evaluated before the
        // call. Only the signature counts, so any zip archive with entries passes too.
        return kindOf(start, readStart(path, start)) != FileKind::other;
    } catch (const WorkbookError&) {
        // A file that cannot be read counts as no workbook; the reason is dropped, and open()
        // would report it.
        return false;
    }
}

bool looksLikeWorkbook(const void* start, std::size_t size)
{
    return kindOf(static_cast<const unsigned char*>(start), size) != FileKind::other;
}

std::string cellText(const CellValue& value, const std::string& decimalMark)
{
    switch (value.type) {
    case CellValue::Kind::text:
        return value.text;
    case CellValue::Kind::number:
        return generalForm(value.number, decimalMark);
    case CellValue::Kind::date:
        // Dates and Booleans are written in the forms that readIsoDate and readBooleanText accept,
        // so findFieldRow() can match such a name again.
        return isoDate(value.year, value.month, value.day);
    case CellValue::Kind::boolean:
        return value.boolean ? "TRUE" : "FALSE";
    case CellValue::Kind::empty:
        break;
    }
    return {};
}

} // namespace sorrelby
