// The imported station file: its header line, the import's mark, its kind and units.
#include "core/dates.h"
#include "import/station_writer.h"
#include "tests/import/import_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

// Pins the exact text of an imported station file and how such a file is recognised later. Records
// are built in memory and written into collected lines, so the headings, units, rounding and
// missing values are compared as whole lines; only the recognition test needs files on disk. The
// constant stands for a value the record lacks, be it an elevation or a day's reading.
constexpr double none = missingValue;

} // namespace

TEST(StationWriter, HeaderLineAsTheStationReadersTakeIt)
{
    struct Case {
        const char* name;
        std::string stationName;
        double latitude, longitude, elevation;
        const char* line;
    };
    // The record counts east as positive and the header counts west as positive, so -96.45 is
    // written as 96.45 and 13.4 as -13.4. With an empty name the id stands alone, without
    // parentheses.
    const Case cases[] = {
        { "west longitude written positive", "CORSICANA", 32.05, -96.45, 150,
            "CORSICANA (USC1)  Latitude = 32.05  Longitude = 96.45  Elevation = 150  (imported by "
            "Sorrelby)" },
        { "east longitude written negative", "BERLIN", 52.5, 13.4, 34,
            "BERLIN (USC1)  Latitude = 52.5  Longitude = -13.4  Elevation = 34  (imported by Sorrelby)" },
        { "an \"=\" in the name would move the numbers", "A=B", 1, -2, 3,
            "A B (USC1)  Latitude = 1  Longitude = 2  Elevation = 3  (imported by Sorrelby)" },
        { "unknown elevation written as 0, no name", "", -20, -45.5, none,
            "USC1  Latitude = -20  Longitude = 45.5  Elevation = 0  (imported by Sorrelby)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that no value carries over from the one before.
        StationRecord record;
        record.id = "USC1";
        record.name = c.stationName;
        record.latitude = c.latitude;
        record.longitude = c.longitude;
        record.elevation = c.elevation;
        EXPECT_EQ(stationHeaderLine(record), c.line);
    }
}

TEST(StationWriter, AnImportsFileIsToldByTheMarkThatEndsLineOne)
{
    TempDir dir;
    // The two leading blanks belong to the mark, as they separate it from the elevation.
    const std::string mark = "  (imported by Sorrelby)";
    struct Case {
        const char* name;
        std::string bytes;
        bool imported;
    };
    const Case cases[] = {
        { "written by an import",
            "X (X)  Latitude = 1  Longitude = 2  Elevation = 3" + mark + "\r\nMonth\r\n", true },
        { "bare LF and nothing after line 1", "X  Latitude = 1  Longitude = 2  Elevation = 3" + mark + "\n",
            true },
        { "a user's own file of the same layout", "X (X)  Latitude = 1  Longitude = 2  Elevation = 3\r\n",
            false },
        { "the mark in line 2 only", "X  Latitude = 1  Longitude = 2  Elevation = 3\r\n" + mark + "\r\n",
            false },
        { "the mark in the name", "X" + mark + "  Latitude = 1  Longitude = 2  Elevation = 3\r\n", false },
        { "a line 1 longer than a header takes", std::string(5000, 'x') + mark + "\r\n", false },
        { "an empty file", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writtenByImport(dir.write("S.TXT", c.bytes)), c.imported);
    }
    // A file that does not exist gives false, not an exception.
    EXPECT_FALSE(writtenByImport(dir.file("missing.TXT")));
}

TEST(StationWriter, WeatherKindMarksTheEstimatedColumns)
{
    // Each row gives Tmax, Tmin and precipitation in mm for one day, counted on from the first.
    // 2000 is a leap year, so the second row falls on 29 February, day 60.
    StationRecord record = recordOf(dayNumber(2000, 2, 28), { { 12.25, 3, 1.5 }, { 10, -2.04, none } });
    for (auto& day : record.days) {
        day[rhValue] = 61;
        day[windValue] = 2;
        day[soilTemperatureValue] = 6.1;
        day[solarValue] = 14.456;
        day[etrValue] = 2.2;
    }
    // A count of estimated values above zero puts the star on that column's label. Only solar and
    // wind have one here, so the other labels must stay bare.
    record.counts[solarValue].estimated = 2;
    record.counts[windValue].estimated = 2;
    CollectedLines lines;
    writeStationFile(record, StationKind::weather, lines);
    // Rounding shows in the rows: 12.25 becomes 12.3, where rounding halves to even would give
    // 12.2, and 14.456 becomes 14.46. The missing precipitation of the second day is written as
    // 999.0.
    const std::vector<std::string> expected = {
        "Test station (TEST1)  Latitude = 40  Longitude = 96.5  Elevation = 300  (imported by Sorrelby)",
        "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH\tWndSpd*\tSoil_T\tsolar*\tPrecip\tETr\t(* estimated, see the "
        "import report)",
        "\t\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm",
        "2\t28\t2000\t59\t12.3\t3.0\t61.0\t2.0\t6.1\t14.46\t1.50\t2.20",
        "2\t29\t2000\t60\t10.0\t-2.0\t61.0\t2.0\t6.1\t14.46\t999.0\t2.20",
    };
    EXPECT_EQ(lines.lines, expected);

    // Nothing estimated: the labels alone.
    record.counts = {};
    // With all counts cleared, the note that explains the star goes too.
    EXPECT_EQ(weatherLabelLine(record),
        "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH\tWndSpd\tSoil_T\tsolar\tPrecip\tETr");
}

TEST(StationWriter, PlainRainGaugeKindInInches)
{
    // The two days cross the end of the year, so the day of the year goes from 365 back to 1.
    StationRecord record = recordOf(dayNumber(2001, 12, 31), { { none, none, 25.4 }, { none, none, none } });
    CollectedLines lines;
    writeStationFile(record, StationKind::rainGauge, lines);
    // 25.4 mm are written as 1.000 inch. The missing day keeps 999.0, which is a marker and is not
    // converted, and the snow column is 0 on both days.
    const std::vector<std::string> expected = {
        "Test station (TEST1)  Latitude = 40  Longitude = 96.5  Elevation = 300  (imported by Sorrelby)",
        "Month\tDay\tYear\tDOY\tPrecip\tSnow",
        "\t\t\t\tin\tin",
        "12\t31\t2001\t365\t1.000\t0",
        "1\t1\t2002\t1\t999.0\t0",
    };
    EXPECT_EQ(lines.lines, expected);
    EXPECT_EQ(stationFileName(record), "TEST1.TXT");
}
