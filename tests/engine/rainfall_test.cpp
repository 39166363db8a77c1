// The rainfall step: the gauges chosen, their file kinds and the rainfall they give a field.
#include "core/dates.h"
#include "core/errors.h"
#include "core/number_forms.h"
#include "engine/field/day_table.h"
#include "engine/field/process_field.h"
#include "engine/field/rainfall.h"
#include "engine/field/run_context.h"
#include "engine/field/station_selection.h"
#include "engine/stations/station_file.h"
#include "tests/engine/run_context_fixture.h"
#include "tests/engine/station_fixtures.h"
#include "tests/support/expect_throw.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorrelby;
using ::testing::HasSubstr;

namespace {

// The tests write small weather files, gauge files and a <field>.txt, run one rainfall step or the
// whole of processField, and compare the text that results. The steps share the run context and
// FieldWork: selectRainfallStations merges primary and COOP stations into mixStations and returns
// an outcome, and substituteRainfall reads the stations from mixStations. Tests of the
// substitution alone fill that list by hand. The helpers write precipitation that is easy to
// average, so the expected rainfall can be worked out from the distances.
struct Date {
    int month, day, year;
};

/// Consecutive dates from first to last, both included.
std::vector<Date> dates(Date first, Date last)
{
    std::vector<Date> out;
    // Counting in day numbers carries the loop over month and year ends, as from 4/30 to 5/1. A
    // first date later than the last gives an empty list.
    for (auto n = dayNumber(first.year, first.month, first.day);
         n <= dayNumber(last.year, last.month, last.day); ++n) {
        Date d {};
        // The arguments go year, month, day, while Date is initialised as month, day, year.
        civilFromDays(n, d.year, d.month, d.day);
        out.push_back(d);
    }
    return out;
}

std::string mdy(const Date& d, const std::string& separator)
{
    // Numbers are not padded, so the same text serves for file lines and for dates as messages
    // show them, such as 5/1/2010 with "/" as separator.
    return std::to_string(d.month) + separator + std::to_string(d.day) + separator + std::to_string(d.year);
}

/// A day line of <field>.txt as the interpolation writes it, with the given rainfall text.
std::string fieldDay(const Date& d, const std::string& rainfall = "9.9")
{
    // Rainfall is the seventh of the eight values after the date, in the order of the label line
    // below. There is no day of the year, which is the layout for two or three stations; a
    // one-station file has that number after the year.
    return mdy(d, "\t") + "\t25.3\t10.1\t65\t3.2\t15.100\t20.460\t" + rainfall + "\t5.2";
}

/// Weather-kind day lines whose precipitation is the day of the month, so pairings show in the result.
std::vector<std::string> weatherDays(Date first, Date last)
{
    std::vector<std::string> lines;
    for (const Date& d : dates(first, last))
        lines.push_back(dayLine(d.month, d.day, d.year, "20 10 50 2 15 20 " + std::to_string(d.day) + " 3"));
    return lines;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each find starts after the previous CR LF, so empty lines are kept as empty strings. A lone
    // LF stays inside its line, and text after the last CR LF is not returned but leaves start
    // short of the size, which fails the check below.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

std::string shortest(double value)
{
    // to_chars gives the shortest text that reads back as the same double, at most 24 characters.
    // The tie cases depend on this: 40 + 12 / 69.17 written with six decimals would be another
    // latitude, and the gauge would no longer be exactly as far away as the third primary.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

const std::string fieldLineOne = "F, Lat(deg)=40, Long(deg)=-100, Elev(m)=300, interpolated from 3 stations: "
                                 "P1.TXT, 5.0miles; P2.TXT, 8.0miles; P3.TXT, 12.0miles";
const std::string label = "Month\tDay\tYear\tTmax\tTmin\tRH\tWndSpd\tSoil_T\tsolar\tPrecip\tETr";
const std::string units = "\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm";
const std::string tHighLabel = "Month\tDay\tYear\tDOY\tT-High\tT-Low\tPrecip\tSnow";
const std::string plainLabel = "Month Day Year DOY Precip Snow";
const std::string noteText
    = ". No COOP stations are closer than the three Tessaly stations already selected.";

struct RainfallFixture : RunContextFixture {
    void SetUp() override
    {
        RunContextFixture::SetUp();
        context.rainfallFolder = dir.makeFolder("rain");
        nameFieldFiles();
        // The count must agree with the layout that writeField produces: with one used station the
        // day lines are expected to carry a day of the year after the date.
        fieldWork.usedCount = 3;
    }

    /// Writes <field>.txt in the two/three-station layout; returns its content.
    std::string writeField(const std::vector<std::string>& days)
    {
        std::vector<std::string> lines = { fieldLineOne, label, units };
        lines.insert(lines.end(), days.begin(), days.end());
        std::string text = crlf(lines);
        dir.write("out/F.txt", text);
        return text;
    }
    std::string writeFieldDays(Date first, Date last)
    {
        std::vector<std::string> days;
        for (const Date& d : dates(first, last))
            days.push_back(fieldDay(d));
        return writeField(days);
    }
    void weather(const std::string& name, const std::vector<std::string>& days)
    {
        dir.write("weather/" + name, stationText("40", "100", "300", days));
    }
    /// A rainfall-folder file with the given label line.
    void rain(const std::string& name, const std::string& labelLine, const std::vector<std::string>& days,
        const std::string& latitude = "40.1")
    {
        // The file gives the longitude as 100 where the field has -100: west is written without a
        // sign. Gauges therefore lie due north of the field, and 0.1 degree of latitude makes
        // 6.917 miles. Like the weather files, the file has three header lines before its days.
        std::vector<std::string> lines
            = { "GAUGE  Latitude = " + latitude + "  Longitude = 100  Elevation = 244", labelLine, "in in" };
        lines.insert(lines.end(), days.begin(), days.end());
        dir.write("rain/" + name, crlf(lines));
    }
    stationRec primary(const std::string& name, double distance)
    {
        // The folder is what tells a primary station from a COOP station later on:
        // rainfallFileKind compares it with the weather folder before it looks at any file.
        return { name, context.weatherFolder, distance };
    }
    stationRec coop(const std::string& name, double distance)
    {
        return { name, context.rainfallFolder, distance };
    }

    std::vector<std::string> output() { return splitLines(dir.read("out/F.txt")); }
};

} // namespace

// ---- Selection ----------------------------------------------------------------------------------

TEST_F(RainfallFixture, SelectionOutcomes)
{
    // COOP gauges due north of the field; their distances come from their headers.
    auto coopAt = [&](double latitude) { return distanceInMile(40, -100, latitude, -100); };
    // A degree of latitude is 69.17 miles here, so 12 / 69.17 degrees is about 12 miles. The tie
    // itself is taken from distanceInMile and not written as 12, because the computed distance may
    // differ from 12 in its last bits and the case needs two equal doubles.
    const double tieLatitude = 40 + 12 / 69.17;
    const double tie = coopAt(tieLatitude);
    const double nearer = 40 + 11.9 / 69.17;
    // If 11.9 miles did not come out below 12, the cases that expect C1 ahead of P3 would rest on
    // a wrong premise.
    ASSERT_LT(coopAt(nearer), 12);

    struct Case {
        const char* name;
        std::vector<double> primaries;
        std::vector<double> coopLatitudes;
        double maxDistance;
        RainfallOutcome outcome;
        std::vector<std::string> mixed; // the whole mixed list, nearest first
    };
    // The outcome is substitute when a COOP station is among the first three of the mixed list,
    // and note when COOP stations are in range but further back. In the case with four gauges they
    // lie at 3, 25, 10 and 20 miles; the three nearest are C1, C3 and C4, and merging them with
    // primaries at 5 and 30 gives C1, P1, C3, C4, P2. The limit is inclusive: a limit equal to the
    // distance keeps the gauge, and the next smaller double drops it.
    const Case cases[] = {
        { "no COOP station in range", { 5, 8, 12 }, { 41 }, 50, RainfallOutcome::noCoopStation, {} },
        { "a COOP station tied with the third primary stays behind it", { 5, 8, tie }, { tieLatitude }, 50,
            RainfallOutcome::note, { "P1", "P2", "P3", "C1" } },
        { "a COOP station at 11.9 miles", { 5, 8, 12 }, { nearer }, 50, RainfallOutcome::substitute,
            { "P1", "P2", "C1", "P3" } },
        { "one primary and one COOP station", { 5 }, { nearer }, 50, RainfallOutcome::substitute,
            { "P1", "C1" } },
        { "two primaries and the three nearest of four COOP stations", { 5, 30 },
            { 40 + 3 / 69.17, 40 + 25 / 69.17, 40 + 10 / 69.17, 40 + 20 / 69.17 }, 50,
            RainfallOutcome::substitute, { "C1", "P1", "C3", "C4", "P2" } },
        { "a COOP station exactly at the limit", { 5, 8, tie }, { tieLatitude }, tie, RainfallOutcome::note,
            { "P1", "P2", "P3", "C1" } },
        { "a COOP station a hair beyond the limit", { 5, 8, tie }, { tieLatitude }, std::nextafter(tie, 0.0),
            RainfallOutcome::noCoopStation, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fieldWork.nearStations.clear();
        for (std::size_t i = 0; i < c.primaries.size(); ++i)
            fieldWork.nearStations.push_back(primary("P" + std::to_string(i + 1), c.primaries[i]));
        fieldWork.nearStations.push_back(primary("P9", 40)); // in range but beyond usedCount
        // nearCount includes P9 and usedCount does not. A merge that went by nearCount would put
        // P9 into the mixed list and fail the comparison.
        fieldWork.nearCount = static_cast<int>(fieldWork.nearStations.size());
        fieldWork.usedCount = static_cast<int>(c.primaries.size());
        context.rainfallFiles.clear();
        // Headers are kept for the whole run, and the cases reuse the names C1 to C4 with other
        // latitudes. Without this a case would be measured from the gauges of the case before.
        context.rainfallHeaders.clear();
        for (std::size_t i = 0; i < c.coopLatitudes.size(); ++i) {
            std::string name = "C" + std::to_string(i + 1);
            rain(name, plainLabel, {}, shortest(c.coopLatitudes[i]));
            context.rainfallFiles.push_back(name);
        }
        context.maxDistance = c.maxDistance;
        // Emptied so that the size checked below can only come from this call. That size counts
        // stations, three at most, even when the mixed list holds four or five.
        fieldWork.arrays = {};

        EXPECT_EQ(selectRainfallStations(context, fieldWork), c.outcome);
        std::vector<std::string> mixed;
        for (const auto& s : fieldWork.mixStations) {
            mixed.push_back(s.fileName);
            // The file name's first letter tells which folder the entry must have kept through the
            // merge.
            EXPECT_EQ(s.folder, s.fileName[0] == 'P' ? context.weatherFolder : context.rainfallFolder);
        }
        EXPECT_EQ(mixed, c.mixed);
        if (c.outcome != RainfallOutcome::noCoopStation) {
            EXPECT_EQ(fieldWork.arrays.size(), std::min<std::size_t>(c.mixed.size(), 3));
        }
    }
}

TEST_F(RainfallFixture, UnreadableRainfallFilesAreLeftOut)
{
    rain("GOOD.TXT", plainLabel, {});
    dir.write("rain/NOEQ.TXT", crlf({ "GAUGE  Latitude 40.1  Longitude 100", "x = 40.1 = 100", "in in" }));
    // The "=" searches stay on line 1: a longitude on line 2 is not found.
    dir.write("rain/LINE2.TXT", crlf({ "GAUGE  Latitude = 40.1", "Longitude = 100", "in in" }));
    // The comma sticks to the latitude, so "40.1," is not taken as a number.
    dir.write("rain/COMMA.TXT", crlf({ "GAUGE  Latitude = 40.1,  Longitude = 100", "x", "y" }));
    // A folder with a station file's name can be listed like one, but it has no header to read.
    dir.makeFolder("rain/DIR.TXT");
    context.rainfallFiles = { "MISSING.TXT", "NOEQ.TXT", "LINE2.TXT", "COMMA.TXT", "DIR.TXT", "GOOD.TXT" };
    fieldWork.nearStations = { primary("P1", 5), primary("P2", 8), primary("P3", 12) };
    fieldWork.usedCount = 3;
    // GOOD.TXT is 6.917 miles away, between P1 at 5 and P2 at 8, so it is second of the mixed list
    // and the outcome is substitute. The five other names are skipped without failing the field.
    EXPECT_EQ(selectRainfallStations(context, fieldWork), RainfallOutcome::substitute);
    ASSERT_EQ(fieldWork.coopStations.size(), 1u);
    EXPECT_EQ(fieldWork.coopStations[0].fileName, "GOOD.TXT");
    EXPECT_NEAR(fieldWork.coopStations[0].distance, 6.917, 0.001);

    // The headers are read once per run; the next field measures its own distances from them.
    std::filesystem::remove(dir.file("rain/GOOD.TXT"));
    // With the file gone, these calls can only work from the headers already read. At latitude 45
    // the gauge is 4.9 degrees, about 339 miles, away and out of range; at 40.1 it is on the spot.
    // The distance must therefore be measured anew for each field and not stored with the header.
    fieldWork.fieldLatitude = 45;
    EXPECT_EQ(selectRainfallStations(context, fieldWork), RainfallOutcome::noCoopStation);
    fieldWork.fieldLatitude = 40.1;
    EXPECT_EQ(selectRainfallStations(context, fieldWork), RainfallOutcome::substitute);
    EXPECT_LT(fieldWork.coopStations.at(0).distance, 0.01);

    // A run that started with the option off has no rainfall files.
    context.rainfallFiles.clear();
    EXPECT_EQ(selectRainfallStations(context, fieldWork), RainfallOutcome::noCoopStation);
    // The list still held stations from the call before; a call that finds no gauges must empty
    // it.
    EXPECT_TRUE(fieldWork.mixStations.empty());
}

TEST(RainfallSelection, CoopStationsAmongTheThreeNearest)
{
    const stationRec c1 { "C1.TXT", "/rain/", 1 }, c2 { "C2.TXT", "/rain/", 2 }, c3 { "C3.TXT", "/rain/", 3 },
        c4 { "C4.TXT", "/rain/", 4 };
    const stationRec p1 { "P1.TXT", "/weather/", 1 }, p2 { "P2.TXT", "/weather/", 2 },
        p3 { "P3.TXT", "/weather/", 3 };
    struct Case {
        const char* name;
        std::vector<stationRec> coop;
        std::vector<stationRec> mixed;
        bool found;
    };
    // A match needs the same file name and the same folder, both compared exactly, and counts only
    // within the first three entries of each list. That is why c1 in fourth place of the mixed
    // list gives false, and so does c4, which is first in the mixed list but fourth among the COOP
    // stations.
    const Case cases[] = {
        { "a COOP station third", { c1 }, { p1, p2, c1 }, true },
        { "a COOP station fourth", { c1 }, { p1, p2, p3, c1 }, false },
        { "only the first three COOP stations count", { c1, c2, c3, c4 }, { c4 }, false },
        { "file names compared with their letter case", { c1 }, { { "c1.txt", "/rain/", 1 } }, false },
        { "same name in another folder", { c1 }, { { "C1.TXT", "/weather/", 1 } }, false },
        { "folders compared exactly", { c1 }, { { "C1.TXT", "/Rain/", 1 } }, false },
        { "no COOP station", {}, { p1 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the opposite of the expected answer makes the test fail if the function
        // leaves its output argument untouched.
        bool found = !c.found;
        ifCOOPstationsInMixStations(c.coop, c.mixed, found);
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(RainfallFixture, FileKinds)
{
    std::string rainFolder = context.rainfallFolder;
    std::string sameFolderOtherCase = dir.folder() + "WEATHER/";
    struct Case {
        const char* name;
        std::string folder;
        std::string weatherFolder;
        std::string fileText; // "" writes no file
        int kind;
    };
    const Case cases[] = {
        { "the weather folder, never opened", context.weatherFolder, context.weatherFolder, "", 1 },
        { "the same folder text in both places", rainFolder, rainFolder, "", 1 },
        { "the same folder in another letter case", context.weatherFolder, sameFolderOtherCase,
            crlf({ "x = 1 = 2", tHighLabel, "F F in in" }), 2 },
        { "T-High in line 2", rainFolder, context.weatherFolder, crlf({ "x = 1 = 2", tHighLabel, "y" }), 2 },
        { "T-High at the end of line 2 without line end", rainFolder, context.weatherFolder,
            "x = 1 = 2\r\nab T-T-High", 2 },
        { "a lower-case h", rainFolder, context.weatherFolder,
            crlf({ "x = 1 = 2", "Month Day T-high Precip", "y" }), 3 },
        { "the marker on line 1 or 3 only", rainFolder, context.weatherFolder,
            crlf({ "T-High = 1 = 2", plainLabel, "T-High" }), 3 },
        { "a file of one line", rainFolder, context.weatherFolder, "x = 1 = 2", 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name, so a file left by an earlier case would spoil those that
        // must run without one. Removing a missing file is no error.
        std::filesystem::remove(c.folder + "K.TXT");
        // dir.write wants a path relative to the temporary folder, so that part is cut off the
        // full folder name.
        if (!c.fileText.empty())
            dir.write(c.folder.substr(dir.folder().size()) + "K.TXT", c.fileText);
        EXPECT_EQ(rainfallFileKind({ "K.TXT", c.folder, 1 }, c.weatherFolder), c.kind);
    }
    std::filesystem::remove(rainFolder + "K.TXT");
    EXPECT_THROW_MSG(rainfallFileKind({ "K.TXT", rainFolder, 1 }, context.weatherFolder), StationFileError,
        "cannot open \"" + rainFolder + "K.TXT\": No such file or directory");
}

// ---- Substitution -------------------------------------------------------------------------------

TEST_F(RainfallFixture, TheWorkedFirstLineAndPeriod)
{
    // A from the day before the common start, B on it, C from earlier: the common start is 5/1/2010.
    std::vector<std::string> a, b, c;
    for (const Date& d : dates({ 4, 30, 2010 }, { 9, 30, 2010 }))
        a.push_back(dayLine(d.month, d.day, d.year, "20 10 50 2 15 20 10 3"));
    // The depths 0.5 and 2.0 inches make (0.5 + 2.0 / 10) * 25.4 = 17.78 mm, the value used in the
    // sum below. The day of the year is 1 on every line, so the result must not depend on it.
    for (const Date& d : dates({ 5, 1, 2010 }, { 9, 30, 2010 }))
        b.push_back(mdy(d, "\t") + "\t1\t80\t60\t0.5\t2.0");
    for (const Date& d : dates({ 4, 25, 2010 }, { 9, 30, 2010 }))
        c.push_back(mdy(d, " ") + " 1 0 0");
    weather("A.TXT", a);
    rain("B.TXT", tHighLabel, b);
    rain("C.TXT", plainLabel, c);
    fieldWork.mixStations = { primary("A.TXT", 4.2), coop("B.TXT", 7.0), coop("C.TXT", 9.5) };

    // Line 1 is written before the end is known, from the last day of the interpolated step's
    // record: right, wrong but as long (rewritten in place), or of another length (copied again).
    const StationDate recordedEnds[] = { { 9, 30, 2010 }, { 9, 29, 2010 }, {} };
    for (const StationDate& recordedEnd : recordedEnds) {
        SCOPED_TRACE(dateText(recordedEnd));
        std::string before = writeFieldDays({ 4, 28, 2010 }, { 9, 30, 2010 });
        fieldWork.record.lastDay = recordedEnd;

        substituteRainfall(context, fieldWork);

        auto lines = output();
        auto old = splitLines(before);
        ASSERT_EQ(lines.size(), old.size());
        EXPECT_EQ(lines[0],
            fieldLineOne
                + "; Rainfall data interpolated from 3 stations: A.TXT, 4.2miles; B.TXT, 7.0miles; C.TXT, "
                  "9.5miles;  for the period from 5/1/2010 to 9/30/2010");
        EXPECT_EQ(lines[1], label);
        EXPECT_EQ(lines[2], units);
        // Indexes 3 to 5 are 4/28, 4/29 and 4/30; index 6 is 5/1, the first day that all three
        // stations have.
        for (int i = 3; i < 6; ++i)
            EXPECT_EQ(lines[i], old[i]) << "lines before the common start are copied";
        // (10 / 4.2^2 + 17.78 / 7^2 + 0 / 9.5^2) / (1 / 4.2^2 + 1 / 7^2 + 1 / 9.5^2) = 10.544
        EXPECT_EQ(lines[6], fieldDay({ 5, 1, 2010 }, "10.5"));
        EXPECT_EQ(lines.back(), fieldDay({ 9, 30, 2010 }, "10.5"));
        // Nothing else is left in the output folder.
        EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
    }
}

TEST_F(RainfallFixture, RainfallOfOneDayByKind)
{
    struct Source {
        char kind; // 'w' weather kind, 't' four-value kind, 'p' plain kind
        double distance;
        const char* values; // the precipitation, or the depths P and Q in inches and what follows them
    };
    struct Case {
        const char* name;
        Source a, b;
        const char* rainfall;
    };
    // Weights are 1 / distance^2 over their sum: distances 1 and 2 give 1 and 0.25, so 0.8 and
    // 0.2, and 10 and 20 mm make 12.0. A depth of 99.99 inches is 2539.7 mm, over the limit of
    // 300, and counts as 0 while its station stays in the divisor: 0.8 * 10 + 0.2 * 0 = 8.0, not
    // 10.0. Exactly 300 is still accepted. There is no lower limit, so -1 and -3 average to -2.0.
    const Case cases[] = {
        { "weights 0.8 and 0.2", { 'w', 1, "10" }, { 'w', 2, "20" }, "12.0" },
        { "inches, the second depth at one tenth", { 't', 3, "0.5 2.0" }, { 'p', 3, "0.5 2.0" }, "17.8" },
        { "over 300 mm counts 0 and keeps its weight", { 'w', 1, "10" }, { 'p', 2, "99.99 0" }, "8.0" },
        { "four-value kind over 300 mm", { 't', 1, "99.99 0" }, { 'w', 1, "10" }, "5.0" },
        { "300 stays", { 'w', 1, "300" }, { 'w', 1, "300" }, "300.0" },
        { "300.1 counts 0", { 'w', 1, "300.1" }, { 'w', 1, "10" }, "5.0" },
        { "values after the depths are ignored", { 'p', 1, "0.5 2.0 99 99" }, { 't', 1, "0.5 2.0 99" },
            "17.8" },
        { "negative rainfall is taken as read", { 'w', 1, "-1" }, { 'w', 1, "-3" }, "-2.0" },
    };
    fieldWork.usedCount = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fieldWork.mixStations.clear();
        const std::pair<std::string, Source> sources[] = { { "A.TXT", c.a }, { "B.TXT", c.b } };
        for (const auto& [name, source] : sources) {
            // The same name is a weather file in one case and a gauge in another. Clearing both
            // folders makes sure that a source read from the wrong folder is missing and not
            // merely stale.
            std::filesystem::remove(context.weatherFolder + name);
            std::filesystem::remove(context.rainfallFolder + name);
            std::vector<std::string> days;
            for (const Date& d : dates({ 5, 1, 2010 }, { 5, 2, 2010 })) {
                // The three shapes differ in what stands between the date and the precipitation: a
                // weather line has six values before it, the four-value kind has the day of the
                // year and two temperatures before the depths, and the plain kind has the day of
                // the year alone.
                if (source.kind == 'w')
                    days.push_back(dayLine(
                        d.month, d.day, d.year, std::string("20 10 50 2 15 20 ") + source.values + " 3"));
                else if (source.kind == 't')
                    days.push_back(mdy(d, "\t") + "\t1\t80\t60\t" + source.values);
                else
                    days.push_back(mdy(d, " ") + " 1 " + source.values);
            }
            // Only the folder and the label line tell the step which kind a file is; nothing in
            // mixStations names it.
            if (source.kind == 'w') {
                weather(name, days);
                fieldWork.mixStations.push_back(primary(name, source.distance));
            } else {
                rain(name, source.kind == 't' ? tHighLabel : plainLabel, days);
                fieldWork.mixStations.push_back(coop(name, source.distance));
            }
        }
        writeFieldDays({ 5, 1, 2010 }, { 5, 2, 2010 });
        substituteRainfall(context, fieldWork);
        auto lines = output();
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_THAT(lines[0], HasSubstr(" for the period from 5/1/2010 to 5/2/2010"));
        EXPECT_EQ(lines[3], fieldDay({ 5, 1, 2010 }, c.rainfall));
        EXPECT_EQ(lines[4], fieldDay({ 5, 2, 2010 }, c.rainfall));
    }
}

TEST_F(RainfallFixture, ADepthTooLargeForMillimetresIsAnErrorOfTheGaugeFile)
{
    // 1e307 inches is a number, but no number of millimetres: the gauge's record ends before that
    // day, as at a token that is no number, and the messages name the gauge file.
    fieldWork.usedCount = 2;
    fieldWork.mixStations = { coop("A.TXT", 1), primary("B.TXT", 1) };
    weather("B.TXT", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }));
    writeFieldDays({ 5, 1, 2010 }, { 5, 3, 2010 });
    // 1e307 * 25.4 is 2.54e308, beyond the largest double of about 1.8e308, so the product would
    // be infinite. The day before it is good: (17.78 + 1) / 2 = 9.39, shown as 9.4, and the two
    // later days keep their 9.9.
    rain("A.TXT", plainLabel, { "5 1 2010 1 0.5 2.0", "5 2 2010 1 1e307 0", "5 3 2010 1 0.5 2.0" });
    substituteRainfall(context, fieldWork);
    auto lines = output();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_THAT(lines[0], HasSubstr(" for the period from 5/1/2010 to 5/1/2010"));
    EXPECT_EQ(lines[3], fieldDay({ 5, 1, 2010 }, "9.4"));
    EXPECT_EQ(lines[4], fieldDay({ 5, 2, 2010 }));
    EXPECT_EQ(lines[5], fieldDay({ 5, 3, 2010 }));

    writeFieldDays({ 5, 1, 2010 }, { 5, 3, 2010 });
    // Here the sum is -1e307 - 1e307 = -2e307 inches, which overflows downwards and so would slip
    // past a test for more than 300 mm. It stands on the first day, so no day can be replaced and
    // the step fails instead of ending the period early.
    rain("A.TXT", plainLabel, { "5 1 2010 1 -1e307 -1e308", "5 2 2010 1 0.5 2.0" });
    EXPECT_THROW_MSG(substituteRainfall(context, fieldWork), SorrelbyError,
        "no rainfall could be replaced in \"" + fieldWork.fieldTxtFile + "\" from 5/1/2010: cannot read \""
            + context.rainfallFolder
            + "A.TXT\": the rainfall on line 4 is too large to convert to millimetres");
}

TEST_F(RainfallFixture, CommonStartPairingAndTheEndOfThePeriod)
{
    // Two equidistant weather-kind stations whose rainfall is the day of the month: a replaced line
    // shows the mean of the two days paired with it; "9.9" is the rainfall the interpolation wrote.
    auto withBlankEnd = weatherDays({ 5, 1, 2010 }, { 5, 4, 2010 });
    withBlankEnd.insert(withBlankEnd.end(), { "", "   ", "" });
    auto lacking = weatherDays({ 5, 1, 2010 }, { 5, 4, 2010 });
    // Drops 5/2, which leaves B with 5/1, 5/3 and 5/4. Days are paired by position after the
    // start, so 5/2 of A meets 5/3 of B and gives 2.5, and 5/3 meets 5/4 and gives 3.5. B is then
    // used up, and 5/4 of the field keeps 9.9.
    lacking.erase(lacking.begin() + 1);
    auto badToken = weatherDays({ 5, 1, 2010 }, { 5, 4, 2010 });
    // Only the precipitation is unreadable. The good days before it still count, so the period
    // ends on 5/2.
    badToken[2] = "5 3 2010 1 20 10 50 2 15 20 x 3";

    // The field begins on 3/1 and the common start is 4/15: 31 days of March and 14 of April make
    // the 45 untouched lines.
    std::vector<std::string> laterStart(45, "9.9");
    for (int day = 15; day <= 20; ++day)
        laterStart.push_back(std::to_string(day) + ".0");

    struct Case {
        const char* name;
        Date fieldFirst, fieldLast;
        std::vector<std::string> a, b;
        std::vector<std::string> rainfall; // per day line of the result
        const char* period;
    };
    const Case cases[] = {
        { "stations that begin later: earlier lines copied", { 3, 1, 2010 }, { 4, 20, 2010 },
            weatherDays({ 4, 1, 2010 }, { 4, 20, 2010 }), weatherDays({ 4, 15, 2010 }, { 4, 20, 2010 }),
            laterStart, "4/15/2010 to 4/20/2010" },
        { "stations that begin earlier: the file's first day", { 5, 3, 2010 }, { 5, 5, 2010 },
            weatherDays({ 5, 1, 2010 }, { 5, 5, 2010 }), weatherDays({ 4, 28, 2010 }, { 5, 5, 2010 }),
            { "3.0", "4.0", "5.0" }, "5/3/2010 to 5/5/2010" },
        { "the file holds the day before the common start", { 4, 29, 2010 }, { 5, 3, 2010 },
            weatherDays({ 4, 30, 2010 }, { 5, 3, 2010 }), weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }),
            { "9.9", "9.9", "1.0", "2.0", "3.0" }, "5/1/2010 to 5/3/2010" },
        { "a station that ends early", { 5, 1, 2010 }, { 5, 6, 2010 },
            weatherDays({ 5, 1, 2010 }, { 5, 6, 2010 }), weatherDays({ 5, 1, 2010 }, { 5, 4, 2010 }),
            { "1.0", "2.0", "3.0", "4.0", "9.9", "9.9" }, "5/1/2010 to 5/4/2010" },
        { "blank lines end a station", { 5, 1, 2010 }, { 5, 6, 2010 },
            weatherDays({ 5, 1, 2010 }, { 5, 6, 2010 }), withBlankEnd,
            { "1.0", "2.0", "3.0", "4.0", "9.9", "9.9" }, "5/1/2010 to 5/4/2010" },
        { "the field's file ends first", { 5, 1, 2010 }, { 5, 2, 2010 },
            weatherDays({ 5, 1, 2010 }, { 5, 6, 2010 }), weatherDays({ 5, 1, 2010 }, { 5, 6, 2010 }),
            { "1.0", "2.0" }, "5/1/2010 to 5/2/2010" },
        { "a station lacking a day is paired by position", { 5, 1, 2010 }, { 5, 4, 2010 },
            weatherDays({ 5, 1, 2010 }, { 5, 4, 2010 }), lacking, { "1.0", "2.5", "3.5", "9.9" },
            "5/1/2010 to 5/3/2010" },
        { "a bad token ends the loop at the day before", { 5, 1, 2010 }, { 5, 4, 2010 },
            weatherDays({ 5, 1, 2010 }, { 5, 4, 2010 }), badToken, { "1.0", "2.0", "9.9", "9.9" },
            "5/1/2010 to 5/2/2010" },
    };
    fieldWork.usedCount = 2;
    // Equal distances give equal weights, so each replaced value is the plain mean of the two
    // paired days.
    fieldWork.mixStations = { primary("A.TXT", 3), primary("B.TXT", 3) };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        weather("A.TXT", c.a);
        weather("B.TXT", c.b);
        auto days = dates(c.fieldFirst, c.fieldLast);
        writeFieldDays(c.fieldFirst, c.fieldLast);
        substituteRainfall(context, fieldWork);

        auto lines = output();
        ASSERT_EQ(lines.size(), 3 + days.size());
        ASSERT_EQ(days.size(), c.rainfall.size());
        EXPECT_EQ(lines[0],
            fieldLineOne
                + "; Rainfall data interpolated from 2 stations: A.TXT, 3.0miles; B.TXT, "
                  "3.0miles;  for the period from "
                + c.period);
        for (std::size_t i = 0; i < days.size(); ++i)
            EXPECT_EQ(lines[3 + i], fieldDay(days[i], c.rainfall[i]));
    }
}

TEST_F(RainfallFixture, LinesCopiedAsTheyStand)
{
    // Lines before the common start get TABs between month, day and year and keep the rest as read;
    // a day line that fails to read is copied whole with everything after it.
    weather("A.TXT", weatherDays({ 5, 2, 2010 }, { 5, 6, 2010 }));
    weather("B.TXT", weatherDays({ 5, 2, 2010 }, { 5, 6, 2010 }));
    fieldWork.usedCount = 2;
    fieldWork.mixStations = { primary("A.TXT", 3), primary("B.TXT", 3) };
    // The stations start on 5/2, so the first two lines are copied and only their dates are
    // rewritten. 5/2 is replaced, and "n/a" on 5/3 stops the replacement.
    writeField({ "  4   30  2010 \t25.3  x  y", "5 1 2010\t25.3\t10.1", fieldDay({ 5, 2, 2010 }),
        "5\t3\t2010\t25.3\tn/a\t65\t3.2\t15.100\t20.460\t9.9\t5.2", "  " + fieldDay({ 5, 4, 2010 }), "",
        "trailing text" });
    substituteRainfall(context, fieldWork);
    auto lines = output();
    // The two ways of copying can be told apart: 4/30 loses its leading blanks and gets TABs in
    // its date, while 5/4, after the unreadable line, keeps its leading blanks and its old
    // rainfall although both stations have that day.
    const std::vector<std::string> expected = { "4\t30\t2010 \t25.3  x  y", "5\t1\t2010\t25.3\t10.1",
        fieldDay({ 5, 2, 2010 }, "2.0"), "5\t3\t2010\t25.3\tn/a\t65\t3.2\t15.100\t20.460\t9.9\t5.2",
        "  " + fieldDay({ 5, 4, 2010 }), "", "trailing text" };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), expected);
    EXPECT_THAT(lines[0], HasSubstr("  for the period from 5/2/2010 to 5/2/2010"));
}

