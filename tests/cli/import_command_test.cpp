// The import subcommand: its arguments, archive members, and folders that a run can use.
#include "cli/cli.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Drives the import subcommand in process over small source files laid out in a temporary folder,
// then checks its status, its two streams, the station files and the CSV report. Helpers build the
// input: samples read from the fixtures, a generated rain-only gauge, and archives written with
// libarchive. A call goes through run, which turns {dir} into the real folder in the arguments and
// back again in stderr, so expected messages can be constants; stdout and the report keep real
// paths. One test goes on to check the imported folders and make a field's files from them.
struct Result {
    int status;
    std::string out;
    std::string err;
};

/// Runs sorrelby-cli with {dir} in the arguments replaced by the folder.
Result run(const TempDir& dir, std::vector<std::string> arguments)
{
    // The program's name takes the first place, as runCli receives the same argv layout as main.
    std::vector<std::string> texts = { "sorrelby-cli" };
    for (auto& a : arguments) {
        // Searches from the start after each replacement, so an argument may hold {dir} several
        // times. It ends because the folder's path does not itself contain {dir}.
        for (std::size_t at; (at = a.find("{dir}")) != std::string::npos;)
            a.replace(at, 5, dir.path().string());
        texts.push_back(a);
    }
    // Pointers are taken once texts is complete; a later push_back could move the strings and
    // leave them dangling.
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back(t.data());
    // The closing null is part of argv but not of the count, which is taken from texts.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    int status = sorrelby::runCli(static_cast<int>(texts.size()), argv.data(), out, err, false);
    std::string errText = err.str();
    // Folds the folder's path back to {dir} in stderr. Stdout is returned as written, so tests
    // that look for a path there build it with dir.file.
    for (std::size_t at; (at = errText.find(dir.path().string())) != std::string::npos;)
        errText.replace(at, dir.path().string().size(), "{dir}");
    return { status, out.str(), errText };
}

