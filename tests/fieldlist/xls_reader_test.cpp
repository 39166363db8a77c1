// The .xls reader: BIFF8 and BIFF5 cell records, shared strings, damaged and encrypted files.
#include "fieldlist/field_list_book.h"
#include "tests/fieldlist/workbook_builders.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sorrelby;
using namespace builders;

namespace {

/// Opens a compound file holding the given streams, or gives the reason it cannot be opened.
std::string openCompound(fieldListBook& book, const TempDir& dir, const Entries& streams)
{
    // The name is fixed, so a second call with the same directory overwrites the first book.
    std::string path = dir.file("book.xls");
    writeCompound(path, streams);
    try {
        // Exceptions of other types are not caught here and fail the test.
        book.open(path);
    } catch (const WorkbookError& error) {
        std::string prefix = "cannot open \"" + path + "\": ";
        std::string what = error.what();
        // The path differs from run to run, so the prefix is cut off before the comparison. A
        // message without it comes back marked "<unexpected>" and cannot equal an expected reason.
        return what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : "<unexpected> " + what;
    }
    // An empty string means that the book is open.
    return "";
}

std::string openStream(
    fieldListBook& book, const TempDir& dir, const std::string& stream, const std::string& name = "Workbook")
{
    // BIFF8 files call the stream "Workbook"; the BIFF5 test passes "Book" instead.
    return openCompound(book, dir, { { name, stream } });
}

std::uint32_t rkInteger(std::int32_t value, bool hundredths = false)
{
    // An RK number keeps a signed 30-bit integer above two flag bits: bit 1 marks an integer, bit
    // 0 a value to be divided by 100. So 150 with hundredths is 150 * 4 + 3 = 603 and reads as
    // 1.5. Shifting the unsigned form keeps negative values right: -3 becomes 0xFFFFFFF6.
    return (static_cast<std::uint32_t>(value) << 2) | 2u | (hundredths ? 1u : 0u);
}

std::uint32_t rkDouble(double value, bool hundredths = false)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Keeps the upper half of the double; a reader takes the lower half as zero. Bit 1 must be
    // clear to mark a double, so values need zeros in their low 34 bits. 2.5 gives 0x40040000;
    // 1225 with hundredths gives 0x40932401 and reads as 12.25.
    return static_cast<std::uint32_t>(bits >> 32) | (hundredths ? 1u : 0u);
}

std::string formula(
    std::uint32_t row, std::uint32_t column, const std::string& result, std::uint16_t xfIndex = 0)
{
    // result must be exactly 8 bytes, from f64 or specialResult. The last u16(0) is the length of
    // the formula's tokens: there are none, so a reader has to rely on the stored result.
    return record(0x0006, cellHead(row, column, xfIndex) + result + u16(0) + u32(0) + u16(0));
}

std::string specialResult(std::uint8_t kind, std::uint8_t value = 0)
{
    // The final FF FF tells this form from a double, as those bits on top would make a NaN. Byte 0
    // is the kind: 0 a text in a following STRING record, 1 a Boolean, 2 an error, 3 an empty
    // text. Byte 2 is the value, so (2, 0x2A) gives 02 00 2A 00 00 00 FF FF, which is #N/A.
    return std::string(1, static_cast<char>(kind)) + std::string(1, '\0')
        + std::string(1, static_cast<char>(value)) + std::string(3, '\0') + "\xFF\xFF";
}

struct Expected {
    int row, column;
    CellValue::Kind kind;
    const char* text;
};

// The checks do not stop at the first difference, so one run reports all cells that are wrong.
void expectCells(const fieldListBook& book, const std::vector<Expected>& cells)
{
    for (const auto& cell : cells) {
        SCOPED_TRACE("row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column));
        CellValue value = book.cell(cell.row, cell.column);
        EXPECT_EQ(value.type, cell.kind);
        EXPECT_EQ(cellText(value), cell.text);
    }
}

} // namespace

