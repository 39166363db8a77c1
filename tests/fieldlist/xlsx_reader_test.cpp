// The .xlsx reader: packages as real writers make them, every cell form, damaged packages.
#include "fieldlist/field_list_book.h"
#include "tests/fieldlist/workbook_builders.h"
#include "tests/support/expect_throw.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace sorrelby;
using builders::Entries;

namespace {

// Writes .xlsx packages to a temporary directory, opens them through fieldListBook and compares
// the cells, or the reason for the failure, with what is expected. Most tests start from
// builders::xlsxPackage and then replace, rename or erase entries to get the layout or the damage
// they want; openPackage zips the result and opens it. Packages that must open and packages that
// must fail are kept in separate tables, each case with its own directory and book. The last two
// tests work on the zip layer itself, with altered bytes and with encryption.
const std::string mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string relationshipsNamespace
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// This namespace belongs to the <Relationships> element; the one above serves for the r:id
// attributes and as the start of the relationship types.
const std::string packageRelationshipsNamespace
    = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string relationships(const std::string& items)
{
    return "<Relationships xmlns=\"" + packageRelationshipsNamespace + "\">" + items + "</Relationships>";
}

std::string relationship(const std::string& id, const std::string& type, const std::string& target)
{
    // type is the last segment of the type's URI, such as "worksheet". The target goes in as it
    // stands, so a test can pass relative, absolute or escaped paths.
    return "<Relationship Id=\"" + id + "\" Type=\"" + relationshipsNamespace + "/" + type + "\" Target=\""
        + target + "\"/>";
}

std::string workbookPart(const std::string& sheets, const std::string& before = "")
{
    // The r prefix is bound here, so the <sheet> elements passed in can use r:id.
    return "<workbook xmlns=\"" + mainNamespace + "\" xmlns:r=\"" + relationshipsNamespace + "\">" + before
        + "<sheets>" + sheets + "</sheets></workbook>";
}

// The inline string makes the sheet independent of shared strings and styles. The layout tests
// look for "found" in A1, and the checksum test searches the archive's bytes for it.
const std::string foundSheet
    = builders::worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>found</t></is></c></row>");

/// Opens the package written from entries, or gives the reason it cannot be opened.
struct Opened {
    std::string path;
    // Stays empty when the book opened.
    std::string error; // after 'cannot open "PATH": '
};

// The archive is written before the try block, so a failure to build it is not mistaken for a
// WorkbookError.
Opened openPackage(fieldListBook& book, const TempDir& dir, const Entries& entries, bool stored = false)
{
    Opened opened { dir.file("book.xlsx"), "" };
    builders::writeZip(opened.path, entries, stored);
    try {
        book.open(opened.path);
    } catch (const WorkbookError& error) {
        std::string prefix = "cannot open \"" + opened.path + "\": ";
        std::string what = error.what();
        // Cuts off the prefix with the path, which varies between runs. A message that lacks it is
        // marked and so matches no expected reason.
        opened.error = what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : "<unexpected> " + what;
    }
    return opened;
}

// Works on its own copy, so the caller's list stays as it was. Contents are untouched:
// relationships inside the package still use the old names.
Entries renamed(Entries entries, const std::function<std::string(const std::string&)>& rename)
{
    for (auto& entry : entries)
        entry.first = rename(entry.first);
    return entries;
}

} // namespace