TEST_F(RainfallFixture, DatesThatNeverMeetFailTheFieldAndKeepItsFile)
{
    const std::string weatherFolder = context.weatherFolder;
    const std::string txt = fieldWork.fieldTxtFile;
    auto gap = weatherDays({ 5, 1, 2010 }, { 5, 8, 2010 });
    // Erases the entries with index 3 and 4. The common start is 5/5, from the other station, so A
    // has neither that day nor the one before and cannot be lined up with it.
    gap.erase(gap.begin() + 3, gap.begin() + 5); // no 5/4 nor 5/5
    auto badFirst = weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 });
    badFirst[0] = "5 1 2010 1 20 10 50 2 15 20 x 3";

    struct Case {
        const char* name;
        std::vector<std::string> a, b, fieldDays;
        std::string message;
    };
    std::vector<std::string> mayField;
    for (const Date& d : dates({ 5, 1, 2010 }, { 5, 8, 2010 }))
        mayField.push_back(fieldDay(d));
    // The first two cases differ in what A still has near 5/5: in the first, both 5/4 and 5/5 are
    // missing; in the second, 5/4 is there but nothing follows it. The next two concern the
    // field's own file, and in the last the dates meet but the first day cannot be read, so the
    // reason for that is passed on in the message.
    const Case cases[] = {
        { "a station without the common start or the day before", gap,
            weatherDays({ 5, 5, 2010 }, { 5, 8, 2010 }), mayField,
            "\"" + weatherFolder + "A.TXT\" holds neither the start date 5/5/2010 nor the day before it" },
        { "a station that ends on the day before", weatherDays({ 5, 1, 2010 }, { 5, 4, 2010 }),
            weatherDays({ 5, 5, 2010 }, { 5, 8, 2010 }), mayField,
            "\"" + weatherFolder + "A.TXT\" ends on 5/4/2010, the day before the start date 5/5/2010" },
        { "a field's file that ends before the common start", weatherDays({ 5, 10, 2010 }, { 5, 12, 2010 }),
            weatherDays({ 5, 10, 2010 }, { 5, 12, 2010 }), mayField,
            "\"" + txt + "\" has no day line from 5/10/2010 on" },
        { "a field's file without day lines", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }),
            weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }), { "", "" },
            "\"" + txt + "\" has no day line from 5/1/2010 on" },
        { "no day replaced", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }), badFirst, mayField,
            "no rainfall could be replaced in \"" + txt + "\" from 5/1/2010: cannot read \"" + weatherFolder
                + "B.TXT\": \"x\" on line 4 is not a number" },
    };
    fieldWork.usedCount = 2;
    fieldWork.mixStations = { primary("A.TXT", 1), primary("B.TXT", 2) };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        weather("A.TXT", c.a);
        weather("B.TXT", c.b);
        std::string before = writeField(c.fieldDays);
        EXPECT_THROW_MSG(substituteRainfall(context, fieldWork), FieldError, c.message);
        // The step must work on another file until it has succeeded: after each failure
        // <field>.txt is byte for byte what it was, and nothing half written lies beside it.
        EXPECT_EQ(dir.read("out/F.txt"), before);
        EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
    }
}