TEST(XlsReader, CellRecordsOfBiff8)
{
    // The order of the xf calls gives the indexes that cells use: 0 general, 1 the built-in date
    // format 14, 2 the custom format 164 and 3 the plain number format 2. So 44259 in row 1 must
    // read as a date with XF 1 or 2 and stay a number with XF 3.
    std::string globals = record(0x0042, u16(1200)) + record(0x0022, u16(0))
        + record(0x041E, u16(164) + biff8Text("yyyy-mm-dd")) + xf(0) + xf(14) + xf(164) + xf(2)
        + record(0x00FC, u32(1) + u32(1) + biff8Text("Shared"));
    // A chart embedded in the sheet has its own BOF and EOF. The reader must skip the cell inside,
    // and must not take this EOF for the end of the sheet, as rows 8 and 9 follow it.
    std::string chart = record(0x0809, u16(0x0600) + u16(0x20) + std::string(12, '\0'))
        + record(0x0203, cellHead(7, 1) + f64(99)) + record(0x000A, "");
    // The raw records count from 0, unlike cellHead: the MULRK record 0x00BD with row 2 fills
    // A3:C3, each number with its own XF, and the MULBLANK record 0x00BE with row 5 covers B6:C6.
    // The BOOLERR body holds a value and a flag telling an error from a Boolean, so 07 01 is
    // #DIV/0!. In F5 another record stands between the formula and its STRING record, and the text
    // must still reach that cell.
    std::string sheet = record(0x0203, cellHead(1, 1, 0) + f64(1.5))
        + record(0x0203, cellHead(1, 2, 1) + f64(44259)) + record(0x0203, cellHead(1, 3, 2) + f64(44259))
        + record(0x0203, cellHead(1, 4, 3) + f64(44259))
        + record(0x027E, cellHead(2, 1) + u32(rkInteger(1207)))
        + record(0x027E, cellHead(2, 2) + u32(rkInteger(150, true)))
        + record(0x027E, cellHead(2, 3) + u32(rkDouble(2.5)))
        + record(0x027E, cellHead(2, 4) + u32(rkDouble(1225, true)))
        + record(0x027E, cellHead(2, 5) + u32(rkInteger(-3)))
        + record(0x00BD,
            u16(2) + u16(0) + u16(0) + u32(rkInteger(1)) + u16(1) + u32(rkInteger(44259)) + u16(0)
                + u32(rkInteger(3)) + u16(2))
        + record(0x00FD, cellHead(4, 1) + u32(0)) + record(0x0204, cellHead(4, 2) + biff8Text("Label text"))
        + record(0x0205, cellHead(4, 3) + std::string("\x01\x00", 2))
        + record(0x0205, cellHead(4, 4) + "\x07\x01") + formula(5, 1, f64(2.5))
        + formula(5, 2, specialResult(0)) + record(0x0207, biff8Text("Formula text"))
        + formula(5, 3, specialResult(1, 1)) + formula(5, 4, specialResult(2, 0x2A))
        + formula(5, 5, specialResult(3)) + formula(5, 6, specialResult(0))
        + record(0x04BC, std::string(10, '\0')) + record(0x0207, biff8Text16(u"\u5317"))
        + formula(5, 7, specialResult(0)) // its STRING record never comes
        + formula(5, 8, f64(44259), 1) + record(0x0201, cellHead(6, 1))
        + record(0x00BE, u16(5) + u16(1) + u16(0) + u16(0) + u16(2)) + chart
        + record(0x0204, cellHead(8, 1) + biff8Text("top")) + record(0x0203, cellHead(9, 2) + f64(5))
        + record(0x0203, cellHead(9, 3) + f64(6))
        + record(0x00E5, u16(1) + u16(7) + u16(8) + u16(0) + u16(1));
    TempDir dir;
    fieldListBook book;
    ASSERT_EQ(openStream(book, dir, workbookStream(globals, sheet)), "");
    using Kind = CellValue::Kind;
    // The 5 written to B9 must vanish, because a merged area shows its top left cell alone, while
    // C9 just outside keeps its 6. G5 must stay empty and not take the text of another formula.
    expectCells(book,
        {
            { 1, 1, Kind::number, "1.5" },
            { 1, 2, Kind::date, "2021-03-04" },
            { 1, 3, Kind::date, "2021-03-04" },
            { 1, 4, Kind::number, "44259" },
            { 2, 1, Kind::number, "1207" },
            { 2, 2, Kind::number, "1.5" },
            { 2, 3, Kind::number, "2.5" },
            { 2, 4, Kind::number, "12.25" },
            { 2, 5, Kind::number, "-3" },
            { 3, 1, Kind::number, "1" },
            { 3, 2, Kind::date, "2021-03-04" },
            { 3, 3, Kind::number, "3" },
            { 4, 1, Kind::text, "Shared" },
            { 4, 2, Kind::text, "Label text" },
            { 4, 3, Kind::boolean, "TRUE" },
            { 4, 4, Kind::text, "#DIV/0!" },
            { 5, 1, Kind::number, "2.5" },
            { 5, 2, Kind::text, "Formula text" },
            { 5, 3, Kind::boolean, "TRUE" },
            { 5, 4, Kind::text, "#N/A" },
            { 5, 5, Kind::text, "" },
            { 5, 6, Kind::text, "\xe5\x8c\x97" },
            { 5, 7, Kind::empty, "" },
            { 5, 8, Kind::date, "2021-03-04" },
            { 6, 1, Kind::empty, "" },
            { 6, 2, Kind::empty, "" },
            { 7, 1, Kind::empty, "" }, // in the embedded chart
            { 8, 1, Kind::text, "top" },
            { 9, 2, Kind::empty, "" }, // inside the merged area A8:B9
            { 9, 3, Kind::number, "6" },
        });
}

