// The GSOD reader: days checked by hand, missing markers, selection and damaged files.
#include "core/dates.h"
#include "import/estimates.h"
#include "import/gsod.h"
#include "tests/import/import_test_support.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

// Checks readGsod on a fixture of five days whose inputs are listed in the file's own units, and
// on small texts made from gsodHeader and one good row. The expected values are converted in the
// test from Fahrenheit, knots and inches and compared with the record's columns, where a missing
// input has to come out as NaN. A station outside the selection gives an empty result, while a
// damaged file throws a SourceFileError. The header has 28 names, and a row must have as many
// cells.
const std::string gsodHeader
    = "\"STATION\",\"DATE\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"NAME\",\"TEMP\",\"TEMP_ATTRIBUTES\","
      "\"DEWP\",\"DEWP_ATTRIBUTES\",\"SLP\",\"SLP_ATTRIBUTES\",\"STP\",\"STP_ATTRIBUTES\",\"VISIB\","
      "\"VISIB_ATTRIBUTES\",\"WDSP\",\"WDSP_ATTRIBUTES\",\"MXSPD\",\"GUST\",\"MAX\",\"MAX_ATTRIBUTES\","
      "\"MIN\","
      "\"MIN_ATTRIBUTES\",\"PRCP\",\"PRCP_ATTRIBUTES\",\"SNDP\",\"FRSHTT\"\n";

// Works in double from left to right, so 5 / 9 is never an integer division: 62.6 gives 30.6 * 5 /
// 9 = 17.0. NaN passes through, which lets the table use none for a missing temperature.
double celsius(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

} // namespace

TEST(Gsod, HandCheckedDaysWithTheMissingMarkersAndThePrecipitationAttribute)
{
    TextSource source(importFixture("gsod-72429793812-2020.csv"));
    auto record = readGsod(source.file, {}, {});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, "72429793812");
    EXPECT_EQ(record->name, "CINCINNATI LUNKEN FIELD, OH US");
    EXPECT_DOUBLE_EQ(record->latitude, 39.1);
    EXPECT_DOUBLE_EQ(record->longitude, -84.41666);
    EXPECT_DOUBLE_EQ(record->elevation, 146.3);
    EXPECT_EQ(record->firstDay, dayNumber(2020, 7, 1));
    // An assertion, because the loop below indexes these five days without a bounds check.
    ASSERT_EQ(record->days.size(), 5u);
    EXPECT_NE(
        std::find(record->notes.begin(), record->notes.end(), "days are UTC days"), record->notes.end());

    const double none = missingValue;
    // Holds the inputs as the file gives them, not the results, so that a row can be compared with
    // the fixture by eye.
    struct Case {
        int day;
        double tmaxF, tminF, dewPointF, windKnots, precipInches;
    };
    const Case cases[] = {
        { 1, 89.1, 64.0, 62.6, 4.6, 0.0 }, // MAX and MIN marked "*" (from the hourly data) are used
        { 2, none, 66.2, 65.1, none, 0.52 }, // MAX 9999.9, WDSP 999.9: missing, so is the humidity
        { 3, 90.0, 68.0, none, 3.1, none }, // DEWP 9999.9; PRCP 0.00 with attribute I: no report
        { 4, 91.4, 69.8, 66.0, 2.0, none }, // PRCP 99.99
        { 5, 93.2, 70.7, 67.3, 5.5, 1.10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        // The record starts on 1 July, so day 1 is at index 0.
        const DayValues& day = record->days[static_cast<std::size_t>(c.day - 1)];
        // NaN needs its own branch, since no tolerance matches it. The 1e-9 leaves room for the
        // knot factor, which is cut after twelve decimals.
        auto expectValue = [](double actual, double expected) {
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(actual)) << actual;
            else
                EXPECT_NEAR(actual, expected, 1e-9);
        };
        expectValue(day[tmaxValue], celsius(c.tmaxF));
        expectValue(day[tminValue], celsius(c.tminF));
        // The file's wind is taken as measured at 10 m: 4.6 knots are about 2.37 m/s there, then
        // reduced to 2 m.
        expectValue(day[windValue], windAtTwoMetres(c.windKnots * 0.514444444444, 10));
        // 0.52 inches are 13.208 mm.
        expectValue(day[precipitationValue], c.precipInches * 25.4);
        // Humidity needs both the maximum and the dew point, so day 2 (no MAX) and day 3 (no DEWP)
        // have none. The minimum is not tested because all five rows have one.
        const double humidity = std::isnan(c.tmaxF) || std::isnan(c.dewPointF)
            ? none
            : humidityFromVapourPressure(
                celsius(c.tmaxF), celsius(c.tminF), saturationVapourPressure(celsius(c.dewPointF)));
        expectValue(day[rhValue], humidity);
        EXPECT_TRUE(std::isnan(day[solarValue]));
    }
    // Day 1 by hand: a dew point of 17.0 C (1.94 kPa) under 31.7 and 17.8 C (a mean saturation
    // pressure of 3.35 kPa) is a mean humidity of 57.7 %.
    EXPECT_NEAR(record->days[0][rhValue], 57.7, 0.05);
}

