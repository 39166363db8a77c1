// The validate subcommand: its CSV files, plots and summary, and exit statuses.
#include "cli/cli.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sorrelby;

namespace {

// Runs the validate subcommand in process on small station files made in a temporary folder, then
// checks its exit status, its two output texts and the files it leaves. A station file made here
// goes through the fixture into the weather folder, and run() turns a list of arguments into the
// argv that runCli takes. The stations are placed and valued so that the distances and errors can
// be worked by hand. Across the tests, status 0 means a validation or the help text, 1 that no
// station could be validated, and 2 a wrong argument or an unusable folder.
std::string stationFile(
    const std::string& latitude, const std::string& westLongitude, const std::string& tmax)
{
    std::vector<std::string> lines = {
        "Station Lat= " + latitude + " Long= " + westLongitude + " Elev= 250",
        "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH\tWndSpd\tSoil_T\tsolar\tPrecip\tETr",
        "\t\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm",
    };
    // 2001 is not a leap year, so 1 March is day 60 of the year, which 59 + day gives for day 1.
    for (int day = 1; day <= 3; ++day)
        lines.push_back("3 " + std::to_string(day) + " 2001 " + std::to_string(59 + day) + " " + tmax
            + " 3.0 61 2.4 6.125 14.5 0.0 2.2");
    return crlf(lines);
}

/// Two stations 14.8 miles apart near 40 N, 100 W, and one far from both.
struct ValidateFixture {
    // Members are initialised in the order they are declared, so dir has to stay first: weather
    // and out are made inside it.
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    std::string out = dir.makeFolder("out");
    ValidateFixture()
    {
        // Longitudes are written as degrees west without a sign, so 100.0 here comes back as -100
        // in the stations file.
        dir.write("weather/NEAR.TXT", stationFile("40.1", "100.0", "12.5"));
        dir.write("weather/OTHER.TXT", stationFile("39.9", "100.1", "10.0"));
        dir.write("weather/FAR.TXT", stationFile("41.9", "83.9", "20.0"));
    }
};

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Runs "sorrelby-cli validate" with the given arguments and gathers the status and both texts. The
// list is taken by value because argv needs writable characters and the two leading words are put
// into it.
CliResult run(std::vector<std::string> arguments, bool terminal = false)
{
    arguments.insert(arguments.begin(), { "sorrelby-cli", "validate" });
    std::vector<char*> argv;
    // The pointers are taken only after the insert above, which may move the strings. From here to
    // the end of the call the list must not change.
    for (auto& a : arguments)
        argv.push_back(a.data());
    // argv ends with a null pointer, as it does for main, but the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    int status = runCli(static_cast<int>(arguments.size()), argv.data(), out, err, terminal);
    return { status, out.str(), err.str() };
}

} // namespace

