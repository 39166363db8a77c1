// The GHCN-Daily readers (.dly and by-station CSV): days, flags, units and the stations file.
#include "core/dates.h"
#include "import/estimates.h"
#include "import/ghcn_daily.h"
#include "tests/import/import_test_support.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace sorrelby;

// Checks the daily and stations readers against two fixtures of one station, a .dly and a .csv,
// and against short texts built in the tests. A text goes through TextSource, or CsvSource when
// the name has to end in .csv, into a SourceFile; the reader turns its lines into a StationRecord,
// whose days and counts are then compared with values scaled by hand. Damaged texts have to throw
// a SourceFileError naming the file and line. expectSameDays holds the CSV form to the .dly form
// on the days both fixtures hold. importFixture is outside the unnamed namespace because the other
// readers' tests call it too.
std::string importFixture(const std::string& name)
{
    // Binary mode keeps the fixture's line ends as they are on disk, so the reader meets the same
    // bytes on every platform.
    std::ifstream in(std::string(SORRELBY_IMPORT_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    // A file that could not be opened adds nothing here and the result is an empty string, not an
    // error, so a wrong name shows up only in what the calling test expects next.
    text << in.rdbuf();
    return text.str();
}

namespace {

// Maps a station id to its name, latitude, longitude and elevation. The data lines built below
// carry the id alone, so the name expected in a record has to come from here, and a file of an id
// that is not a key yields no record.
const std::map<std::string, GhcnStation> corsicana
    = { { "USC00411885", { "CORSICANA", 32.05, -96.45, 150 } } };

/// A .dly line of one element and month: the day's value and flags at their columns, the other
/// days -9999.
std::string dlyLine(const std::string& head, const std::map<int, std::string>& days)
{
    // The head has to be 21 characters: id, year with month, and element, as in USC00411885 +
    // 200007 + PRCP (11 + 6 + 4). With 31 cells of 8 characters that makes the 269 the reader
    // demands of a line.
    std::string line = head;
    for (int day = 1; day <= 31; ++day) {
        auto found = days.find(day);
        // A cell is a value of five characters followed by the measurement, quality and source
        // flags, so "   12 D7" is 12 with quality flag D. An entry of another width would shift
        // the later days out of their columns. Keys outside 1 to 31 are never looked up.
        line += found == days.end() ? "-9999   " : found->second;
    }
    return line + "\n";
}

} // namespace

TEST(GhcnDaily, DaysOfTheSampleRecordCheckedByHand)
{
    TextSource source(importFixture("USC00411885.dly"));
    auto record = readGhcnDaily(source.file, corsicana, {});
    // Stops the test on an empty result, which the lines below would otherwise dereference.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, "USC00411885");
    EXPECT_EQ(record->name, "CORSICANA");
    struct Case {
        const char* name;
        int year, month, day, column;
        double value; // NaN: missing
    };
    const Case cases[] = {
        { "first TMAX: 222 tenths", 1912, 1, 26, tmaxValue, 22.2 },
        { "first TMIN: 144 tenths", 1912, 1, 26, tminValue, 14.4 },
        { "the padded days before it are missing", 1912, 1, 25, tmaxValue, missingValue },
        { "TMIN 278 with quality flag I is dropped", 1912, 8, 1, tminValue, missingValue },
        { "TMAX of the same day is kept", 1912, 8, 1, tmaxValue, 33.3 },
        { "TMAX 144 with quality flag I is dropped", 1912, 11, 1, tmaxValue, missingValue },
        { "PRCP 0 with measurement flag P is 0", 1912, 9, 1, precipitationValue, 0 },
        { "a month without PRCP has none", 1912, 10, 1, precipitationValue, missingValue },
        { "last TMAX of 1913-02-03: 133", 1913, 2, 3, tmaxValue, 13.3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The column constants index the values of a day, so one table can mix temperatures and
        // rain.
        const double value = record->day(dayNumber(c.year, c.month, c.day))[c.column];
        // NaN equals nothing, not even itself, so an expected gap needs its own check;
        // EXPECT_DOUBLE_EQ would fail on two missing values.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << value;
        else
            EXPECT_DOUBLE_EQ(value, c.value);
    }
    // The counts run over the whole file, as no period was given, and not just over the days of
    // the table: 1 August 1912 is one of the six dropped minima.
    EXPECT_EQ(record->counts[tmaxValue].dropped, 1);
    EXPECT_EQ(record->counts[tminValue].dropped, 6);
}

TEST(GhcnDaily, FlagsUnitsAndElements)
{
    // Four elements with one purpose each: PRCP for scaling, the trace and a quality flag, MDPR
    // for a total over several days, AWND for a change of units and height, and SNOW to show that
    // an element without an expectation here does not disturb the others. Its 100 on 1 July must
    // not replace the 2.5 mm of rain.
    const std::string text
        = dlyLine("USC00411885200007PRCP", { { 1, "   25  7" }, { 2, "    0T 7" }, { 3, "   12 D7" } })
        + dlyLine("USC00411885200007MDPR", { { 4, "  300  7" } })
        + dlyLine("USC00411885200007AWND", { { 1, "   32  W" } })
        + dlyLine("USC00411885200007SNOW", { { 1, "  100  7" } });
    TextSource source(text);
    Period period;
    // Only the end is set; the start keeps its default. The end is inclusive, since 3 July still
    // has its dropped value counted, while the MDPR total of 4 July falls outside.
    period.last = dayNumber(2000, 7, 3);
    auto record = readGhcnDaily(source.file, corsicana, period);
    ASSERT_TRUE(record);
    const auto& first = record->day(dayNumber(2000, 7, 1));
    // 25 tenths of a millimetre.
    EXPECT_DOUBLE_EQ(first[precipitationValue], 2.5);
    EXPECT_DOUBLE_EQ(first[windValue], windAtTwoMetres(3.2, 10)); // 32 tenths of m/s at 10 m
    EXPECT_DOUBLE_EQ(record->day(dayNumber(2000, 7, 2))[precipitationValue], 0.0); // a trace
    // The 12 of this day carries quality flag D, so the day stays missing and adds one to dropped.
    EXPECT_TRUE(std::isnan(record->day(dayNumber(2000, 7, 3))[precipitationValue]));
    EXPECT_EQ(record->counts[precipitationValue].dropped, 1);
    // The multi-day total lies after the period: not counted.
    EXPECT_EQ(record->counts[precipitationValue].multiDay, 0);
    EXPECT_EQ(record->lastDay(), dayNumber(2000, 7, 3));

    // A source is used up by one reading, since its position only moves forward, so the second
    // pass over the same text needs a new one.
    TextSource again(text);
    record = readGhcnDaily(again.file, corsicana, {});
    // With the default period 4 July is read. The total of 300 is counted but not stored as that
    // day's rain, because it belongs to several days.
    EXPECT_EQ(record->counts[precipitationValue].multiDay, 1);
    EXPECT_TRUE(std::isnan(record->day(dayNumber(2000, 7, 4))[precipitationValue]));
}

TEST(GhcnDaily, DamagedLinesNameTheFileAndLine)
{
    const std::string good = dlyLine("USC00411885200007TMAX", { { 1, "  250  7" } });
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        { "a cut line", good + good.substr(0, 100) + "\n",
            "cannot read \"X.dly\": line 2: it is 100 characters long, not 269" },
        { "letters in a number", good + dlyLine("USC00411885200008TMAX", { { 2, "  2x0  7" } }),
            "cannot read \"X.dly\": line 2: \"2x0\" is not a whole number" },
        { "month 13", dlyLine("USC00411885200013TMAX", {}),
            "cannot read \"X.dly\": line 1: month 13 of 2000 is not a calendar month" },
        { "a value on 31 June", dlyLine("USC00411885200006TMAX", { { 31, "  250  7" } }),
            "cannot read \"X.dly\": line 1: day 31 of TMAX holds a value in a month of fewer days" },
        { "another station in the file", good + dlyLine("USC00411886200008TMAX", {}),
            "cannot read \"X.dly\": line 2: the station \"USC00411886\" follows \"USC00411885\" in one "
            "file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextSource source(c.text);
        // The message is compared too, so the quoted text, as in "2x0" without its padding blanks,
        // is part of what the readers promise.
        EXPECT_THROW_MSG(readGhcnDaily(source.file, corsicana, {}), SourceFileError, c.message);
    }
}

TEST(GhcnDaily, StationsFileByItsColumnsAndTheSelection)
{
    // The fields are found by position: the first line has blanks where the others have a state,
    // and the last one ends right after its name with no padding.
    const std::string text
        = "ACW00011604  17.1167  -61.7833   10.1    ST JOHNS COOLIDGE FLD                       \n"
          "USC00411885  32.0500  -96.4500  150.0 TX CORSICANA                                  \n"
          "USC00419999  32.5000  -96.0000 -999.9 TX NOWHERE\n";
    Selection selection;
    selection.latitude = 32.1;
    selection.longitude = -96.4;
    // In miles. Corsicana is about 5 miles from the chosen point and NOWHERE about 36, so both
    // pass, while the first station, near 17 degrees north, is far outside.
    selection.distance = 50;
    TextSource source(text);
    auto stations = readGhcnStations(source.file, selection);
    ASSERT_EQ(stations.size(), 2u);
    // The blanks that pad the name column are trimmed.
    EXPECT_EQ(stations.at("USC00411885").name, "CORSICANA");
    EXPECT_DOUBLE_EQ(stations.at("USC00411885").longitude, -96.45);
    EXPECT_DOUBLE_EQ(stations.at("USC00411885").elevation, 150);
    // -999.9 marks an unknown elevation and becomes NaN; the station itself is still kept.
    EXPECT_TRUE(std::isnan(stations.at("USC00419999").elevation));

    TextSource damaged(
        "USC00411885  32.0500  -96.4500  150.0 TX CORSICANA\nUSC00411886  3x.0500  -96.4500  150.0\n");
    EXPECT_THROW_MSG(readGhcnStations(damaged.file, {}), SourceFileError,
        "cannot read \"X.dly\": line 2: \"3x.0500\" is not a latitude");
}

namespace {

/// A by-station CSV text read under a ".csv" name, so that messages name "X.csv".
struct CsvSource {
    // Has to be declared before file, because members are initialized in that order and file is
    // built from text.lines. It is built in place, as the reader inside it holds a pointer to this
    // very TextSource.
    TextSource text;
    SourceFile file { "X.csv", "X.csv", text.lines };
    explicit CsvSource(std::string content)
        : text(std::move(content))
    {
    }
};

// Compares two records field by field, and day by day over the period. Both records must cover the
// whole period, and the period needs real bounds, since the loop runs through each of its days.
void expectSameDays(const StationRecord& csv, const StationRecord& dly, const Period& period)
{
    EXPECT_EQ(csv.id, dly.id);
    EXPECT_EQ(csv.name, dly.name);
    EXPECT_EQ(csv.latitude, dly.latitude);
    EXPECT_EQ(csv.firstDay, dly.firstDay);
    EXPECT_EQ(csv.lastDay(), dly.lastDay());
    for (std::int32_t day = period.first; day <= period.last; ++day)
        for (int column = 0; column < dayValueCount; ++column) {
            SCOPED_TRACE("day " + std::to_string(day) + ", column " + std::to_string(column));
            const double a = csv.days.at(day - csv.firstDay)[column];
            // at() throws when the record does not reach this day, so a record that is too short
            // fails the test instead of reading past its end.
            const double b = dly.days.at(day - dly.firstDay)[column];
            // Exact equality is wanted, as both forms hold the same whole tenths. Two gaps count
            // as equal through isMissing, since NaN == NaN is false.
            EXPECT_TRUE(a == b || (isMissing(a) && isMissing(b))) << a << " " << b;
        }
    for (int column = 0; column < dayValueCount; ++column) {
        EXPECT_EQ(csv.counts[column].dropped, dly.counts[column].dropped);
        EXPECT_EQ(csv.counts[column].multiDay, dly.counts[column].multiDay);
    }
}

} // namespace

TEST(GhcnDailyCsv, FixtureGivesTheSameRecordAsTheDlyOnItsDays)
{
    // The fixture holds 1912-01-26 to 1912-02-05 and 1912-08-01 to 02 of the .dly, one of them
    // with a quality flag.
    for (const Period period : { Period { dayNumber(1912, 1, 26), dayNumber(1912, 2, 5) },
             Period { dayNumber(1912, 8, 1), dayNumber(1912, 8, 2) } }) {
        CsvSource csv(importFixture("USC00411885.csv"));
        TextSource dly(importFixture("USC00411885.dly"));
        auto fromCsv = readGhcnDaily(csv.file, corsicana, period);
        auto fromDly = readGhcnDaily(dly.file, corsicana, period);
        ASSERT_TRUE(fromCsv);
        ASSERT_TRUE(fromDly);
        expectSameDays(*fromCsv, *fromDly, period);
    }
    CsvSource csv(importFixture("USC00411885.csv"));
    auto record = readGhcnDaily(csv.file, corsicana, {});
    ASSERT_TRUE(record);
    EXPECT_DOUBLE_EQ(record->day(dayNumber(1912, 1, 26))[tmaxValue], 22.2);
    // One here against six in the .dly, because the CSV fixture holds just a few of its days.
    EXPECT_EQ(record->counts[tminValue].dropped, 1);
}

TEST(GhcnDailyCsv, FlagsUnitsAndElementsAsInTheDly)
{
    // The same observations as in the .dly test, one per row: station, date, element, value, three
    // flags and a time that may be empty. MDPR and DAPR of 4 July describe one total, so together
    // they count once in multiDay.
    const std::string text = "USC00411885,20000701,PRCP,25,,,7,0700\n"
                             "USC00411885,20000702,PRCP,0,T,,7,0700\n"
                             "USC00411885,20000703,PRCP,12,,D,7,0700\n"
                             "USC00411885,20000704,MDPR,300,,,7,0700\n"
                             "USC00411885,20000704,DAPR,3,,,7,0700\n"
                             "USC00411885,20000701,AWND,32,,,W,\n"
                             "USC00411885,20000701,SNOW,100,,,7,\n"
                             "USC00411885,20000705,TMAX,-9999,,,7,\n";
    CsvSource source(text);
    auto record = readGhcnDaily(source.file, corsicana, {});
    ASSERT_TRUE(record);
    const auto& first = record->day(dayNumber(2000, 7, 1));
    EXPECT_DOUBLE_EQ(first[precipitationValue], 2.5);
    EXPECT_DOUBLE_EQ(first[windValue], windAtTwoMetres(3.2, 10));
    EXPECT_DOUBLE_EQ(record->day(dayNumber(2000, 7, 2))[precipitationValue], 0.0);
    EXPECT_TRUE(isMissing(record->day(dayNumber(2000, 7, 3))[precipitationValue]));
    EXPECT_TRUE(isMissing(record->day(dayNumber(2000, 7, 4))[precipitationValue]));
    // The -9999 of 5 July adds no day, so the record ends on the 4th.
    EXPECT_EQ(record->lastDay(), dayNumber(2000, 7, 4));
    EXPECT_EQ(record->counts[precipitationValue].dropped, 1);
    EXPECT_EQ(record->counts[precipitationValue].multiDay, 1);

    // Under any other name the first line's commas tell the form.
    TextSource unnamed(text);
    // TextSource names its file X.dly, so the content outweighs even that ending.
    record = readGhcnDaily(unnamed.file, corsicana, {});
    ASSERT_TRUE(record);
    EXPECT_DOUBLE_EQ(record->day(dayNumber(2000, 7, 1))[precipitationValue], 2.5);

    // The id is not a key of corsicana: the result is empty, and nothing is thrown.
    CsvSource elsewhere("USW00013904,20000701,PRCP,25,,,7,\n");
    EXPECT_FALSE(readGhcnDaily(elsewhere.file, corsicana, {}));
}

TEST(GhcnDailyCsv, DamagedLinesNameTheFileAndLine)
{
    const std::string good = "USC00411885,20000701,TMAX,250,,,7,\n";
    struct Case {
        const char* name;
        std::string line;
        const char* message;
    };
    const Case cases[] = {
        { "a cut line", "USC00411885,20000702,TMA", "cannot read \"X.csv\": line 2: it has 3 fields, not 8" },
        { "a field too many", "USC00411885,20000702,TMAX,250,,,7,,",
            "cannot read \"X.csv\": line 2: it has 9 fields, not 8" },
        { "letters in the value", "USC00411885,20000702,TMAX,2x0,,,7,",
            "cannot read \"X.csv\": line 2: \"2x0\" is not a whole number" },
        { "an empty value", "USC00411885,20000702,TMAX,,,,7,",
            "cannot read \"X.csv\": line 2: \"\" is not a whole number" },
        { "letters in the date", "USC00411885,2000O702,TMAX,250,,,7,",
            "cannot read \"X.csv\": line 2: \"2000O702\" is not a calendar date (YYYYMMDD)" },
        { "31 June", "USC00411885,20000631,TMAX,250,,,7,",
            "cannot read \"X.csv\": line 2: \"20000631\" is not a calendar date (YYYYMMDD)" },
        { "a short date", "USC00411885,2000072,TMAX,250,,,7,",
            "cannot read \"X.csv\": line 2: \"2000072\" is not a calendar date (YYYYMMDD)" },
        { "a flag of two letters", "USC00411885,20000702,TMAX,250,,IX,7,",
            "cannot read \"X.csv\": line 2: \"IX\" is not a quality flag (one letter)" },
        { "another station in the file", "USC00411886,20000702,TMAX,250,,,7,",
            "cannot read \"X.csv\": line 2: the station \"USC00411886\" follows \"USC00411885\" in one "
            "file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CsvSource source(good + c.line + "\n");
        EXPECT_THROW_MSG(readGhcnDaily(source.file, corsicana, {}), SourceFileError, c.message);
    }
}