TEST(XlsReader, SharedStringsAcrossContinueRecords)
{
    // "Ünïcödé €": four one-byte characters, then the rest in UTF-16 in the CONTINUE record, which
    // starts with the characters' new width.
    std::string split = u16(9) + std::string(1, '\0')
        + "\xDCn\xEF"
          "c";
    // A CONTINUE record that resumes inside a string's characters starts with a flags byte of its
    // own. The count of 9 covers both sides: four characters before the break and five after it.
    std::string rest = std::string(1, '\x01');
    for (char16_t unit : std::u16string(u"\u00f6d\u00e9 \u20ac"))
        rest += u16(unit);
    // A rich string with phonetic data whose formatting runs cross into the next CONTINUE record.
    std::string rich = u16(4) + std::string(1, '\x0C') + u16(2) + u32(6) + "Rich" + u32(0);
    // The string declares 2 formatting runs of four bytes each and 6 phonetic bytes. The first run
    // ended the previous record; the second and the phonetic bytes stand here. Skipping a byte too
    // many or too few would garble the strings that follow.
    std::string richRest = u32(0) + std::string(6, 'p');
    // The last two strings begin exactly at a record boundary. Their first bytes are then a normal
    // count and flags, with no extra width byte as in the split string.
    std::string sst = record(0x00FC, u32(5) + u32(5) + biff8Text("Oak") + split) + record(0x003C, rest + rich)
        + record(0x003C, richRest) + record(0x003C, biff8Text("Header at a boundary"))
        + record(0x003C, biff8Text(""));
    std::string sheet;
    // Column 5 is where fieldNames() finds the names. String indexes count from 0, rows from 1.
    for (std::uint32_t i = 0; i < 5; ++i)
        sheet += record(0x00FD, cellHead(i + 1, 5) + u32(i));
    TempDir dir;
    fieldListBook book;
    ASSERT_EQ(openStream(book, dir, workbookStream(sst, sheet)), "");
    // Row 1 is left out as the heading, so "Oak" is checked by itself below. The zero-length text
    // still counts as a name.
    EXPECT_EQ(book.fieldNames(),
        (std::vector<std::string> { "\xc3\x9cn\xc3\xaf"
                                    "c\xc3\xb6"
                                    "d\xc3\xa9 \xe2\x82\xac",
            "Rich", "Header at a boundary", "" }));
    EXPECT_EQ(book.cell(1, 5).text, "Oak");
}

TEST(XlsReader, Biff5TextInTheDeclaredCodePage)
{
    // The first case needs 0x80 read as the euro sign of code page 1252; in the second, two bytes
    // form one character.
    for (auto [codePage, bytes, utf8] : { std::tuple { 1252, "Caf\xe9 \x80", "Caf\xc3\xa9 \xe2\x82\xac" },
             { 932, "\x96\x6b", "\xe5\x8c\x97" } }) {
        SCOPED_TRACE(codePage);
        std::string text = bytes;
        // BIFF5 strings carry no flags byte, and the format's count is a single byte: 0x0A for the
        // ten characters of "yyyy-mm-dd". The value 1 in record 0x0022 selects the 1904 date
        // system.
        std::string globals = record(0x0042, u16(codePage)) + record(0x0022, u16(1))
            + record(0x041E, u16(164) + std::string(1, '\x0A') + "yyyy-mm-dd") + xf(0, false)
            + xf(164, false);
        // The counts are in bytes, so the one character of code page 932 counts as 2. The same
        // text also comes as a formula's result, since that takes another path through the
        // records.
        std::string sheet
            = record(0x0204, cellHead(1, 5) + u16(static_cast<std::uint32_t>(text.size())) + text)
            + record(0x0203, cellHead(2, 5, 1) + f64(42797)) + formula(3, 5, specialResult(0))
            + record(0x0207, u16(static_cast<std::uint32_t>(text.size())) + text);
        TempDir dir;
        fieldListBook book;
        ASSERT_EQ(openStream(book, dir, workbookStream(globals, sheet, 0x0500), "Book"), "");
        EXPECT_EQ(book.cell(1, 5).text, utf8);
        // Day 0 of the 1904 system is day 1462 of the other one, so 42797 + 1462 = 44259, the date
        // used in the BIFF8 test.
        EXPECT_EQ(cellText(book.cell(2, 5)), "2021-03-04"); // 1904 date system
        EXPECT_EQ(book.cell(3, 5).text, utf8);
    }
}

