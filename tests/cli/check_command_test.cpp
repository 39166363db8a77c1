// The check subcommand: its findings on a terminal and as CSV rows; a run uses a record as it says.
#include "cli/cli.h"
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

// Runs one table of command lines through the check subcommand. Each case is judged by three
// things: the exit status, the first line of stdout and the whole of stderr. The later lines of
// stdout are not compared here, so a change in how findings are worded shows up in the tests below
// instead.
TEST(Cli, CheckSubcommand)
{
    struct CheckCase {
        // Shown by SCOPED_TRACE when an expectation fails, since the cases share the same few
        // checks.
        const char* name;
        // May hold {dir}, which stands for the fixture's own folder and so differs from case to
        // case.
        std::vector<std::string> arguments;
        std::map<std::string, std::string> files; // written into the fixture folder first
        // Over these cases 0 means no findings, 1 warnings alone, and 2 an error finding, a
        // refused command line, a folder that cannot be listed or a CSV file that cannot be made.
        int status;
        const char* outStart; ///< the first line of stdout
        // Compared in full after {dir} is expanded, so an empty string demands that nothing at all
        // was written to stderr. Findings therefore belong on stdout, even when they are errors.
        const char* err;
    };
    const std::string repeated = crlf({ "Station Lat= 40.1 Long= 100.0 Elev= 250", "labels", "units",
        "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2", "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" });
    // The plain fixture counts 4 station files. A case that writes NEAR.TXT replaces one of them
    // and keeps the count at 4, while a new name such as EMPTY.TXT makes it 5. A rainfall gauge is
    // counted in the same total: 4 weather files and GAUGE.TXT give 5.
    const CheckCase cases[] = {
        { "clean folder", { "check", "--weather", "{dir}/weather" }, {}, 0,
            "4 station files, 0 errors, 0 warnings", "" },
        { "a repeated day", { "check", "--weather", "{dir}/weather" }, { { "weather/NEAR.TXT", repeated } },
            1, "4 station files, 0 errors, 1 warnings", "" },
        { "a station without data lines", { "check", "--weather", "{dir}/weather" },
            { { "weather/EMPTY.TXT", crlf({ "Station Lat= 40 Long= 100 Elev= 250", "labels", "units" }) } },
            2, "5 station files, 1 errors, 0 warnings", "" },
        { "rainfall folder too", { "check", "--weather", "{dir}/weather", "--rainfall", "{dir}/rain" },
            { { "rain/GAUGE.TXT",
                crlf({ "Gauge Lat= 40 Long= 100", "Prcp Snow", "in in", "3 1 2001 1 0.5 0" }) } },
            0, "5 station files, 0 errors, 0 warnings", "" },
        { "a control character in a name: a run leaves it out", { "check", "--weather", "{dir}/weather" },
            { { "weather/A\nB.TXT", crlf({ "Station Lat= 41 Long= 101 Elev= 250", "labels", "units" }) } }, 2,
            "5 station files, 1 errors, 0 warnings", "" },
        { "a position off the globe: a run leaves it out", { "check", "--weather", "{dir}/weather" },
            { { "weather/POLE.TXT", crlf({ "Station Lat= 95 Long= 101 Elev= 250", "labels", "units" }) } }, 2,
            "5 station files, 1 errors, 0 warnings", "" },
        { "a record that shares no day with another: a run uses it for the fields it has alone",
            { "check", "--weather", "{dir}/weather" },
            { { "weather/LATER.TXT",
                crlf({ "Station Lat= 10 Long= 50 Elev= 250", "labels", "units",
                    "6 1 2013 152 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" }) } },
            1, "5 station files, 0 errors, 1 warnings", "" },
        { "no weather folder", { "check" }, {}, 2, "",
            "sorrelby-cli check: --weather DIR is required\nTry 'sorrelby-cli check --help'.\n" },
        { "unknown option", { "check", "--weather", "{dir}/weather", "--out", "x" }, {}, 2, "",
            "sorrelby-cli check: unknown option --out\nTry 'sorrelby-cli check --help'.\n" },
        { "mistyped option", { "check", "--weather", "{dir}/weather", "--rianfall", "x" }, {}, 2, "",
            "sorrelby-cli check: unknown option --rianfall (did you mean --rainfall?)\nTry 'sorrelby-cli "
            "check "
            "--help'.\n" },
        { "an argument with a control character, escaped as the run does",
            { "check", "--weather", "{dir}/weather", "x\x1b[2J" }, {}, 2, "",
            "sorrelby-cli check: unexpected argument x\\x1b[2J\nTry 'sorrelby-cli check --help'.\n" },
        { "folder that cannot be listed", { "check", "--weather", "{dir}/gone" }, {}, 2, "",
            "sorrelby-cli check: cannot list the folder \"{dir}/gone/\": No such file or directory\n" },
        { "CSV file that cannot be made: the table still comes",
            { "check", "--weather", "{dir}/weather", "--csv", "{dir}/gone/findings.csv" }, {}, 2,
            "4 station files, 0 errors, 0 warnings",
            "sorrelby-cli check: cannot create \"{dir}/gone/findings.csv\": No such file or directory\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case, so that the files one case adds do not raise the next one's
        // station count.
        CliFixture f;
        for (const auto& [name, bytes] : c.files)
            f.dir.write(name, bytes);
        auto result = runIn(f, c.arguments);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        // With no line end in the output, find gives npos and substr takes the whole text, so a
        // case that prints nothing compares as an empty string.
        EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.outStart);
        EXPECT_EQ(result.err, f.expand(c.err));
    }
}

