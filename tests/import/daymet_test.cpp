// The Daymet reader: sample days checked by hand, left-out days filled, damaged files.
#include "core/dates.h"
#include "import/completion.h"
#include "import/daymet.h"
#include "import/estimates.h"
#include "tests/import/import_test_support.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

using namespace sorrelby;

// Checks the path of a Daymet file from text to completed record. readDaymet takes the file of a
// TextSource and a period, where an empty one means the whole file, and returns a record with an
// entry for each calendar day, including those the file leaves out. completeRecord then fills
// these days and estimates the columns the file lacks. The last test feeds short damaged texts to
// the reader and compares the whole error message, line number included.
TEST(Daymet, SampleDaysCheckedByHand)
{
    TextSource source(importFixture("daymet-oak-ridge-2000-2010.csv"));
    StationRecord record = readDaymet(source.file, {});
    // The id carries the position in hundredths of a degree: 36.01 N gives N3601 and 84.26 W gives
    // W08426.
    EXPECT_EQ(record.id, "DAYMET_N3601_W08426");
    EXPECT_DOUBLE_EQ(record.latitude, 36.0133);
    EXPECT_DOUBLE_EQ(record.longitude, -84.2625);
    EXPECT_DOUBLE_EQ(record.elevation, 279);
    EXPECT_EQ(record.firstDay, dayNumber(2000, 1, 1));
    EXPECT_EQ(record.lastDay(), dayNumber(2010, 12, 31));
    // 365 days a year in the file: in 2000, 2004 and 2008 the 31 December is left out.
    EXPECT_EQ(record.leftOut,
        std::vector<std::int32_t>(
            { dayNumber(2000, 12, 31), dayNumber(2004, 12, 31), dayNumber(2008, 12, 31) }));

    // Values as they stand in the file, before conversion: srad in W/m2, dayl in seconds and vp in
    // Pa.
    struct Case {
        int year, month, day;
        double tmax, tmin, precip, srad, dayl, vp;
    };
    const Case cases[] = {
        { 2000, 1, 1, 17.0, 2.5, 0.0, 310.3999938964844, 34560.0, 720.0 },
        { 2000, 12, 30, 0.5, -9.0, 0.0, 272.0, 34560.0, 320.0 }, // yday 365 of a leap year
        { 2001, 1, 1, -2.0, -8.0, 1.0, 176.0, 34560.0, 320.0 },
        { 2001, 4, 10, 30.0, 14.5, 0.0, 476.79998779296875, 45964.80078125, 1640.0 }, // yday 100
        { 2005, 5, 20, 25.0, 14.0, 57.0, 288.0, 50457.6015625, 1600.0 }, // yday 140
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        // The offset from the first day works as an index only because left-out days keep their
        // place in the record; were they skipped, each date after 30 December 2000 would be read
        // from the wrong entry.
        const DayValues& day
            = record.days[static_cast<std::size_t>(dayNumber(c.year, c.month, c.day) - record.firstDay)];
        EXPECT_DOUBLE_EQ(day[tmaxValue], c.tmax);
        EXPECT_DOUBLE_EQ(day[tminValue], c.tmin);
        EXPECT_DOUBLE_EQ(day[precipitationValue], c.precip);
        // W/m2 times seconds gives J/m2, and 1e6 of these make a MJ: 176 over 34560 s is 6.08
        // MJ/m2.
        EXPECT_DOUBLE_EQ(day[solarValue], c.srad * c.dayl / 1e6);
        // The humidity function takes kPa, hence the division of the file's Pa by 1000.
        EXPECT_DOUBLE_EQ(day[rhValue], humidityFromVapourPressure(c.tmax, c.tmin, c.vp / 1000));
        EXPECT_TRUE(std::isnan(day[windValue]));
    }
    // By hand: 310.4 W/m2 over 34560 s of daylight is 10.73 MJ/m2; 0.72 kPa under 17 and 2.5 C
    // is a mean humidity of 54 %.
    EXPECT_NEAR(record.days[0][solarValue], 10.727, 0.001);
    EXPECT_NEAR(record.days[0][rhValue], 53.95, 0.01);
    EXPECT_TRUE(std::isnan(
        record.days[static_cast<std::size_t>(dayNumber(2000, 12, 31) - record.firstDay)][tmaxValue]));
}

