// The crop model exports: temperature sums, DSSAT and APSIM files read back as the models do.
#include "core/errors.h"
#include "engine/field/model_exports.h"
#include "engine/field/process_field.h"
#include "engine/field/run_context.h"
#include "engine/stations/estimated_columns.h"
#include "engine/stations/station_file.h"
#include "tests/engine/crop_model_readers.h"
#include "tests/engine/run_context_fixture.h"
#include "tests/engine/station_fixtures.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace sorrelby;

namespace {

/// Days of one calendar year (or of a stretch), as (year, month, day).
struct Date {
    // Month and day count from 1. The order year, month, day differs from the station lines that
    // varyingDays writes, which begin with month, day, year.
    int year, month, day;
};
// The Gregorian rule: 2000 is a leap year, 1800 and 1900 are not. The 250-year case further down
// counts its days across all three, so a plain test for division by 4 would put its dates off by
// two days.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int monthLength(int y, int m)
{
    // The month must be 1 to 12: it is used as an index less 1 without a check, so 0 or 13 would
    // read outside the table.
    static const int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return lengths[m - 1] + (m == 2 && leap(y) ? 1 : 0);
}

TEST(TemperatureSums, TwoWholeYearsOfKnownMonthlyMeans)
{
    // Month m has the daily mean 5 + m in 2001 and 7 + m in 2002 (Tmax and Tmin 5 apart), so the
    // two-year monthly means are 6 + m: TAV = 6 + 6.5 = 12.5 and AMP = 18 - 7 = 11. The days of
    // December 2000 and January 2003 around them belong to no whole year and do not count.
    TemperatureSums sums;
    // These 31 days have the mean 50, far above the other months. If December 2000 were counted,
    // TAV and AMP would both miss their values by a wide margin.
    for (int d = 1; d <= 31; ++d)
        sums.add(2000, 12, 60, 40);
    for (int y : { 2001, 2002 })
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= monthLength(y, m); ++d) {
                double mean = (y == 2001 ? 5 : 7) + m;
                sums.add(y, m, mean + 2.5, mean - 2.5);
            }
    for (int d = 1; d <= 10; ++d)
        sums.add(2003, 1, -60, -80);
    TemperatureNormals normals = sums.normals();
    EXPECT_TRUE(normals.known);
    EXPECT_EQ(normals.wholeYears, 2);
    // The tight tolerance also shows that each month weighs the same, whatever its length.
    // Weighting by days would give 12.526 here, because the warmer later months of the year are
    // slightly longer on the whole.
    EXPECT_NEAR(normals.tav, 12.5, 1e-12);
    EXPECT_NEAR(normals.amp, 11, 1e-12);
}

TEST(TemperatureSums, AYearWithADayMissingIsNoWholeYear)
{
    TemperatureSums sums;
    // Only 29 February is left out, so 365 days remain, as many as a common year has. The year
    // must still count as incomplete, which it does only if the days are held against the 366 of a
    // leap year.
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= monthLength(2012, m); ++d)
            if (!(m == 2 && d == 29))
                sums.add(2012, m, m * 2, 0); // means m
    TemperatureNormals normals = sums.normals();
    EXPECT_EQ(normals.wholeYears, 0);
    // Every day there counts then: the means 1 to 12.
    EXPECT_NEAR(normals.tav, 6.5, 1e-12);
    // The missing day changes neither figure: the other 28 days of February still have the mean 2,
    // and AMP is the warmest month less the coldest, 12 - 1.
    EXPECT_NEAR(normals.amp, 11, 1e-12);
}

TEST(TemperatureSums, NoDaysGiveNoNormals)
{
    // With no days there is nothing to divide by. The normals then hold -99, the value DSSAT reads
    // as missing, and known tells a caller that these are not temperatures.
    TemperatureNormals normals = TemperatureSums().normals();
    EXPECT_FALSE(normals.known);
    EXPECT_EQ(normals.tav, -99);
    EXPECT_EQ(normals.amp, -99);
}