TEST(Cli, ARecordThatSharesNoDayIsUsedByARunAsTheCheckSays)
{
    // Two archives imported for places far apart: the check warns, and the run near one gets its file.
    CliFixture f;
    f.dir.write("weather/LATER.TXT",
        crlf({ "Station Lat= 10 Long= 50 Elev= 250", "labels", "units",
            "6 1 2013 152 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" }));
    auto check = runIn(f, { "check", "--weather", "{dir}/weather" });
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_NE(check.out.find("a field with it alone in range gets it"), std::string::npos) << check.out;
    // The header's Long= 50 matches --lon -50: station files give western longitudes as positive
    // numbers, the command line as negative ones. With 50 here the field would lie on the other
    // side of the globe from the station.
    auto run
        = runIn(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "10", "--lon", "-50" });
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole list is compared, so the run must leave exactly one field file, named after the
    // latitude and longitude it was given.
    EXPECT_EQ(fieldFiles(f.dir.list("out")), std::vector<std::string> { "10, -50.wth" });
}

TEST(Cli, CheckShowsBadTokensShortAndNamesEscapedOnATerminal)
{
    CliFixture f;
    // A single token of 1,048,576 characters without a space, put where a day line's fifth number
    // belongs.
    const std::string junk(1 << 20, 'x');
    f.dir.write("weather/E\x1b[2J.TXT",
        crlf({ "Station Lat= 41 Long= 101 Elev= 250", "labels", "units",
            "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2",
            "3 2 2001 61 " + junk + " 3.0 61 2.4 6.125 14.5 0.0 2.2" }));
    f.dir.write("weather/LONG.TXT",
        crlf({ "Station Lat= 41 Long= 102 Elev= 250", "labels", "units",
            "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2",
            "3 2 2001 61 " + junk + " 3.0 61 2.4 6.125 14.5 0.0 2.2" }));
    CommandLine command(f, "sorrelby-cli", { "check", "--weather", "{dir}/weather" });
    // The message keeps the token's first 40 characters and puts three dots after them, inside the
    // quotes.
    const std::string shortToken = "\"" + junk.substr(0, 40) + "...\" on line 5 is not a number";
    for (bool terminal : { false, true }) {
        SCOPED_TRACE(terminal);
        std::ostringstream out, err;
        // The last argument says whether the output is a terminal. The status is 2 both times,
        // because the control character in the name is an error whichever way it is shown.
        EXPECT_EQ(runCli(command.argc(), command.argv.data(), out, err, false, terminal), 2);
        const std::string table = out.str();
        // One token printed whole would already pass this limit by more than a million characters.
        EXPECT_LT(table.size(), 4000u);
        EXPECT_NE(table.find(
                      f.expand("{dir}/weather/LONG.TXT line 5: warning: not a number: " + shortToken + "\n")),
            std::string::npos)
            << table;
        EXPECT_NE(table.find(f.expand("{dir}/weather/LONG.TXT: the record ends at line 5: " + shortToken)),
            std::string::npos)
            << table;
        // On a terminal the escape byte becomes the four visible characters \x1b. Otherwise the
        // name keeps its real byte, so a program reading the output can still find the file.
        const std::string name = terminal ? "E\\x1b[2J.TXT" : "E\x1b[2J.TXT";
        EXPECT_NE(table.find(f.expand("{dir}/weather/" + name
                      + ": error: control character in name: its name "
                        "holds a control character\n")),
            std::string::npos)
            << table;
        // True on the left means no escape byte anywhere in the table. That must hold on a
        // terminal, and must not hold otherwise, where the raw name has to appear.
        EXPECT_EQ(table.find('\x1b') == std::string::npos, terminal);
    }
}

