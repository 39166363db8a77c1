// Cell values as a field list reads them: numbers, dates, Booleans and number formats.
#include "core/dates.h"
#include "fieldlist/cell_conversions.h"
#include "fieldlist/number_formats.h"
#include "fieldlist/xlsx_reader.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorrelby;

// Runs tables of inputs through the converters that turn text and serial numbers into numbers,
// days and Booleans, and through the rules that tell a date format from a number format. A loop
// walks each table, and SCOPED_TRACE or the streamed id names the entry that failed. Days are
// compared as day numbers from dayNumber, so ISO text and serial numbers are held to one scale.
// The last test covers the _xHHHH_ escapes in the text of .xlsx files.
TEST(CellConversions, NumberTextFollowsTheDecimalMark)
{
    struct Case {
        const char* text;
        const char* decimalMark;
        bool valid;
        double value;
    };
    const Case cases[] = {
        { "41.5", ".", true, 41.5 }, { "-83.25", ".", true, -83.25 }, { "  42 ", ".", true, 42 },
        { "1e+20", ".", true, 1e20 }, { "41,5", ".", false, 0 }, { "41,5", ",", true, 41.5 },
        { "1,5e-07", ",", true, 1.5e-7 }, { "41.5", ",", false, 0 }, { "1.207,5", ",", false, 0 },
        { "", ".", false, 0 }, { "west", ".", false, 0 }, { "12abc", ".", false, 0 },
        { "41\xd9\xab"
          "5",
            "\xd9\xab", true, 41.5 }, // Arabic decimal separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + c.decimalMark);
        double value = 0;
        EXPECT_EQ(readNumberText(c.text, c.decimalMark, value), c.valid);
        // The value is compared only after a success; what a failed conversion leaves in it is not
        // part of the contract checked here.
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(CellConversions, IsoDatesAndBooleans)
{
    std::int32_t day = 0;
    EXPECT_TRUE(readIsoDate("2021-03-04", day));
    EXPECT_EQ(day, dayNumber(2021, 3, 4));
    // The form is strict: two-digit months and days, a four-digit year from 1 on, no time of day,
    // and a day that exists, which 29 February 2021 does not.
    for (const char* bad :
        { "2021-3-4", "2021-02-29", "2021-03-04T00:00", "21-03-04", "0000-01-01", "Oak" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(readIsoDate(bad, day));
    }
    EXPECT_EQ(isoDate(987, 1, 2), "0987-01-02");

    struct Case {
        const char* text;
        bool valid, value;
    };
    // Number text counts by being zero or not, so "-2.5" is true; that is why the decimal mark is
    // passed along.
    const Case booleans[]
        = { { "TRUE", true, true }, { "true", true, true }, { "False", true, false }, { "1", true, true },
              { "0", true, false }, { "-2.5", true, true }, { "yes", false, false }, { "", false, false } };
    for (const auto& c : booleans) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected value, so a conversion that reports success
        // without storing its result is caught.
        bool value = !c.value;
        EXPECT_EQ(readBooleanText(c.text, ".", value), c.valid);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(CellConversions, SerialDayNumbersInBothDateSystems)
{
    struct Case {
        const char* name;
        double serial;
        bool date1904;
        int year, month, day;
    };
    // The 1900 system counts a 29 February 1900 that never existed: 59 and 60 both give 28
    // February, and 61 gives 1 March. The 1904 system starts at 0, so 2021-03-04 is 44259 in one
    // and 42797 in the other, 1462 apart.
    const Case cases[] = {
        { "first day of 1900", 1, false, 1900, 1, 1 },
        { "before the fictitious leap day", 59, false, 1900, 2, 28 },
        { "the fictitious 29 February 1900", 60, false, 1900, 2, 28 },
        { "after it", 61, false, 1900, 3, 1 },
        { "a date with a time of day", 36525.75, false, 1999, 12, 31 },
        { "2021-03-04", 44259, false, 2021, 3, 4 },
        { "last day Excel shows", 2958465, false, 9999, 12, 31 },
        { "1904 system day 0", 0, true, 1904, 1, 1 },
        { "1904 system 2021-03-04", 42797, true, 2021, 3, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t day = 0;
        ASSERT_TRUE(serialToDay(c.serial, c.date1904, day));
        EXPECT_EQ(day, dayNumber(c.year, c.month, c.day));
        // Serial 60 shares its day with 59, so the way back cannot give 60 again. The other
        // serials must return exactly, with their fraction handed over separately, as 0.75 for
        // 36525.75.
        if (c.serial != 60) {
            EXPECT_EQ(dayToSerial(day, c.serial - std::floor(c.serial), c.date1904), c.serial);
        }
    }
    std::int32_t day = 0;
    EXPECT_FALSE(serialToDay(2958466, false, day)); // year 10000
    EXPECT_FALSE(serialToDay(NAN, false, day));
    EXPECT_FALSE(serialToDay(1e300, true, day));
}

TEST(NumberFormats, DateCodesCountOutsideQuotesBracketsAndEscapes)
{
    struct Case {
        const char* code;
        bool date;
    };
    const Case cases[] = {
        { "yyyy-mm-dd", true },
        { "m/d/yy", true },
        { "[$-409]mmmm d, yyyy;@", true },
        { "h:mm AM/PM", true },
        { "[h]:mm:ss", true },
        { "General", false },
        { "0.00", false },
        { "#,##0.00 \"days\"", false },
        { "0.0\\d", false },
        { "[Red]0.00;[Blue]-0.00", false },
        { "0_m", false },
        { "0*s", false },
        { "0.00E+00", false },
        { "[h]", false },
        { "@", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(isDateFormatCode(c.code), c.date);
    }
    // These ids are the edges of the date ranges 14-22, 27-36, 45-47 and 50-58; the list below
    // holds their neighbours outside.
    for (std::uint32_t id : { 14u, 22u, 27u, 36u, 45u, 47u, 50u, 58u })
        EXPECT_TRUE(isBuiltInDateFormat(id)) << id;
    for (std::uint32_t id : { 0u, 2u, 13u, 23u, 26u, 37u, 44u, 48u, 49u, 59u, 164u })
        EXPECT_FALSE(isBuiltInDateFormat(id)) << id;

    // isDate takes the position at which a format was added, not its number format id: position 1
    // is id 14, now "0.00", and position 99 was not added.
    CellFormats formats;
    formats.defineNumberFormat(14, "0.00"); // a workbook's own code overrides the built-in one
    formats.defineNumberFormat(164, "dd.mm.yyyy");
    formats.addCellFormat(0);
    formats.addCellFormat(14);
    formats.addCellFormat(164);
    formats.addCellFormat(22);
    formats.finish();
    EXPECT_FALSE(formats.isDate(0));
    EXPECT_FALSE(formats.isDate(1));
    EXPECT_TRUE(formats.isDate(2));
    EXPECT_TRUE(formats.isDate(3));
    EXPECT_FALSE(formats.isDate(99));
}

TEST(XlsxText, EscapesBecomeTheirCharacters)
{
    struct Case {
        const char* name;
        const char* text;
        const char* decoded;
    };
    // Decoding is a single pass: "_x005F_" yields an underscore that does not join the following
    // "x000D_" into a new escape. The halves D83C and DF3E combine to U+1F33E, while a half on its
    // own becomes U+FFFD.
    const Case cases[] = {
        { "carriage return", "Line 1_x000D_\nLine 2", "Line 1\r\nLine 2" },
        { "escaped underscore", "_x005F_x000D_", "_x000D_" },
        { "lower-case hex", "_x00e9_", "\xc3\xa9" },
        { "surrogate pair", "_xD83C__xDF3E_", "\xf0\x9f\x8c\xbe" },
        { "lone surrogate", "_xD83C_", "\xef\xbf\xbd" },
        { "not an escape", "_x12_ _xZZZZ_ x0041_", "_x12_ _xZZZZ_ x0041_" },
        { "no escape", "Oak", "Oak" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeXmlEscapes(c.text), c.decoded);
    }
}