TEST(DssatNames, StationCodeFromTheFieldName)
{
    struct Case {
        const char* name;
        const char* insi;
    };
    // The expected codes follow from keeping ASCII letters and digits, raising them to capitals,
    // taking the first four and filling up with X. "41.2, -83.6" loses its point, comma, blank and
    // sign and gives 4, 1, 2, 8; "Größe Feld" loses ö and ß, so the F of the second word moves up
    // to give GREF.
    const Case cases[] = {
        { "Bad Axe Beet Ground", "BADA" },
        { "1207", "1207" },
        { "41.2, -83.6", "4128" },
        { "ab", "ABXX" },
        { "--", "XXXX" },
        { "Größe Feld", "GREF" },
        { "x1y2z3", "X1Y2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dssatInsiOf(c.name), c.insi);
    }
    // A code given outright is raised to capitals and filled up with X as a derived one is, but it
    // is not repaired: a character that does not belong makes it an error instead of being
    // dropped.
    EXPECT_EQ(checkedDssatInsi("ufga"), "UFGA");
    EXPECT_EQ(checkedDssatInsi("AB1"), "AB1X");
    // The four ways to fail: no character at all, five characters, a blank inside and a hyphen
    // inside. The message must quote the code as it was given.
    for (const char* bad : { "", "ABCDE", "AB D", "A-B" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_MSG(checkedDssatInsi(bad), SorrelbyError,
            "the DSSAT station code \"" + std::string(bad) + "\" is not one to four letters or digits");
    }
}

TEST(DssatNames, ExperimentFileName)
{
    // The name is the station code, the last two digits of the first year and the number of
    // calendar years touched, also in two digits. 1982 to 1982 is one year, hence 8201; 1999 to
    // 2012 is 14 years, hence 9914.
    EXPECT_EQ(dssatFileName("UFGA", 1982, 1982), "UFGA8201.WTH");
    EXPECT_EQ(dssatFileName("ABCD", 1990, 1993), "ABCD9004.WTH");
    EXPECT_EQ(dssatFileName("ABCD", 1999, 2012), "ABCD9914.WTH");
    // 2005 to 2103 is 99 years, the most that two digits hold. One year more would need three
    // digits, so the next call gives an empty name rather than one that is cut short.
    EXPECT_EQ(dssatFileName("ABCD", 2005, 2103), "ABCD0599.WTH");
    EXPECT_EQ(dssatFileName("ABCD", 2005, 2104), "");
}

TEST(DssatNames, CodesForATakenName)
{
    struct Case {
        const char* insi;
        int n;
        const char* code;
    };
    // The number takes the place of the code's last characters, so the length stays four: 10 turns
    // FIEL into FI10. Number 0 is the code itself. 1000 would leave no character of the code, and
    // the empty result says that the variants are used up.
    const Case cases[] = {
        { "FIEL", 0, "FIEL" },
        { "FIEL", 1, "FIE1" },
        { "FIEL", 9, "FIE9" },
        { "FIEL", 10, "FI10" },
        { "FIEL", 999, "F999" },
        { "FIEL", 1000, "" },
        { "1207", 3, "1203" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.insi) + " " + std::to_string(c.n));
        EXPECT_EQ(dssatCodeVariant(c.insi, c.n), c.code);
    }
    // The first choice nobody has, taken at once; none when all are taken.
    std::set<std::string> taken = { "A", "B" };
    // Gives A, B and C for 0, 1 and 2 and an empty string from 3 on. The empty string is what ends
    // the search in claimFirstFree.
    auto choices = [](int n) { return n < 3 ? std::string(1, static_cast<char>('A' + n)) : std::string(); };
    EXPECT_EQ(claimFirstFree(taken, choices), "C");
    // Claiming also enters the name in the set. That is why the second call finds C taken, runs
    // out of choices and returns an empty string.
    EXPECT_EQ(taken, (std::set<std::string> { "A", "B", "C" }));
    EXPECT_EQ(claimFirstFree(taken, choices), "");
}

/// Station day lines from first on, n days, values changing from day to day.
std::vector<std::string> varyingDays(Date first, int n, double shift)
{
    std::vector<std::string> lines;
    Date d = first;
    for (int i = 0; i < n; ++i) {
        std::ostringstream line;
        // Ten significant digits hold each value in full, such as 71.3456 for the highest soil
        // temperature, and still round off the binary remainder of the sums.
        line.precision(10);
        // Tmax Tmin RH WndSpd Soil_T solar Precip ETr
        int k = i % 60;
        // k starts again after 60 days, which keeps the values within bounds over any number of
        // days: Tmax runs from 20 to 41.83 before the shift, Tmin from 5 down to -12.11, RH from
        // 40 to 94. Every third day has no rain. The shift moves Tmax alone, so two stations
        // written with different shifts differ in nothing else. The fourth number stays 1 and says
        // nothing about the date.
        line << d.month << ' ' << d.day << ' ' << d.year << " 1 " << 20 + 0.37 * k + shift << ' '
             << 5 - 0.29 * k << ' ' << 40 + (i * 7) % 55 << ' ' << 1.3 + 0.17 * k << ' ' << 12.3456 + k << ' '
             << 14.4449 + 0.61 * k << ' ' << (k % 3 == 0 ? 0 : 2.35 * k) << ' ' << 3.1;
        lines.push_back(line.str());
        // Carries the date over the ends of months and years. 40 days from 12/20/2011 take the 12
        // days left in December and end on 1/28/2012, the range that the tests expect in the
        // exports.
        if (++d.day > monthLength(d.year, d.month)) {
            d.day = 1;
            if (++d.month > 12) {
                d.month = 1;
                ++d.year;
            }
        }
    }
    return lines;
}

/// The day lines of a field's final file as numbers: the .wth's ten columns, or the .txt's month,
/// day, year (and a one-station file's fourth number) and eight values.
std::vector<std::vector<double>> finalDays(const std::string& path, int headerLines)
{
    std::vector<std::vector<double>> days;
    auto lines = cropModelReaders::lines(path);
    // A file with fewer lines than the header gives no days rather than an error, so callers check
    // the number of rows before they compare any.
    for (std::size_t i = static_cast<std::size_t>(headerLines); i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::vector<double> row;
        // Reading stops at the first word that is no number. A row can therefore be shorter than
        // its line, and a line without a leading number, a blank one included, gives no row.
        for (double v; words >> v;)
            row.push_back(v);
        if (!row.empty())
            days.push_back(row);
    }
    return days;
}

struct ModelExportsFixture : RunContextFixture {
    // An alias, not a copy: clearing it clears the field's own warnings. Tests that process a
    // field several times do so between runs when they check the warnings of each run.
    std::vector<std::string>& warnings = fieldWork.warnings;

    void SetUp() override
    {
        // The base's set-up goes first, so nothing it sets can replace the field name and the
        // options given below. Tests that need fewer exports switch them off themselves.
        RunContextFixture::SetUp();
        fieldWork.fieldName = "North Field";
        context.exports.dssat = true;
        context.exports.apsim = true;
    }

    void twoStations(int days, Date first = { 2011, 12, 20 })
    {
        dir.write("weather/A.TXT", stationText("40.1", "100", "300", varyingDays(first, days, 0)));
        dir.write("weather/B.TXT", stationText("40.2", "100", "310", varyingDays(first, days, 1.1)));
        // The folder is listed only once both files are in it, since the run works from this list.
        // The latitudes, elevations and Tmax of the two stations differ, so the field's values are
        // a real interpolation and not a copy.
        context.weatherFiles = listStationFiles(context.weatherFolder);
    }
    void oneStation(const std::vector<std::string>& days)
    {
        // Replaces A.TXT and leaves the rest of the folder alone. After twoStations, B.TXT would
        // still be there and the field would have two stations, which is why forEachLayout empties
        // the folder before each round.
        dir.write("weather/A.TXT", stationText("40.1", "100", "300", days));
        context.weatherFiles = listStationFiles(context.weatherFolder);
    }

    /// Runs the field over 40 days of two stations and of one, with and without the model file, and
    /// checks each with check(model) once the field's files are written without a warning.
    void forEachLayout(const std::function<void(bool model)>& check)
    {
        for (bool model : { true, false }) {
            for (bool single : { false, true }) {
                SCOPED_TRACE(std::string(model ? "model file" : "interpolated file")
                    + (single ? ", one station" : ""));
                // The two-station round comes first, so its B.TXT has to go before the one-station
                // round. Emptying the output folder keeps an export of the round before from
                // passing for one of this round.
                std::filesystem::remove_all(dir.path() / "weather");
                std::filesystem::remove_all(dir.path() / "out");
                context.weatherFolder = dir.makeFolder("weather");
                context.outputFolder = dir.makeFolder("out");
                if (single)
                    oneStation(varyingDays({ 2011, 12, 20 }, 40, 0));
                else
                    twoStations(40);
                // The option stays in the context after the round ends, so model is captured by
                // value.
                context.modelOption = [model] { return model; };
                warnings.clear();
                processField(context, fieldWork);
                EXPECT_EQ(warnings, std::vector<std::string>());
                check(model);
            }
        }
    }
};

/// Checks that the exports give the field's values of each day to the precision they are written in.
void expectExportsMatch(
    const std::vector<std::vector<double>>& field, bool model, const DssatFile& dssat, const ApsimFile& apsim)
{
    // The sizes are asserted because the loop uses one index for all three lists. A failed
    // assertion only leaves this function; the calling test goes on.
    ASSERT_EQ(dssat.days.size(), field.size());
    ASSERT_EQ(apsim.rows.size(), field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        SCOPED_TRACE("day " + std::to_string(i));
        const auto& f = field[i];
        int year = 0;
        int doy = 0;
        double solar, tmax, tmin, rh, rain, wind;
        if (model) {
            // The .wth row is year, day of year, solar, Tmax, Tmin, RH, rain, ETr, wind and soil
            // temperature. Places 7 and 9 are passed over because neither export has a column for
            // them.
            year = static_cast<int>(f[0]);
            doy = static_cast<int>(f[1]);
            solar = f[2], tmax = f[3], tmin = f[4], rh = f[5], rain = f[6], wind = f[8];
        } else {
            // Counting from the end finds the eight values in both layouts: a row of 11 numbers
            // starts them at 3, a one-station row of 12 at 4. Place at + 4 is the soil
            // temperature, which the exports do not hold.
            std::size_t at = f.size() - 8; // after the date and, in a one-station file, the fourth number
            year = static_cast<int>(f[2]);
            // The .txt gives month and day where the exports give the day of the year, so the
            // lengths of the months before are added up: 12/20/2011 is 334 + 20 = 354.
            int before = 0;
            for (int m = 1; m < static_cast<int>(f[0]); ++m)
                before += monthLength(year, m);
            doy = before + static_cast<int>(f[1]);
            tmax = f[at], tmin = f[at + 1], rh = f[at + 2], wind = f[at + 3], solar = f[at + 5],
            rain = f[at + 6];
        }
        const auto& d = dssat.days[i].values;
        // DSSAT writes the date as two digits of the year and three of the day: day 354 of 2011 is
        // 11354, and day 28 of 2012 is 12028.
        EXPECT_EQ(dssat.days[i].date, (year % 100) * 1000 + doy);
        // The tolerance is half of the last written decimal, the most that rounding can move a
        // value, and a little more for the binary remainder of the subtraction.
        EXPECT_NEAR(d.at("SRAD"), solar, 0.05 + 1e-9);
        EXPECT_NEAR(d.at("TMAX"), tmax, 0.05 + 1e-9);
        EXPECT_NEAR(d.at("TMIN"), tmin, 0.05 + 1e-9);
        EXPECT_NEAR(d.at("RAIN"), rain, 0.05 + 1e-9);
        EXPECT_NEAR(d.at("RHUM"), rh, 0.05 + 1e-9);
        // DSSAT takes the wind as kilometres per day: 86400 seconds over 1000 metres make the
        // factor 86.4, so 2.5 m/s becomes 216. It is written as a whole number, hence the
        // tolerance of half a unit.
        EXPECT_NEAR(d.at("WIND"), wind * 86.4, 0.5 + 1e-9);
        const auto& a = apsim.rows[i];
        EXPECT_EQ(a[0], year);
        EXPECT_EQ(a[1], doy);
        // Solar radiation has three decimals in the APSIM file and one in the DSSAT file, so the
        // same value is held to a tolerance a hundred times smaller here.
        EXPECT_NEAR(a[2], solar, 0.0005 + 1e-9);
        EXPECT_NEAR(a[3], tmax, 0.05 + 1e-9);
        EXPECT_NEAR(a[4], tmin, 0.05 + 1e-9);
        EXPECT_NEAR(a[5], rain, 0.05 + 1e-9);
        EXPECT_NEAR(a[6], rh, 0.05 + 1e-9);
        EXPECT_NEAR(a[7], wind, 0.05 + 1e-9);
    }
}

TEST_F(ModelExportsFixture, ExportsReadBackAsTheFieldsFinalFile)
{
    forEachLayout([&](bool model) {
        std::string final = dir.file(std::string("out/North Field") + (model ? ".wth" : ".txt"));
        // The model file has four lines above its days, the interpolated file three. A wrong count
        // would lose a day or take a header line for one, and the assertion on 40 days catches
        // either.
        auto field = finalDays(final, model ? 4 : 3);
        ASSERT_EQ(field.size(), 40u);
        DssatFile dssat = readDssatFile(dir.file("out/North Field" + std::string(dssatFileEnding(model))));
        ApsimFile apsim = readApsimFile(dir.file("out/North Field.met"));
        expectExportsMatch(field, model, dssat, apsim);

        EXPECT_EQ(dssat.title, "*WEATHER DATA : North Field");
        EXPECT_EQ(dssat.stationText.at("INSI"), "NORT");
        // The position is not that of a station, whose latitudes are 40.1 and 40.2. West
        // longitudes are negative in both exports although the station files write them as a plain
        // 100.
        EXPECT_EQ(dssat.station.at("LAT"), 40);
        EXPECT_EQ(dssat.station.at("LONG"), -100);
        EXPECT_NEAR(dssat.station.at("ELEV"), fieldWork.fieldElevation, 0.5);
        // Both heights are 2 as long as the options give no others; GivenSensorHeights covers the
        // case where they do.
        EXPECT_EQ(dssat.station.at("REFHT"), 2);
        EXPECT_EQ(dssat.station.at("WNDHT"), 2);
        // 40 days, no whole year: the normals of the days there, and a note saying so.
        EXPECT_EQ(dssat.comments,
            std::vector<std::string> {
                " TAV and AMP from fewer than one whole calendar year: the 40 days from "
                "12/20/2011 to 1/28/2012" });
        EXPECT_EQ(apsim.section, "[weather.met.weather]");
        EXPECT_EQ(apsim.constants.at("latitude"), "40.000");
        EXPECT_EQ(apsim.constantUnits.at("latitude"), "(DECIMAL DEGREES)");
        EXPECT_EQ(apsim.constants.at("longitude"), "-100.000");
        EXPECT_EQ(apsim.constantUnits.at("tav"), "(oC)");
        EXPECT_EQ(apsim.constantUnits.at("amp"), "(oC)");
        // The two exports write the same normals with different numbers of decimals, so they can
        // only be compared to half of DSSAT's single decimal.
        EXPECT_NEAR(cropModelReaders::number(apsim.constants.at("tav")).value(), dssat.station.at("TAV"),
            0.05 + 1e-9);
        EXPECT_NEAR(cropModelReaders::number(apsim.constants.at("amp")).value(), dssat.station.at("AMP"),
            0.05 + 1e-9);
        EXPECT_EQ(apsim.columns,
            (std::vector<std::string> { "year", "day", "radn", "maxt", "mint", "rain", "rh", "windspeed" }));
        EXPECT_EQ(apsim.units,
            (std::vector<std::string> { "()", "()", "(MJ/m^2)", "(oC)", "(oC)", "(mm)", "(%)", "(m/s)" }));
    });
}

TEST_F(ModelExportsFixture, TavAndAmpOfTheFileComeFromItsWholeYears)
{
    // 2012 is whole, the days around it are not: the normals are those of 2012 alone.
    twoStations(366 + 12 + 20);
    context.modelOption = [] { return true; };
    processField(context, fieldWork);
    auto field = finalDays(dir.file("out/North Field.wth"), 4);
    TemperatureSums sums;
    // The expected normals are worked out from the rounded values of the final file, not from the
    // stations, because the exports describe the days of that file.
    for (const auto& day : field)
        if (day[0] == 2012) {
            int doy = static_cast<int>(day[1]);
            int month = 1;
            // Turns the day of the year back into a month: day 60 less January's 31 leaves 29,
            // which fits into the February of 2012, so it is 29 February. The subtraction uses the
            // month's length before the step to the next month.
            while (doy > monthLength(2012, month))
                doy -= monthLength(2012, month++);
            sums.add(2012, month, day[3], day[4]);
        }
    TemperatureNormals normals = sums.normals();
    ASSERT_EQ(normals.wholeYears, 1);
    DssatFile dssat = readDssatFile(dir.file("out/North Field.dssat.WTH"));
    // The remark on a record without a whole year must be absent, since 2012 is whole.
    EXPECT_TRUE(dssat.comments.empty());
    EXPECT_NEAR(dssat.station.at("TAV"), normals.tav, 0.05 + 1e-9);
    EXPECT_NEAR(dssat.station.at("AMP"), normals.amp, 0.05 + 1e-9);
    ApsimFile apsim = readApsimFile(dir.file("out/North Field.met"));
    // The .met file gives the normals to two decimals, DSSAT's header to one, hence the smaller
    // tolerance.
    EXPECT_NEAR(cropModelReaders::number(apsim.constants.at("tav")).value(), normals.tav, 0.005 + 1e-9);
    EXPECT_NEAR(cropModelReaders::number(apsim.constants.at("amp")).value(), normals.amp, 0.005 + 1e-9);
}

TEST_F(ModelExportsFixture, NoTwoFilesOfAFieldDifferOnlyInLetterCase)
{
    // Where crop models run, file systems mostly ignore letter case: <field>.WTH beside <field>.wth
    // would be one file there.
    twoStations(30);
    context.exports.dssat = context.exports.apsim = context.exports.csv = true;
    for (bool model : { true, false }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file");
        context.modelOption = [model] { return model; };
        context.outputFolder = dir.makeFolder(model ? "with-model" : "without-model");
        processField(context, fieldWork);
        std::set<std::string> folded;
        for (std::string name : dir.list(model ? "with-model" : "without-model")) {
            // The cast to unsigned char is needed because tolower is undefined for the negative
            // values that a plain char can hold.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(folded.insert(name).second) << name;
        }
        // The four are the final file, the DSSAT file, the .met and the .csv. The count also shows
        // that the interpolated file does not stay beside the model file.
        EXPECT_EQ(folded.size(), 4u);
        // Beside a .wth the DSSAT file needs the longer ending, as .WTH would be the same name
        // once case is ignored. Beside a .txt the plain .WTH is free.
        EXPECT_TRUE(dir.exists(std::string(model ? "with-model" : "without-model") + "/North Field"
            + (model ? ".dssat.WTH" : ".WTH")));
    }
}

TEST_F(ModelExportsFixture, PartsFilesAreTheSameWithAndWithoutExports)
{
    twoStations(30);
    for (bool model : { true, false }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file");
        context.modelOption = [model] { return model; };
        const std::string name = model ? "North Field.wth" : "North Field.txt";
        // Takes back the two exports that SetUp switched on, so the first run writes the field's
        // own file alone and can serve as the measure for the second.
        context.exports = {};
        context.outputFolder = dir.makeFolder(model ? "plain-model" : "plain-txt");
        processField(context, fieldWork);
        std::string plain = dir.read((model ? "plain-model/" : "plain-txt/") + name);
        context.exports.dssat = context.exports.apsim = true;
        context.outputFolder = dir.makeFolder(model ? "exports-model" : "exports-txt");
        processField(context, fieldWork);
        EXPECT_EQ(dir.read((model ? "exports-model/" : "exports-txt/") + name), plain);
        // The names are expected in byte order, where capitals come before small letters. That
        // puts the DSSAT file first under either ending and the field's own file last.
        EXPECT_EQ(dir.list(model ? "exports-model" : "exports-txt"),
            (std::vector<std::string> {
                "North Field" + std::string(dssatFileEnding(model)), "North Field.met", name }));
    }
}

TEST_F(ModelExportsFixture, DaysTheFileCannotGiveAreLeftOutAndWarnedOf)
{
    // One station, copied as it stands: 5/3 is missing, 5/2 comes twice and 5/9 is no date.
    oneStation({ dayLine(5, 1, 2012), dayLine(5, 2, 2012), dayLine(5, 2, 2012), dayLine(5, 4, 2012),
        dayLine(5, 5, 2012), dayLine(5, 32, 2012), dayLine(5, 6, 2012) });
    context.modelOption = [] { return false; };
    processField(context, fieldWork);
    // The order is part of what is checked: lines without a date first, then lines that do not
    // move forward, then days missing in between. The missing days are counted from the dates that
    // were kept, so the line dated 5/32 does not add to them.
    EXPECT_EQ(warnings,
        (std::vector<std::string> { "1 day line(s) of \"" + fieldWork.fieldTxtFile
                + "\" hold no calendar date (the first on line 9) and are left out of the DSSAT and APSIM "
                  "files",
            "1 day line(s) of \"" + fieldWork.fieldTxtFile
                + "\" are dated on or before the day above them (the first on line 6) and are left out of "
                  "the "
                  "DSSAT and APSIM files",
            "1 day(s) between 5/1/2012 and 5/6/2012 are not in \"" + fieldWork.fieldTxtFile
                + "\" (the first on 5/3/2012) and are not in the DSSAT and APSIM files; DSSAT needs "
                  "consecutive "
                  "days and stops a simulation that reaches a missing day" }));
    DssatFile dssat = readDssatFile(dir.file("out/North Field.WTH"));
    std::vector<int> dates;
    for (const auto& day : dssat.days)
        dates.push_back(day.date);
    // 5/1 is day 122 in a leap year: 31 + 29 + 31 + 30 = 121 days come before it. 12123 appears
    // once although 5/2 was there twice, and 12124 is the gap.
    EXPECT_EQ(dates, (std::vector<int> { 12122, 12123, 12125, 12126, 12127 }));
    EXPECT_EQ(readApsimFile(dir.file("out/North Field.met")).rows.size(), 5u);
}

TEST_F(ModelExportsFixture, AnUnreadableLineEndsTheExportedDays)
{
    oneStation({ dayLine(5, 1, 2012), dayLine(5, 2, 2012), dayLine(5, 3, 2012, "20 10 x 2 15 20 1 3"),
        dayLine(5, 4, 2012) });
    context.modelOption = [] { return false; };
    // With the APSIM export off, the warning must name the DSSAT file alone, and no .met may
    // appear.
    context.exports.apsim = false;
    processField(context, fieldWork);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
        "cannot read \"" + fieldWork.fieldTxtFile
            + "\": \"x\" on line 6 is not a number: that day and the days after it are left out of the DSSAT "
              "file");
    EXPECT_EQ(readDssatFile(dir.file("out/North Field.WTH")).days.size(), 2u);
    EXPECT_FALSE(dir.exists("out/North Field.met"));
}

