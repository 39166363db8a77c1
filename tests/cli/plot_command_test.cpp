// The plot subcommand: its table of arguments and its help.
#include "cli/cli.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sorrelby;

namespace {

/// Three days of a field made from two stations, and the two stations.
struct PlotFixture {
    // The fixture puts only the folders out and weather in here; the table test counts other names
    // in it as pictures.
    TempDir dir;
    PlotFixture()
    {
        // The field's lines hold no day of the year, its stations' do.
        auto file = [](const std::string& lineOne, bool dayOfYear) {
            // Joins one line with tabs, leaving out the day of the year for the field:
            // "2\t28\t2000", then "\t59" for a station only, then the values.
            auto day = [dayOfYear](const char* date, const char* doy, const char* values) {
                return std::string(date) + (dayOfYear ? std::string("\t") + doy : "") + "\t" + values;
            };
            // The days cross the end of February in a leap year, so February 29 is day 60 and
            // March 1 is day 61.
            return crlf(
                { lineOne, "Month Day Year DOY   Tmax   Tmin     RH WndSpd Soil_T  solar Precip    ETr",
                    "                       oC     oC      %    m/s     oC  MJ/m2     mm     mm",
                    day("2\t28\t2000", "59", "5.5\t-1.0\t80\t2.0\t1.000\t8.000\t0.0\t0.5"),
                    day("2\t29\t2000", "60", "7.2\t0.5\t81\t2.1\t1.100\t8.100\t12.7\t0.6"),
                    day("3\t1\t2000", "61", "-2.0\t-8.5\t82\t2.2\t1.200\t8.200\t3.0\t0.7") });
        };
        // The first line names A.TXT and B.TXT. With --stations the command looks for these names
        // in the --weather folder, as the case that expects a failure to open out/A.TXT shows.
        dir.write("out/North.txt",
            file("North, Lat(deg)=40, Long(deg)=-83, Elev(m)=250, interpolated from 2 stations: A.TXT, "
                 "3.0miles; B.TXT, 4.5miles; ",
                false));
        dir.write("weather/A.TXT", file("A  Latitude = 40.0  Longitude = 83.0  Elevation = 250", true));
        dir.write("weather/B.TXT", file("B  Latitude = 40.1  Longitude = 83.0  Elevation = 250", true));
    }
};

// Unlike the expected texts in the table, err holds real paths; the test expands the expected text
// before it compares.
struct CliResult {
    int status;
    std::string out;
    std::string err;
};

std::string inDir(std::string text, const std::string& dir)
{
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir);
    return text;
}

// Runs the command inside the test process, with an argument array built as main would receive it
// and both outputs caught in strings.
CliResult run(const PlotFixture& f, std::vector<std::string> arguments)
{
    // The program name goes in before any pointer is taken: growing the vector later could move
    // the strings that argv points into.
    arguments.insert(arguments.begin(), "sorrelby-cli");
    std::vector<char*> argv;
    for (auto& a : arguments) {
        // Expanded before data() is taken, since the replacement may move the string's buffer.
        a = inDir(a, f.dir.path().string());
        argv.push_back(a.data());
    }
    // Ends the array as argv requires. It is not counted in the argument count, which comes from
    // arguments.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    int status = runCli(static_cast<int>(arguments.size()), argv.data(), out, err, false);
    return { status, out.str(), err.str() };
}

} // namespace