TEST(Gsod, SelectionAndPeriod)
{
    // The distance stays at its default; the chosen point is more than 35 degrees of longitude
    // west of the station.
    Selection far;
    far.latitude = 45;
    far.longitude = -120;
    TextSource outside(importFixture("gsod-72429793812-2020.csv"));
    EXPECT_FALSE(readGsod(outside.file, far, {}));

    TextSource inside(importFixture("gsod-72429793812-2020.csv"));
    // Both ends of the period are included, so 2 and 3 July make two days, and the record starts
    // at the period's first day instead of the file's.
    auto record = readGsod(inside.file, {}, Period { dayNumber(2020, 7, 2), dayNumber(2020, 7, 3) });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->firstDay, dayNumber(2020, 7, 2));
    EXPECT_EQ(record->days.size(), 2u);
}

TEST(Gsod, DamagedFilesNameTheFileAndLine)
{
    // Has all 28 cells in the order of gsodHeader, so each case below breaks one thing only.
    const std::string good
        = "\"72429793812\",\"2020-07-01\",\"39.1\",\"-84.4\",\"146.3\",\"X, OH US\",\"77.4\","
          "\"24\",\"62.6\",\"24\",\"1016.2\",\"24\",\"999.9\",\" 0\",\"9.8\",\"24\",\"4.6\",\"24\","
          "\"8.0\",\"999.9\",\"89.1\",\"*\",\"64.0\",\"*\",\"0.00\",\"G\",\"999.9\",\"000000\"\n";
    // Returns a changed copy and leaves good as it is. The text to replace must occur in the row,
    // or replace throws, and only its first occurrence changes; the quotes in "\"39.1\"" tie the
    // match to a whole cell.
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string line = good;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        { "letters in a number", gsodHeader + good + changed("\"89.1\"", "\"8x.1\""),
            "cannot read \"X.dly\": line 3: MAX \"8x.1\" is not a number" },
        { "a month 13", gsodHeader + changed("2020-07-01", "2020-13-01"),
            "cannot read \"X.dly\": line 2: the date \"2020-13-01\" is not a calendar date YYYY-MM-DD" },
        { "a cut line", gsodHeader + good + "\"72429793812\",\"2020-07-02\",\"39.1\"\n",
            "cannot read \"X.dly\": line 3: 3 cells for 28 column names" },
        { "a quote left open", gsodHeader + good.substr(0, 40) + "\n",
            "cannot read \"X.dly\": line 2: a quoted cell is not closed" },
        { "no PRCP_ATTRIBUTES",
            "\"STATION\",\"DATE\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"NAME\",\"MAX\",\"MIN\","
            "\"DEWP\",\"WDSP\",\"PRCP\"\n",
            "cannot read \"X.dly\": line 1: the column names hold no \"PRCP_ATTRIBUTES\"" },
        { "a position off the earth", gsodHeader + changed("\"39.1\"", "\"139.1\""),
            "cannot read \"X.dly\": line 2: the position lies outside the earth's range" },
        { "another station", gsodHeader + good + changed("72429793812", "72429799999"),
            "cannot read \"X.dly\": line 3: the station \"72429799999\" follows \"72429793812\" in one "
            "file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextSource source(c.text);
        // The messages say X.dly because TextSource gives that name to any text; readGsod does not
        // choose its form by it.
        EXPECT_THROW_MSG(readGsod(source.file, {}, {}), SourceFileError, c.message);
    }
}