TEST_F(ModelExportsFixture, AValueTooWideForItsDssatColumnIsMissing)
{
    // 1234.5 has six characters, as many as the DSSAT column has together with the blank that
    // parts it from its neighbour, so it would run into the value before it.
    oneStation({ dayLine(5, 1, 2012, "1234.5 10 50 2 15 20 1 3"), dayLine(5, 2, 2012) });
    context.modelOption = [] { return true; };
    processField(context, fieldWork);
    EXPECT_EQ(warnings,
        std::vector<std::string> { "1 day(s) hold a value too wide for its DSSAT column (the first "
                                   "on 5/1/2012); it is written as -99" });
    DssatFile dssat = readDssatFile(dir.file("out/North Field.dssat.WTH"));
    EXPECT_EQ(dssat.days[0].values.at("TMAX"), -99);
    // Only the value that does not fit is lost. The rest of the day stays, and the .met file still
    // gives 1234.5.
    EXPECT_EQ(dssat.days[0].values.at("TMIN"), 10);
    EXPECT_EQ(readApsimFile(dir.file("out/North Field.met")).rows[0][3], 1234.5);
}

TEST_F(ModelExportsFixture, AFieldThatFailsGetsNoExports)
{
    // The model step cannot read the one-station file's day line: the field fails before its exports.
    oneStation({ dayLine(5, 1, 2012), dayLine(5, 2, 2012, "20 10 x 2 15 20 1 3") });
    context.modelOption = [] { return true; };
    EXPECT_THROW_MSG(processField(context, fieldWork), StationFileError,
        "cannot read \"" + context.outputFolder + "North Field.txt\": \"x\" on line 5 is not a number");
    // Only the interpolated file that the model step could not read.
    EXPECT_EQ(dir.list("out"), std::vector<std::string> { "North Field.txt" });
}