// ---- Note ---------------------------------------------------------------------------------------

TEST_F(RainfallFixture, TheNoteGrowsLineOneOnly)
{
    std::vector<std::string> days
        = { fieldDay({ 5, 1, 2010 }), "  odd line  ", "", fieldDay({ 5, 2, 2010 }) };
    std::string before = writeField(days);
    // The last line gets no CR LF here, but the expected text below has one: the step writes every
    // line with its line end, so an unfinished last line comes out finished. Blank and odd lines
    // pass through unchanged.
    dir.write("out/F.txt", before + "no line end");
    noteNoCloserCoopStations(context, fieldWork);
    auto lines = output();
    auto old = splitLines(before + "no line end\r\n");
    ASSERT_EQ(lines.size(), old.size());
    EXPECT_EQ(lines[0], fieldLineOne + noteText);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
        std::vector<std::string>(old.begin() + 1, old.end()));
    EXPECT_FALSE(dir.exists("settings/temp.~")) << "the work file is moved onto <field>.txt";
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
}

TEST_F(RainfallFixture, AWorkFolderOnAnotherFileSystem)
{
    // The work file is copied into the output folder first, then renamed onto <field>.txt.
    struct stat shm {
    }, tmp {};
    // Files can be renamed only within one file system, so the test needs two folders with
    // different device numbers and is skipped where /dev/shm is missing or on the same device.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.folder().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to try";
    // mkdtemp writes the real name over the X characters, so the string must be modifiable and
    // holds the folder's path afterwards.
    std::string pattern = "/dev/shm/sorrelby-rain-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fieldWork.workFolder = pattern + "/";
    std::string before = writeFieldDays({ 5, 1, 2010 }, { 5, 3, 2010 });
    noteNoCloserCoopStations(context, fieldWork);
    EXPECT_EQ(output().at(0), fieldLineOne + noteText);
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
    EXPECT_FALSE(std::filesystem::exists(fieldWork.tempFile()));
    // This folder lies outside the temporary folder, so the test removes it itself.
    std::filesystem::remove_all(pattern);
}

