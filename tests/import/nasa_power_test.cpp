// The NASA POWER reader: both sample forms, fill values and units, files out of layout.
#include "core/dates.h"
#include "import/estimates.h"
#include "import/nasa_power.h"
#include "tests/import/import_test_support.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

std::string powerFile(const std::string& parameters, const std::string& columns, const std::string& rows)
{
    return "-BEGIN HEADER-\n"
           "NASA/POWER Source Native Resolution Daily Data\n"
           "Dates (month/day/year): 07/01/2020 through 07/02/2020 in LST\n"
           "Location: latitude  40.25   longitude -96.75\n"
           "elevation from MERRA-2: Average for 0.5 x 0.625 degree lat/lon region = 391.5 meters\n"
           "The value for missing source data that cannot be computed or is outside of the sources "
           "availability range: -99\n"
           "parameter(s):\n"
        + parameters + "-END HEADER-\n" + columns + "\n" + rows;
}

} // namespace

TEST(NasaPower, BothSampleFormsReadWithTheirHeaders)
{
    struct Case {
        const char* file;
        double tmax, tmin, rh, wind10;
        const char* note;
    };
    // The first file gives a year and a day of the year, the second a year, month and day; both
    // have to arrive at 1 January 1983. They also differ in their day convention, which the record
    // keeps as a note.
    const Case cases[] = {
        { "power-daily-ag-year-doy.csv", -22.7, -25.37, 92.61, 1.93, "days are UTC days" },
        { "power-daily-sb-year-mo-dy.csv", -24.88, -25.67, 94.43, 2.32, "days are local solar time days" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TextSource source(importFixture(c.file));
        StationRecord record = readNasaPower(source.file, {});
        // The id is made from the position: a hemisphere letter and the degrees times 100, so
        // -89.5 becomes S8950 and -179.5 becomes W17950.
        EXPECT_EQ(record.id, "POWER_S8950_W17950");
        EXPECT_DOUBLE_EQ(record.latitude, -89.5);
        EXPECT_DOUBLE_EQ(record.longitude, -179.5);
        EXPECT_DOUBLE_EQ(record.elevation, 2885.03);
        // Guards the access to days[0] below.
        ASSERT_EQ(record.days.size(), 1u);
        EXPECT_EQ(record.firstDay, dayNumber(1983, 1, 1));
        const auto& day = record.days[0];
        EXPECT_DOUBLE_EQ(day[tmaxValue], c.tmax);
        EXPECT_DOUBLE_EQ(day[tminValue], c.tmin);
        EXPECT_DOUBLE_EQ(day[rhValue], c.rh);
        // These files give the wind at 10 m, which is reduced to 2 m.
        EXPECT_DOUBLE_EQ(day[windValue], windAtTwoMetres(c.wind10, 10));
        EXPECT_TRUE(std::isnan(day[precipitationValue]));
        // Comparing the whole vector also proves that reading adds no other note.
        EXPECT_EQ(record.notes, std::vector<std::string> { c.note });
    }
}

TEST(NasaPower, FillValueAndUnitsComeFromTheHeader)
{
    // Both wind heights are listed so that the choice between them can be seen, and the radiation
    // is in kW-hr so that a unit has to be converted.
    const std::string parameters
        = "T2M_MAX     MERRA-2 Temperature at 2 Meters Maximum (C)\n"
          "T2M_MIN     MERRA-2 Temperature at 2 Meters Minimum (C)\n"
          "WS2M        MERRA-2 Wind Speed at 2 Meters (m/s)\n"
          "WS10M       MERRA-2 Wind Speed at 10 Meters (m/s)\n"
          "PRECTOTCORR MERRA-2 Precipitation Corrected (mm/day)\n"
          "ALLSKY_SFC_SW_DWN CERES SYN1deg All Sky Surface Shortwave Downward Irradiance (kW-hr/m^2/day)\n";
    TextSource source(
        powerFile(parameters, "YEAR,MO,DY,T2M_MAX,T2M_MIN,WS2M,WS10M,PRECTOTCORR,ALLSKY_SFC_SW_DWN",
            "2020,7,1,31.5,18.25,1.5,9.0,-99,7.5\n2020,7,2,-99,19.0,-99,4.0,12.3,-99\n"));
    StationRecord record = readNasaPower(source.file, {});
    // The longitude is padded to three whole digits: -96.75 becomes W09675.
    EXPECT_EQ(record.id, "POWER_N4025_W09675");
    EXPECT_DOUBLE_EQ(record.elevation, 391.5);
    ASSERT_EQ(record.days.size(), 2u);
    const auto& first = record.days[0];
    EXPECT_DOUBLE_EQ(first[tmaxValue], 31.5);
    EXPECT_DOUBLE_EQ(first[windValue], 1.5); // WS2M is taken, WS10M passed over
    EXPECT_TRUE(std::isnan(first[precipitationValue])); // the header's fill value, -99
    // One kWh is 3.6 MJ, and 7.5 * 3.6 = 27.
    EXPECT_DOUBLE_EQ(first[solarValue], 27.0); // 7.5 kWh/m2 is 27 MJ/m2
    const auto& second = record.days[1];
    EXPECT_TRUE(std::isnan(second[tmaxValue]));
    // WS2M is missing on this day while WS10M has 4.0. The choice of column holds for the whole
    // file, so the gap is not filled from the other height.
    EXPECT_TRUE(std::isnan(second[windValue]));
    // Already in mm/day, so the value is kept unchanged.
    EXPECT_DOUBLE_EQ(second[precipitationValue], 12.3);
}

TEST(NasaPower, FilesOutOfTheLayoutNameTheLine)
{
    const std::string t2m = "T2M_MAX     MERRA-2 Temperature at 2 Meters Maximum (C)\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        { "no start marker", "YEAR,DOY,T2M\n1983,1,2\n",
            "cannot read \"X.dly\": line 1: a NASA POWER file starts with \"-BEGIN HEADER-\"" },
        { "no end marker", "-BEGIN HEADER-\nLocation: latitude 1 longitude 2\n",
            "cannot read \"X.dly\": line 2: the header has no \"-END HEADER-\"" },
        { "a unit it cannot convert", powerFile("T2M_MAX  Temperature (degrees R)\n", "YEAR,DOY,T2M_MAX", ""),
            "cannot read \"X.dly\": line 8: the unit \"degrees R\" of T2M_MAX is not one this import "
            "converts" },
        { "day 366 of a common year", powerFile(t2m, "YEAR,DOY,T2M_MAX", "2021,366,20\n"),
            "cannot read \"X.dly\": line 11: the date is not a calendar date" },
        { "month 13", powerFile(t2m, "YEAR,MO,DY,T2M_MAX", "2021,13,1,20\n"),
            "cannot read \"X.dly\": line 11: the date is not a calendar date" },
        { "letters in a number", powerFile(t2m, "YEAR,MO,DY,T2M_MAX", "2021,1,1,2O\n"),
            "cannot read \"X.dly\": line 11: \"2O\" is not a number" },
        { "a cut line", powerFile(t2m, "YEAR,MO,DY,T2M_MAX", "2021,1,1\n"),
            "cannot read \"X.dly\": line 11: 3 values for 4 columns" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextSource source(c.text);
        // An empty period leaves the dates unrestricted, so the rows of 2021 reach the checks.
        EXPECT_THROW_MSG(readNasaPower(source.file, {}), SourceFileError, c.message);
    }
}