TEST_F(ModelExportsFixture, AnExportThatIsAStationFileIsRefusedBeforeAnythingIsWritten)
{
    // The station file linked in as the field's .met: the field fails and the station keeps its content.
    oneStation({ dayLine(5, 1, 2012), dayLine(5, 2, 2012) });
    const std::string station = dir.read("weather/A.TXT");
    // A hard link is the same file under a second name. Comparing paths would not find it, and
    // writing the .met in place would overwrite the station's data.
    ASSERT_EQ(::link(dir.file("weather/A.TXT").c_str(), dir.file("out/North Field.met").c_str()), 0);
    EXPECT_THROW_MSG(processField(context, fieldWork), FieldError,
        "cannot write \"" + dir.file("out/North Field.met") + "\": it is a station file that this run reads");
    EXPECT_EQ(dir.read("weather/A.TXT"), station);
    // Only the link is there, no interpolated file either, so the refusal comes before the field's
    // first output.
    EXPECT_EQ(dir.list("out"), std::vector<std::string> { "North Field.met" });
}

TEST_F(ModelExportsFixture, ExperimentNamesAreNotSharedByTwoFields)
{
    // 400 days from 1/1/2011 reach into February 2012. That touches two calendar years, hence 1102
    // in each of the names below.
    twoStations(400, { 2011, 1, 1 });
    context.modelOption = [] { return true; };
    context.exports.apsim = false;
    context.exports.dssatNames = true;
    // The same code and years for all four: each later field takes the next free code built from it.
    struct Case {
        const char* field;
        const char* file;
    };
    // "Fie-ld 2" gives FIEL as well, because the hyphen is dropped before four characters are
    // taken. The codes in use are kept from one field to the next, so the order of the cases
    // decides which number each one gets.
    const Case cases[] = {
        { "Field", "FIEL1102.WTH" },
        { "FIELD", "FIE11102.WTH" },
        { "field", "FIE21102.WTH" },
        { "Fie-ld 2", "FIE31102.WTH" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        warnings.clear();
        fieldWork.fieldName = c.field;
        processField(context, fieldWork);
        EXPECT_EQ(fieldWork.record.dssatFile, c.file);
        const std::string code = std::string(c.file).substr(0, 4);
        // The first field gets the name it asked for and must not be warned. Each later warning
        // names the file that was wanted, the file written and its code, so that a user can enter
        // the right one in an experiment.
        if (code == "FIEL")
            EXPECT_TRUE(warnings.empty());
        else
            EXPECT_EQ(warnings,
                std::vector<std::string> { "\"FIEL1102.WTH\" was written for another field of this run: "
                                           "this field's DSSAT file is \""
                    + std::string(c.file) + "\", station code " + code });
        DssatFile dssat = readDssatFile(dir.file(std::string("out/") + c.file));
        // The title keeps the field's name as it was given, so the file can still be told apart
        // when its code is only a variant.
        EXPECT_EQ(dssat.title, std::string("*WEATHER DATA : ") + c.field);
        EXPECT_EQ(dssat.stationText.at("INSI"), code);
    }

    warnings.clear();
    // A code given in the options takes the place of the one from the field name. AB121102.WTH is
    // still free, so there is no variant and no warning.
    context.exports.dssatInsi = "AB12";
    processField(context, fieldWork);
    EXPECT_TRUE(warnings.empty());
    DssatFile dssat = readDssatFile(dir.file("out/AB121102.WTH"));
    EXPECT_EQ(dssat.stationText.at("INSI"), "AB12");
}

TEST_F(ModelExportsFixture, ADssatFileKeepsTheLast100YearsOfDays)
{
    // DSSAT's dates have two digits for the year: past 100 years of days a date would come twice.
    // 2/29/2020 would be 20060 of 1920 too, so the file starts on 3/1/1920; a record of 100 years
    // to the day is written whole. 250 years go through the body's memory more than once.
    struct Case {
        Date first;
        int days;
        int firstDate;
        long cut;
    };
    // 36525 is 100 times 365 plus the 25 leap days from 1924 to 2020. The 121 days before 3/1/1920
    // are 30 + 31 + 31 + 29. The 250 years have 61 leap days, as 1800 and 1900 have none: 91250 +
    // 61 = 91311. The first date, 20061, is day 61 of 1920, which is 1 March.
    const Case cases[] = {
        { { 1919, 11, 1 }, 121 + 36525, 20061, 121 },
        { { 1920, 3, 1 }, 36525, 20061, 0 },
        { { 1770, 3, 1 }, 91311, 20061, 91311 - 36525 },
    };
    context.modelOption = [] { return false; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        warnings.clear();
        oneStation(varyingDays(c.first, c.days, 0));
        processField(context, fieldWork);
        DssatFile dssat = readDssatFile(dir.file("out/North Field.WTH"));
        ASSERT_EQ(dssat.days.size(), 36525u);
        EXPECT_EQ(dssat.days.front().date, c.firstDate);
        EXPECT_EQ(dssat.days.back().date, 20060);
        // The set drops repeated dates, so equal sizes mean that no two-digit date stands for two
        // days.
        std::set<int> dates;
        for (const auto& day : dssat.days)
            dates.insert(day.date);
        EXPECT_EQ(dates.size(), dssat.days.size());
        // The APSIM file has four digits for the year and keeps every day; its last 100 years are
        // the DSSAT file's days.
        ApsimFile apsim = readApsimFile(dir.file("out/North Field.met"));
        ASSERT_EQ(apsim.rows.size(), static_cast<std::size_t>(c.days));
        for (std::size_t i = 0; i < dssat.days.size(); ++i) {
            // The two files are lined up at their ends: the DSSAT file's first day is the APSIM
            // row after the days cut off, row 121 in the first case and row 0 in the second.
            const auto& a = apsim.rows[apsim.rows.size() - dssat.days.size() + i];
            // ASSERT rather than EXPECT inside the loop: if the files were shifted by a day, the
            // test stops at the first mismatch instead of reporting tens of thousands.
            ASSERT_EQ(dssat.days[i].date, static_cast<int>(a[0]) % 100 * 1000 + static_cast<int>(a[1])) << i;
            ASSERT_NEAR(dssat.days[i].values.at("TMAX"), a[3], 0.05 + 1e-9) << i;
            ASSERT_NEAR(dssat.days[i].values.at("RHUM"), a[6], 0.05 + 1e-9) << i;
        }
        if (c.cut == 0)
            EXPECT_EQ(warnings, std::vector<std::string> {});
        else
            EXPECT_EQ(warnings,
                std::vector<std::string> {
                    "DSSAT dates give the year by its last two digits, so the DSSAT "
                    "file holds the last 100 years of days, 3/1/1920 to 2/29/2020: the "
                    + std::to_string(c.cut) + " day(s) before them are left out of it" });
    }
}

TEST_F(ModelExportsFixture, AHeaderValueTooWideForItsColumnIsMissing)
{
    // DSSAT reads a station value from the columns under its name and would cut a wider one short.
    struct Case {
        const char* elevation;
        const char* values; // the day lines' values: Tmax and Tmin give TAV
        double elev;
        double tav;
        std::vector<std::string> warnings;
    };
    // The sign counts as a character, so -12345 is as much too wide as 123456. For TAV the mean
    // decides and not the values behind it: 999 and 998 give 998.5, five characters, while 1999
    // and 998 give 1498.5, six.
    const Case cases[] = {
        { "12345", "20 10 50 2 15 20 1 3", 12345, 15, {} },
        { "123456", "20 10 50 2 15 20 1 3", -99, 15,
            { "ELEV 123456 is too wide for its column of the DSSAT header (at most 5 characters): it is "
              "written as -99" } },
        { "-12345", "20 10 50 2 15 20 1 3", -99, 15,
            { "ELEV -12345 is too wide for its column of the DSSAT header (at most 5 characters): it is "
              "written as -99" } },
        { "300", "999 998 50 2 15 20 1 3", 300, 998.5, {} },
        { "300", "1999 998 50 2 15 20 1 3", 300, -99,
            { "TAV 1498.5 is too wide for its column of the DSSAT header (at most 5 characters): it is "
              "written as -99" } },
    };
    context.modelOption = [] { return false; };
    context.exports.apsim = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.elevation) + " " + c.values);
        warnings.clear();
        // Written here and not through oneStation, which sets the elevation to 300.
        dir.write("weather/A.TXT", stationText("40.1", "100", c.elevation, mayDays(1, 3, c.values)));
        context.weatherFiles = listStationFiles(context.weatherFolder);
        processField(context, fieldWork);
        std::vector<std::string> header;
        // Only the header's warnings are compared. A Tmax of 1999.0 is too wide for its day column
        // as well, and that brings a warning of its own.
        for (const auto& w : warnings)
            if (w.find("DSSAT header") != std::string::npos)
                header.push_back(w);
        EXPECT_EQ(header, c.warnings);
        DssatFile dssat = readDssatFile(dir.file("out/North Field.WTH"));
        EXPECT_EQ(dssat.stationText.at("INSI"), "NORT");
        EXPECT_EQ(dssat.station.at("LAT"), 40);
        EXPECT_EQ(dssat.station.at("LONG"), -100);
        EXPECT_EQ(dssat.station.at("ELEV"), c.elev);
        EXPECT_EQ(dssat.station.at("TAV"), c.tav);
        // The days lie in May alone, so the warmest and the coldest month are the same and AMP is
        // 0. It stays 0 even where TAV is written as missing.
        EXPECT_EQ(dssat.station.at("AMP"), 0);
        EXPECT_EQ(dssat.station.at("REFHT"), 2);
    }
}