// ---- Faults -------------------------------------------------------------------------------------

TEST_F(RainfallFixture, AReadOnlyOutputFolderLosesNothing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    weather("A.TXT", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }));
    weather("B.TXT", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }));
    fieldWork.mixStations = { primary("A.TXT", 1), primary("B.TXT", 2) };
    // Written while the folder still allows it; mode 0555 then forbids creating, renaming and
    // removing entries there.
    std::string before = writeFieldDays({ 5, 1, 2010 }, { 5, 3, 2010 });
    ::chmod(context.outputFolder.c_str(), 0555);

    // The two steps meet the closed folder at different points, as their messages show: the
    // substitution fails when it creates its new file there, while the note has its work file
    // ready elsewhere and fails when moving it in.
    EXPECT_THROW_MSG(substituteRainfall(context, fieldWork), SorrelbyError,
        "cannot create \"" + fieldWork.fieldTxtFile + "\": Permission denied");
    EXPECT_THROW_MSG(noteNoCloserCoopStations(context, fieldWork), SorrelbyError,
        "cannot move \"" + fieldWork.tempFile() + "\" to \"" + fieldWork.fieldTxtFile
            + "\": Permission denied");
    ::chmod(context.outputFolder.c_str(), 0755);
    // The folder is writable again by now. What counts is that both failures together left the old
    // content and no extra entry.
    EXPECT_EQ(dir.read("out/F.txt"), before);
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
}