TEST(Daymet, TheLeftOutDaysAreFilledAndCounted)
{
    TextSource source(importFixture("daymet-oak-ridge-2000-2010.csv"));
    StationRecord record = readDaymet(source.file, {});
    // No gap may be filled by interpolation: the left-out days are filled all the same.
    CompletionOptions options;
    options.fillDays = 0;
    ASSERT_EQ(completeRecord(record, options), StationKind::weather);
    EXPECT_EQ(record.firstDay, dayNumber(2000, 1, 1));
    EXPECT_EQ(record.lastDay(), dayNumber(2010, 12, 31));
    // Under the ordinary gap rule with 0 fill days, the three left-out days would split the record
    // and all but one stretch would be cut.
    EXPECT_TRUE(record.cut.empty());
    const DayValues& filled
        = record.days[static_cast<std::size_t>(dayNumber(2000, 12, 31) - record.firstDay)];
    // The neighbours are 30 December 2000 and 1 January 2001, both among the sample days above:
    // Tmax 0.5 and -2 give -0.75, Tmin -9 and -8 give -8.5. Rainfall is averaged as well, 0 and 1
    // mm giving 0.5.
    EXPECT_DOUBLE_EQ(filled[tmaxValue], (0.5 - 2.0) / 2);
    EXPECT_DOUBLE_EQ(filled[tminValue], (-9.0 - 8.0) / 2);
    EXPECT_DOUBLE_EQ(filled[precipitationValue], 0.5);
    for (int column : { tmaxValue, tminValue, precipitationValue, solarValue, rhValue }) {
        SCOPED_TRACE(column);
        // Eleven years of 365 days plus three leap days make 4018 days, of which the file holds
        // 4015.
        EXPECT_EQ(record.counts[column].read, 4018 - 3);
        EXPECT_EQ(record.counts[column].interpolated, 3);
        EXPECT_EQ(record.counts[column].unfilled, 0);
        EXPECT_EQ(record.counts[column].estimated, 0);
    }
    // The file has no wind column, so wind is estimated on every day, the three filled ones
    // included.
    EXPECT_EQ(record.counts[windValue].estimated, 4018);
    EXPECT_NE(std::find(record.notes.begin(), record.notes.end(),
                  "3 days the source leaves out filled with the mean of the days around them"),
        record.notes.end());

    // A period that ends on such a day keeps it, filled from the day before.
    TextSource again(importFixture("daymet-oak-ridge-2000-2010.csv"));
    // Both ends of the period belong to it. 1 January 2005 lies outside, so no day after the gap
    // is there to average with.
    StationRecord ending = readDaymet(again.file, Period { dayNumber(2004, 12, 1), dayNumber(2004, 12, 31) });
    ASSERT_EQ(completeRecord(ending, options), StationKind::weather);
    EXPECT_EQ(ending.lastDay(), dayNumber(2004, 12, 31));
    EXPECT_DOUBLE_EQ(ending.days.back()[tmaxValue], 12.5);
}

TEST(Daymet, DamagedFilesNameTheFileAndLine)
{
    const std::string header = "Latitude: 36.0133  Longitude: -84.2625\nElevation: 279 meters\n\n";
    const std::string columns = "year,yday,dayl (s),prcp (mm/day),srad (W/m^2),swe (kg/m^2),tmax (deg c),"
                                "tmin (deg c),vp (Pa)\n";
    const std::string good = "2001.0,1.0,34560.0,1.0,176.0,0.0,-2.0,-8.0,320.0\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        { "a day 366", header + columns + good + "2001.0,366.0,34560.0,1.0,176.0,0.0,-2.0,-8.0,320.0\n",
            "cannot read \"X.dly\": line 6: the year and yday are not a year and a day 1 to 365" },
        { "letters in a number", header + columns + "2001.0,2.0,34560.0,1.0,17x.0,0.0,-2.0,-8.0,320.0\n",
            "cannot read \"X.dly\": line 5: \"17x.0\" is not a number" },
        { "a cut line", header + columns + "2001.0,2.0,34560.0,1.0\n",
            "cannot read \"X.dly\": line 5: 4 values for 9 columns" },
        { "another unit",
            header + "year,yday,dayl (s),prcp (mm/day),srad (MJ/m^2),tmax (deg c),tmin (deg c)\n",
            "cannot read \"X.dly\": line 4: the unit of \"srad (MJ/m^2)\" is not \"(W/m^2)\"" },
        { "no position", "Elevation: 279 meters\n" + columns,
            "cannot read \"X.dly\": line 2: the header states no position on the earth" },
        { "no column line", header,
            "cannot read \"X.dly\": line 3: no column line starting \"year,\" follows the header" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextSource source(c.text);
        EXPECT_THROW_MSG(readDaymet(source.file, {}), SourceFileError, c.message);
    }
}