TEST_F(ModelExportsFixture, GivenSensorHeights)
{
    twoStations(3);
    context.modelOption = [] { return true; };
    // Two different heights, neither of them the usual 2, so a swap of the two or a value left at
    // its default would show.
    context.exports.referenceHeight = 1.5;
    context.exports.windHeight = 10;
    processField(context, fieldWork);
    DssatFile dssat = readDssatFile(dir.file("out/North Field.dssat.WTH"));
    EXPECT_EQ(dssat.station.at("REFHT"), 1.5);
    EXPECT_EQ(dssat.station.at("WNDHT"), 10);
}

} // namespace

TEST_F(ModelExportsFixture, ValuesAreRoundedOnTheirWrittenDecimals)
{
    // One station without the model file: the exports take the station's own texts and round them
    // as written, halves away from zero; a negative value keeps its sign.
    oneStation({ dayLine(5, 1, 2012, "21.45 -0.04 79.35 2.5 15 2.25 1.05 3") });
    context.modelOption = [] { return false; };
    processField(context, fieldWork);
    const std::string dssat = dir.read("out/North Field.WTH");
    // The raw text is searched because reading the numbers back would lose the column widths, the
    // sign of -0.0 and the line ends. 216 is the wind, 2.5 times 86.4.
    EXPECT_NE(dssat.find("\r\n12122   2.3  21.5  -0.0   1.1  79.4   216\r\n"), std::string::npos) << dssat;
    const std::string apsim = dir.read("out/North Field.met");
    EXPECT_NE(apsim.find("\r\n2012 122   2.250  21.5  -0.0   1.1  79.4   2.5\r\n"), std::string::npos)
        << apsim;
}