TEST_F(RainfallFixture, AWorkFileThatCannotBeWrittenLosesNothing)
{
    // A work folder that is a plain file fails for every user, root included.
    weather("A.TXT", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }));
    weather("B.TXT", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }));
    fieldWork.mixStations = { primary("A.TXT", 1), primary("B.TXT", 2) };
    std::string before = writeFieldDays({ 5, 1, 2010 }, { 5, 3, 2010 });
    // With a plain file in the place of a folder, any path below it fails with "Not a directory",
    // whatever the user's rights are.
    fieldWork.workFolder = dir.write("settings-file", "x") + "/";

    // Both functions take the same arguments, so one loop can hold both to the same rule: the work
    // file is created before <field>.txt is touched.
    for (auto step : { substituteRainfall, noteNoCloserCoopStations }) {
        EXPECT_THROW_MSG(step(context, fieldWork), SorrelbyError,
            "cannot create \"" + fieldWork.tempFile() + "\": Not a directory");
        EXPECT_EQ(dir.read("out/F.txt"), before);
        EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
    }
}

// ---- Whole fields -------------------------------------------------------------------------------

namespace {

/// A weather-kind day line in the fixed-width layout of real station files.
std::string fixedWidthDay(const Date& d, const char* precipitation)
{
    char line[128];
    // The widths add up to 74 characters, well within the buffer. Values are separated only by
    // their padding, so a day copied as it stands is recognisable in the output by its runs of
    // blanks.
    std::snprintf(line, sizeof line, "%5d%4d%5d%4d%7s%7s%7s%7s%7s%7s%7s%7s", d.month, d.day, d.year,
        dayOfYear(d.year, d.month, d.day), "20.0", "10.0", "50.0", "2.0", "15.0", "20.00", precipitation,
        "3.00");
    return line;
}

/// One primary station 0.69 miles north of the field (4/29 to 5/2/2012) and one four-value gauge
/// 1.38 miles north (5/1 and 5/2), listed, with the rainfall option on.
void oneStationAndOneGauge(RainfallFixture& f)
{
    // The station has two days more than the gauge. The common start is therefore 5/1, which
    // leaves 4/29 and 4/30 as lines that the substitution must copy.
    std::vector<std::string> days;
    for (const Date& d : dates({ 4, 29, 2012 }, { 5, 2, 2012 }))
        days.push_back(fixedWidthDay(d, "1.00"));
    f.dir.write("weather/A.TXT", stationText("40.01", "100", "300", days));
    std::vector<std::string> gauge;
    for (const Date& d : dates({ 5, 1, 2012 }, { 5, 2, 2012 }))
        gauge.push_back(mdy(d, "\t") + "\t1\t80\t60\t0.5\t2.0");
    f.rain("C.TXT", tHighLabel, gauge, "40.02");
    // Both lists are made after the files are written, since processField finds stations through
    // them.
    f.context.weatherFiles = listStationFiles(f.context.weatherFolder);
    f.context.rainfallFiles = listStationFiles(f.context.rainfallFolder);
    f.context.rainfallOption = [] { return true; };
}

} // namespace