// Reads in binary so that line ends and bytes reach the importer unchanged. A sample that cannot
// be opened gives an empty text, which shows up later as a failed import.
std::string sample(const std::string& name)
{
    std::ifstream in(std::string(SORRELBY_IMPORT_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A text without a line end comes back whole, and an empty one stays empty. The '\r' of a CRLF
// line is kept, so expected station headers end with it.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// GHCN's station list has fixed columns, so the spacing is part of the data. The first station has
// the sample record, the second is a gauge close by with rain alone, and the third lies far from
// both for the cases that must select nothing.
const std::string stationsText = "USC00411885  32.0500  -96.4500  150.0 TX CORSICANA\n"
                                 "USC00410001  32.1000  -96.5000  140.0 TX RAIN ONLY\n"
                                 "USC00999999  45.0000 -120.0000  900.0 OR FAR AWAY\n";

/// A .dly line of PRCP for July 1912 with 5 mm on each day.
std::string rainOnlyDly()
{
    // Eleven characters of station id, six of year and month and four of element: 21 before the
    // first day.
    std::string line = "USC00410001191207PRCP";
    // Each day takes eight characters, five for the value and three for flags. The value 50 is in
    // tenths of a millimetre, so 5 mm, which a station file shows as 5 / 25.4 = 0.197 inches.
    for (int day = 1; day <= 31; ++day)
        line += "   50  7";
    return line + "\n";
}

// Writes the members in the given order and under the given names, unaltered, so a test can put
// "../" or an absolute path into an archive.
void writeTarGz(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    archive* writer = archive_write_new();
    // Format and filter have to be set before the archive is opened, as libarchive sets up its
    // output from them at that point.
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open_filename(writer, path.c_str());
    for (const auto& [name, text] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size goes into the member's header, ahead of the data, so it must be known here;
        // libarchive takes no more data for the member than this.
        archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, text.data(), text.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the gzip stream; until then the file is
    // incomplete and could not be read back.
    archive_write_close(writer);
    archive_write_free(writer);
}

} // namespace

TEST(ImportCommand, TableOfArguments)
{
    // The table shows the meaning of the status: 1 when a station file was written but with
    // estimated columns or a station left out, 2 when the arguments were refused or no file came
    // of the run. The err text is compared whole, but of stdout just the first line.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* outStart; ///< the first line of stdout
        const char* err;
        std::vector<std::string> weatherFiles;
    };
    // The GHCN arguments that most cases build on. The source stands last, so what the helper
    // below appends also proves that options are accepted after a source.
    const std::vector<std::string> ghcn = { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt",
        "--weather", "{dir}/weather", "{dir}/USC00411885.dly" };
    // Works on a copy, so the additions of one case do not reach the next.
    auto with = [&](std::vector<std::string> more) {
        auto arguments = ghcn;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    // Two ways of writing nothing differ in their output. If no station is selected, stdout is
    // empty and stderr says why; if a station is selected but has no data in the period, as from
    // 1950, stderr is empty and the summary counts it as a station without a file. For the circle
    // case, the station at 32.05, -96.45 is about 4.5 miles from 32, -96.5, well inside the 10
    // miles given.
    const Case cases[] = {
        { "help", { "import", "--help" }, 0,
            "Usage: sorrelby-cli import --from KIND SOURCE... --weather DIR [options]", "", {} },
        { "the sample record: estimated columns, so status 1", ghcn, 1,
            "1 station files written, 0 stations without a file", "", { "USC00411885.TXT" } },
        { "selected by the point and distance", with({ "--lat", "32", "--lon", "-96.5", "--distance", "10" }),
            1, "1 station files written, 0 stations without a file", "", { "USC00411885.TXT" } },
        { "selected by a box",
            with({ "--box", "32,-97,33,-96", "--start", "1912-06-01", "--end", "1912-06-30" }), 1,
            "1 station files written, 0 stations without a file", "", { "USC00411885.TXT" } },
        { "nothing in the box", with({ "--box", "40,-97,41,-96" }), 2, "",
            "sorrelby-cli import: no station of \"{dir}/stations.txt\" is selected\n", {} },
        { "another id", with({ "--id", "USC00999999" }), 2, "",
            "sorrelby-cli import: no station was selected from the sources\n", {} },
        { "a period without data", with({ "--start", "1950-01-01" }), 2,
            "0 station files written, 1 stations without a file", "", {} },
        { "no --stations",
            { "import", "--from", "ghcn", "--weather", "{dir}/weather", "{dir}/USC00411885.dly" }, 2, "",
            "sorrelby-cli import: --from ghcn needs --stations ghcnd-stations.txt for the stations' "
            "positions\n"
            "Try 'sorrelby-cli import --help'.\n",
            {} },
        { "a source of no kind read", { "import", "--from", "ghcnd", "--weather", "{dir}/weather", "x.csv" },
            2, "",
            "sorrelby-cli import: --from \"ghcnd\": give ghcn, gsod, daymet or power\n"
            "Try 'sorrelby-cli import --help'.\n",
            {} },
        { "a report that cannot be made: nothing is imported", with({ "--report", "{dir}/gone/report.csv" }),
            2, "",
            "sorrelby-cli import: cannot create \"{dir}/gone/report.csv\": No such file or directory\n", {} },
        { "a mistyped option", with({ "--strat", "2001-01-01" }), 2, "",
            "sorrelby-cli import: unknown option --strat (did you mean --start?)\nTry 'sorrelby-cli import "
            "--help'.\n",
            {} },
        { "a date that is none", with({ "--end", "2001-02-29" }), 2, "",
            "sorrelby-cli import: --end \"2001-02-29\": give a date as YYYY-MM-DD\nTry 'sorrelby-cli import "
            "--help'.\n",
            {} },
        { "Daymet",
            { "import", "--from", "daymet", "--weather", "{dir}/weather",
                "{dir}/daymet-oak-ridge-2000-2010.csv" },
            1, "1 station files written, 0 stations without a file", "", { "DAYMET_N3601_W08426.TXT" } },
        { "GSOD",
            { "import", "--from", "gsod", "--weather", "{dir}/weather", "{dir}/gsod-72429793812-2020.csv" },
            1, "1 station files written, 0 stations without a file", "", { "72429793812.TXT" } },
        { "GSOD outside the circle",
            { "import", "--from", "gsod", "--weather", "{dir}/weather", "--lat", "32", "--lon", "-96",
                "{dir}/gsod-72429793812-2020.csv" },
            2, "", "sorrelby-cli import: no station was selected from the sources\n", {} },
        { "NASA POWER",
            { "import", "--from", "power", "--weather", "{dir}/weather",
                "{dir}/power-daily-ag-year-doy.csv" },
            1, "1 station files written, 0 stations without a file", "", { "POWER_S8950_W17950.TXT" } },
        { "NASA POWER, two files of one position: the first is written",
            { "import", "--from", "power", "--weather", "{dir}/weather", "{dir}/power-daily-ag-year-doy.csv",
                "{dir}/power-daily-sb-year-mo-dy.csv" },
            1, "1 station files written, 1 stations without a file", "", { "POWER_S8950_W17950.TXT" } },
        { "NASA POWER outside the box",
            { "import", "--from", "power", "--weather", "{dir}/weather", "{dir}/power-daily-ag-year-doy.csv",
                "--box", "-80,-180,-70,180" },
            2, "", "sorrelby-cli import: no station was selected from the sources\n", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, as the listing at the end must show that case's station
        // files alone.
        TempDir dir;
        dir.makeFolder("weather");
        dir.write("stations.txt", stationsText);
        dir.write("fields.csv", "name,latitude,longitude\nNorth field,32.9,-96.45\n");
        dir.write("bad-fields.csv", "name,latitude,longitude\nNorth field,north,-96.45\n");
        for (const char* name :
            { "USC00411885.dly", "power-daily-ag-year-doy.csv", "power-daily-sb-year-mo-dy.csv",
                "daymet-oak-ridge-2000-2010.csv", "gsod-72429793812-2020.csv" })
            dir.write(name, sample(name));
        Result result = run(dir, c.arguments);
        // Both streams are added to a failure's message, since a wrong status says little without
        // them.
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(firstLine(result.out), c.outStart);
        EXPECT_EQ(result.err, c.err);
        // For the refused cases the list is empty, which proves that the import stopped before it
        // wrote a station file.
        EXPECT_EQ(dir.list("weather"), c.weatherFiles);
    }
}

// Takes imported data through the whole chain: import, check, then a field's run with exports. A
// later step reads the folders as the earlier one left them, so an error in the import's format
// can surface in the check or the run.
TEST(ImportCommand, ImportedFoldersPassTheCheckAndARunWithExports)
{
    TempDir dir;
    dir.makeFolder("weather");
    dir.makeFolder("rain");
    dir.makeFolder("out");
    dir.write("stations.txt", stationsText);
    dir.write("ghcn/USC00411885.dly", sample("USC00411885.dly"));
    dir.write("ghcn/USC00410001.dly", rainOnlyDly());
    // The source is a folder here, with both .dly files in it. Separate weather and rainfall
    // folders show how stations are sorted: the one with temperatures goes to the first, the gauge
    // with rain alone to the second.
    Result imported = run(dir,
        { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt", "{dir}/ghcn", "--weather",
            "{dir}/weather", "--rainfall", "{dir}/rain", "--report", "{dir}/report.csv" });
    EXPECT_EQ(imported.status, 1) << imported.err;
    EXPECT_EQ(dir.list("rain"), std::vector<std::string> { "USC00410001.TXT" });
    // The comparison stops before the row of 2 July, so it covers the header and one day. West
    // longitude is written without its sign, and 1 July is day 183 because 1912 is a leap year:
    // 182 days come before it.
    const std::string gauge = dir.read("rain/USC00410001.TXT");
    EXPECT_EQ(gauge.substr(0, gauge.find("7\t2\t")),
        "RAIN ONLY (USC00410001)  Latitude = 32.1  Longitude = 96.5  Elevation = 140  (imported by "
        "Sorrelby)\r\n"
        "Month\tDay\tYear\tDOY\tPrecip\tSnow\r\n\t\t\t\tin\tin\r\n7\t1\t1912\t183\t0.197\t0\r\n");

    // Days of the sample checked by hand: as read, and filled where a quality flag dropped a value.
    const std::string station = dir.read("weather/USC00411885.TXT");
    for (const char* start : {
             "1\t26\t1912\t26\t22.2\t14.4\t", // the first day with both temperatures
             "8\t1\t1912\t214\t33.3\t24.4\t", // TMIN 27.8 flagged I: between 24.4 and 24.4
             "11\t1\t1912\t306\t19.4\t4.4\t", // TMAX 14.4 flagged I: between 26.7 and 12.2
             "2\t3\t1913\t34\t13.3\t4.4\t", // the last day before a gap of more than 3 days
         }) {
        // Names the day in a failure, as the four share one check.
        SCOPED_TRACE(start);
        // The line end in front ties the match to the start of a row; without it "1\t26\t1912"
        // would also be found inside a row of 26 November.
        EXPECT_NE(station.find(std::string("\r\n") + start), std::string::npos);
    }
    // PRCP 0 flagged P (missing, presumed zero) is 0; the columns after Tmin are estimated.
    EXPECT_NE(
        station.find("\r\n9\t1\t1912\t245\t33.3\t23.3\t78.0\t2.0\t28.3\t17.76\t0.00\t"), std::string::npos);
    // The last row is ended like the others, not cut off at the file's end.
    EXPECT_EQ(station.substr(station.size() - 2), "\r\n");
    // 4 February 1913 begins the long gap, so the file must stop the day before; the report gives
    // the same date as the start of the days cut.
    EXPECT_EQ(station.find("\r\n2\t4\t1913"), std::string::npos);

    // The report: a row per column, with what was read, dropped, filled and cut.
    std::istringstream report(dir.read("report.csv"));
    // The rows are split at '\n', so each keeps its '\r', which the expected texts therefore
    // include.
    std::vector<std::string> rows;
    for (std::string row; std::getline(report, row);)
        rows.push_back(row);
    // The header and nine column rows. The checks below index into the rows up to 8, so a shorter
    // report must end the test here.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0],
        "station,source,file,column,read,dropped_by_flag,multi_day_totals,interpolated,from_neighbours,"
        "estimated,method,"
        "unfilled,"
        "first_day,last_day,days_cut,note\r");
    // The figures add up to the period kept: 26 January 1912 to 3 February 1913 is 375 days, and
    // Tmin has 374 read and 1 interpolated. Precip below makes the same 375 from 30 read, 31 taken
    // from a neighbour and 314 unfilled.
    EXPECT_EQ(rows[3],
        "USC00411885," + dir.file("ghcn/USC00411885.dly") + "," + dir.file("weather/USC00411885.TXT")
            + ",Tmin,374,6,0,1,0,0,linear interpolation,0,1912-01-26,1913-02-03,1913-02-04 to 1914-06-30,\r");

    // The rain gauge, 4 miles away, fills July 1912's missing rainfall.
    EXPECT_EQ(rows[8],
        "USC00411885," + dir.file("ghcn/USC00411885.dly") + "," + dir.file("weather/USC00411885.TXT")
            + ",Precip,30,0,0,0,31,0,the nearest station with a value that day within the fill distance,314,"
              "1912-01-26,1913-02-03,1913-02-04 to 1914-06-30,\r");

    Result check = run(dir, { "check", "--weather", "{dir}/weather", "--rainfall", "{dir}/rain" });
    // No error; the warnings are the unfilled rainfalls (each a marker above 300 mm), the wind
    // of 2 m/s on every day and the gauge's same rain every day.
    EXPECT_EQ(firstLine(check.out), "2 station files, 0 errors, 631 warnings");
    // Warnings without an error are enough for status 1.
    EXPECT_EQ(check.status, 1);

    // The point is about a mile from the station and a few miles from the gauge, so both are in
    // range and the model file can be made.
    Result field = run(dir,
        { "--weather", "{dir}/weather", "--rainfall", "{dir}/rain", "--out", "{dir}/out", "--lat", "32.06",
            "--lon", "-96.46", "--export", "dssat,apsim" });
    EXPECT_EQ(field.status, 0) << field.err;
    // The model file and one file for each of the two exports. The folder is listed unfiltered, as
    // a run for a single point is no list run and leaves no run record.
    EXPECT_EQ(dir.list("out").size(), 3u);
}

// Uses three members of one archive: a good one whose name climbs out of the folder, a damaged one
// with an absolute name, and one whose station is unknown. Station files take their names from the
// station id, not from the member's path.
TEST(ImportCommand, ArchiveMembersNeverBecomePathsAndADamagedOneLeavesTheOthers)
{
    TempDir dir;
    dir.makeFolder("weather");
    dir.write("stations.txt", stationsText);
    std::string damaged = rainOnlyDly();
    // Offset 29 is 21 characters of line start plus the 8 of day 1, so this overwrites the value
    // of day 2. The replacement is also five wide, which leaves the other days in their columns
    // and makes "4x" the sole fault of the line.
    damaged.replace(29, 5, "   4x");
    writeTarGz(dir.file("all.tar.gz"),
        { { "../../USC00411885.dly", sample("USC00411885.dly") }, { "/tmp/USC00410001.dly", damaged },
            { "ghcnd_all/USC00999998.dly", "not read: not in the stations file" } });
    Result result = run(dir,
        { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt", "--weather", "{dir}/weather",
            "--rainfall", "{dir}/weather", "{dir}/all.tar.gz" });
    // Status 1, not 2: the good member was still imported although another could not be read.
    EXPECT_EQ(result.status, 1);
    // The message gives the archive, a colon and the member's name as stored, and says nothing of
    // the unknown station, which is passed over silently.
    EXPECT_EQ(result.err,
        "sorrelby-cli import: cannot read \"{dir}/all.tar.gz:/tmp/USC00410001.dly\": line 1: \"4x\" is not a "
        "whole number\n");
    EXPECT_EQ(dir.list("weather"), std::vector<std::string> { "USC00411885.TXT" });
    // The top folder holds what the test put there and nothing else, so no member was unpacked
    // beside the archive.
    EXPECT_EQ(dir.list(), std::vector<std::string>({ "all.tar.gz", "stations.txt", "weather" }));
}

TEST(ImportCommand, GsodYearsFromTheirArchivesMakeOneStationFile)
{
    // The five hand-made days, once as the last days of 2019 and once as the first of 2020, each
    // in its year's archive as GSOD publishes them.
    auto shifted = [](const std::string& month, int firstDay) {
        // Starts from the unchanged sample on each call, so the two years are independent copies
        // of the same five days.
        std::string text = sample("gsod-72429793812-2020.csv");
        for (int day = 1; day <= 5; ++day) {
            const std::string from = "2020-07-0" + std::to_string(day);
            // With a first day of 27 the days run from 27 to 31, and with 1 they run from 1 to 5,
            // where the zero must be added by hand to keep two digits. A new date is never in July
            // 2020, so a later search cannot hit a day already moved.
            const int to = firstDay + day - 1;
            text.replace(text.find(from), from.size(), month + (to < 10 ? "-0" : "-") + std::to_string(to));
        }
        return text;
    };
    TempDir dir;
    dir.makeFolder("weather");
    // Both archives hold a member of the same name; the station's id joins the two years into one
    // file.
    writeTarGz(dir.file("2019.tar.gz"), { { "72429793812.csv", shifted("2019-12", 27) } });
    writeTarGz(dir.file("2020.tar.gz"), { { "72429793812.csv", shifted("2020-01", 1) } });
    Result result = run(dir,
        { "import", "--from", "gsod", "--weather", "{dir}/weather", "--report", "{dir}/report.csv",
            "{dir}/2019.tar.gz", "{dir}/2020.tar.gz" });
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(firstLine(result.out), "1 station files written, 0 stations without a file");
    ASSERT_EQ(dir.list("weather"), std::vector<std::string> { "72429793812.TXT" });

    const std::string station = dir.read("weather/72429793812.TXT");
    EXPECT_EQ(firstLine(station),
        "CINCINNATI LUNKEN FIELD, OH US (72429793812)  Latitude = 39.1  Longitude = 84.41666  Elevation = "
        "146.3  (imported by Sorrelby)\r");
    // Three header lines and ten days, five from each archive, with no gap at the turn of the
    // year.
    EXPECT_EQ(std::count(station.begin(), station.end(), '\n'), 3 + 10);
    // 89.1 F is 57.1 x 5 / 9 = 31.7 C, and 64.0 F is 17.8 C. The day with the missing maximum lies
    // halfway between its neighbours.
    for (const char* start : {
             "12\t27\t2019\t361\t31.7\t17.8\t", // 89.1 and 64.0 F
             "12\t28\t2019\t362\t32.0\t19.0\t", // MAX 9999.9: between 31.7 and 32.2
             "1\t5\t2020\t5\t34.0\t21.5\t", // the last day of the 2020 archive
         }) {
        SCOPED_TRACE(start);
        EXPECT_NE(station.find(std::string("\r\n") + start), std::string::npos);
    }
    const std::string report = dir.read("report.csv");
    // The source cell names the first file and counts the others; the path is the real one, as the
    // report is not folded back to {dir}.
    EXPECT_NE(
        report.find("\r\n72429793812," + dir.file("2019.tar.gz") + ":72429793812.csv and 1 more files,"),
        std::string::npos)
        << report;
    // Precip accounts for the same ten days in its row: 6 read and 4 unfilled.
    EXPECT_NE(report.find("days are UTC days"), std::string::npos);
    // Rainfall: 2 days of each year without a value (attribute I and 99.99).
    EXPECT_NE(report.find(",Precip,6,0,0,0,0,0,,4,2019-12-27,2020-01-05,,"), std::string::npos) << report;
}

// With --compare-estimates, a column that the source does supply is also estimated, and the
// difference is reported on stdout and in the report.
TEST(ImportCommand, CompareEstimatesReportsTheirErrorsAgainstTheSource)
{
    TempDir dir;
    dir.makeFolder("weather");
    dir.write("power.csv", sample("power-daily-ag-year-doy.csv"));
    Result result = run(dir,
        { "import", "--from", "power", "--weather", "{dir}/weather", "--compare-estimates", "--report",
            "{dir}/report.csv", "{dir}/power.csv" });
    // A single day is compared, so the mean absolute error and the bias have the same size; the
    // bias is negative because the estimate, 89.31, is below the source.
    EXPECT_EQ(result.status, 1) << result.err;
    // RH2M 92.61 % against 89.31 % from the dew point at Tmin; the file has no radiation.
    EXPECT_NE(result.out.find("estimates against the source (estimate less source)\n"
                              "station             column      days       MAE      bias\n"
                              "POWER_S8950_W17950  RH             1     3.302    -3.302\n"),
        std::string::npos)
        << result.out;
    // The option adds three columns after the note, where the header otherwise ends.
    const std::string report = dir.read("report.csv");
    EXPECT_NE(report.find(",note,compared_days,estimate_mae,estimate_bias\r\n"), std::string::npos);
    EXPECT_NE(report.find(",RH,1,0,0,0,0,0,,0,1983-01-01,1983-01-01,,days are UTC days,1,3.302,-3.302\r\n"),
        std::string::npos)
        << report;
}

// Selects stations by their distance from the fields of a workbook instead of from a point given
// on the command line.
TEST(ImportCommand, NearTheFieldsOfAWorkbook)
{
    // The workbook's fields lie in south-east Michigan (Palmyra Bottom at 41.856 N, 83.942 W).
    TempDir dir;
    dir.makeFolder("weather");
    // The sample's id is given a Michigan position here, since positions come from this list and
    // not from the .dly file. At 41.9, -83.9 it is under 4 miles from Palmyra Bottom, while the
    // other station is far from the workbook's fields.
    dir.write("stations.txt",
        "USC00411885  41.9000  -83.9000  200.0 MI NEAR PALMYRA\n"
        "USC00999999  45.0000 -120.0000  900.0 OR FAR AWAY\n");
    dir.write("USC00411885.dly", sample("USC00411885.dly"));
    Result result = run(dir,
        { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt", "--near",
            std::string(SORRELBY_FIXTURES) + "/fields.xlsx", "--weather", "{dir}/weather",
            "{dir}/USC00411885.dly" });
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(firstLine(result.out), "1 station files written, 0 stations without a file");
    EXPECT_EQ(dir.list("weather"), std::vector<std::string> { "USC00411885.TXT" });
}

TEST(ImportCommand, GhcnByStationCsvFilesBesideDlyFiles)
{
    TempDir dir;
    dir.makeFolder("rain");
    dir.makeFolder("ghcn");
    dir.write("stations.txt", stationsText);
    // The rain-only gauge's July 1912 as NOAA's by_station/USC00410001.csv.gz, and a .csv of a
    // station not in the stations file, which is passed over.
    std::string csv;
    // A row holds id, date, element, value, three flags and the time of observation. The value and
    // the flag 7 are those of the .dly line, so the resulting gauge file should have the same
    // rows.
    for (int day = 1; day <= 31; ++day)
        csv += "USC00410001,191207" + std::string(day < 10 ? "0" : "") + std::to_string(day)
            + ",PRCP,50,,,7,0700\n";
    archive* writer = archive_write_new();
    // The raw format stores one entry's bytes with no header, so with the gzip filter the result
    // is a plain .csv.gz and not an archive of members.
    archive_write_set_format_raw(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open_filename(writer, dir.file("ghcn/USC00410001.csv.gz").c_str());
    archive_entry* entry = archive_entry_new();
    // A raw entry needs a file type but no name or size, as neither is stored; libarchive accepts
    // a regular file alone here.
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_write_header(writer, entry);
    archive_write_data(writer, csv.data(), csv.size());
    archive_entry_free(entry);
    // As in writeTarGz, the compressed file is complete only once it is closed.
    archive_write_close(writer);
    archive_write_free(writer);
    dir.write("ghcn/USC00999998.csv", "not read\n");
    Result imported = run(dir,
        { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt", "{dir}/ghcn", "--weather",
            "{dir}/rain", "--rainfall", "{dir}/rain" });
    // A station missing from the stations file is left out without a message, even though its
    // file's content could not be read as rows.
    EXPECT_EQ(imported.err.find("USC00999998"), std::string::npos) << imported.err;
    ASSERT_EQ(dir.list("rain"), std::vector<std::string> { "USC00410001.TXT" }) << imported.err;
    const std::string gauge = dir.read("rain/USC00410001.TXT");
    // The same row as from the .dly form: 5 mm as 0.197 inches on day 183.
    EXPECT_NE(gauge.find("\r\n7\t1\t1912\t183\t0.197\t0\r\n"), std::string::npos) << gauge;
}

TEST(ImportCommand, AnImpossibleValueNeverReachesAStationFile)
{
    // 1 to 3 July 1912: TMAX 99999 tenths (9999.9 degrees) on the 2nd, a month of TMIN given twice.
    auto dly = [](const std::string& element, const std::vector<std::string>& values) {
        // The sample station's id and July 1912 fill the first 17 characters; the element brings
        // the line to 21.
        std::string line = "USC00411885191207" + element;
        // A month's line has a place for 31 days, so days beyond the given values get -9999,
        // GHCN's mark for no value. Given values must be five characters wide, or the days after
        // them shift; the three blanks are empty flags.
        for (std::size_t day = 0; day < 31; ++day)
            line += (day < values.size() ? values[day] : std::string("-9999")) + "   ";
        return line + "\n";
    };
    TempDir dir;
    dir.makeFolder("weather");
    dir.write("stations.txt", stationsText);
    // The second TMIN line repeats the month with 16.5 instead of 16.0 on the 2nd, so the result
    // shows which of the two was kept.
    dir.write("USC00411885.dly",
        dly("TMAX", { "  300", "99999", "  310" }) + dly("TMIN", { "  150", "  160", "  170" })
            + dly("TMIN", { "  150", "  165", "  170" }));
    Result result = run(dir,
        { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt", "--weather", "{dir}/weather",
            "{dir}/USC00411885.dly", "--report", "{dir}/report.csv" });
    EXPECT_EQ(result.status, 1) << result.err;
    const std::string station = dir.read("weather/USC00411885.TXT");
    // Searches the whole station file, so the value may not appear in another column either.
    EXPECT_EQ(station.find("9999.9"), std::string::npos);
    // The gap of the dropped value is filled between its neighbours, as a flagged one's is.
    EXPECT_NE(station.find("\r\n7\t2\t1912\t184\t30.5\t16.0\t"), std::string::npos) << station;
    // On the 2nd the maximum is filled as (30.0 + 31.0) / 2 = 30.5, and the minimum is 16.0 from
    // the first record. Both events must still be told to the user, indented under the station.
    const std::string warnings = "    1 record given twice, the first kept: TMIN 1912-07 (values differ)\n"
                                 "    Tmax: 1 value outside the physical bounds dropped, 9999.9 on "
                                 "1912-07-02 (outside -89.2 to 56.7)\n";
    EXPECT_NE(result.out.find(warnings), std::string::npos) << result.out;
    const std::string report = dir.read("report.csv");
    // Two values read, one dropped and one interpolated: the dropped value is not counted as read,
    // and 2 + 1 gives the three days kept.
    EXPECT_NE(
        report.find(",Tmax,2,1,0,1,0,0,linear interpolation,0,1912-07-01,1912-07-03,,\"1 record given twice"),
        std::string::npos)
        << report;
    // The station's two notes share one cell, joined by a semicolon.
    EXPECT_NE(report.find("TMIN 1912-07 (values differ); Tmax: 1 value outside"), std::string::npos)
        << report;
}

// Two source folders overlap on 2 and 3 July; the days are merged, and a day found twice keeps the
// value of the file named first.
TEST(ImportCommand, TwoGsodFilesOfOneStationAndYearSayWhichWasKept)
{
    const std::string columns
        = "\"STATION\",\"DATE\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"NAME\",\"MAX\","
          "\"MIN\",\"DEWP\",\"WDSP\",\"PRCP\",\"PRCP_ATTRIBUTES\"\n";
    // Varies the day and the maximum alone, so a difference between two files can come from the
    // maximum only.
    auto line = [](int day, const char* max) {
        return "\"72429793812\",\"2020-07-0" + std::to_string(day)
            + "\",\"39.1\",\"-84.4\",\"146.3\",\"X\",\"" + max
            + "\",\"64.0\",\"60.0\",\"5.0\",\"0.10\",\"G\"\n";
    };
    TempDir dir;
    dir.makeFolder("weather");
    dir.write("a/72429793812.csv", columns + line(1, "90.0") + line(2, "91.0") + line(3, "92.0"));
    // The 2nd is the same in both files and the 3rd is 92.0 against 95.0, so the repeated span is
    // two days but the values differ on one.
    dir.write("b/72429793812.csv", columns + line(2, "91.0") + line(3, "95.0") + line(4, "93.0"));
    // The order of the two folders matters: it decides which file counts as the first.
    Result result = run(dir,
        { "import", "--from", "gsod", "--weather", "{dir}/weather", "{dir}/a", "{dir}/b", "--report",
            "{dir}/report.csv" });
    EXPECT_EQ(result.status, 1) << result.err;
    // Built from the real path, as neither stdout nor the report has it replaced by {dir}.
    const std::string warning = "\"" + dir.file("b/72429793812.csv")
        + "\" repeats days of the station's files before it (2020-07-02 to 2020-07-03): values differ on 1 "
          "day, the first file's kept";
    EXPECT_NE(result.out.find("    " + warning + "\n"), std::string::npos) << result.out;
    // In the report's note, a CSV cell, its quotes doubled.
    EXPECT_NE(dir.read("report.csv").find("\"\"" + dir.file("b/72429793812.csv") + "\"\" repeats days"),
        std::string::npos);
    // 92 F, from the first file, on 3 July.
    EXPECT_NE(dir.read("weather/72429793812.TXT").find("\r\n7\t3\t2020\t185\t33.3\t"), std::string::npos);
}

TEST(ImportCommand, OptionsOutOfTheirRangeSayTheRange)
{
    struct Case {
        std::vector<std::string> options;
        const char* err;
    };
    // A number must suit its option in form as well as in range: "1e9" and "12.5" are refused as
    // miles because they are not plain whole numbers, and "4O" ends in a letter, not a zero. The
    // box has its south, 33, above its north, 32.
    const Case cases[] = {
        { { "--id", "" },
            "--id \"\": give a station id, or several separated by commas, none of them empty" },
        { { "--id", "USC00411885,,X" },
            "--id \"USC00411885,,X\": give a station id, or several separated by commas, none of them "
            "empty" },
        { { "--id", "USC00411885," },
            "--id \"USC00411885,\": give a station id, or several separated by commas, none of them empty" },
        // The distance as every subcommand judges it: a whole number of miles above 0.
        { { "--distance", "1e9" }, "--distance \"1e9\": give a whole number of miles above 0" },
        { { "--distance", "12.5" }, "--distance \"12.5\": give a whole number of miles above 0" },
        { { "--distance", "0" }, "--distance \"0\": give a whole number of miles above 0" },
        { { "--distance", "-3" }, "--distance \"-3\": give a whole number of miles above 0" },
        { { "--distance", "far" }, "--distance \"far\": give a whole number of miles above 0" },
        { { "--fill-distance", "-1" }, "--fill-distance \"-1\": give a distance in miles from 0 to 1000000" },
        // Every number names its option and what it takes, whether no number or one out of range.
        { { "--fill-distance", "near" },
            "--fill-distance \"near\": give a distance in miles from 0 to 1000000" },
        { { "--lat", "91" }, "--lat \"91\": give a latitude from -90 to 90" },
        { { "--lat", "4O" }, "--lat \"4O\": give a latitude from -90 to 90" },
        { { "--lon", "-180.5" }, "--lon \"-180.5\": give a longitude from -180 to 180" },
        { { "--fill-days", "2.5" }, "--fill-days \"2.5\": give a whole number of days, 0 or more" },
        { { "--fill-days", "-1" }, "--fill-days \"-1\": give a whole number of days, 0 or more" },
        { { "--krs", "0.3" }, "--krs \"0.3\": give a coefficient from 0.1 to 0.25" },
        { { "--krs", "x" }, "--krs \"x\": give a coefficient from 0.1 to 0.25" },
        { { "--box", "33,-97,32,-96" },
            "--box \"33,-97,32,-96\": give SOUTH,WEST,NORTH,EAST in degrees, south not above north" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        TempDir dir;
        dir.makeFolder("weather");
        // The file x.csv does not exist in the folder. The expected message is about the option,
        // so options must be judged before a source is opened.
        std::vector<std::string> arguments
            = { "import", "--from", "gsod", "--weather", "{dir}/weather", "x.csv" };
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        Result result = run(dir, arguments);
        EXPECT_EQ(result.status, 2);
        // The whole of stderr is compared, so a second message, such as one about the missing
        // source, would fail the case.
        EXPECT_EQ(result.err,
            std::string("sorrelby-cli import: ") + c.err + "\nTry 'sorrelby-cli import --help'.\n");
        // A refused option leaves the weather folder empty.
        EXPECT_EQ(dir.list("weather"), std::vector<std::string> {});
    }
}