namespace {

/// The rows of a CSV export below its header row, each split at its commas.
std::vector<std::vector<std::string>> csvRows(const std::string& path, std::string* header = nullptr)
{
    std::vector<std::vector<std::string>> rows;
    auto lines = cropModelReaders::lines(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) {
            // The header is handed back whole and not split, since its labels can hold commas
            // inside quotes.
            if (header)
                *header = lines[0];
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream line(lines[i]);
        // Splits at each comma and knows no quotes, which is enough for rows of dates and numbers.
        // An empty cell in the middle stays as an empty string, but a row that ends in a comma
        // would come out one cell short.
        for (std::string cell; std::getline(line, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

TEST_F(ModelExportsFixture, TheCsvFileHoldsEveryValueOfTheFieldsFinalFileUnderAnIsoDate)
{
    context.exports = {};
    context.exports.csv = true;
    forEachLayout([&](bool model) {
        std::string header;
        auto rows = csvRows(dir.file("out/North Field.csv"), &header);
        EXPECT_EQ(header, "date,Tmax_C,Tmin_C,RH_pct,WndSpd_m_s,Soil_T_C,solar_MJ_m2,Precip_mm,ETr_mm");
        auto field
            = finalDays(dir.file(std::string("out/North Field") + (model ? ".wth" : ".txt")), model ? 4 : 3);
        ASSERT_EQ(rows.size(), field.size());
        EXPECT_EQ(rows.front()[0], "2011-12-20");
        EXPECT_EQ(rows.back()[0], "2012-01-28");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("day " + std::to_string(i));
            ASSERT_EQ(rows[i].size(), 9u);
            const auto& f = field[i];
            // The CSV's order is the interpolated file's: Tmax Tmin RH WndSpd Soil_T solar Precip ETr.
            std::vector<double> expected;
            // The model file has its columns in another order, so its places are rearranged: solar
            // moves from 2 to the sixth value, wind from 8 to the fourth. The interpolated file
            // needs only its last eight numbers.
            if (model)
                expected = { f[3], f[4], f[5], f[8], f[9], f[2], f[6], f[7] };
            else
                expected.assign(f.end() - 8, f.end());
            // Compared without a tolerance, as the CSV takes the values over with the decimals
            // they have. k + 1 passes over the date.
            for (std::size_t k = 0; k < 8; ++k)
                EXPECT_EQ(cropModelReaders::number(rows[i][k + 1]).value(), expected[k]) << rows[i][k + 1];
        }
    });
}

TEST_F(ModelExportsFixture, TheCsvFileGivesTheValuesAsWrittenWithoutTrailingZeros)
{
    context.exports = {};
    context.exports.csv = true;
    struct CsvCase {
        const char* name;
        bool model;
        const char* row; // the values "21.45 -0.04 79.35 2.5 15 2.25 1.05 3" of 1 May 2012
    };
    // The same station text gives 21.45 without the model file and 21.4 with it, because the CSV
    // follows the field's final file. That file has RH in whole numbers and Tmax, Tmin and
    // rainfall with one decimal; -0.04 becomes -0.0 there and loses its sign in the CSV.
    const CsvCase cases[] = {
        { "a station's own texts", false, "2012-05-01,21.45,-0.04,79.35,2.5,15,2.25,1.05,3" },
        { "as the model file rounds them, -0.0 as 0", true, "2012-05-01,21.4,0,79,2.5,15,2.25,1.1,3" },
    };
    oneStation({ dayLine(5, 1, 2012, "21.45 -0.04 79.35 2.5 15 2.25 1.05 3") });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing by reference is enough here: c refers to an element of cases, which lives
        // until the test ends.
        context.modelOption = [&c] { return c.model; };
        processField(context, fieldWork);
        EXPECT_EQ(dir.read("out/North Field.csv"),
            std::string("date,Tmax_C,Tmin_C,RH_pct,WndSpd_m_s,Soil_T_C,solar_MJ_m2,Precip_mm,"
                        "ETr_mm\r\n")
                + c.row + "\r\n");
    }
}

TEST_F(ModelExportsFixture, AFieldWithNoRainGaugeInRangeGetsItsExportsFromItsInterpolatedFile)
{
    // The only gauge lies about 100 miles north: the field ends with its interpolated file, which
    // stays as it is without exports; the exports take its days and its rainfall.
    twoStations(30);
    context.rainfallFolder = dir.makeFolder("rain");
    dir.write("rain/G.TXT", stationText("41.5", "100", "300", varyingDays({ 2011, 12, 20 }, 30, 0)));
    context.rainfallFiles = listStationFiles(context.rainfallFolder);
    context.rainfallOption = [] { return true; };
    context.modelOption = [] { return true; };
    context.exports.csv = true;

    // The options are put aside for the second run, so the first can show what the field leaves
    // without exports.
    const ExportOptions exports = context.exports;
    context.exports = {};
    context.outputFolder = dir.makeFolder("plain");
    processField(context, fieldWork);
    // Asserted because the rest means nothing otherwise: if the gauge were in range, the field
    // would go on to its model file.
    ASSERT_EQ(fieldWork.rainfallDecision, RainfallOutcome::noCoopStation);
    EXPECT_EQ(dir.list("plain"), std::vector<std::string> { "North Field.txt" });

    context.exports = exports;
    context.outputFolder = dir.makeFolder("exports");
    processField(context, fieldWork);
    // The DSSAT ending follows the model option and not the file the field ended with, so it is
    // .dssat.WTH here although only a .txt stands beside it.
    EXPECT_EQ(dir.list("exports"),
        (std::vector<std::string> {
            "North Field.csv", "North Field.dssat.WTH", "North Field.met", "North Field.txt" }));
    EXPECT_EQ(dir.read("exports/North Field.txt"), dir.read("plain/North Field.txt"));
    EXPECT_EQ(warnings, std::vector<std::string>());
    auto field = finalDays(dir.file("exports/North Field.txt"), 3);
    ASSERT_EQ(field.size(), 30u);
    // Passed as false, because the days are laid out as in the interpolated file even though the
    // model option is on.
    expectExportsMatch(field, false, readDssatFile(dir.file("exports/North Field.dssat.WTH")),
        readApsimFile(dir.file("exports/North Field.met")));
    auto rows = csvRows(dir.file("exports/North Field.csv"));
    ASSERT_EQ(rows.size(), 30u);
    // Column 7 of the CSV is the rainfall after the date and six values; in the .txt it is place
    // 9, after three date numbers and the same six values.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(cropModelReaders::number(rows[i][7]).value(), field[i][9]) << "rainfall of day " << i;
}

TEST_F(ModelExportsFixture, AFieldWhoseCsvFileFailsKeepsNoOtherExport)
{
    // All or none: the .WTH and .met are in place when the CSV file cannot take its name.
    oneStation({ dayLine(5, 1, 2012), dayLine(5, 2, 2012) });
    context.exports.csv = true;
    context.modelOption = [] { return true; };
    // Writing a file below it makes North Field.csv a folder that is not empty, which a file
    // cannot replace.
    dir.write("out/North Field.csv/keep", "");
    EXPECT_THROW(processField(context, fieldWork), OutputFileError);
    // The field's own .wth stays, as it was finished before the exports. The DSSAT and APSIM files
    // are gone again, so a user does not find part of a set.
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "North Field.csv", "North Field.wth" }));
}