TEST_F(RainfallFixture, AOneStationFieldThroughBothSteps)
{
    // One primary station 0.69 miles north and one four-value gauge 1.38 miles north: weights ~0.8/0.2.
    oneStationAndOneGauge(*this);
    context.modelOption = [] { return false; };

    processField(context, fieldWork);
    ASSERT_EQ(fieldWork.usedCount, 1);
    const std::string lineOne
        = "F, Lat(deg)=40, Long(deg)=-100, Elev(m)=300, data of: A.TXT, 0.7miles; Rainfall data "
          "interpolated from 2 stations: A.TXT, 0.7miles; C.TXT, 1.4miles;  for the period from "
          "5/1/2012 to 5/2/2012";
    // 0.8 * 1 + 0.2 * 17.78 = 4.356; the fourth whole number stays after the year.
    EXPECT_EQ(dir.read("out/F.txt"),
        crlf({ lineOne, "Month Day Year DOY Tmax Tmin RH WndSpd Soil_T solar Precip ETr",
            "  oC oC % m/s oC MJ/m2 mm mm",
            "4\t29\t2012 120   20.0   10.0   50.0    2.0   15.0  20.00   1.00   3.00",
            "4\t30\t2012 121   20.0   10.0   50.0    2.0   15.0  20.00   1.00   3.00",
            "5\t1\t2012\t122\t20.0\t10.0\t50\t2.0\t15.000\t20.000\t4.4\t3.0",
            "5\t2\t2012\t123\t20.0\t10.0\t50\t2.0\t15.000\t20.000\t4.4\t3.0" }));

    // The same field again with the model file on. <field>.txt of the first pass must be gone at
    // the end, leaving F.wth alone.
    context.modelOption = [] { return true; };
    processField(context, fieldWork);
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.wth" }));
    // The model file takes its values from the text after the rainfall step, so 5/1 and 5/2 show
    // 4.4. All values are written anew in another column order, so the station's 1.00 becomes 1.0
    // even on the days that were only copied before.
    EXPECT_EQ(dir.read("out/F.wth"),
        crlf({ lineOne, "40.00\t-100.00\t300\t-6\t(Lat, long, elevation (m), timezone)",
            "Year\tDOY\tsolar\tTmax\tTmin\tRH\tPrecip\tETr\tWndSpd\tSoil_T",
            "\t\tMJ/m2\toC\toC\t%\tmm\tmm\tm/s\toC",
            "2012\t120\t20.000\t20.0\t10.0\t50\t1.0\t3.0\t2.0\t15.000",
            "2012\t121\t20.000\t20.0\t10.0\t50\t1.0\t3.0\t2.0\t15.000",
            "2012\t122\t20.000\t20.0\t10.0\t50\t4.4\t3.0\t2.0\t15.000",
            "2012\t123\t20.000\t20.0\t10.0\t50\t4.4\t3.0\t2.0\t15.000" }));
}