TEST(CliPlot, TableOfArguments)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        // Null where the message is checked only for its suggestion, as for the mistyped
        // subcommand.
        const char* err;
        const char* written; ///< the picture written, or null
        const char* starts; ///< its first bytes
    };
    // Mistakes in the plot arguments are expected to end with the hint to try --help; failures to
    // open, write or create a file give their message alone.
    const Case cases[] = {
        { "PNG", { "plot", "{dir}/out/North.txt", "--out", "{dir}/north.png" }, 0, "", "north.png",
            "\x89PNG" },
        { "SVG with the stations, the file after the options",
            { "plot", "--out", "{dir}/north.svg", "--stations", "--weather", "{dir}/weather",
                "{dir}/out/North.txt" },
            0, "", "north.svg", "<?xml" },
        { "a file that is not there", { "plot", "{dir}/out/South.txt", "--out", "{dir}/south.png" }, 2,
            "sorrelby-cli plot: cannot open \"{dir}/out/South.txt\": No such file or directory\n", nullptr,
            nullptr },
        { "a station the file names is not in the folder",
            { "plot", "{dir}/out/North.txt", "--out", "{dir}/north.png", "--stations", "--weather",
                "{dir}/out" },
            2, "sorrelby-cli plot: cannot open \"{dir}/out/A.TXT\": No such file or directory\n", nullptr,
            nullptr },
        { "a picture of another kind", { "plot", "{dir}/out/North.txt", "--out", "{dir}/north.jpg" }, 2,
            "sorrelby-cli plot: cannot write \"{dir}/north.jpg\": the name ends neither in .png nor in "
            ".svg\n",
            nullptr, nullptr },
        { "a folder that is not there", { "plot", "{dir}/out/North.txt", "--out", "{dir}/gone/north.png" }, 2,
            "sorrelby-cli plot: cannot create \"{dir}/gone/north.png\": No such file or directory\n", nullptr,
            nullptr },
        { "no --out", { "plot", "{dir}/out/North.txt" }, 2,
            "sorrelby-cli plot: --out FILE.png or --out FILE.svg is required\nTry 'sorrelby-cli plot "
            "--help'.\n",
            nullptr, nullptr },
        { "--stations without its folder",
            { "plot", "{dir}/out/North.txt", "--out", "{dir}/n.png", "--stations" }, 2,
            "sorrelby-cli plot: --stations needs --weather DIR, the folder of the stations the file names\n"
            "Try 'sorrelby-cli plot --help'.\n",
            nullptr, nullptr },
        { "two files", { "plot", "{dir}/out/North.txt", "{dir}/out/North.txt", "--out", "{dir}/n.png" }, 2,
            "sorrelby-cli plot: unexpected argument {dir}/out/North.txt: one file is plotted at a time\n"
            "Try 'sorrelby-cli plot --help'.\n",
            nullptr, nullptr },
        { "a mistyped option", { "plot", "{dir}/out/North.txt", "--statoins" }, 2,
            "sorrelby-cli plot: unknown option --statoins (did you mean --stations?)\n"
            "Try 'sorrelby-cli plot --help'.\n",
            nullptr, nullptr },
        { "a mistyped subcommand", { "plto", "{dir}/out/North.txt" }, 2, nullptr, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that a picture written by one case is not counted in the
        // next.
        PlotFixture f;
        CliResult result = run(f, c.arguments);
        EXPECT_EQ(result.status, c.status);
        if (c.err)
            EXPECT_EQ(result.err, inDir(c.err, f.dir.path().string()));
        else
            EXPECT_NE(result.err.find("(did you mean plot?)"), std::string::npos) << result.err;
        // Collects whatever the run added beside the fixture's two folders, so a file under an
        // unexpected name fails the case as well.
        std::vector<std::string> pictures;
        for (const auto& name : f.dir.list())
            if (name != "out" && name != "weather")
                pictures.push_back(name);
        if (c.written) {
            EXPECT_EQ(pictures, std::vector<std::string> { c.written });
            // With position 0, rfind tests only the start of the text, so 0 means the file begins
            // with these bytes and npos means it does not.
            EXPECT_EQ(f.dir.read(c.written).rfind(c.starts, 0), 0u);
        } else {
            // A refused run must not leave a picture behind, not even an unfinished one.
            EXPECT_TRUE(pictures.empty());
        }
    }
}

// The general help has to list plot, and plot's own help has to work without a file or --out, end
// with 0 and go to the normal output.
TEST(CliPlot, HelpNamesTheSubcommand)
{
    PlotFixture f;
    CliResult main = run(f, { "--help" });
    EXPECT_NE(main.out.find("sorrelby-cli plot FILE --out FILE.png|FILE.svg"), std::string::npos);
    CliResult own = run(f, { "plot", "--help" });
    EXPECT_EQ(own.status, 0);
    // The usage has to come first, with nothing printed before it.
    EXPECT_EQ(own.out.rfind("Usage:\n  sorrelby-cli plot FILE", 0), 0u) << own.out;
}
