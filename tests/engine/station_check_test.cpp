// The station check: each finding on injected faults, headers, rainfall kinds and bounds.
#include "engine/check/station_check.h"

#include "engine/stations/station_file.h"
#include "tests/engine/station_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace sorrelby;

namespace {

/// Twenty days of May 2012 whose values all change from day to day and break no rule.
std::vector<std::string> cleanDays()
{
    std::vector<std::string> days;
    for (int d = 1; d <= 20; ++d) {
        std::ostringstream values;
        // The values run in the order Tmax, Tmin, RH, WndSpd, Soil_T, solar, Precip, ETr. From day
        // 1 to day 20 Tmax goes from 20.5 to 30, Tmin from 10.25 to 15 and RH from 41 to 60, while
        // Precip cycles through 1, 2, 0. Because each one changes daily, a damaged day in a later
        // test is not mixed up with a stuck value.
        values << 20 + d * 0.5 << ' ' << 10 + d * 0.25 << ' ' << 40 + d << ' ' << 1 + d * 0.1 << ' '
               << 12 + d * 0.2 << ' ' << 15 + d * 0.3 << ' ' << (d % 3) << ' ' << 3 + d * 0.1;
        days.push_back(dayLine(5, d, 2012, values.str()));
    }
    return days;
}

// The elevation is text rather than a number so that a test can pass something unreadable, such as
// "250m".
std::string header(const std::string& elevation = "250")
{
    return "TEST  Latitude = 40.5  Longitude = 99.5  Elevation = " + elevation;
}

std::string weatherFile(const std::vector<std::string>& days, const std::string& line1 = header())
{
    std::string text = stationText("40.5", "99.5", "250", days);
    // Everything from the first line end on is kept, so line1 takes the place of the first heading
    // line and the day lines keep their numbers. This relies on stationText ending its lines with
    // CRLF: without one, find returns npos and substr throws.
    return line1 + text.substr(text.find("\r\n"));
}

std::string describe(const std::deque<StationFinding>& findings)
{
    std::string text;
    // Findings are written in the order they were added, one per line, so comparing the whole text
    // also checks their order. An empty date shows as "-", and no findings give an empty string.
    for (const auto& f : findings)
        text += std::string(f.check) + " | line " + std::to_string(f.line) + " | "
            + (f.date.empty() ? "-" : f.date) + " | " + f.value + " | " + severityText(f.severity) + "\n";
    return text;
}

} // namespace

TEST(StationCheck, CleanFileHasNoFinding)
{
    TempDir dir;
    dir.write("A.TXT", weatherFile(cleanDays()));
    std::deque<StationFinding> findings;
    auto summary = checkStationFile(dir.folder(), "A.TXT", false, findings);
    EXPECT_EQ(describe(findings), "");
    EXPECT_EQ(summary.use, HeaderUse::used);
    EXPECT_EQ(summary.kind, "weather");
    EXPECT_EQ(summary.dayLines, 20);
    EXPECT_EQ(dateText(*summary.firstDay), "5/1/2012");
    EXPECT_EQ(dateText(*summary.lastDay), "5/20/2012");
    EXPECT_EQ(summary.endReason, "");
}