TEST_F(RainfallFixture, AFieldThatFailsAfterItsInterpolatedStepKeepsWhatItHas)
{
    // <field>.txt stays as the steps before the failing one made it, and the message names that
    // file, never the run's work copy of it.
    oneStationAndOneGauge(*this);
    std::vector<std::string> days;
    for (const Date& d : dates({ 4, 29, 2012 }, { 5, 2, 2012 }))
        days.push_back(fixedWidthDay(d, "1.00"));
    std::vector<std::string> badDay = days;
    // The replacement is as long as the original, so the fixed columns stay in place. The first
    // "20.0" in the line is the maximum temperature.
    badDay[0].replace(badDay[0].find("20.0"), 4, "  5a"); // before the gauges' first day: copied as it is
    std::vector<std::string> badGauge;
    for (const Date& d : dates({ 5, 1, 2012 }, { 5, 2, 2012 }))
        badGauge.push_back(mdy(d, "\t") + "\t1\t80\t60\tx\t2.0");
    std::vector<std::string> goodGauge;
    for (const Date& d : dates({ 5, 1, 2012 }, { 5, 2, 2012 }))
        goodGauge.push_back(mdy(d, "\t") + "\t1\t80\t60\t0.5\t2.0");
    const std::string txt = fieldWork.fieldTxtFile;
    const std::string noRainfall = "no rainfall could be replaced in \"" + txt
        + "\" from 5/1/2012: cannot read \"" + context.rainfallFolder
        + "C.TXT\": \"x\" on line 4 is not a number";
    const std::string badLine = "cannot read \"" + txt + "\": \"5a\" on line 4 is not a number";

    struct Case {
        const char* name;
        bool rainfall, model;
        // References to the vectors above, which outlive the cases; no copies are made.
        const std::vector<std::string>& station;
        const std::vector<std::string>& gauge;
        std::string message;
    };
    // A bad gauge stops the rainfall step on its first day, so the interpolated rainfall stays.
    // The bad day line of 4/29 passes the earlier steps, since it lies before the common start,
    // and is first read as numbers by the model step; the file kept then includes whatever the
    // rainfall step had already done.
    const Case cases[] = {
        { "the rainfall step fails, no model file", true, false, days, badGauge, noRainfall },
        { "the rainfall step fails before the model step", true, true, days, badGauge, noRainfall },
        { "the model step fails on a day line", false, true, badDay, goodGauge, badLine },
        { "the model step fails after the rainfall step", true, true, badDay, goodGauge, badLine },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("weather/A.TXT", stationText("40.01", "100", "300", c.station));
        rain("C.TXT", tHighLabel, c.gauge, "40.02");
        // What the field has when the failing step is left out: the file it must keep.
        bool rainfallOn = c.rainfall && c.gauge == goodGauge;
        context.rainfallOption = [rainfallOn] { return rainfallOn; };
        context.modelOption = [] { return false; };
        processField(context, fieldWork);
        const std::string before = dir.read("out/F.txt");
        // Removes the reference copy, so the file found after the failing pass must have been put
        // there by that pass.
        std::filesystem::remove(dir.file("out/F.txt"));

        context.rainfallOption = [&c] { return c.rainfall; };
        context.modelOption = [&c] { return c.model; };
        try {
            processField(context, fieldWork);
            // ADD_FAILURE records the failure and carries on, unlike FAIL, so the remaining cases
            // still run.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
        EXPECT_EQ(dir.read("out/F.txt"), before);
        EXPECT_EQ(fieldWork.record.outputFile, txt) << "the run counts the file it keeps";
        std::filesystem::remove(dir.file("out/F.txt"));
    }
}

TEST_F(RainfallFixture, TheFieldsFilesStayPrivateUntilTheirLastStep)
{
    // Another run into the same folder writes and removes its own <field>.txt while this run is
    // between its steps; this run's files are the same as without it.
    oneStationAndOneGauge(*this);

    for (bool model : { true, false }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file only");
        const std::string final = model ? "F.wth" : "F.txt";
        context.modelOption = [model] { return model; };
        processField(context, fieldWork);
        // The result without interference, which the second pass must match byte for byte.
        const std::string alone = dir.read("out/" + final);
        std::filesystem::remove(dir.file("out/" + final));

        // The model option is asked between the steps: the other run acts then.
        std::vector<std::string> seen;
        // The option is a function that the run calls while it works, which lets the test act in
        // the middle of the field. It records what the output folder holds at that moment and then
        // plants a foreign F.txt.
        context.modelOption = [&] {
            seen = dir.list("out");
            dir.write("out/F.txt", "another run's file\r\n");
            return model;
        };
        processField(context, fieldWork);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(seen.empty()) << seen.front();
        // The planted F.txt must not survive in either setting: it is replaced when F.txt is the
        // final file and removed when F.wth is.
        EXPECT_EQ(dir.list("out"), (std::vector<std::string> { final }));
        EXPECT_EQ(dir.read("out/" + final), alone);
        for (const auto& name : dir.list("settings"))
            EXPECT_NE(name, "field.~");
        std::filesystem::remove(dir.file("out/" + final));
    }
}

TEST_F(RainfallFixture, WholeFieldsEndAtTheRightStep)
{
    // Three primary stations 0.7, 1.4 and 2.1 miles north of the field.
    for (int i = 1; i <= 3; ++i)
        dir.write("weather/P" + std::to_string(i) + ".TXT",
            stationText(
                "40.0" + std::to_string(i), "100", "300", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 })));
    context.weatherFiles = listStationFiles(context.weatherFolder);
    context.rainfallOption = [] { return true; };
    context.modelOption = [] { return true; };

    // No COOP station in range: <field>.txt as interpolated, and no model file despite the option.
    rain("FAR.TXT", plainLabel, { "5 1 2010 1 0 0" }, "41");
    context.rainfallFiles = listStationFiles(context.rainfallFolder);
    processField(context, fieldWork);
    // The outcome without a gauge in range ends the field after the interpolation, so the model
    // option has no effect. FAR.TXT lies a whole degree, 69.17 miles, north.
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
    std::string interpolated = dir.read("out/F.txt");

    // A COOP station beyond the third primary: the note, then the model file.
    rain("NEAR.TXT", plainLabel, { "5 1 2010 1 0 0" }, "40.04");
    context.rainfallFiles = listStationFiles(context.rainfallFolder);
    // The headers kept from the first pass do not include NEAR.TXT, so they are dropped to have
    // the new file list read.
    context.rainfallHeaders.clear();
    processField(context, fieldWork);
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.wth" }));
    auto model = splitLines(dir.read("out/F.wth"));
    EXPECT_EQ(model.at(0), splitLines(interpolated).at(0) + noteText);
    // Four header lines and three days.
    EXPECT_EQ(model.size(), 7u);
}