TEST(CliValidate, WritesTheCsvFilesThePlotsAndTheSummary)
{
    ValidateFixture f;
    CliResult result = run({ "--weather", f.weather, "--out", f.out }, true);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(f.dir.list("out"),
        (std::vector<std::string> { "validation-mae-distance.png", "validation-scatter.png",
            "validation-stations.csv", "validation-summary.csv" }));
    // Each of the two near stations is the other's only neighbour: Tmax 12.5 against 10.0.
    std::string stations = f.dir.read("out/validation-stations.csv");
    // NEAR is estimated from OTHER alone, so each of the 3 days is off by 10.0 - 12.5 = -2.5. The
    // signed mean is therefore -2.500, and the two measures without a sign are 2.500.
    EXPECT_NE(stations.find("weather,NEAR.TXT,40.1,-100,yes,14.8,1,Tmax,3,2.500,-2.500,2.500,,,\r\n"),
        std::string::npos)
        << stations;
    EXPECT_NE(stations.find("weather,FAR.TXT,41.9,-83.9,no,,,,,,,,,,no other station within 50 miles\r\n"),
        std::string::npos);
    // The pair lies 14.8 miles apart, inside the 10-25 band: 2 stations with 3 days each make 6.
    // NEAR is off by -2.5 and OTHER by +2.5, so the signed mean cancels to 0.00 while the others
    // stay at 2.50.
    EXPECT_NE(result.out.find("weather    Tmax  10-25        2        6     2.50     0.00     2.50"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("1 station was not validated"), std::string::npos);
    // The progress line on a terminal, cleared at the end.
    EXPECT_NE(result.err.find("\r[----"), std::string::npos);
    // The wipe is four bytes: the carriage return, the escape byte, "[" and "K". Nothing may
    // follow it on the error stream.
    EXPECT_EQ(result.err.substr(result.err.size() - 4), "\r\x1b[K");
}

TEST(CliValidate, MissingOutFolderIsMadeWithItsParents)
{
    struct OutCase {
        const char* name;
        std::string weather; // "" for the fixture's folder
        std::string out; // under the fixture's folder
        int status;
        std::string err; // "{dir}" stands for the fixture's folder
        bool made;
    };
    // The first case needs both "results" and "results/2001" made. The second fails because a path
    // cannot go on below a regular file. The third shows that the weather folder is checked before
    // the output folder is made.
    const OutCase cases[] = {
        { "two levels missing", "", "results/2001", 0, "", true },
        { "under a file", "", "weather/NEAR.TXT/results", 2,
            "sorrelby-cli validate: cannot make the output folder \"{dir}weather/NEAR.TXT/results\": Not a "
            "directory\n",
            false },
        // A mistyped input leaves no folder behind.
        { "weather folder missing", "/nonexistent", "results", 2,
            "sorrelby-cli validate: cannot use \"/nonexistent\" as the weather folder: No such file or "
            "directory\n",
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so output made by one cannot satisfy the next.
        ValidateFixture f;
        const std::string out = f.dir.file(c.out);
        CliResult result = run({ "--weather", c.weather.empty() ? f.weather : c.weather, "--out", out });
        EXPECT_EQ(result.status, c.status) << result.err;
        std::string err = c.err;
        // The expected texts have no slash after "{dir}" because folder() already ends with one.
        if (auto at = err.find("{dir}"); at != std::string::npos)
            err.replace(at, 5, f.dir.folder());
        EXPECT_EQ(result.err, err);
        // Looking for the summary file shows that the run wrote into the new folder, not just that
        // the folder was made.
        EXPECT_EQ(f.dir.exists(c.out + "/validation-summary.csv"), c.made);
        if (!c.made) {
            EXPECT_FALSE(f.dir.exists(c.out));
        }
    }
}

TEST(CliValidate, NoStationValidatedIsExitStatusOne)
{
    ValidateFixture f;
    // The nearest pair is 14.8 miles apart, so a limit of 5 leaves each station without a
    // neighbour. The summary file is still written.
    CliResult result = run({ "--weather", f.weather, "--out", f.out, "--distance", "5" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "sorrelby-cli validate: no station could be validated within 5 miles\n");
    EXPECT_TRUE(f.dir.exists("out/validation-summary.csv"));
}

TEST(CliValidate, NoStationValidatedSaysWhy)
{
    // Three stations 6.9 miles apart whose records never meet: each left out is made from two that
    // share no day, which the message says rather than a distance.
    TempDir dir;
    const std::string weather = dir.makeFolder("weather");
    const std::string out = dir.makeFolder("out");
    const char* stations[][3] = { { "A", "40.1", "1" }, { "B", "40.0", "10" }, { "C", "40.2", "20" } };
    for (const auto& [name, latitude, first] : stations) {
        std::vector<std::string> lines
            = { std::string(name) + " Lat= " + latitude + " Long= 100.0 Elev= 250", "labels", "units" };
        // A covers 1 to 3 March, B 10 to 12 and C 20 to 22, so no two of them share a day.
        for (int day = std::stoi(first); day < std::stoi(first) + 3; ++day)
            lines.push_back("3 " + std::to_string(day) + " 2001 " + std::to_string(59 + day)
                + " 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2");
        dir.write("weather/" + std::string(name) + ".TXT", crlf(lines));
    }
    CliResult result = run({ "--weather", weather, "--out", out });
    EXPECT_EQ(result.status, 1);
    // With A left out, the estimate needs B and C together. C starts on 3/20 and B ends on 3/12,
    // so B has neither 3/20 nor 3/19. The message quotes the first station's reason and points to
    // the file for the rest.
    EXPECT_EQ(result.err,
        "sorrelby-cli validate: no station could be validated; A.TXT: the stations within 50 miles have no "
        "day "
        "in common (\""
            + weather
            + "B.TXT\" holds neither the start date 3/20/2001 nor the day before it) (every station's "
              "reason is in validation-stations.csv)\n");
}

TEST(CliValidate, WrongUsage)
{
    struct UsageCase {
        std::vector<std::string> arguments;
        std::string err;
    };
    // The folder "w" is never made, yet the message is about the option, so arguments are judged
    // before the folder is looked at. The last case has well-formed arguments and fails on the
    // folder, hence no "Try" line.
    const UsageCase cases[] = {
        { {}, "sorrelby-cli validate: --weather DIR is required\nTry 'sorrelby-cli validate --help'.\n" },
        { { "--weather", "w", "--distance", "ten" },
            "sorrelby-cli validate: --distance \"ten\": give a whole number of miles above 0\nTry "
            "'sorrelby-cli "
            "validate "
            "--help'.\n" },
        { { "--weather", "w", "--distance", "-5" },
            "sorrelby-cli validate: --distance \"-5\": give a whole number of miles above 0\nTry "
            "'sorrelby-cli validate --help'.\n" },
        { { "--weather", "w", "--distance", "0" },
            "sorrelby-cli validate: --distance \"0\": give a whole number of miles above 0\nTry "
            "'sorrelby-cli validate --help'.\n" },
        { { "--weather", "w", "stray\x1b[2J" },
            "sorrelby-cli validate: unexpected argument stray\\x1b[2J\nTry 'sorrelby-cli validate "
            "--help'.\n" },
        { { "--weather", "w", "--lat", "4" },
            "sorrelby-cli validate: unknown option --lat\nTry 'sorrelby-cli validate --help'.\n" },
        { { "--weather", "w", "--distnce", "4" },
            "sorrelby-cli validate: unknown option --distnce (did you mean --distance?)\nTry 'sorrelby-cli "
            "validate --help'.\n" },
        { { "--weather", "/nonexistent" },
            "sorrelby-cli validate: cannot use \"/nonexistent\" as the weather folder: No such file or "
            "directory\n" },
    };
    for (const auto& c : cases) {
        CliResult result = run(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    // Help needs no --weather, and it goes to standard output with status 0, unlike the errors
    // above.
    CliResult help = run({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--rainfall DIR"), std::string::npos);
}
