// The .xlsx reader: the package's workbook, styles, shared strings and sheet, row by row.
#include "fieldlist/xlsx_reader.h"

#include "core/number_forms.h"
#include "fieldlist/cell_conversions.h"
#include "fieldlist/number_formats.h"
#include "fieldlist/utf8.h"
#include "fieldlist/workbook_error.h"
#include "fieldlist/workbook_limits.h"
#include "fieldlist/xml_elements.h"
#include "fieldlist/zip_package.h"

#include <charconv>
#include <optional>
#include <unordered_map>

namespace sorrelby {

namespace {

// Walks an Office Open XML package from its root relationships to the workbook part, and from
// there to the styles, the shared strings and the first worksheet, and fills a SheetCells with the
// result. Each of these parts goes through an XmlElementStream, whose callbacks get one small
// element tree at a time, so a large sheet is not held as a single tree. The order is fixed: the
// workbook sets the 1904 date flag, the styles tell dates from numbers and the shared strings take
// the first text indexes, and the sheet's cells depend on all three.
bool typeIs(const std::string& relationshipType, std::string_view kind)
{
    // Transitional and strict packages differ only in the part before the last "/".
    auto slash = relationshipType.find_last_of('/');
    // A type ending in "/styles" matches the kind "styles" whatever precedes the slash; a type
    // without a slash matches nothing.
    return slash != std::string::npos && std::string_view(relationshipType).substr(slash + 1) == kind;
}

// The result is a view into the argument, so it must not outlive the string behind it. Text of
// blanks only gives an empty view.
std::string_view trimmed(std::string_view text)
{
    const char* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// True only when the whole trimmed text is one decimal number that fits 32 bits: " 12 " gives 12,
// while "", "-1", "12a" and "4294967296" fail. If the text does not start with a number, the value
// keeps what it held, so a caller may preset a default and ignore the result.
bool readUnsigned(std::string_view text, std::uint32_t& value)
{
    text = trimmed(text);
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

/// The character data of an element (text and CDATA pieces together).
std::string elementText(pugi::xml_node node)
{
    std::string text;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

/// Text of a shared string item or an inline string: its own <t>, or the <t> of its rich-text
/// runs; phonetic runs (<rPh>) are readings, not part of the text.
std::string stringItem(pugi::xml_node item)
{
    std::string text;
    for (pugi::xml_node child : item.children()) {
        std::string_view name = localName(child.name());
        if (name == "t") {
            text += elementText(child);
        } else if (name == "r") {
            // Only the t children of a run count, so its formatting properties add nothing.
            for (pugi::xml_node part : child.children())
                if (localName(part.name()) == "t")
                    text += elementText(part);
        }
    }
    // Decoding waits until the pieces are joined, so an escape split between two runs is still
    // recognised.
    return decodeXmlEscapes(text);
}

// The letters count in base 26 without a zero digit, which is why the column is lowered by one
// before each division. For 28, 27 % 26 = 1 gives "B" and 27 / 26 = 1 remains, then 0 gives "A",
// so the result is "AB". Column 0 gives an empty string.
std::string columnLetters(std::uint32_t column)
{
    std::string letters;
    while (column > 0) {
        --column;
        letters.insert(letters.begin(), static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return letters;
}

std::string cellName(std::uint32_t row, std::uint32_t column)
{
    return columnLetters(column) + std::to_string(row);
}

/// A cell reference such as "E7" or "e7".
bool readReference(std::string_view text, std::uint32_t& row, std::uint32_t& column)
{
    std::size_t i = 0;
    std::uint32_t letters = 0;
    column = 0;
    // At most four letters are taken, which keeps the sum far below the 32-bit limit; a fifth is
    // left for the row number, where it fails. "AB7" gives 1, then 1 * 26 + 2 = 28.
    for (; i < text.size() && letters < 4; ++i, ++letters) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    }
    if (letters == 0 || column > workbookLimits::maxColumn)
        return false;
    // readUnsigned trims blanks, so the search for a non-digit is what turns down a reference such
    // as "E 7".
    return readUnsigned(text.substr(i), row)
        && text.substr(i).find_first_not_of("0123456789") == std::string_view::npos && row >= 1
        && row <= workbookLimits::maxRow;
}

/// An ISO 8601 date with an optional time of day: "2021-03-04" or "2021-03-04T12:30:00".
bool readIsoDateTime(std::string_view text, std::int32_t& day, double& fraction)
{
    fraction = 0;
    if (!readIsoDate(text.substr(0, 10), day))
        return false;
    text.remove_prefix(std::min<std::size_t>(10, text.size()));
    if (text.empty())
        return true;
    if (text.front() != 'T' && text.front() != 't' && text.front() != ' ')
        return false;
    text.remove_prefix(1);
    // Takes exactly the given count of digits off the front, so "9:30" fails where "09:30" passes.
    // Because text is captured by reference, each call that succeeds moves it on for the checks
    // that follow.
    auto number = [&text](int digits, int limit, int& value) {
        if (text.size() < static_cast<std::size_t>(digits))
            return false;
        value = 0;
        for (int i = 0; i < digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + (text[i] - '0');
        }
        text.remove_prefix(static_cast<std::size_t>(digits));
        return value <= limit;
    };
    int hours = 0, minutes = 0, seconds = 0;
    if (!number(2, 24, hours) || text.empty() || text.front() != ':')
        return false;
    text.remove_prefix(1);
    if (!number(2, 59, minutes))
        return false;
    double secondsAndFraction = 0;
    // Seconds may be missing: "12:30" is a complete time.
    if (!text.empty() && text.front() == ':') {
        text.remove_prefix(1);
        if (!number(2, 60, seconds))
            return false;
        secondsAndFraction = seconds;
        if (!text.empty() && text.front() == '.') {
            std::size_t digits = 1;
            while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
                ++digits;
            double part = 0;
            // The digits still have their point in front, so ".25" is parsed as "0.25".
            if (!parseReal(std::string("0") + std::string(text.substr(0, digits)), part))
                return false;
            secondsAndFraction += part;
            text.remove_prefix(digits);
        }
    }
    // A time zone, if any, is left aside: the cell shows the wall-clock time it was written with.
    if (!text.empty() && text != "Z" && text != "z" && text.front() != '+' && text.front() != '-')
        return false;
    // For 12:30:00 this is (43200 + 1800) / 86400, about 0.5208 of a day.
    fraction = (hours * 3600.0 + minutes * 60.0 + secondsAndFraction) / 86400.0;
    return true;
}

// Holds the package and the cells by reference, so both must outlive it. One object serves one
// read(), since the row counter and the formats are not reset.
class PackageReader {
public:
    PackageReader(ZipPackage& package, SheetCells& cells)
        : m_package(package)
        , m_cells(cells)
    {
    }

    void read()
    {
        std::string workbookPart = findWorkbookPart();
        std::unordered_map<std::string, PackageRelationship> relationships;
        std::string stylesPart, sharedStringsPart;
        for (auto& relationship : m_package.relationships(workbookPart)) {
            // The first relationship of a kind wins. Its target is copied here, before the record
            // is moved into the map below.
            if (typeIs(relationship.type, "styles") && stylesPart.empty())
                stylesPart = relationship.target;
            else if (typeIs(relationship.type, "sharedStrings") && sharedStringsPart.empty())
                sharedStringsPart = relationship.target;
            relationships.try_emplace(relationship.id, std::move(relationship));
        }
        std::string sheetPart = readWorkbook(workbookPart, relationships);
        // Parts a few writers leave out of the relationships, found at their usual place.
        if (stylesPart.empty() && m_package.has("xl/styles.xml"))
            stylesPart = "xl/styles.xml";
        if (sharedStringsPart.empty() && m_package.has("xl/sharedStrings.xml"))
            sharedStringsPart = "xl/sharedStrings.xml";
        // A part that a relationship names but the package lacks is passed over, not reported.
        if (!stylesPart.empty() && m_package.has(stylesPart))
            readStyles(stylesPart);
        // Runs with or without a styles part, after the last format is added and before
        // readSheet() asks isDate().
        m_formats.finish();
        if (!sharedStringsPart.empty() && m_package.has(sharedStringsPart))
            readSharedStrings(sharedStringsPart);
        // Counted before the sheet is read, because inline texts and formula results join the same
        // list afterwards. putValue() uses a shared string index directly as a text index, which
        // holds only while the shared strings are the first texts in m_cells.
        m_sharedStrings = m_cells.textCount();
        readSheet(sheetPart);
    }

private:
    // The first officeDocument relationship with a target decides, and the usual path is tried
    // only when there is none. A target that is named but absent is an error, not a reason to fall
    // back.
    std::string findWorkbookPart()
    {
        std::string part;
        for (const auto& relationship : m_package.relationships("")) {
            if (typeIs(relationship.type, "officeDocument") && !relationship.target.empty()) {
                part = relationship.target;
                break;
            }
        }
        if (part.empty() && m_package.has("xl/workbook.xml"))
            part = "xl/workbook.xml";
        if (part.empty() || !m_package.has(part))
            throw WorkbookError("it is a zip archive without a workbook part");
        // Tested after the part's presence, so this message is given only for a package that does
        // hold such a part.
        if (part.size() >= 4 && part.compare(part.size() - 4, 4, ".bin") == 0)
            throw WorkbookError("it is a binary workbook (.xlsb), which is not supported");
        return part;
    }

    // Returns the target of the first listed sheet whose relationship type is "worksheet"; sheets
    // of another type before it, such as chart sheets, are passed over.
    std::string readWorkbook(
        const std::string& part, const std::unordered_map<std::string, PackageRelationship>& relationships)
    {
        std::optional<std::string> sheetPart;
        std::size_t sheets = 0;
        XmlElementStream xml(
            [](const std::vector<std::string>& path, std::string_view name) {
                // The path lists the enclosing elements from the root down, so size 1 means a
                // child of the root. The root's own name is not compared.
                return (path.size() == 1 && name == "workbookPr")
                    || (path.size() == 2 && path[1] == "sheets" && name == "sheet");
            },
            [&](pugi::xml_node node) {
                if (localName(node.name()) == "workbookPr") {
                    std::string_view date1904 = trimmed(node.attribute("date1904").value());
                    m_cells.setDate1904(date1904 == "1" || date1904 == "true");
                    return;
                }
                // Sheets are counted even after the worksheet is found, so the limit covers the
                // whole list.
                if (++sheets > workbookLimits::maxSheets)
                    throw WorkbookError(
                        "it lists more than " + std::to_string(workbookLimits::maxSheets) + " sheets");
                if (sheetPart)
                    return;
                // The relationship id is the attribute "id" in the relationships namespace, under
                // whatever prefix the writer bound to it.
                std::string id;
                for (pugi::xml_attribute attribute : node.attributes()) {
                    std::string_view name = attribute.name();
                    if (name.find(':') != std::string_view::npos && localName(name) == "id")
                        id = attribute.value();
                }
                auto relationship = relationships.find(id);
                // Reached only for sheets up to the first worksheet; a later sheet without a
                // relationship does no harm.
                if (relationship == relationships.end())
                    throw WorkbookError("sheet \"" + std::string(node.attribute("name").value())
                        + "\" has no relationship to its part");
                if (typeIs(relationship->second.type, "worksheet"))
                    sheetPart = relationship->second.target;
            });
        m_package.readXml(part, xml);
        if (!sheetPart)
            throw WorkbookError("it holds no worksheet");
        return *sheetPart;
    }

    // Cell formats are added in document order, since a cell's s attribute is a position in that
    // list. The xf elements under cellStyleXfs are left out, as they would shift the positions.
    void readStyles(const std::string& part)
    {
        XmlElementStream xml(
            [](const std::vector<std::string>& path, std::string_view name) {
                return path.size() == 2
                    && ((path[1] == "numFmts" && name == "numFmt") || (path[1] == "cellXfs" && name == "xf"));
            },
            [&](pugi::xml_node node) {
                std::uint32_t formatId = 0;
                readUnsigned(node.attribute("numFmtId").value(), formatId);
                if (localName(node.name()) == "numFmt")
                    m_formats.defineNumberFormat(formatId, node.attribute("formatCode").value());
                else
                    m_formats.addCellFormat(formatId);
            });
        m_package.readXml(part, xml);
    }

    // Every si adds a text, even an empty one, because cells refer to the items by position.
    void readSharedStrings(const std::string& part)
    {
        XmlElementStream xml([](const std::vector<std::string>& path,
                                 std::string_view name) { return path.size() == 1 && name == "si"; },
            [&](pugi::xml_node node) { m_cells.addText(stringItem(node)); });
        m_package.readXml(part, xml);
    }

    void readSheet(const std::string& part)
    {
        XmlElementStream xml(
            [](const std::vector<std::string>& path, std::string_view name) {
                return path.size() == 2
                    && ((path[1] == "sheetData" && name == "row")
                        || (path[1] == "mergeCells" && name == "mergeCell"));
            },
            [&](pugi::xml_node node) {
                if (localName(node.name()) == "row")
                    readRow(node);
                else
                    readMergedArea(node);
            });
        m_package.readXml(part, xml);
    }

    void readMergedArea(pugi::xml_node node)
    {
        std::string_view reference = trimmed(node.attribute("ref").value());
        std::string_view first = reference.substr(0, reference.find(':'));
        // A reference without a colon is an area of one cell: "B2" serves as both corners.
        std::string_view last = reference.find(':') == std::string_view::npos
            ? first
            : reference.substr(reference.find(':') + 1);
        std::uint32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
        if (!readReference(first, firstRow, firstColumn) || !readReference(last, lastRow, lastColumn))
            throw WorkbookError("the merged area \"" + std::string(reference) + "\" is not a cell range");
        m_cells.addMergedArea(firstRow, firstColumn, lastRow, lastColumn);
    }

    void readRow(pugi::xml_node row)
    {
        // A row without a number follows the one before it: row 6 after row 5, and row 1 at the
        // start.
        std::uint32_t rowNumber = m_lastRow + 1;
        if (pugi::xml_attribute r = row.attribute("r")) {
            if (!readUnsigned(r.value(), rowNumber) || rowNumber < 1 || rowNumber > workbookLimits::maxRow)
                throw WorkbookError("the row number \"" + std::string(r.value()) + "\" is not valid");
        }
        // A number given in the file was checked above; this catches an unnumbered row after the
        // last permitted one.
        if (rowNumber > workbookLimits::maxRow)
            throw WorkbookError(
                "the worksheet has more than " + std::to_string(workbookLimits::maxRow) + " rows");
        m_lastRow = rowNumber;
        std::uint32_t column = 0;
        for (pugi::xml_node cell : row.children()) {
            if (localName(cell.name()) != "c")
                continue;
            std::uint32_t cellRow = rowNumber;
            if (pugi::xml_attribute r = cell.attribute("r")) {
                // The reference also sets column, so a cell without one lands to the right of its
                // predecessor: after "C4" comes column 4. The row in the reference applies to this
                // cell alone and leaves m_lastRow as it is.
                if (!readReference(trimmed(r.value()), cellRow, column))
                    throw WorkbookError("the cell reference \"" + std::string(r.value()) + "\" is not valid");
            } else if (++column > workbookLimits::maxColumn) {
                throw WorkbookError("row " + std::to_string(rowNumber) + " has more than "
                    + std::to_string(workbookLimits::maxColumn) + " cells");
            }
            readCell(cell, cellRow, column);
        }
    }

    // Handles the two types whose text may be empty or have blanks that count, and leaves the
    // others to putValue() with trimmed content.
    void readCell(pugi::xml_node cell, std::uint32_t row, std::uint32_t column)
    {
        std::string_view type = cell.attribute("t").value();
        pugi::xml_node value, inlineString;
        for (pugi::xml_node child : cell.children()) {
            std::string_view name = localName(child.name());
            if (name == "v")
                value = child;
            else if (name == "is")
                inlineString = child;
        }
        // The is element wins; v is read only when it is missing.
        if (type == "inlineStr") {
            if (inlineString)
                m_cells.putText(row, column, m_cells.addText(stringItem(inlineString)));
            else if (value)
                m_cells.putText(row, column, m_cells.addText(decodeXmlEscapes(elementText(value))));
            return;
        }
        if (!value)
            return; // no value: a cell with formatting only, or a formula never computed
        std::string text = elementText(value);
        if (type == "str") { // the text result of a formula; a zero-length text is a value too
            m_cells.putText(row, column, m_cells.addText(decodeXmlEscapes(text)));
            return;
        }
        std::string_view content = trimmed(text);
        // Blanks alone count as no value, so nothing is put and no number error arises.
        if (!content.empty())
            putValue(cell, type, content, row, column);
    }

    /// Puts the value of a cell of the given type, its text content not empty.
    void putValue(pugi::xml_node cell, std::string_view type, std::string_view content, std::uint32_t row,
        std::uint32_t column)
    {
        // Only builds the exception; the places that use it do the throwing.
        auto invalid = [&](const char* what) {
            return WorkbookError("cell " + cellName(row, column) + " holds \"" + std::string(content)
                + "\", which is not " + what);
        };
        if (type.empty() || type == "n") {
            double number = 0;
            if (!parseReal(content, number))
                throw invalid("a number");
            // A cell without an s attribute uses cell format 0. The format is what tells a date
            // from a plain number, as the file stores both as numbers.
            std::uint32_t style = 0;
            readUnsigned(cell.attribute("s").value(), style);
            m_cells.putNumber(row, column, number, m_formats.isDate(style));
        } else if (type == "s") {
            std::uint32_t index = 0;
            if (!readUnsigned(content, index))
                throw invalid("a shared string index");
            // The bound is the saved count and not the list's present size, which also includes
            // texts added by earlier cells.
            if (index >= m_sharedStrings)
                throw WorkbookError("cell " + cellName(row, column) + " refers to shared string "
                    + std::to_string(index) + " of only " + std::to_string(m_sharedStrings));
            m_cells.putText(row, column, index);
        } else if (type == "b") {
            if (content == "1" || content == "true")
                m_cells.putBoolean(row, column, true);
            else if (content == "0" || content == "false")
                m_cells.putBoolean(row, column, false);
            else
                throw invalid("a Boolean");
        } else if (type == "e") {
            // An error value such as "#N/A" is kept as its text, without decoding escapes.
            m_cells.putText(row, column, m_cells.addText(content));
        } else if (type == "d") {
            std::int32_t day = 0;
            double fraction = 0;
            if (!readIsoDateTime(content, day, fraction))
                throw invalid("a date");
            // The serial is counted in the workbook's own date system, 1900 or 1904.
            m_cells.putDate(row, column, dayToSerial(day, fraction, m_cells.date1904()));
        } else {
            throw WorkbookError(
                "cell " + cellName(row, column) + " has the unknown type \"" + std::string(type) + "\"");
        }
    }

    ZipPackage& m_package;
    SheetCells& m_cells;
    CellFormats m_formats;
    std::size_t m_sharedStrings = 0;
    // The number of the last row read, 0 before the first.
    std::uint32_t m_lastRow = 0;
};

/// The code unit of an _xHHHH_ escape starting at text[at], if one does.
std::optional<std::uint32_t> escapeAt(std::string_view text, std::size_t at)
{
    // An escape is seven characters long. The length test comes first so that the indexes after it
    // stay within the text, even when at is the text's end.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return std::nullopt;
    std::uint32_t unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                         : -1;
        if (digit < 0)
            return std::nullopt;
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    return unit;
}

// The package is taken by value so that it lives here for as long as the PackageReader refers to
// it.
void readPackage(ZipPackage package, SheetCells& cells) { PackageReader(package, cells).read(); }

} // namespace

std::string decodeXmlEscapes(std::string_view text)
{
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Decoded characters are not examined again: in "_x005F_x0041_" the first escape yields "_"
    // and the scan goes on at "x", so the result is "_x0041_".
    for (std::size_t i = 0; i < text.size();) {
        auto unit = escapeAt(text, i);
        if (!unit) {
            out += text[i++];
            continue;
        }
        i += 7;
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            auto low = escapeAt(text, i);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                // A character beyond 0xFFFF takes two escapes: D83D and DE00 give 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                i += 7;
                continue;
            }
        }
        // A surrogate without its partner has no UTF-8 form, so U+FFFD takes its place. An escape
        // after an unpaired high surrogate has not been consumed and is decoded in the next round.
        appendUtf8(out, (*unit >= 0xD800 && *unit <= 0xDFFF) ? 0xFFFD : *unit);
    }
    return out;
}

void readXlsxFile(const std::string& path, SheetCells& cells)
{
    readPackage(ZipPackage::openFile(path), cells);
}

void readXlsxMemory(const void* data, std::size_t size, SheetCells& cells)
{
    readPackage(ZipPackage::openMemory(data, size), cells);
}

} // namespace sorrelby
