// Imported values: impossible ones dropped, records given twice, unknown units, bounds.
#include "core/dates.h"
#include "import/daymet.h"
#include "import/ghcn_daily.h"
#include "import/gsod.h"
#include "import/import_report.h"
#include "import/nasa_power.h"
#include "import/value_checks.h"
#include "tests/import/import_test_support.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sorrelby;

namespace {

// Feeds short texts in the layouts of GHCN-Daily, GSOD, Daymet and NASA POWER to their readers and
// checks what becomes of doubtful input. Text builders produce the lines, readText wraps them as a
// source file, and one small function per format returns the station record. The tables of cases
// then compare single values, drop counts and complete warnings: impossible values are dropped,
// the first of two equal records is kept, and unknown units stop the reading with an error. The
// last tests cover the columns of the import table and elevations out of range.
const std::map<std::string, GhcnStation> corsicana
    = { { "USC00411885", { "CORSICANA", 32.05, -96.45, 150 } } };

/// A .dly line of July 1912: values (tenths, flags blank) on the first days, -9999 after them.
std::string dlyLine(const std::string& element, const std::vector<int>& values)
{
    // The line has fixed columns: 11 characters of station id, 4 of year, 2 of month, 4 of
    // element, then 8 for each day. The element must therefore have exactly four letters.
    std::string line = "USC00411885191207" + element;
    // All 31 days are written, however few values are given: { 300, 310 } means 30.0 on the first,
    // 31.0 on the second, and missing from the third on.
    for (std::size_t day = 0; day < 31; ++day) {
        std::string value = day < values.size() ? std::to_string(values[day]) : "-9999";
        // Right-aligned in five characters, then three blank flags. A value may have at most five
        // characters, since the subtraction is unsigned and would wrap; 99999 just fits without
        // padding.
        line += std::string(5 - value.size(), ' ') + value + "   ";
    }
    return line + "\n";
}

// The order of these columns must match gsodLine, which fills the first six and the last itself
// and takes the five from MAX to PRCP from the test.
const std::string gsodColumns
    = "\"STATION\",\"DATE\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"NAME\",\"MAX\",\"MIN\",\"DEWP\","
      "\"WDSP\",\"PRCP\",\"PRCP_ATTRIBUTES\"\n";

/// A GSOD line of 2020-07-DD: MAX, MIN, DEWP in F, WDSP in knots, PRCP in inches.
std::string gsodLine(int day, const std::string& values)
{
    // The zero before the day is fixed, so only days 1 to 9 give a valid date. The values bring
    // their own quotes and the commas between them.
    return "\"72429793812\",\"2020-07-0" + std::to_string(day) + "\",\"39.1\",\"-84.4\",\"146.3\",\"X\","
        + values + ",\"G\"\n";
}

const std::string daymetHead
    = "Latitude: 36.0133  Longitude: -84.2625\nElevation: 279 meters\n"
      "year,yday,dayl (s),prcp (mm/day),srad (W/m^2),tmax (deg c),tmin (deg c),vp (Pa)\n";

std::string powerFile(const std::string& parameters, const std::string& columns, const std::string& rows,
    const std::string& elevation = "391.5 meters")
{
    // The parameters must end with a line break, because the end mark follows them directly; the
    // column line gets its break here.
    return "-BEGIN HEADER-\n"
           "Location: latitude  40.25   longitude -96.75\n"
           "elevation from MERRA-2: Average for 0.5 x 0.625 degree lat/lon region = "
        + elevation
        + "\n"
          "The value for missing source data that cannot be computed: -999\n"
          "parameter(s):\n"
        + parameters + "-END HEADER-\n" + columns + "\n" + rows;
}

// Ends with a line break, so that a test can append a further parameter.
const std::string powerTemperatures = "T2M_MAX     MERRA-2 Temperature at 2 Meters Maximum (C)\n"
                                      "T2M_MIN     MERRA-2 Temperature at 2 Meters Minimum (C)\n";

// Reads a text as though it were a file. The name serves as both shown name and base name, so
// error messages say "X.dly" for every format unless a test passes another.
StationRecord readText(const std::string& text, const std::function<StationRecord(const SourceFile&)>& read,
    const std::string& name = "X.dly")
{
    // The source stays alive until the reader has returned, as the file handed over is part of it.
    TextSource source(text);
    source.file.shownName = source.file.baseName = name;
    return read(source.file);
}

// The name tells the two GHCN layouts apart: tests with comma-separated lines pass "X.csv". The
// result is dereferenced unchecked, so the text must yield a record.
StationRecord ghcn(const std::string& text, const std::string& name = "X.dly")
{
    return readText(
        text, [](const SourceFile& file) { return *readGhcnDaily(file, corsicana, {}); }, name);
}
// Puts the column line in front, so tests give rows only. As with ghcn, the text must yield a
// record.
StationRecord gsod(const std::string& text)
{
    return readText(gsodColumns + text, [](const SourceFile& file) { return *readGsod(file, {}, {}); });
}
StationRecord daymet(const std::string& text)
{
    return readText(daymetHead + text, [](const SourceFile& file) { return readDaymet(file, {}); });
}
// Takes a complete file, since units and elevation in the header are themselves under test.
StationRecord power(const std::string& text)
{
    return readText(text, [](const SourceFile& file) { return readNasaPower(file, {}); });
}

// Ends every line with a break, so an empty list gives an empty text, and one comparison covers
// both the number of warnings and their wording.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TEST(ValueChecks, ImpossibleValuesAreDroppedAndCountedByEveryReader)
{
    // Each case reads its own text and looks at one column of one day. The dropped count is that
    // of the column over the whole record, and a null warning leaves the wording unchecked.
    struct Case {
        const char* name;
        std::function<StationRecord()> read;
        int column;
        std::int32_t day;
        double value; ///< as taken; NaN: dropped
        long dropped; ///< the column's dropped count
        const char* warning; ///< what the report and the table say
    };
    const std::int32_t july1 = dayNumber(1912, 7, 1), july2020 = dayNumber(2020, 7, 1);
    const std::int32_t power1 = dayNumber(2020, 1, 1), daymet1 = dayNumber(2000, 1, 1);
    // Bounds apply after conversion to the record's units: 200 F is (200 - 32) * 5 / 9 = 93.33 C,
    // above 56.7, and -5 knots are -2.57 m/s. A dew point is judged by the temperature bounds, yet
    // its loss counts under RH, the column derived from it.
    const Case cases[] = {
        { "GHCN .dly TMAX of 99999 tenths",
            [] {
                // 99999 tenths are 9999.9 degrees. The warning names Tmax only, so the day's Tmin
                // of 15.0 is not reported as dropped.
                return ghcn(dlyLine("TMAX", { 99999, 300 }) + dlyLine("TMIN", { 150, 160 }));
            },
            tmaxValue, july1, missingValue, 1,
            "Tmax: 1 value outside the physical bounds dropped, 9999.9 on 1912-07-01 (outside -89.2 to "
            "56.7)" },
        { "GHCN .dly, the next day's TMAX kept",
            [] {
                // The same text seen from the second day: 300 tenths give 30.0, while the column's
                // count still holds the one value dropped the day before.
                return ghcn(dlyLine("TMAX", { 99999, 300 }) + dlyLine("TMIN", { 150, 160 }));
            },
            tmaxValue, july1 + 1, 30.0, 1, nullptr },
        { "GHCN CSV TMAX of 99999 tenths",
            [] { return ghcn("USC00411885,19120701,TMAX,99999,,,7,\n", "X.csv"); }, tmaxValue, july1,
            missingValue, 1,
            "Tmax: 1 value outside the physical bounds dropped, 9999.9 on 1912-07-01 (outside -89.2 to "
            "56.7)" },
        { "GHCN negative rainfall",
            [] {
                // The second day's -5 tenths are -0.5 mm. It differs from the missing marker
                // -9999, so it is counted as dropped and not merely absent.
                return ghcn(dlyLine("PRCP", { 12, -5 }));
            },
            precipitationValue, july1 + 1, missingValue, 1,
            "Precip: 1 value outside the physical bounds dropped, -0.5 on 1912-07-02 (outside 0 to 1825)" },
        { "GHCN Tmin above Tmax: both dropped",
            [] {
                // On the second day Tmax is 10.0 and Tmin 12.0. Each lies within the bounds, so
                // only the comparison of the two shows the error, and as it cannot tell which is
                // wrong, both go.
                return ghcn(dlyLine("TMAX", { 300, 100 }) + dlyLine("TMIN", { 150, 120 }));
            },
            tminValue, july1 + 1, missingValue, 1,
            "Tmin above Tmax on 1 day, both dropped: 1912-07-02 Tmax 10 Tmin 12" },
        { "GSOD MAX of 200 F",
            [] { return gsod(gsodLine(1, "\"200.0\",\"64.0\",\"60.0\",\"5.0\",\"0.10\"")); }, tmaxValue,
            july2020, missingValue, 1,
            "Tmax: 1 value outside the physical bounds dropped, 93.33 on 2020-07-01 (outside -89.2 to "
            "56.7)" },
        { "GSOD wind of -5 knots",
            [] { return gsod(gsodLine(1, "\"90.0\",\"64.0\",\"60.0\",\"-5.0\",\"0.10\"")); }, windValue,
            july2020, missingValue, 1,
            "WndSpd: 1 value outside the physical bounds dropped, -2.57 on 2020-07-01 (outside 0 to 113.3)" },
        { "GSOD dew point of 400 F drops the RH",
            [] { return gsod(gsodLine(1, "\"90.0\",\"64.0\",\"400.0\",\"5.0\",\"0.10\"")); }, rhValue,
            july2020, missingValue, 1,
            "RH: 1 value outside the physical bounds dropped, 204.44 on 2020-07-01 (outside -89.2 to 56.7)" },
        { "Daymet tmax of 70", [] { return daymet("2000,1,34560,0,310,70,2.5,720\n"); }, tmaxValue, daymet1,
            missingValue, 1,
            "Tmax: 1 value outside the physical bounds dropped, 70 on 2000-01-01 (outside -89.2 to 56.7)" },
        { "Daymet srad beyond the sun's", [] { return daymet("2000,1,34560,0,3100,17,2.5,720\n"); },
            solarValue, daymet1, missingValue, 1, nullptr },
        { "Daymet negative vapour pressure", [] { return daymet("2000,1,34560,0,310,17,2.5,-720\n"); },
            rhValue, daymet1, missingValue, 1, nullptr },
        { "POWER whose header gives Kelvin for values in Celsius",
            [] {
                // The header's unit is applied as stated: -22.7 taken as Kelvin is -22.7 - 273.15
                // = -295.85 C. The reader does not guess the unit from the values; the bounds
                // catch the mismatch, with one warning for each column.
                return power(powerFile("T2M_MAX     MERRA-2 Temperature at 2 Meters Maximum (K)\n"
                                       "T2M_MIN     MERRA-2 Temperature at 2 Meters Minimum (K)\n",
                    "YEAR,DOY,T2M_MAX,T2M_MIN", "2020,1,-22.7,-25.37\n"));
            },
            tmaxValue, power1, missingValue, 1,
            "Tmax: 1 value outside the physical bounds dropped, -295.85 on 2020-01-01 (outside -89.2 to "
            "56.7)\n"
            "Tmin: 1 value outside the physical bounds dropped, -298.52 on 2020-01-01 (outside -89.2 to "
            "56.7)" },
        { "POWER in Kelvin, as the header says",
            [] {
                // The counterpart, where header and values agree: 295.65 - 273.15 = 22.5, and
                // nothing is dropped.
                return power(powerFile("T2M_MAX     MERRA-2 Temperature at 2 Meters Maximum (K)\n",
                    "YEAR,DOY,T2M_MAX", "2020,1,295.65\n"));
            },
            tmaxValue, power1, 22.5, 0, nullptr },
        { "POWER RH2M of 250",
            [] {
                // A humidity above 100 is dropped, not cut back to 100.
                return power(
                    powerFile(powerTemperatures + "RH2M  MERRA-2 Relative Humidity at 2 Meters (%)\n",
                        "YEAR,DOY,T2M_MAX,T2M_MIN,RH2M", "2020,1,10,2,250\n"));
            },
            rhValue, power1, missingValue, 1,
            "RH: 1 value outside the physical bounds dropped, 250 on 2020-01-01 (outside 0 to 100)" },
        { "POWER wind of -5 m/s",
            [] {
                // -5 is not the file's missing marker of -999, so it counts as an impossible
                // value.
                return power(powerFile(powerTemperatures + "WS2M  MERRA-2 Wind Speed at 2 Meters (m/s)\n",
                    "YEAR,DOY,T2M_MAX,T2M_MIN,WS2M", "2020,1,10,2,-5\n"));
            },
            windValue, power1, missingValue, 1,
            "WndSpd: 1 value outside the physical bounds dropped, -5 on 2020-01-01 (outside 0 to 113.3)" },
        { "POWER solar above the extraterrestrial radiation",
            [] {
                // The upper bound here is 14.86 on 1 January at latitude 40.25. The first day's
                // 18.5 exceeds it and the second day's 12.5 does not, hence a count of 1.
                return power(powerFile(
                    powerTemperatures + "ALLSKY_SFC_SW_DWN  CERES All Sky Irradiance (MJ/m^2/day)\n",
                    "YEAR,DOY,T2M_MAX,T2M_MIN,ALLSKY_SFC_SW_DWN", "2020,1,10,2,18.5\n2020,2,10,2,12.5\n"));
            },
            solarValue, power1, missingValue, 1,
            "solar: 1 value outside the physical bounds dropped, 18.5 on 2020-01-01 (outside 0 to 14.86)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationRecord record = c.read();
        const double value = record.day(c.day)[c.column];
        // NaN equals nothing, itself included, so a dropped value needs its own test; EXPECT_NEAR
        // would fail on it.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << value;
        else
            EXPECT_NEAR(value, c.value, 1e-9);
        EXPECT_EQ(record.counts[c.column].dropped, c.dropped);
        if (c.warning) {
            // These warnings are made from the record on request, whereas those about repeated
            // records are found in record.warnings.
            EXPECT_EQ(joined(impossibleValueWarnings(record)), std::string(c.warning) + "\n");
        }
    }
}

TEST(ValueChecks, RecordsGivenTwiceKeepTheFirstAndSaySo)
{
    // The kept value shows which record won, and the warning must also say whether the second one
    // differed.
    struct Case {
        const char* name;
        std::function<StationRecord()> read;
        int column;
        std::int32_t day;
        double value; ///< the first record's
        const char* warning;
    };
    const std::int32_t july1 = dayNumber(1912, 7, 1);
    // What counts as one record depends on the format: a month of one element in .dly, a day of
    // one element in GHCN CSV, a whole day in the others. Values are compared as numbers, so 720
    // and 720.0 in the Daymet case are the same.
    const Case cases[] = {
        { "a .dly month twice, values differing",
            [] {
                // The TMIN line between the two TMAX lines shows that a repeat is found even when
                // it does not follow directly. The first month's 300 stays, not the later 320.
                return ghcn(
                    dlyLine("TMAX", { 300, 310 }) + dlyLine("TMIN", { 150 }) + dlyLine("TMAX", { 320 }));
            },
            tmaxValue, july1, 30.0, "1 record given twice, the first kept: TMAX 1912-07 (values differ)" },
        { "a .dly month twice, the same",
            [] { return ghcn(dlyLine("PRCP", { 5 }) + dlyLine("PRCP", { 5 })); }, precipitationValue, july1,
            0.5, "1 record given twice, the first kept: PRCP 1912-07 (the same values)" },
        { "a GHCN CSV day twice",
            [] {
                return ghcn(
                    "USC00411885,19120701,TMAX,300,,,7,\nUSC00411885,19120701,TMAX,280,,,7,\n", "X.csv");
            },
            tmaxValue, july1, 30.0, "1 record given twice, the first kept: TMAX 1912-07-01 (values differ)" },
        { "a GSOD day twice",
            [] {
                // The repeated day comes after another day. 90 F from the first line is kept over
                // 95 F, and the warning gives the date alone, since the line holds all the day's
                // values.
                return gsod(gsodLine(1, "\"90.0\",\"64.0\",\"60.0\",\"5.0\",\"0.10\"")
                    + gsodLine(2, "\"91.0\",\"64.0\",\"60.0\",\"5.0\",\"0.10\"")
                    + gsodLine(1, "\"95.0\",\"64.0\",\"60.0\",\"5.0\",\"0.10\""));
            },
            tmaxValue, dayNumber(2020, 7, 1), (90.0 - 32) * 5 / 9,
            "1 record given twice, the first kept: 2020-07-01 (values differ)" },
        { "a Daymet day twice",
            [] { return daymet("2000,1,34560,0,310,17,2.5,720\n2000,1,34560,0,310,17,2.5,720.0\n"); },
            tmaxValue, dayNumber(2000, 1, 1), 17.0,
            "1 record given twice, the first kept: 2000-01-01 (the same values)" },
        { "a POWER day twice",
            [] {
                // Dates are given here by month and day columns instead of the day of the year.
                return power(powerFile(
                    powerTemperatures, "YEAR,MO,DY,T2M_MAX,T2M_MIN", "2020,1,1,10,2\n2020,1,1,12,2\n"));
            },
            tmaxValue, dayNumber(2020, 1, 1), 10.0,
            "1 record given twice, the first kept: 2020-01-01 (values differ)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationRecord record = c.read();
        EXPECT_DOUBLE_EQ(record.day(c.day)[c.column], c.value);
        // Compares the whole list, so any further warning fails the case.
        EXPECT_EQ(joined(record.warnings), std::string(c.warning) + "\n");
    }
}

TEST(ValueChecks, UnitsNotKnownAreRefusedNamingTheHeaderLine)
{
    // The reading returns nothing to the test, because it is expected to throw before a record
    // exists.
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        { "POWER temperature in Rankine",
            [] {
                // The unit is the text in parentheses on the parameter's header line, and the
                // error names that line, here the sixth.
                power(powerFile("T2M_MAX     MERRA-2 Temperature at 2 Meters Maximum (R)\n",
                    "YEAR,DOY,T2M_MAX", "2020,1,500\n"));
            },
            "cannot read \"X.dly\": line 6: the unit \"R\" of T2M_MAX is not one this import converts" },
        { "POWER column whose unit the header does not state",
            [] { power(powerFile(powerTemperatures, "YEAR,DOY,T2M_MAX,T2M_MIN,RH2M", "2020,1,10,2,50\n")); },
            "cannot read \"X.dly\": line 9: the header states no unit of RH2M" },
        { "POWER elevation in feet",
            [] { power(powerFile(powerTemperatures, "YEAR,DOY,T2M_MAX,T2M_MIN", "", "1284.4 feet")); },
            "cannot read \"X.dly\": line 3: the elevation's unit \"feet\" is not meters" },
        { "Daymet elevation in feet",
            [] {
                readText("Latitude: 36.0133  Longitude: -84.2625\nElevation: 915 feet\n",
                    [](const SourceFile& file) { return readDaymet(file, {}); });
            },
            "cannot read \"X.dly\": line 2: the elevation's unit \"feet\" is not meters" },
        { "Daymet tmax in Fahrenheit",
            [] {
                readText("Latitude: 36.0133  Longitude: -84.2625\nyear,yday,tmax (deg f)\n",
                    [](const SourceFile& file) { return readDaymet(file, {}); });
            },
            "cannot read \"X.dly\": line 2: the unit of \"tmax (deg f)\" is not \"(deg c)\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks both the type of the exception and its full message.
        EXPECT_THROW_MSG(c.read(), SourceFileError, c.message);
    }
}

TEST(ImportTable, YearTenThousandDaysKeepTheColumnsApart)
{
    // A record from year 1 to 9999 whose every count is as large as it can be.
    ImportedStation station;
    station.id = "DAYMET_S8950_W17950";
    station.kind = StationKind::weather;
    station.file = "w/DAYMET_S8950_W17950.TXT";
    station.firstDay = dayNumber(1, 1, 1);
    station.lastDay = dayNumber(9999, 12, 31);
    // Both ends count, hence the + 1: 3652059 days.
    const long days = station.lastDay - station.firstDay + 1;
    // Each of the four counts is set to all days in every column. The table shows sums over the
    // columns, 8 * 3652059 = 29216472, so these cells are eight digits wide.
    for (auto& counts : station.counts)
        counts.estimated = counts.unfilled = counts.interpolated = counts.dropped = days;
    // The cut leaves out the last day, so its length of 3652058 differs from the number of days
    // and the two cells cannot be confused.
    station.cut = { { station.firstDay, station.lastDay - 1 } };
    std::ostringstream out;
    writeImportTable({ station }, out);
    std::istringstream lines(out.str());
    std::string line;
    // The third line read is the station's row; the two before it are skipped.
    std::getline(lines, line);
    std::getline(lines, line);
    std::getline(lines, line);
    // Splitting at blanks is the actual check: two columns that touch would merge into one word,
    // and the list would come out shorter.
    std::istringstream words(line);
    std::vector<std::string> cells;
    for (std::string word; words >> word;)
        cells.push_back(word);
    EXPECT_EQ(cells,
        std::vector<std::string>({ "DAYMET_S8950_W17950", "weather", "0001-01-01", "9999-12-31", "3652059",
            "29216472", "29216472", "29216472", "29216472", "3652058" }));
}

TEST(ValueChecks, AnElevationOffTheEarthIsTakenAsUnknown)
{
    // The file has no rows at all, so the elevation is judged from the header alone.
    StationRecord high = power(powerFile(powerTemperatures, "YEAR,DOY,T2M_MAX,T2M_MIN", "", "99999 meters"));
    EXPECT_TRUE(std::isnan(high.elevation));
    EXPECT_EQ(joined(high.warnings), "elevation 99999 m outside -430 to 8849, taken as unknown\n");
    // GSOD's missing marker is missing, not impossible.
    StationRecord marker = readText(gsodColumns
            + "\"72429793812\",\"2020-07-01\",\"39.1\",\"-84.4\",\"-999.9\",\"X\",\"90.0\",\"64.0\",\"60.0\","
              "\"5.0\",\"0.10\",\"G\"\n",
        [](const SourceFile& file) { return *readGsod(file, {}, {}); });
    EXPECT_TRUE(std::isnan(marker.elevation));
    // -999.9 also lies below -430, so it has to be recognised as the missing marker before the
    // range is checked, or a warning would appear here.
    EXPECT_EQ(joined(marker.warnings), "");
    // An ordinary elevation passes unchanged, even from a file with headings only.
    EXPECT_DOUBLE_EQ(daymet("").elevation, 279);
}
