#include "core/dates.h"
#include "import/estimates.h"
#include "import/ghcn_daily.h"
#include "tests/import/import_test_support.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace sorrelby;

std::string importFixture(const std::string& name)
{
    std::ifstream in(std::string(SORRELBY_IMPORT_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

const std::map<std::string, GhcnStation> corsicana
    = { { "USC00411885", { "CORSICANA", 32.05, -96.45, 150 } } };

/// A .dly line of one element and month: the day's value and flags at their columns, the other
/// days -9999.
std::string dlyLine(const std::string& head, const std::map<int, std::string>& days)
{
    std::string line = head;
    for (int day = 1; day <= 31; ++day) {
        auto found = days.find(day);
        line += found == days.end() ? "-9999   " : found->second;
    }
    return line + "\n";
}

} // namespace

TEST(GhcnDaily, DaysOfTheSampleRecordCheckedByHand)
{
    TextSource source(importFixture("USC00411885.dly"));
    auto record = readGhcnDaily(source.file, corsicana, {});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, "USC00411885");
    EXPECT_EQ(record->name, "CORSICANA");
    struct Case {
        const char* name;
        int year, month, day, column;
        double value; // NaN: missing
    };
    const Case cases[] = {
        { "first TMAX: 222 tenths", 1912, 1, 26, tmaxColumn, 22.2 },
        { "first TMIN: 144 tenths", 1912, 1, 26, tminColumn, 14.4 },
        { "the padded days before it are missing", 1912, 1, 25, tmaxColumn, missingValue },
        { "TMIN 278 with quality flag I is dropped", 1912, 8, 1, tminColumn, missingValue },
        { "TMAX of the same day is kept", 1912, 8, 1, tmaxColumn, 33.3 },
        { "TMAX 144 with quality flag I is dropped", 1912, 11, 1, tmaxColumn, missingValue },
        { "PRCP 0 with measurement flag P is 0", 1912, 9, 1, precipColumn, 0 },
        { "a month without PRCP has none", 1912, 10, 1, precipColumn, missingValue },
        { "last TMAX of 1913-02-03: 133", 1913, 2, 3, tmaxColumn, 13.3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double value = record->day(dayNumber(c.year, c.month, c.day))[c.column];
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << value;
        else
            EXPECT_DOUBLE_EQ(value, c.value);
    }
    EXPECT_EQ(record->counts[tmaxColumn].dropped, 1);
    EXPECT_EQ(record->counts[tminColumn].dropped, 6);
}

TEST(GhcnDaily, FlagsUnitsAndElements)
{
    const std::string text
        = dlyLine("USC00411885200007PRCP", { { 1, "   25  7" }, { 2, "    0T 7" }, { 3, "   12 D7" } })
        + dlyLine("USC00411885200007MDPR", { { 4, "  300  7" } })
        + dlyLine("USC00411885200007AWND", { { 1, "   32  W" } })
        + dlyLine("USC00411885200007SNOW", { { 1, "  100  7" } });
    TextSource source(text);
    Period period;
    period.last = dayNumber(2000, 7, 3);
    auto record = readGhcnDaily(source.file, corsicana, period);
    ASSERT_TRUE(record);
    const auto& first = record->day(dayNumber(2000, 7, 1));
    EXPECT_DOUBLE_EQ(first[precipColumn], 2.5);
    EXPECT_DOUBLE_EQ(first[windColumn], windAtTwoMetres(3.2, 10)); // 32 tenths of m/s at 10 m
    EXPECT_DOUBLE_EQ(record->day(dayNumber(2000, 7, 2))[precipColumn], 0.0); // a trace
    EXPECT_TRUE(std::isnan(record->day(dayNumber(2000, 7, 3))[precipColumn]));
    EXPECT_EQ(record->counts[precipColumn].dropped, 1);
    // The multi-day total lies after the period: not counted.
    EXPECT_EQ(record->counts[precipColumn].multiDay, 0);
    EXPECT_EQ(record->lastDay(), dayNumber(2000, 7, 3));

    TextSource again(text);
    record = readGhcnDaily(again.file, corsicana, {});
    EXPECT_EQ(record->counts[precipColumn].multiDay, 1);
    EXPECT_TRUE(std::isnan(record->day(dayNumber(2000, 7, 4))[precipColumn]));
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
        EXPECT_THROW_MSG(readGhcnDaily(source.file, corsicana, {}), SourceFileError, c.message);
    }
}

TEST(GhcnDaily, StationsFileByItsColumnsAndTheSelection)
{
    const std::string text
        = "ACW00011604  17.1167  -61.7833   10.1    ST JOHNS COOLIDGE FLD                       \n"
          "USC00411885  32.0500  -96.4500  150.0 TX CORSICANA                                  \n"
          "USC00419999  32.5000  -96.0000 -999.9 TX NOWHERE\n";
    Selection selection;
    selection.latitude = 32.1;
    selection.longitude = -96.4;
    selection.distance = 50;
    TextSource source(text);
    auto stations = readGhcnStations(source.file, selection);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations.at("USC00411885").name, "CORSICANA");
    EXPECT_DOUBLE_EQ(stations.at("USC00411885").longitude, -96.45);
    EXPECT_DOUBLE_EQ(stations.at("USC00411885").elevation, 150);
    EXPECT_TRUE(std::isnan(stations.at("USC00419999").elevation));

    TextSource damaged(
        "USC00411885  32.0500  -96.4500  150.0 TX CORSICANA\nUSC00411886  3x.0500  -96.4500  150.0\n");
    EXPECT_THROW_MSG(readGhcnStations(damaged.file, {}), SourceFileError,
        "cannot read \"X.dly\": line 2: \"3x.0500\" is not a latitude");
}