namespace {

/// Line 2 as the import writes it for a station whose RH, wind, solar radiation and ETr it estimated.
const char* const importedLabelLine
    = "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH*\tWndSpd*\tSoil_T\tsolar*\tPrecip\tETr*"
      "\t(* estimated, see the import report)";

/// An imported station: the label line above, and May 2012 from the first, rainfall 999.0 (the
/// import's missing rainfall) on the days given.
std::string importedStation(const std::string& lat, int days, const std::set<int>& dry)
{
    std::vector<std::string> lines
        = { "IMPORTED (I1)  Latitude = " + lat + "  Longitude = 100  Elevation = 300", importedLabelLine,
              "\t\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm" };
    // The day of the year is 121 + d because 121 days of 2012 come before 1 May. The month is
    // fixed, so days may be at most 31. Values such as 4.10 keep a closing zero, which lets the
    // tests tell a copied text from a rounded one.
    for (int d = 1; d <= days; ++d)
        lines.push_back("5\t" + std::to_string(d) + "\t2012\t" + std::to_string(121 + d)
            + "\t20.0\t10.0\t55.0\t2.0\t15.0\t18.50\t" + (dry.count(d) ? "999.0" : "1.20") + "\t4.10");
    return crlf(lines);
}

} // namespace

TEST(EstimatedColumns, StarsAfterALabelMarkItsColumn)
{
    struct Case {
        const char* name;
        const char* line;
        const char* labels;
    };
    // A star counts only directly behind a label that is known in exactly this spelling: rh* and
    // Wind* mark nothing, nor does the star in the closing remark or a second star behind RH. An
    // unknown mark does not stop the reading, so WndSpd* after RH** is still found.
    const Case cases[] = {
        { "as the import writes it", importedLabelLine, "RH, WndSpd, solar, ETr" },
        { "blank-separated", "Month Day Year DOY   Tmax   Tmin    RH* WndSpd Soil_T* solar Precip ETr",
            "RH, Soil_T" },
        { "no mark", "Month Day Year DOY Tmax Tmin RH WndSpd Soil_T solar Precip ETr", "" },
        { "a star apart from its label", "Tmax Tmin RH * WndSpd", "" },
        { "a label it does not know", "Tmax Tmin rh* Wind* (* estimated)", "" },
        { "two stars", "RH** WndSpd*", "WndSpd" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(estimatedLabels(estimatedColumnsOf(c.line)), c.labels);
    }
}

TEST_F(ModelExportsFixture, MissingRainfallAndEstimatedColumnsOfAStationAloneReachEveryExportMarked)
{
    // One imported station in range: the field's file keeps its 999.0 and its marks as they stand;
    // the exports give those days as missing and name the estimated columns.
    dir.write("weather/I1.TXT", importedStation("40.1", 6, { 2, 5 }));
    context.weatherFiles = listStationFiles(context.weatherFolder);
    context.exports.csv = true;
    for (bool model : { true, false }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file");
        context.modelOption = [model] { return model; };
        warnings.clear();
        processField(context, fieldWork);
        EXPECT_EQ(warnings, std::vector<std::string>());
        EXPECT_EQ(fieldWork.record.rainfallMissing, 2);
        EXPECT_EQ(estimatedLabels(fieldWork.record.estimated.at(0)), "RH, WndSpd, solar, ETr");
        const std::string final = dir.read(std::string("out/North Field") + (model ? ".wth" : ".txt"));
        // The neighbouring ETr tells the two files apart: the model file rounds it to 4.1 and has
        // further columns behind it, while the interpolated file ends its line with the station's
        // own 4.10.
        EXPECT_NE(final.find(model ? "\t999.0\t4.1\t" : "\t999.0\t4.10\r\n"), std::string::npos);

        DssatFile dssat
            = readDssatFile(dir.file(std::string("out/North Field") + (model ? ".dssat.WTH" : ".WTH")));
        ASSERT_EQ(dssat.days.size(), 6u);
        for (std::size_t i = 0; i < dssat.days.size(); ++i) {
            SCOPED_TRACE("day " + std::to_string(i + 1));
            // i counts from 0, so the days 2 and 5 without rainfall are 1 and 4.
            const bool dry = i == 1 || i == 4;
            EXPECT_EQ(dssat.days[i].missing("RAIN"), dry);
            EXPECT_EQ(dssatDayError(dssat.days[i]), dry ? 3 : 0);
            if (!dry) {
                EXPECT_EQ(dssat.days[i].values.at("RAIN"), 1.2);
            }
        }
        // ETr is estimated too but has no remark, since the DSSAT file has no column for it. The
        // same holds for the .met below; only the CSV names all four.
        EXPECT_EQ(dssat.comments,
            (std::vector<std::string> {
                " TAV and AMP from fewer than one whole calendar year: the 6 days from "
                "5/1/2012 to 5/6/2012",
                " RAIN -99 on 2 days without rainfall (the first on 5/2/2012): DSSAT stops a simulation that "
                "reaches one",
                " RHUM estimated: daily mean with the dew point at Tmin (FAO-56 eqs. 48 and 19)",
                " WIND estimated: 2 m/s",
                " SRAD estimated: Hargreaves-Samani (FAO-56 eq. 50) below clear-sky (eq. 37)" }));

        ApsimFile apsim = readApsimFile(dir.file("out/North Field.met"));
        ASSERT_EQ(apsim.rows.size(), 6u);
        // The .met has to give a number, so the missing day reads as a dry one, and the remark
        // checked below is the only sign of it.
        EXPECT_EQ(apsim.rows[1][5], 0);
        EXPECT_EQ(apsim.rows[2][5], 1.2);
        // The first two remarks are passed over, and the rest must match in full and in order.
        EXPECT_EQ(std::vector<std::string>(apsim.comments.begin() + 2, apsim.comments.end()),
            (std::vector<std::string> { " rain 0 on 2 days without rainfall (the first on 5/2/2012): the "
                                        ".met format has no missing value",
                " rh estimated: daily mean with the dew point at Tmin (FAO-56 eqs. 48 and 19)",
                " windspeed estimated: 2 m/s",
                " radn estimated: Hargreaves-Samani (FAO-56 eq. 50) below clear-sky (eq. 37)" }));

        std::string header;
        auto rows = csvRows(dir.file("out/North Field.csv"), &header);
        // The ETr label alone is in quotes, because its explanation holds a comma that would
        // otherwise split it into two columns.
        EXPECT_EQ(header,
            "date,Tmax_C,Tmin_C,RH_pct (estimated: daily mean with the dew point at Tmin (FAO-56 eqs. 48 and "
            "19)),"
            "WndSpd_m_s (estimated: 2 m/s),Soil_T_C,"
            "solar_MJ_m2 (estimated: Hargreaves-Samani (FAO-56 eq. 50) below clear-sky (eq. 37)),Precip_mm,"
            "\"ETr_mm (estimated: ASCE standardized tall reference, daily)\"");
        ASSERT_EQ(rows.size(), 6u);
        // The rainfall cell is empty: neither the 999.0 of the station nor a 0 that would read as
        // a dry day. The other cells lose their closing zeros, 18.50 becoming 18.5.
        EXPECT_EQ(rows[1],
            (std::vector<std::string> { "2012-05-02", "20", "10", "55", "2", "15", "18.5", "", "4.1" }));
        EXPECT_EQ(rows[2][7], "1.2");
    }
}

TEST_F(ModelExportsFixture, SeveralStationsCountAMissingRainfallAs0AndMarkWhatOneOfThemEstimated)
{
    // The imported station beside one with measured values: the field's rainfall is their mean with
    // 0 for the missing day, counted as such, and no day is missing; the marks name the station.
    dir.write("weather/I1.TXT", importedStation("40.1", 4, { 2 }));
    dir.write("weather/M.TXT", stationText("40.11", "100", "300", mayDays(1, 4)));
    context.weatherFiles = listStationFiles(context.weatherFolder);
    context.modelOption = [] { return true; };
    processField(context, fieldWork);
    // Two different counts: rainfallMissing is for days that the field itself has no rainfall for,
    // precipitationZeroed for station values that went into a mean as 0.
    EXPECT_EQ(fieldWork.record.rainfallMissing, 0);
    EXPECT_EQ(fieldWork.record.precipitationZeroed, 1);
    DssatFile dssat = readDssatFile(dir.file("out/North Field.dssat.WTH"));
    for (const auto& day : dssat.days)
        EXPECT_FALSE(day.missing("RAIN")) << day.date;
    // The first remark, on the short record behind TAV and AMP, is passed over. The others name
    // I1.TXT because the measured values of M.TXT share in the field's figures.
    EXPECT_EQ(std::vector<std::string>(dssat.comments.begin() + 1, dssat.comments.end()),
        (std::vector<std::string> {
            " RHUM estimated at I1.TXT: daily mean with the dew point at Tmin (FAO-56 eqs. 48 and 19)",
            " WIND estimated at I1.TXT: 2 m/s",
            " SRAD estimated at I1.TXT: Hargreaves-Samani (FAO-56 eq. 50) below clear-sky (eq. 37)" }));
}

TEST_F(ModelExportsFixture, RainfallFromAGaugeFillsTheMissingDaysItCovers)
{
    // The imported station lacks the rainfall of May 1, 3 and 5; a COOP gauge that holds May 3 and 4
    // only gives the field those days' rainfall, and May 1 and 5 stay without.
    dir.write("weather/I1.TXT", importedStation("40.1", 6, { 1, 3, 5 }));
    context.weatherFiles = listStationFiles(context.weatherFolder);
    context.rainfallFolder = dir.makeFolder("rain");
    // The gauge covers one day that the station lacks, 5/3, and one that it has, 5/4. It gives
    // rainfall in inches, unlike the station's millimetres.
    dir.write("rain/G.TXT",
        crlf({ "GAUGE  Latitude = 40.05  Longitude = 100", "Month Day Year DOY Precip Snow", "in in",
            "5 3 2012 124 0.10 0", "5 4 2012 125 0.20 0" }));
    context.rainfallFiles = listStationFiles(context.rainfallFolder);
    context.rainfallOption = [] { return true; };
    context.exports.csv = true;
    for (bool model : { true, false }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file");
        context.modelOption = [model] { return model; };
        processField(context, fieldWork);
        ASSERT_TRUE(fieldWork.record.rainfallReplaced);
        // Of the three days without rainfall the gauge fills one, so 5/1 and 5/5 are left.
        EXPECT_EQ(fieldWork.record.rainfallMissing, 2);
        std::vector<std::string> rainfall;
        for (const auto& row : csvRows(dir.file("out/North Field.csv")))
            rainfall.push_back(row.at(7));
        EXPECT_EQ(rainfall.size(), 6u);
        EXPECT_EQ(rainfall[0], "");
        // Checks only that 5/3 has a value, as the point is which days are filled and not how much
        // rain the gauge gives.
        EXPECT_NE(rainfall[2], "");
        EXPECT_EQ(rainfall[4], "");
    }
}