TEST(XlsReader, DamagedAndEncryptedFilesFailWithTheirReason)
{
    std::string number = record(0x0203, cellHead(1, 1) + f64(1));
    // The body has 8 bytes where a NUMBER record needs 14, yet its length field agrees with it, so
    // the stream can still be walked.
    std::string shortNumber = record(0x0203, cellHead(1, 1) + "\x01\x02");
    std::string withShortRecord = workbookStream("", shortNumber);
    std::string cut = workbookStream("", number);
    // Of the 12 bytes removed, 4 are the EOF record and 8 the value, so the NUMBER record still
    // announces 14 bytes but has 6.
    cut = cut.substr(0, cut.size() - 4 - 8); // the last NUMBER loses bytes, the EOF record is gone
    std::string badOffset = workbookStream("", number);
    // The search finds the BOUNDSHEET record's type; 4 bytes further, after type and length,
    // stands the sheet offset.
    badOffset.replace(badOffset.find(std::string("\x85\x00", 2)) + 4, 4, u32(99999));
    std::string notBof = workbookStream("", number);
    // 0x14 is 20, the size of the leading BOF record, so the offset lies within the stream but
    // points at the BOUNDSHEET record.
    notBof.replace(notBof.find(std::string("\x85\x00", 2)) + 4, 4, u32(0x14));

    struct Case {
        const char* name;
        Entries streams;
        std::string error;
    };
    // Expected offsets are computed from the streams, so they follow changes to the builders. For
    // the cut stream, the record starts 4 + 6 bytes before the end: its head and what is left of
    // its body. The cell beyond the sheet is written raw with column 20000 from 0, and the message
    // must count from 1, hence 20001.
    const Case cases[] = {
        { "password-protected",
            { { "Workbook", workbookStream(record(0x002F, std::string(54, '\x01')), number) } },
            "it is encrypted (password-protected)" },
        { "encrypted Office Open XML", { { "EncryptionInfo", "x" }, { "EncryptedPackage", "y" } },
            "it is encrypted (password-protected)" },
        { "no workbook stream", { { "WordDocument", "text" } },
            "its compound file holds no workbook stream" },
        { "an empty stream", { { "Workbook", "" } }, "its workbook stream is empty" },
        { "no BOF record first", { { "Workbook", number } },
            "its workbook stream does not start with a BOF record" },
        { "BIFF4", { { "Workbook", workbookStream("", number, 0x0400) } },
            "its BIFF version 1024 is not supported" },
        { "only a chart sheet", { { "Workbook", workbookStream("", number, 0x0600, 2) } },
            "it holds no worksheet" },
        { "a record too short", { { "Workbook", withShortRecord } },
            "record 0x0203 at offset " + std::to_string(withShortRecord.find(shortNumber))
                + " of the workbook stream is too short" },
        { "a record past the stream's end", { { "Workbook", cut } },
            "record 0x0203 at offset " + std::to_string(cut.size() - 4 - 6)
                + " of the workbook stream runs past its end" },
        { "a sheet beyond the stream", { { "Workbook", badOffset } },
            "a sheet starts at offset 99999, beyond the end of the workbook stream" },
        { "a sheet offset pointing elsewhere", { { "Workbook", notBof } },
            "the first worksheet does not start with a BOF record" },
        { "a shared string that does not exist",
            { { "Workbook",
                workbookStream(record(0x00FC, u32(1) + u32(1) + biff8Text("One")),
                    record(0x00FD, cellHead(1, 1) + u32(3))) } },
            "a cell refers to shared string 3 of only 1" },
        { "a cell beyond the sheet",
            { { "Workbook", workbookStream("", record(0x0203, u16(0) + u16(20000) + u16(0) + f64(1))) } },
            "a cell lies outside the worksheet (row 1, column 20001)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fieldListBook book;
        EXPECT_EQ(openCompound(book, dir, c.streams), c.error);
        // After each failure the book must be closed, whatever was read before the error.
        EXPECT_FALSE(book.isOpen());
    }
}