TEST(Cli, CheckWritesEveryFindingAsACsvRow)
{
    CliFixture f;
    f.dir.write("weather/NEAR.TXT",
        crlf({ "Station Lat= 40.1 Long= 100.0 Elev= 250", "labels", "units",
            "3 1 2001 60 -99 3.0 61 2.4 6.125 14.5 0.0 2.2",
            "3 3 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" }));
    auto result = runIn(f, { "check", "--weather", "{dir}/weather", "--csv", "{dir}/out/findings.csv" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(f.dir.read("out/findings.csv"),
        f.expand("folder,station,line,date,check,value,severity\r\n"
                 "{dir}/weather/,NEAR.TXT,4,3/1/2001,sentinel value,Tmax -99,warning\r\n"
                 "{dir}/weather/,NEAR.TXT,5,3/2/2001,missing day,1 day missing before 3/3/2001,warning\r\n"));
    EXPECT_EQ(fieldFiles(f.dir.list("out")), std::vector<std::string> { "findings.csv" });
    EXPECT_NE(result.out.find(
                  f.expand("{dir}/weather/NEAR.TXT line 4 (3/1/2001): warning: sentinel value: Tmax -99\n")),
        std::string::npos)
        << result.out;
}

TEST(Cli, CheckLeavesNoCsvFileWhenTheFolderCannotBeListed)
{
    CliFixture f;
    // The folder exists beforehand, so a missing findings.csv can only come from the failed
    // listing and not from a path that could not be written.
    f.dir.makeFolder("out");
    auto result = runIn(f, { "check", "--weather", "{dir}/gone", "--csv", "{dir}/out/findings.csv" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(fieldFiles(f.dir.list("out")), std::vector<std::string> {});
}

TEST(Cli, DamagedSampleStationIsCheckedAndItsShiftReported)
{
    CliFixture f;
    std::string weather = f.dir.makeFolder("samples");
    // Works on copies, as DAYTON.TXT is overwritten with a damaged text below.
    for (const auto& entry : std::filesystem::directory_iterator(SORRELBY_SAMPLES "/weather"))
        std::filesystem::copy_file(entry.path(), weather + entry.path().filename().string());
    std::string dayton = f.dir.read("samples/DAYTON.TXT");
    // Gives a line's offset and its length with the closing CR LF. The search includes the CR LF
    // before the line, so the start must open a line after the first; adding 2 steps over that CR
    // LF.
    auto lineOf = [&](const std::string& start) {
        auto at = dayton.find("\r\n" + start) + 2;
        return std::make_pair(at, dayton.find("\r\n", at) + 2 - at);
    };
    auto [missingAt, missingLength] = lineOf("    3  10 1990");
    auto [repeatAt, repeatLength] = lineOf("    6   1 1991");
    auto [sentinelAt, sentinelLength] = lineOf("    7   4 1992");
    auto [coldAt, coldLength] = lineOf("    8   1 1992");
    // Joined from pieces of the undamaged text, so the four offsets stay valid and must rise in
    // file order. The 3/10/1990 line is left out, 6/1/1991 comes twice, and two lines are
    // replaced. The doubled line makes up for the dropped one, so lines after it keep their old
    // numbers.
    std::string damaged = dayton.substr(0, missingAt)
        + dayton.substr(missingAt + missingLength, repeatAt - missingAt - missingLength)
        + dayton.substr(repeatAt, repeatLength) + dayton.substr(repeatAt, sentinelAt - repeatAt)
        + "    7   4 1992 186  -99.0   18.3   70.0    2.0   25.0   20.00   0.00   5.00\r\n"
        + dayton.substr(sentinelAt + sentinelLength, coldAt - sentinelAt - sentinelLength)
        + "    8   1 1992 214   12.0   18.3   70.0    2.0   25.0   20.00   0.00   5.00\r\n"
        + dayton.substr(coldAt + coldLength);
    // Leaves 6 of the last line's 12 numbers and no line end.
    damaged = damaged.substr(0, damaged.rfind("   12  31 1993")) + "   12  31 1993 365    0.6   -8.3";
    f.dir.write("samples/DAYTON.TXT", damaged);

    auto check = runIn(f, { "check", "--weather", "{dir}/samples", "--csv", "{dir}/out/check.csv" });
    EXPECT_EQ(check.status, 1) << check.err;
    std::string csv = f.dir.read("out/check.csv");
    for (const char* row : { ",DAYTON.TXT,72,3/10/1990,missing day,1 day missing before 3/11/1990,warning",
             ",DAYTON.TXT,520,6/1/1991,repeated day,6/1/1991 again,warning",
             ",DAYTON.TXT,919,7/4/1992,sentinel value,Tmax -99,warning",
             ",DAYTON.TXT,947,8/1/1992,Tmax below Tmin,Tmax 12 < Tmin 18.3,warning",
             ",DAYTON.TXT,1464,,cut-off line,line 1464 holds 6 of the 12 numbers of a day line and the "
             "file ends there,warning" })
        EXPECT_NE(csv.find(row), std::string::npos) << row << "\n" << csv;
    f.dir.write("samples/EMPTY.TXT", crlf({ "Station Lat= 39.0 Long= 84.0 Elev= 250", "labels", "units" }));
    EXPECT_EQ(runIn(f, { "check", "--weather", "{dir}/samples" }).status, 2);
    // Taken out again so that the runs below see only the samples and the damaged Dayton file.
    std::filesystem::remove(weather + "EMPTY.TXT");

    // A field with Dayton the nearest of three stations: its file is written as it always was, and the shift
    // is told.
    std::string plain = f.dir.makeFolder("plain");
    auto run = runIn(f,
        { "--weather", "{dir}/samples", "--out", "{dir}/out", "--distance", "80", "--lat", "40.5", "--lon",
            "-84.1", "--report", "{dir}/report.csv" });
    auto without = runIn(f,
        { "--weather", "{dir}/samples", "--out", "{dir}/plain", "--distance", "80", "--lat", "40.5", "--lon",
            "-84.1" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(without.status, 0);
    // Asking for a report must change neither the field file nor, as the next check shows, the
    // messages.
    EXPECT_EQ(f.dir.read("out/40.5, -84.1.wth"), f.dir.read("plain/40.5, -84.1.wth"));
    EXPECT_EQ(run.err, without.err);
    EXPECT_NE(without.err.find("40.5, -84.1: warning: the stations' dates differ on "), std::string::npos)
        << without.err;
    EXPECT_NE(
        without.err.find(
            " day lines from 3/10/1990: the line of DAYTON.TXT dated 3/11/1990 is paired with 3/10/1990"),
        std::string::npos)
        << without.err;
    std::string report = f.dir.read("report.csv");
    // The last line, cut off by the end of the file, ends the record a day early: cut short, and why.
    EXPECT_NE(report.find("\r\n\"40.5, -84.1\",40.5,-84.1,cut short,\"40.5, -84.1.wth\",DAYTON.TXT,"),
        std::string::npos)
        << report;
    // A quote inside a quoted CSV field is doubled, so the quoted path shows two at each end.
    EXPECT_NE(report.find(",3/10/1990,DAYTON.TXT,0,,,0,0,\"cannot read \"\"" + f.dir.path().string()
                  + "/samples/DAYTON.TXT\"\": the day line on line 1464 ends with the file before it holds "
                    "all its numbers\",,0\r\n"),
        std::string::npos)
        << report;
    EXPECT_NE(
        without.err.find("40.5, -84.1: warning: the record is cut short: cannot read \""), std::string::npos)
        << without.err;
    // The four years hold 365 + 365 + 366 + 365 = 1461 days. The dropped and the doubled line
    // cancel out in the count, and the cut-off last line costs one day, which leaves 1460.
    EXPECT_NE(without.err.find("; 1460 of the 1461 days the stations share were written"), std::string::npos)
        << without.err;
}