TEST(XlsxReader, PackagesAsRealWritersMakeThem)
{
    // Each case changes a copy of this package, so one case cannot affect another.
    const Entries plain = builders::xlsxPackage(foundSheet);
    struct Case {
        const char* name;
        Entries entries;
        bool stored = false;
    };
    std::vector<Case> cases;
    cases.push_back({ "the usual layout", plain });
    cases.push_back({ "stored, not deflated", plain, true });
    {
        Entries entries = plain;
        // A target with a leading slash counts from the package root, not from the folder of the
        // part that names it.
        builders::setEntry(entries, "_rels/.rels",
            relationships(relationship("rId1", "officeDocument", "/xl/workbook.xml")));
        builders::setEntry(entries, "xl/_rels/workbook.xml.rels",
            relationships(relationship("rId1", "worksheet", "/xl/worksheets/sheet1.xml")));
        cases.push_back({ "absolute targets", entries });
    }
    // The relationship still says worksheets/sheet1.xml, so the part can be found only when letter
    // case is ignored.
    cases.push_back({ "entry names in other letter case", renamed(plain, [](const std::string& name) {
                         return name == "xl/worksheets/sheet1.xml" ? std::string("XL/WorkSheets/Sheet1.XML")
                                                                   : name;
                     }) });
    // All entry names change while the targets keep their forward slashes, so the reader must
    // treat both separators alike.
    cases.push_back({ "entry names with backslashes", renamed(plain, [](std::string name) {
                         for (char& c : name)
                             if (c == '/')
                                 c = '\\';
                         return name;
                     }) });
    {
        Entries entries = plain;
        // The first sheet listed that is a worksheet counts. Chart and Macros come first but lead
        // to other kinds of part, so Fields with rId7 is the one, although Other has both the
        // lowest sheetId and rId1.
        builders::setEntry(entries, "xl/workbook.xml",
            workbookPart("<sheet name=\"Chart\" sheetId=\"4\" r:id=\"rId9\"/>"
                         "<sheet name=\"Macros\" sheetId=\"3\" r:id=\"rId8\"/>"
                         "<sheet name=\"Fields\" sheetId=\"2\" r:id=\"rId7\"/>"
                         "<sheet name=\"Other\" sheetId=\"1\" r:id=\"rId1\"/>"));
        builders::setEntry(entries, "xl/_rels/workbook.xml.rels",
            relationships(relationship("rId1", "worksheet", "worksheets/sheet1.xml")
                + relationship("rId7", "worksheet", "worksheets/sheet2.xml")
                + relationship("rId8", "xlMacrosheet", "macrosheets/sheet1.xml")
                + relationship("rId9", "chartsheet", "chartsheets/sheet1.xml")));
        // Makes a wrong choice visible: a reader that goes by rId1, by the lowest sheetId or by
        // the usual file name gets "wrong sheet".
        builders::setEntry(entries, "xl/worksheets/sheet1.xml",
            builders::worksheet(
                "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>wrong sheet</t></is></c></row>"));
        builders::setEntry(entries, "xl/worksheets/sheet2.xml", foundSheet);
        cases.push_back({ "the first worksheet in sheet order is not rId1", entries });
    }
    {
        // The strict form of the format has its own URIs for the main namespace and for
        // relationship types and ids. The package relationships namespace is the same in both
        // forms.
        const std::string strictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
        const std::string strictRelationships = "http://purl.oclc.org/ooxml/officeDocument/relationships";
        Entries entries = plain;
        builders::setEntry(entries, "_rels/.rels",
            "<Relationships xmlns=\"" + packageRelationshipsNamespace + "\"><Relationship Id=\"rId1\" Type=\""
                + strictRelationships + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        builders::setEntry(entries, "xl/workbook.xml",
            "<workbook xmlns=\"" + strictMain + "\" xmlns:r=\"" + strictRelationships
                + "\"><sheets><sheet name=\"Fields\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        builders::setEntry(entries, "xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"" + packageRelationshipsNamespace + "\"><Relationship Id=\"rId1\" Type=\""
                + strictRelationships + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
        builders::setEntry(entries, "xl/worksheets/sheet1.xml",
            "<worksheet xmlns=\"" + strictMain
                + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>found</t></is></c></row>"
                  "</sheetData></worksheet>");
        cases.push_back({ "strict namespaces", entries });
    }
    {
        Entries entries = plain;
        // The prefix ns7 is used before the same element declares it. XML allows that, so an
        // element's declarations must be gathered before its attributes are resolved.
        builders::setEntry(entries, "xl/workbook.xml",
            "<x:workbook xmlns:x=\"" + mainNamespace + "\"><x:sheets><x:sheet name=\"Fields\" sheetId=\"1\" "
                + "ns7:id=\"rId1\" xmlns:ns7=\"" + relationshipsNamespace + "\"/></x:sheets></x:workbook>");
        // The byte order mark comes before the XML declaration, and the text is split between
        // CDATA and plain characters: "fo" and "und" must be joined to "found".
        builders::setEntry(entries, "xl/worksheets/sheet1.xml",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- written by hand -->\n<x:worksheet "
            "xmlns:x=\""
                + mainNamespace
                + "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" "
                  "t=\"inlineStr\"><x:is><x:t><![CDATA[fo]]>und</x:t>"
                  "</x:is></x:c></x:row></x:sheetData></x:worksheet>");
        cases.push_back({ "namespace prefixes, a byte order mark, a comment and CDATA", entries });
    }
    {
        Entries entries = plain;
        // Without this part nothing points to the workbook, so the reader has to find
        // xl/workbook.xml without a relationship.
        entries.erase(entries.begin() + 1); // _rels/.rels
        cases.push_back({ "no package relationships", entries });
    }
    {
        Entries entries = renamed(plain, [](const std::string& name) {
            return name == "xl/worksheets/sheet1.xml" ? std::string("xl/worksheets/field list 1.xml") : name;
        });
        // The target counts from xl/: ".." leaves that folder, "xl" enters it again, "." changes
        // nothing and %20 is a space. The result is "xl/worksheets/field list 1.xml", the entry's
        // name in the archive.
        builders::setEntry(entries, "xl/_rels/workbook.xml.rels",
            relationships(relationship("rId1", "worksheet", "../xl/./worksheets/field%20list%201.xml")));
        cases.push_back({ "a relative target with dots and an escaped space", entries });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fieldListBook book;
        EXPECT_EQ(openPackage(book, dir, c.entries, c.stored).error, "");
        EXPECT_EQ(book.cell(1, 1).text, "found");
    }
}

TEST(XlsxReader, CellValuesOfEveryForm)
{
    // Cells use these items by index from 0. Item 1 joins its two runs to "Pine Ridge" and must
    // leave out the phonetic "pain". Item 2 keeps its two spaces. In item 3 the escape _x000D_
    // stands for a carriage return, so the text has \r\n. Item 4 is a text of length zero, not an
    // absent one.
    std::string sharedStrings = builders::sharedStrings(
        "<si><t>Elm</t></si>"
        "<si><r><rPr><b/></rPr><t>Pine</t></r><r><t xml:space=\"preserve\"> Ridge</t></r>"
        "<rPh sb=\"0\" eb=\"4\"><t>pain</t></rPh><phoneticPr fontId=\"1\"/></si>"
        "<si><t xml:space=\"preserve\">  </t></si>"
        "<si><t>Line 1_x000D_\nLine 2</t></si>"
        "<si><t/></si>");
    // A cell's s attribute counts within <cellXfs>; the <xf> in <cellStyleXfs> must not shift the
    // indexes. So 1 and 2 are dates, by format 14 and by the custom format 164. Format 165 is a
    // number format: its d stands in quotes and is literal text.
    std::string styles = "<styleSheet xmlns=\"" + mainNamespace
        + "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm\"/>"
          "<numFmt numFmtId=\"165\" formatCode=\"0.00 &quot;d&quot;\"/></numFmts>"
          "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
          "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf "
          "numFmtId=\"165\"/>"
          "</cellXfs></styleSheet>";
    // The second row has no r attributes, so it follows row 1 and its cells fill A2 to G2 in turn.
    // In row 4 the lower-case "c4" is column 3, and the next cell without a reference is D4. White
    // space around values is dropped in F1 and C4. F5 names style 99, beyond the table, and must
    // still read as a plain number.
    std::string rows
        = "<row r=\"1\">"
          "<c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>Oak </t></r><r><t>Hill</t></r>"
          "<rPh sb=\"0\" eb=\"3\"><t>oku</t></rPh></is></c>"
          "<c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"s\"><v>2</v></c>"
          "<c r=\"E1\" t=\"s\"><v>3</v></c><c r=\"F1\" t=\"s\"><v> 4 </v></c></row>"
          "<row><c><v>1.5</v></c><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c><c "
          "t=\"str\"><f>\"\"</f><v></v></c>"
          "<c><f>1+1</f><v/></c><c t=\"str\"><v>_x0041_</v></c><c t=\"inlineStr\"><is><t/></is></c></row>"
          "<row r=\"4\"><c r=\"c4\"><v>\n  7 </v></c><c><v>-8E-1</v></c><c r=\"F4\" "
          "t=\"b\"><v>false</v></c></row>"
          "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>44259</v></c><c r=\"B5\" s=\"2\"><v>44259.5</v></c>"
          "<c r=\"C5\" s=\"3\"><v>44259</v></c><c r=\"D5\" t=\"d\"><v>2021-03-04T12:00:00Z</v></c>"
          "<c r=\"E5\" t=\"d\"><v>2021-03-04</v></c><c r=\"F5\" s=\"99\"><v>5</v></c></row>"
          "<row r=\"7\"><c r=\"A7\" t=\"inlineStr\"><is><t>top</t></is></c>"
          "<c r=\"B7\" t=\"inlineStr\"><is><t>hidden</t></is></c></row>"
          "<row r=\"8\"><c r=\"A8\"><v>5</v></c><c r=\"B8\"><v>6</v></c><c r=\"C8\"><v>7</v></c></row>";
    struct Expected {
        int row, column;
        CellValue::Kind kind;
        const char* text;
        // Compared for numbers and dates alone, so the other entries leave it at 0.
        double number = 0;
    };
    using Kind = CellValue::Kind;
    // Dates are checked twice because the text form drops the time: B5 shows 2021-03-04 while its
    // number keeps the half day, 44259.5. The ISO date in D5 with T12:00:00Z must give the same
    // number.
    const std::vector<Expected> expected = {
        { 1, 1, Kind::text, "Oak Hill" },
        { 1, 2, Kind::text, "Elm" },
        { 1, 3, Kind::text, "Pine Ridge" },
        { 1, 4, Kind::text, "  " },
        { 1, 5, Kind::text, "Line 1\r\nLine 2" },
        { 1, 6, Kind::text, "" },
        { 2, 1, Kind::number, "1.5", 1.5 },
        { 2, 2, Kind::boolean, "TRUE" },
        { 2, 3, Kind::text, "#N/A" },
        { 2, 4, Kind::text, "" }, // a formula giving a zero-length text
        { 2, 5, Kind::empty, "" }, // a formula without a result
        { 2, 6, Kind::text, "A" },
        { 2, 7, Kind::text, "" },
        { 4, 3, Kind::number, "7", 7 },
        { 4, 4, Kind::number, "-0.8", -0.8 },
        { 4, 6, Kind::boolean, "FALSE" },
        { 5, 1, Kind::date, "2021-03-04", 44259 },
        { 5, 2, Kind::date, "2021-03-04", 44259.5 },
        { 5, 3, Kind::number, "44259", 44259 },
        { 5, 4, Kind::date, "2021-03-04", 44259.5 },
        { 5, 5, Kind::date, "2021-03-04", 44259 },
        { 5, 6, Kind::number, "5", 5 },
        { 7, 1, Kind::text, "top" },
        { 7, 2, Kind::empty, "" }, // inside the merged area A7:B8
        { 8, 1, Kind::empty, "" },
        { 8, 2, Kind::empty, "" },
        { 8, 3, Kind::number, "7", 7 },
    };
    auto check = [&](const Entries& entries, const char* name) {
        SCOPED_TRACE(name);
        TempDir dir;
        fieldListBook book;
        // A failed assertion leaves this lambda, not the test, so the second package is still
        // tried.
        ASSERT_EQ(openPackage(book, dir, entries).error, "");
        for (const auto& cell : expected) {
            SCOPED_TRACE("row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column));
            CellValue value = book.cell(cell.row, cell.column);
            EXPECT_EQ(value.type, cell.kind);
            EXPECT_EQ(cellText(value), cell.text);
            if (cell.kind == Kind::number || cell.kind == Kind::date) {
                EXPECT_EQ(value.number, cell.number);
            }
        }
    };
    // The values 5 in A8 and 6 in B8 lie inside the area and must disappear; C8 lies outside and
    // keeps its 7.
    std::string merged = "<mergeCells count=\"1\"><mergeCell ref=\"A7:B8\"/></mergeCells>";
    Entries entries = builders::xlsxPackage(builders::worksheet(rows, merged), sharedStrings, styles);
    check(entries, "listed parts");
    // Shared strings and styles that the workbook's relationships leave out are found by their usual names.
    builders::setEntry(entries, "xl/_rels/workbook.xml.rels",
        relationships(relationship("rId1", "worksheet", "worksheets/sheet1.xml")));
    check(entries, "unlisted parts");
}

TEST(XlsxReader, DateSystem1904WrittenAsTrue)
{
    TempDir dir;
    fieldListBook book;
    std::string styles = "<styleSheet xmlns=\"" + mainNamespace
        + "\"><cellXfs><xf/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    // The date is tested in both directions. A1 holds a day number that must show as 2021-03-04;
    // B1 holds the ISO text that must become the 1904 number. Between the two systems lie 1462
    // days, so 44259 turns into 42797. The empty argument leaves out the shared strings part.
    Entries entries
        = builders::xlsxPackage(builders::worksheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>42797</v></c><c "
                                                    "r=\"B1\" t=\"d\"><v>2021-03-04</v></c></row>"),
            "", styles, "<workbookPr date1904=\"true\"/>");
    ASSERT_EQ(openPackage(book, dir, entries).error, "");
    EXPECT_EQ(cellText(book.cell(1, 1)), "2021-03-04");
    // An ISO date has to be converted with the workbook's own date system, so that it is
    // comparable with the other numbers in the sheet.
    EXPECT_EQ(book.cell(1, 2).number, 42797);
}

TEST(XlsxReader, DamagedAndHostilePackagesFailWithTheirReason)
{
    // Errors found within a part name that part ahead of the reason.
    const std::string sheet = "part \"xl/worksheets/sheet1.xml\": ";
    auto withSheet = [](const std::string& rows) { return builders::xlsxPackage(builders::worksheet(rows)); };
    struct Case {
        const char* name;
        Entries entries;
        std::string error;
    };
    // Several cases sit just past a limit: XFE is column 16385 where XFD, 16384, is the last, and
    // row 1048577 follows the last row, 1048576. The large text has 17 << 20 = 17825792
    // characters, over the cap of 16777216 bytes. The UTF-16 sample is given with its length, 6,
    // because it contains zero bytes and would otherwise end at the first of them.
    std::vector<Case> cases = {
        { "entities declared in a document type",
            builders::xlsxPackage(
                "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
                "\"&lol;&lol;&lol;&lol;\">]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&lol2;"
                "</t></is></c></row></sheetData></worksheet>"),
            sheet + "the XML holds a document type declaration, which is not allowed" },
        { "an end tag closing the wrong element", withSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"),
            sheet + "the XML is malformed (</row> closes no open element)" },
        { "a part cut short",
            builders::xlsxPackage("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>"),
            sheet + "the XML ends before <c> is closed" },
        { "malformed inside a row",
            withSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a<b</t></is></c></row>"),
            sheet + "the XML is malformed (</is> closes no open element)" },
        { "a bad attribute inside a row",
            withSheet("<row r=\"1\"><c r=\"A1\" t=inlineStr><v>1</v></c></row>"),
            sheet + "the XML is malformed (Error parsing element attribute)" },
        { "a value that is no number", withSheet("<row r=\"1\"><c r=\"A1\"><v>abc</v></c></row>"),
            sheet + "cell A1 holds \"abc\", which is not a number" },
        { "an infinite number", withSheet("<row r=\"1\"><c r=\"B3\"><v>1e999</v></c></row>"),
            sheet + "cell B3 holds \"1e999\", which is not a number" },
        { "a shared string that does not exist",
            withSheet("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>5</v></c></row>"),
            sheet + "cell B2 refers to shared string 5 of only 0" },
        { "row 0", withSheet("<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>"),
            sheet + "the cell reference \"A0\" is not valid" },
        { "a column beyond XFD", withSheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"),
            sheet + "the cell reference \"XFE1\" is not valid" },
        { "a row beyond the sheet", withSheet("<row r=\"1048577\"><c><v>1</v></c></row>"),
            sheet + "the row number \"1048577\" is not valid" },
        { "an unknown cell type", withSheet("<row r=\"1\"><c r=\"A1\" t=\"q\"><v>1</v></c></row>"),
            sheet + "cell A1 has the unknown type \"q\"" },
        { "a Boolean that is neither", withSheet("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>2</v></c></row>"),
            sheet + "cell A1 holds \"2\", which is not a Boolean" },
        { "a date that is none", withSheet("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2021-02-30</v></c></row>"),
            sheet + "cell A1 holds \"2021-02-30\", which is not a date" },
        { "a merged area that is no range",
            builders::xlsxPackage(
                builders::worksheet("", "<mergeCells><mergeCell ref=\"A1:\"/></mergeCells>")),
            sheet + "the merged area \"A1:\" is not a cell range" },
        { "an element beyond the cap",
            withSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(17 << 20, 'x')
                + "</t></is></c></row>"),
            sheet + "an XML element is larger than 16777216 bytes" },
        { "UTF-16", builders::xlsxPackage(std::string("\xFF\xFE<\0w\0", 6)),
            sheet + "the XML is in UTF-16, which is not supported" },
        { "an empty part", builders::xlsxPackage(""), sheet + "the part holds no XML element" },
        { "no workbook part",
            Entries {
                { "mimetype", "application/vnd.oasis.opendocument.spreadsheet" }, { "content.xml", "<x/>" } },
            "it is a zip archive without a workbook part" },
    };
    {
        Entries entries = builders::xlsxPackage(foundSheet);
        // The one sheet listed leads to a chart sheet, so the worksheet part still in the archive
        // must not be used: no sheet refers to it.
        builders::setEntry(entries, "xl/workbook.xml", workbookPart("<sheet name=\"Chart\" r:id=\"rId1\"/>"));
        builders::setEntry(entries, "xl/_rels/workbook.xml.rels",
            relationships(relationship("rId1", "chartsheet", "chartsheets/sheet1.xml")));
        cases.push_back({ "only a chart sheet", entries, "it holds no worksheet" });
    }
    {
        Entries entries = builders::xlsxPackage(foundSheet);
        // The relationships part defines rId1 but no rId5, so the sheet's reference leads nowhere.
        builders::setEntry(
            entries, "xl/workbook.xml", workbookPart("<sheet name=\"Fields\" r:id=\"rId5\"/>"));
        cases.push_back({ "a sheet without relationship", entries,
            "part \"xl/workbook.xml\": sheet \"Fields\" has no relationship to its part" });
    }
    {
        Entries entries = builders::xlsxPackage(foundSheet);
        // The relationship to the worksheet stays, so the reader learns of the gap when it asks
        // the archive for the part.
        entries.erase(entries.begin() + 4); // the worksheet
        cases.push_back({ "a missing worksheet part", entries, sheet + "the part is missing" });
    }
    {
        Entries entries = builders::xlsxPackage(foundSheet);
        // The relationship has the usual type, so the .bin target and the content that is not XML
        // are what sets this package apart.
        builders::setEntry(
            entries, "_rels/.rels", relationships(relationship("rId1", "officeDocument", "xl/workbook.bin")));
        builders::setEntry(entries, "xl/workbook.bin", "binary");
        cases.push_back(
            { "a binary workbook", entries, "it is a binary workbook (.xlsb), which is not supported" });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fieldListBook book;
        // The full reason is compared, so a package that fails for another cause than the intended
        // one is noticed.
        EXPECT_EQ(openPackage(book, dir, c.entries).error, c.error);
        EXPECT_FALSE(book.isOpen());
    }
}

TEST(XlsxReader, DamagedZipDataIsNoticed)
{
    TempDir dir;
    std::string path = dir.file("book.xlsx");
    // Stored without compression, so that the worksheet's text stands readable in the file and can
    // be searched for.
    builders::writeZip(path, builders::xlsxPackage(foundSheet), true);
    std::string bytes = dir.read("book.xlsx");
    auto at = bytes.find("found");
    ASSERT_NE(at, std::string::npos);
    // Replacing one byte keeps all sizes and offsets in the archive valid, which leaves the
    // checksum as the one thing that disagrees.
    bytes[at + 1] = 'p'; // still good XML, but no longer what the checksum says
    dir.write("book.xlsx", bytes);
    fieldListBook book;
    EXPECT_THROW_MSG(book.open(path), WorkbookError,
        "cannot open \"" + path + "\": part \"xl/worksheets/sheet1.xml\": it cannot be unpacked (CRC error)");
}

TEST(XlsxReader, EncryptedZipEntriesAreRefused)
{
    // AES depends on how libzip was built; without it the archive could not be written, so the
    // test is skipped rather than failed.
    if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1))
        GTEST_SKIP() << "libzip without AES";
    TempDir dir;
    std::string path = dir.file("book.xlsx");
    // Each entry is encrypted, but zip leaves the entry names readable. The message can therefore
    // still name a part, here the package relationships.
    builders::writeZip(path, builders::xlsxPackage(foundSheet), false, "secret");
    fieldListBook book;
    EXPECT_THROW_MSG(book.open(path), WorkbookError,
        "cannot open \"" + path + "\": part \"_rels/.rels\": it is encrypted (password-protected)");
}