TEST(StationCheck, InjectedFaults)
{
    using Days = std::vector<std::string>;
    // file takes the clean days by value, so the damage done in one row does not reach the next.
    // An empty finding means that the row names no particular one; some finding must still be
    // there.
    struct Case {
        const char* name;
        std::function<std::string(Days)> file; ///< the clean days, damaged
        const char* finding; ///< "check | line N | date | value | severity"
        HeaderUse use;
        std::int64_t dayLines;
    };
    // Day d of the clean file stands on line d + 3.
    const Case cases[] = {
        { "missing day",
            [](Days d) {
                d.erase(d.begin() + 9);
                return weatherFile(d);
            },
            "missing day | line 13 | 5/10/2012 | 1 day missing before 5/11/2012 | warning", HeaderUse::used,
            19 },
        { "repeated day",
            [](Days d) {
                d.insert(d.begin() + 10, d[9]);
                return weatherFile(d);
            },
            "repeated day | line 14 | 5/10/2012 | 5/10/2012 again | warning", HeaderUse::used, 21 },
        { "day out of order",
            [](Days d) {
                std::swap(d[9], d[10]);
                return weatherFile(d);
            },
            "day out of order | line 14 | 5/10/2012 | 5/10/2012 after 5/11/2012 | warning", HeaderUse::used,
            20 },
        { "-99",
            [](Days d) {
                d[4] = dayLine(5, 5, 2012, "-99 12 50 2 15 20 1 3");
                return weatherFile(d);
            },
            "sentinel value | line 8 | 5/5/2012 | Tmax -99 | warning", HeaderUse::used, 20 },
        { "999.9 precipitation",
            [](Days d) {
                d[4] = dayLine(5, 5, 2012, "22 12 50 2 15 20 999.9 3");
                return weatherFile(d);
            },
            "precipitation above 300 mm | line 8 | 5/5/2012 | Precip 999.9 counts as 0 | warning",
            HeaderUse::used, 20 },
        { "Tmax below Tmin",
            [](Days d) {
                d[5] = dayLine(5, 6, 2012, "8.5 11 50 2 15 20 1 3");
                return weatherFile(d);
            },
            "Tmax below Tmin | line 9 | 5/6/2012 | Tmax 8.5 < Tmin 11 | warning", HeaderUse::used, 20 },
        { "RH above 100",
            [](Days d) {
                d[5] = dayLine(5, 6, 2012, "22 11 104 2 15 20 1 3");
                return weatherFile(d);
            },
            "RH out of range | line 9 | 5/6/2012 | RH 104 | warning", HeaderUse::used, 20 },
        { "negative wind",
            [](Days d) {
                d[5] = dayLine(5, 6, 2012, "22 11 50 -0.4 15 20 1 3");
                return weatherFile(d);
            },
            "negative value | line 9 | 5/6/2012 | WndSpd -0.4 | warning", HeaderUse::used, 20 },
        { "solar above clear sky",
            [](Days d) {
                // 41.5 is also above the physical bound for solar. This row looks just for the
                // clear-sky finding; the test of the physical bounds expects both.
                d[5] = dayLine(5, 6, 2012, "22 11 50 2 15 41.5 1 3");
                return weatherFile(d);
            },
            "solar above clear sky | line 9 | 5/6/2012 | solar 41.5 > 29.13 | warning", HeaderUse::used, 20 },
        { "stuck sensor",
            [](Days d) {
                for (int i = 2; i < 14; ++i)
                    d[i] = dayLine(5, i + 1, 2012,
                        "25 " + std::to_string(10 + i) + " 50 2." + std::to_string(i % 10) + " 1"
                            + std::to_string(i % 10) + " 2" + std::to_string(i % 10) + " 1 3."
                            + std::to_string(i % 10));
                return weatherFile(d);
            },
            "stuck value | line 6 | 5/3/2012 | Tmax 25 on 12 day lines in a row | warning", HeaderUse::used,
            20 },
        { "last line cut off by the end of the file",
            [](Days d) {
                std::string text = weatherFile(d);
                return text + "5 21 2012 1 22 11";
            },
            "cut-off line | line 24 | - | line 24 holds 6 of the 12 numbers of a day line and the file ends "
            "there | warning",
            HeaderUse::used, 20 },
        { "token that is no number",
            [](Days d) {
                d[14] = dayLine(5, 15, 2012, "22 11 50 2 15 20 1,5 3");
                return weatherFile(d);
            },
            "not a number | line 18 | - | \"1,5\" on line 18 is not a number | warning", HeaderUse::used,
            14 },
        { "short line inside the file",
            [](Days d) {
                d[7] = dayLine(5, 8, 2012, "22 11 50 2 15 20");
                return weatherFile(d);
            },
            "short line | line 11 | - | line 11 holds fewer than 12 numbers: a run takes the rest from the "
            "next line and "
            "skips what is left of it | warning",
            HeaderUse::used, 19 },
        { "header without a readable latitude",
            [](Days d) {
                // The comma sticks to 40.5 and makes it unreadable. The station is skipped before
                // its days are read, hence 0 day lines; the test after this one checks the reason
                // text.
                return weatherFile(d, "TEST  Latitude = 40.5,  Longitude = 99.5  Elevation = 250");
            },
            "", HeaderUse::skipped, 0 },
        { "header without an \"=\"",
            [](Days d) { return weatherFile(d, "TEST  Latitude 40.5  Longitude 99.5"); },
            "header skipped | line 1 | - | line 1 holds no \"=\" | warning", HeaderUse::skipped, 0 },
        { "header without elevation",
            [](Days d) { return weatherFile(d, "TEST  Latitude = 40.5  Longitude = 99.5"); },
            "no elevation | line 1 | - | line 1 holds fewer than three \"=\": the elevation counts as 0 | "
            "warning",
            HeaderUse::used, 20 },
        { "elevation that is no number", [](Days d) { return weatherFile(d, header("250m")); }, "",
            HeaderUse::fails, 20 },
        { "first date no calendar date",
            [](Days d) {
                // A bad first date makes the station fail, yet its 20 lines are still counted as
                // day lines.
                d[0] = dayLine(2, 30, 2012);
                return weatherFile(d);
            },
            "not a calendar date | line 4 | 2/30/2012 | 2/30/2012 is no calendar date | error",
            HeaderUse::fails, 20 },
        { "no data line", [](Days) { return weatherFile({}); },
            "no data line | line 4 | - | the file ends before its first day line | error", HeaderUse::fails,
            0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("A.TXT", c.file(cleanDays()));
        std::deque<StationFinding> findings;
        auto summary = checkStationFile(dir.folder(), "A.TXT", false, findings);
        // A failed ASSERT leaves the whole test, so the rows after it would not run; the EXPECT
        // checks below let the loop go on.
        ASSERT_FALSE(findings.empty());
        std::string all = describe(findings);
        if (*c.finding) {
            // One fault may bring several findings, so the expected line is searched for among
            // them. The added line end makes the match run to the end of the severity.
            EXPECT_NE(all.find(std::string(c.finding) + "\n"), std::string::npos) << all;
        }
        EXPECT_EQ(summary.use, c.use) << all;
        EXPECT_EQ(summary.dayLines, c.dayLines);
    }
}

TEST(StationCheck, ReasonsForASkippedOrFailingHeader)
{
    TempDir dir;
    dir.write(
        "COMMA.TXT", weatherFile(cleanDays(), "TEST  Latitude = 40.5,  Longitude = 99.5  Elevation = 250"));
    dir.write("ELEV.TXT", weatherFile(cleanDays(), header("250m")));
    std::deque<StationFinding> findings;
    auto comma = checkStationFile(dir.folder(), "COMMA.TXT", false, findings);
    EXPECT_EQ(comma.useReason,
        "cannot read \"" + dir.file("COMMA.TXT") + "\": \"40.5,\" on line 1 is not a number");
    // The same findings list is passed again and the new entries go to its end, so back() below
    // belongs to ELEV.TXT. Swapping the two calls would break that.
    auto elevation = checkStationFile(dir.folder(), "ELEV.TXT", false, findings);
    EXPECT_EQ(elevation.useReason,
        "cannot read \"" + dir.file("ELEV.TXT") + "\": \"250m\" on line 1 is not a number");
    EXPECT_STREQ(findings.back().check, "bad elevation");
    EXPECT_EQ(findings.back().severity, FindingSeverity::error);
}

TEST(StationCheck, RecordEndsWhereARunStopsReading)
{
    TempDir dir;
    auto d = cleanDays();
    d[14] = dayLine(5, 15, 2012, "22 11 50 2 15 20 x 3");
    std::string text = weatherFile(d);
    dir.write("A.TXT", text);
    std::deque<StationFinding> findings;
    auto summary = checkStationFile(dir.folder(), "A.TXT", false, findings);
    EXPECT_EQ(summary.endLine, 18);
    EXPECT_EQ(dateText(*summary.lastDay), "5/14/2012");
    auto lineStart = text.find(d[14]);
    EXPECT_EQ(summary.unreadBytes, static_cast<std::int64_t>(text.size() - lineStart));
    // The text holds CRLF line ends, so the sizes agree only if they reach the disk unchanged.
    EXPECT_EQ(summary.fileBytes, static_cast<std::int64_t>(text.size()));
}

TEST(StationCheck, RainfallKindsAndTheirRainfallBound)
{
    TempDir dir;
    auto gauge = [](const std::string& label, const std::string& before, const std::string& values) {
        std::vector<std::string> lines = { "GAUGE Lat= 40.4 Long= 99.6", label, "in in" };
        for (int d = 1; d <= 5; ++d)
            lines.push_back("5 " + std::to_string(d) + " 2012 1 "
                + (d == 3 ? values : before + "0." + std::to_string(d) + " 0"));
        return crlf(lines);
    };
    // 12 in times 25.4 is 304.8 mm, just above the limit of 300.
    dir.write("rain/PLAIN.TXT", gauge("Month Day Year DOY Prcp Snow", "", "12 0"));
    // 99.99 in is 2539.7 mm. It brings the sentinel and the 300 mm finding, but none for the
    // physical bounds, though it is beyond the 1825 mm used there.
    dir.write("rain/HIGH.TXT", gauge("Month Day Year DOY T-High T-Low Prcp Snow", "2 1 ", "20 10 99.99 0"));
    std::deque<StationFinding> findings;
    // Both calls add to one list, so the expected text below depends on PLAIN.TXT being checked
    // first.
    auto plain = checkStationFile(dir.folder() + "rain/", "PLAIN.TXT", true, findings);
    auto high = checkStationFile(dir.folder() + "rain/", "HIGH.TXT", true, findings);
    EXPECT_EQ(plain.kind, "plain");
    EXPECT_EQ(high.kind, "T-High");
    EXPECT_EQ(describe(findings),
        "precipitation above 300 mm | line 6 | 5/3/2012 | Precip 12 in and second depth 0 in give 304.8 mm, "
        "counted as 0 | warning\n"
        "sentinel value | line 6 | 5/3/2012 | Precip 99.99 | warning\n"
        "precipitation above 300 mm | line 6 | 5/3/2012 | Precip 99.99 in and second depth 0 in give 2539.7 "
        "mm, "
        "counted as 0 | warning\n");
}

TEST(StationCheck, ValuesOutsideThePhysicalBoundsTheImportKeeps)
{
    struct Case {
        const char* values; ///< of 5/6/2012, line 9
        const char* findings; ///< those of line 9
    };
    // The rows also fix which findings replace the one for physical bounds and which join it. A
    // wind of -0.4 or an RH of 104 is reported under its own rule alone, while solar 41.5 and
    // Precip 2000 get two findings, the bounds first. ETr -0.5 is reported as out of bounds, not
    // as a negative value.
    const Case cases[] = {
        { "9999.9 11 50 2 15 20 1 3", "outside physical bounds | Tmax 9999.9 outside -89.2 to 56.7" },
        { "22 -95 50 2 15 20 1 3", "outside physical bounds | Tmin -95 outside -89.2 to 56.7" },
        { "22 11 50 120 15 20 1 3", "outside physical bounds | WndSpd 120 outside 0 to 113.3" },
        { "22 11 50 2 95 20 1 3", "outside physical bounds | Soil_T 95 outside -89.2 to 93.9" },
        { "22 11 50 2 15 20 1 -0.5", "outside physical bounds | ETr -0.5 outside 0 to 30" },
        { "22 11 50 2 15 20 1 31", "outside physical bounds | ETr 31 outside 0 to 30" },
        // At 40.5 N on 6 May the sun gives 38.6 MJ/m2 outside the atmosphere.
        { "22 11 50 2 15 41.5 1 3",
            "outside physical bounds | solar 41.5 outside 0 to 41.01\n"
            "solar above clear sky | solar 41.5 > 29.13" },
        { "22 11 50 2 15 20 2000 3",
            "outside physical bounds | Precip 2000 outside 0 to 1825\n"
            "precipitation above 300 mm | Precip 2000 counts as 0" },
        // Said once, as before.
        { "22 11 50 -0.4 15 20 1 3", "negative value | WndSpd -0.4" },
        { "22 11 104 2 15 20 1 3", "RH out of range | RH 104" },
        { "22 11 50 2 15 20 999.9 3",
            "sentinel value | Precip 999.9\nprecipitation above 300 mm | Precip 999.9 counts as 0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        TempDir dir;
        auto d = cleanDays();
        d[5] = dayLine(5, 6, 2012, c.values);
        dir.write("A.TXT", weatherFile(d));
        std::deque<StationFinding> findings;
        checkStationFile(dir.folder(), "A.TXT", false, findings);
        std::string found;
        for (const auto& f : findings)
            if (f.line == 9)
                found += std::string(found.empty() ? "" : "\n") + f.check + " | " + f.value;
        EXPECT_EQ(found, c.findings);
    }
    // A rain gauge's depth in inches, beyond the 24-hour record.
    TempDir dir;
    // 80 in is 2032.0 mm, above both 300 and 1825, so both findings are due. For a gauge the 300
    // mm finding comes first, the reverse of the order in a weather file.
    dir.write("rain/G.TXT",
        crlf({ "GAUGE Lat= 40.4 Long= 99.6", "Month Day Year DOY Prcp Snow", "in in", "5 1 2012 1 0.1 0",
            "5 2 2012 1 80 0" }));
    std::deque<StationFinding> findings;
    checkStationFile(dir.folder() + "rain/", "G.TXT", true, findings);
    EXPECT_EQ(describe(findings),
        "precipitation above 300 mm | line 5 | 5/2/2012 | Precip 80 in and second depth 0 in give 2032.0 mm, "
        "counted as 0 | warning\n"
        "outside physical bounds | line 5 | 5/2/2012 | Precip 80 in and second depth 0 in give 2032.0 mm, "
        "outside 0 to 1825 | warning\n");
}

TEST(StationCheck, AcrossTheFolder)
{
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    dir.write("weather/A.TXT", weatherFile(cleanDays()));
    dir.write("weather/B.TXT", weatherFile(cleanDays()));
    std::vector<std::string> later;
    // A and B cover the same days of May 2012, so these June 2013 days leave C as the one station
    // without a shared day. Tmax stays at 20 on all five lines, which brings no stuck value
    // finding.
    for (int d = 1; d <= 5; ++d)
        later.push_back(
            dayLine(6, d, 2013, "20 10 5" + std::to_string(d) + " 2 15 2" + std::to_string(d) + " 0 3"));
    dir.write("weather/C.TXT", stationText("41", "98", "200", later));
    std::size_t calls = 0;
    auto check = checkStationFolders(
        dir.folder() + "weather", std::nullopt, [&](std::size_t done, std::size_t total) {
            // The count goes up before the comparison, so done must run 1, 2, 3: the callback
            // reports files finished, not the file about to start.
            ++calls;
            EXPECT_EQ(total, 3u);
            EXPECT_EQ(done, calls);
        });
    EXPECT_EQ(calls, 3u);
    // This has to be an ASSERT because stations[2] is read below.
    ASSERT_EQ(check.stations.size(), 3u);
    EXPECT_EQ(describe(check.findings),
        "same position | line 0 | - | the position of B.TXT | warning\n"
        "same position | line 0 | - | the position of A.TXT | warning\n"
        "no overlap | line 0 | - | its record from 6/1/2013 to 6/5/2013 shares no day with another "
        "station's: "
        "a field with it alone in range gets it, a field that pairs it with another station fails | "
        "warning\n");
    // A run uses C for the fields that have it alone in range: no error, as a run fails on none.
    EXPECT_EQ(check.errors(), 0);
    EXPECT_EQ(check.warnings(), 3);
    // Index 2 is C.TXT, which accounts for one of the three warnings; the other two come from the
    // shared position.
    EXPECT_EQ(check.stations[2].warnings, 1);
}

TEST(StationCheck, ClearSkyRadiation)
{
    // Extraterrestrial radiation at 20 degrees south on 3 September is 32.2 MJ/m2.
    EXPECT_NEAR(clearSkyRadiation(-20, 246, 0) / 0.75, 32.2, 0.05);
}