TEST_F(RainfallFixture, AFieldFileThatCannotBeReplacedFailsAsBefore)
{
    // The content is private until the last step; <field>.txt cannot be replaced (a folder stands
    // there). Whether the period's end was guessed right or not, the message names <field>.txt.
    weather("A.TXT", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }));
    weather("B.TXT", weatherDays({ 5, 1, 2010 }, { 5, 3, 2010 }));
    fieldWork.mixStations = { primary("A.TXT", 1), primary("B.TXT", 2) };
    const std::string content = writeFieldDays({ 5, 1, 2010 }, { 5, 3, 2010 });
    std::filesystem::remove(dir.file("out/F.txt"));
    dir.write("out/F.txt/inside", "a folder in the way");
    const StationDate recordedEnds[] = { { 5, 3, 2010 }, {} };
    for (const StationDate& recordedEnd : recordedEnds) {
        SCOPED_TRACE(dateText(recordedEnd));
        // A folder stands at F.txt, so the field's text is supplied through the private work file,
        // and fieldWorkFile points the step to it. It is written again for each pass, so that both
        // begin with the same content.
        dir.write("settings/field.~", content);
        fieldWork.fieldWorkFile = fieldWork.fieldTempFile();
        fieldWork.record.lastDay = recordedEnd;
        // The first recorded end is right and the second is not, so the step takes different ways
        // to its last move. Both must end in the same message, which names the file the user knows
        // and not the work file.
        EXPECT_THROW_MSG(substituteRainfall(context, fieldWork), SorrelbyError,
            "cannot replace \"" + fieldWork.fieldTxtFile + "\": Is a directory");
        EXPECT_EQ(dir.read("out/F.txt/inside"), "a folder in the way");
        EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
    }
}

TEST_F(RainfallFixture, TheOtherValuesOfADayAsWritingTheirValuesAgainGivesThem)
{
    // Each value but the rainfall is written again with its decimals: a several-station line's
    // texts, as the interpolation writes them, stand as they are; a station's own texts and values
    // of more than fifteen digits are written from their values.
    weather("A.TXT", weatherDays({ 5, 1, 2010 }, { 5, 1, 2010 }));
    fieldWork.mixStations = { primary("A.TXT", 3) };
    // The first three rows hold numbers of at most fifteen significant digits, which survive being
    // read into a double and written back, so their text may stay. In the fourth,
    // 12345678901234567 has no double of its own: the nearest is 12345678901234568, so keeping the
    // text would differ from writing the value. The last row has texts whose number of decimals is
    // not the one the column is written with, such as 20 for 20.0.
    const std::vector<std::string> values[] = {
        { "25.3", "10.1", "65", "3.2", "15.100", "20.460", "9.9", "5.2" },
        { "-0.0", "999.0", "-999", "-0.1", "-0.000", "0.001", "1.0", "-30.5" },
        { "123456789012.3", "-12345678901.5", "999999999999999", "0.0", "123456789012.345", "-0.500", "0.5",
            "0.1" },
        { "12345678901234567.0", "1.0", "2", "3.0", "4.000", "5.000", "6.0", "7.0" },
        { "20", "10.25", "50.5", "2", "15.0005", "20.4", "1", "3.05" },
    };
    for (int stations : { 3, 1 }) {
        // The count selects how the line is read: with one station a day of the year follows the
        // date, 121 for 5/1/2010, and it must not be mistaken for the first value.
        fieldWork.usedCount = stations;
        for (const auto& day : values) {
            std::string line = "5\t1\t2010";
            if (stations == 1)
                line += "\t121";
            std::string expected = line;
            for (int v = 0; v < 8; ++v) {
                line += "\t" + day[static_cast<std::size_t>(v)];
                double value = 0;
                ASSERT_TRUE(parseReal(day[static_cast<std::size_t>(v)], value));
                // The only station has 1 mm on 5/1, so the weighted mean is 1.0 whatever rainfall
                // stood in the line. The other seven values are expected as their parsed value
                // written with the column's decimals.
                expected
                    += "\t" + (v == precipitationValue ? "1.0" : fixedForm(value, dayValues[v].decimals));
            }
            SCOPED_TRACE(line);
            writeField({ line });
            substituteRainfall(context, fieldWork);
            EXPECT_EQ(output().at(3), expected);
        }
    }
}
