// The map subcommand: the PNG or SVG map, a field left off, and the stations a run would choose.
#include "cli/cli.h"
#include "core/number_forms.h"
#include "run/field_map.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorrelby;

namespace {

// What one call left behind: its exit status and the text of both streams, so that tests can
// compare whole messages.
struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Calls the program's entry function inside the test process, catching its output in string
// streams. The arguments are taken by value because the program name is put in front of them.
CliResult runCliWith(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "sorrelby-cli");
    std::vector<char*> argv;
    // The pointers lead into the strings of the vector, so the insertion has to come first:
    // growing the vector afterwards could move the strings and leave argv dangling.
    for (auto& a : arguments)
        argv.push_back(a.data());
    // A null pointer ends argv as it does for main. The count passed on is taken from the strings,
    // so it leaves this entry out.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    int status = runCli(static_cast<int>(arguments.size()), argv.data(), out, err, false);
    return { status, out.str(), err.str() };
}

// Puts the subcommand in front, and runCliWith then puts the program name before that, giving
// "sorrelby-cli map ...".
CliResult runMap(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "map");
    return runCliWith(std::move(arguments));
}

const std::string samples = SORRELBY_SAMPLES;

/// The fields of a CSV line (quotes doubled inside quoted fields).
std::vector<std::string> csvFields(const std::string& line)
{
    // Starting with one empty field means that even an empty line yields a field, and that n
    // commas outside quotes yield n + 1 fields.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // The doubled quote has to be tested before the single one, which would otherwise end the
        // quoted part. So "a ""b""" gives a "b", the ++i stepping over the second quote of each
        // pair. Carriage returns are dropped, as std::getline leaves them at the end of CRLF
        // lines.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else if (c != '\r')
            fields.back() += c;
    }
    return fields;
}

} // namespace

TEST(CliMap, WritesThePngOrSvgMap)
{
    TempDir dir;
    // The start member holds the bytes the written file must begin with, which tells the format by
    // content rather than by file name.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string file;
        std::string start;
    };
    // The upper-case ending of list.SVG checks that the format is chosen whatever the case of the
    // extension.
    const Case cases[] = {
        { "one field as PNG", { "--lat", "41.2", "--lon", "-83.6" }, "one.png", "\x89PNG\r\n" },
        { "a list with a field selected as SVG",
            { "--fields", samples + "/fields.xlsx", "--select", "1207", "--rainfall", samples + "/rainfall" },
            "list.SVG", "<?xml" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = { "--weather", samples + "/weather", "--out", dir.file(c.file) };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CliResult result = runMap(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(dir.read(c.file).substr(0, c.start.size()), c.start);
    }
    EXPECT_NE(dir.read("list.SVG").find("<title>Map of fields and stations</title>"), std::string::npos);
    // Comparing the whole listing also fails if a run leaves some extra file beside its map.
    EXPECT_EQ(dir.list(), (std::vector<std::string> { "list.SVG", "one.png" }));
}

TEST(CliMap, AFieldThatCannotBeReadIsLeftOffAndSaidSo)
{
    TempDir dir;
    // The header counts as row 1, so A is row 2, B row 3 and C row 4. B has no number for its
    // latitude, and C has one that is out of range.
    const std::string list
        = dir.write("fields.csv", "name,latitude,longitude\r\nA,41.2,-83.6\r\nB,north,-83\r\nC,95,-83\r\n");
    CliResult result = runMap(
        { "--weather", samples + "/weather", "--fields", list, "--select", "A", "--out", dir.file("m.png") });
    // Fields left off are no failure: the status stays 0 and the map is still written. B and C are
    // reported even though only A is selected.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
        "sorrelby-cli map: left off the map: \"" + list
            + "\" row 3: the latitude \"north\" is not a number\n"
              "sorrelby-cli map: left off the map: \""
            + list + "\" row 4: the latitude \"95\" lies outside -90 to 90\n");
    EXPECT_TRUE(dir.exists("m.png"));
}

TEST(CliMap, WrongUsage)
{
    const std::string weather = samples + "/weather";
    // Ends the messages about how the options are used. The last two cases go without it, since
    // there the options are well formed but name a folder or field that is not found.
    const std::string again = "\nTry 'sorrelby-cli map --help'.\n";
    struct UsageCase {
        std::vector<std::string> arguments;
        std::string err;
    };
    const UsageCase cases[] = {
        { { "--out", "m.png", "--lat", "40", "--lon", "-84" }, "--weather DIR is required" + again },
        { { "--weather", weather, "--lat", "40", "--lon", "-84" }, "--out FILE is required" + again },
        { { "--weather", weather, "--lat", "40", "--lon", "-84", "--out", "m.jpg" },
            "--out \"m.jpg\": the map is written as FILE.png or FILE.svg" + again },
        { { "--weather", weather, "--out", "m.png" },
            "give --lat and --lon (one field) or --fields FILE (a list)" + again },
        { { "--weather", weather, "--lat", "40", "--out", "m.png" }, "--lat and --lon go together" + again },
        { { "--weather", weather, "--lat", "91", "--lon", "-84", "--out", "m.png" },
            "--lat \"91\": give a latitude from -90 to 90" + again },
        { { "--weather", weather, "--lat", "north", "--lon", "-84", "--out", "m.png" },
            "--lat \"north\": give a latitude from -90 to 90" + again },
        { { "--weather", weather, "--lat", "40", "--lon", "-84", "--distance", "0", "--out", "m.png" },
            "--distance \"0\": give a whole number of miles above 0" + again },
        { { "--weather", weather, "--lat", "40", "--lon", "-84", "--distance", "12.5", "--out", "m.png" },
            "--distance \"12.5\": give a whole number of miles above 0" + again },
        { { "--weather", weather, "--lat", "40", "--lon", "-84", "--select", "1207", "--out", "m.png" },
            "--select needs --fields" + again },
        { { "--weather", weather, "--lat", "40", "--lon", "-84", "--fields", "f.csv", "--out", "m.png" },
            "give either --lat and --lon or --fields, not both" + again },
        { { "--weather", weather, "--lat", "40", "--lon", "-84", "--distnce", "4", "--out", "m.png" },
            "unknown option --distnce (did you mean --distance?)" + again },
        { { "--weather", "/nonexistent", "--lat", "40", "--lon", "-84", "--out", "m.png" },
            "cannot use \"/nonexistent\" as the weather folder: No such file or directory\n" },
        { { "--weather", weather, "--fields", samples + "/fields.xlsx", "--select", "Nowhere", "--out",
              "/tmp/m.png" },
            "--select \"Nowhere\": no field of that name in \"" + samples + "/fields.xlsx\"\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        CliResult result = runMap(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "sorrelby-cli map: " + c.err);
        EXPECT_EQ(result.out, "");
    }
    CliResult help = runMap({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--out FILE"), std::string::npos);
    // The misspelt subcommand goes through runCliWith, because runMap would put a correct "map"
    // before it.
    EXPECT_NE(runCliWith({ "mpa" }).err.find("(did you mean map?)"), std::string::npos);
}

// The map's stations, distances and weights are those a run writes into its report.
TEST(CliMap, ChoosesTheStationsAndWeightsOfARun)
{
    struct Case {
        const char* distance;
        bool rainfall;
        bool gaugesSomewhere; ///< some field takes its rainfall from gauges
    };
    for (const Case& c :
        { Case { "50", false, false }, Case { "80", true, true }, Case { "120", true, true } }) {
        SCOPED_TRACE(std::string(c.distance) + (c.rainfall ? " with rain gauges" : ""));
        TempDir dir;
        // There is no subcommand here, so this is a run and not a map, and --out names a folder.
        std::vector<std::string> arguments = { "--weather", samples + "/weather", "--out",
            dir.makeFolder("out"), "--fields", samples + "/fields.xlsx", "--distance", c.distance,
            "--no-model", "--report", dir.file("report.csv") };
        if (c.rainfall)
            arguments.insert(arguments.end(), { "--rainfall", samples + "/rainfall" });
        // The result is not looked at here. A run that writes no report leaves nothing to read
        // below, and the count of compared rows then falls short of the number of fields.
        runCliWith(arguments);

        // Takes the same folders and distance limit as the run above, so that both choose from the
        // same stations.
        FieldMapStations stations(
            samples + "/weather", c.rainfall ? samples + "/rainfall" : "", std::stod(c.distance));
        std::vector<std::string> leftOff;
        const auto fields = readMapFields(samples + "/fields.xlsx", leftOff);
        EXPECT_EQ(leftOff, std::vector<std::string> {});
        std::ifstream report(dir.file("report.csv"));
        std::string line;
        // Skips the header line of the report.
        std::getline(report, line);
        int compared = 0, withGauges = 0;
        while (std::getline(report, line)) {
            const auto row = csvFields(line);
            SCOPED_TRACE(row[0]);
            auto field = std::find_if(
                fields.begin(), fields.end(), [&](const MapField& f) { return f.name == row[0]; });
            // Has to be an ASSERT: it leaves the test before the end iterator would be
            // dereferenced.
            ASSERT_NE(field, fields.end());
            const FieldChoice choice = stations.choose(field->latitude, field->longitude);
            // Columns 5 to 13 the stations, 14 to 22 the rain gauges: name, distance, weight.
            auto expectColumns = [&](const std::vector<ChosenStation>& chosen, std::size_t first) {
                // Three slots of three columns each, counted from 0. With first = 14 the slots
                // begin at 14, 17 and 20, so the last weight is row[22] and a row needs at least
                // 23 fields.
                for (std::size_t i = 0; i < 3; ++i) {
                    const std::size_t at = first + 3 * i;
                    // Fewer than three chosen stations leave the later slots blank. With two
                    // stations and first = 5, the name in column 11 must be empty.
                    if (i >= chosen.size()) {
                        EXPECT_EQ(row[at], "");
                        continue;
                    }
                    // A choice holds an index into the list of stations, and rain gauges are
                    // looked up in that same list.
                    EXPECT_EQ(row[at], stations.stations()[chosen[i].station].name);
                    // Compared as text, so the rounding must agree too: one decimal for distances
                    // and four for weights.
                    EXPECT_EQ(row[at + 1], fixedForm(chosen[i].distance, 1));
                    EXPECT_EQ(row[at + 2], fixedForm(chosen[i].weight, 4));
                }
            };
            expectColumns(choice.stations, 5);
            expectColumns(choice.gauges, 14);
            ++compared;
            withGauges += !choice.gauges.empty();
        }
        // Every field of the list must have had its row, so a missing or shortened report cannot
        // pass.
        EXPECT_EQ(compared, static_cast<int>(fields.size()));
        // Makes sure that the gauge columns were really put to the test where gauges are expected,
        // and that none turn up without a rainfall folder.
        EXPECT_EQ(withGauges > 0, c.gaugesSomewhere);
    }
}

TEST(CliMap, AFieldAndItsStationAcrossTheDateLineAreDrawnSideBySide)
{
    // The field at 179.95 W and its station at 179.9 E (held as -179.9 degrees west), 9.9 miles apart.
    TempDir dir;
    // The file counts longitude positive to the west, the opposite of --lon, so -179.9 here is
    // 179.9 E. The two points are 0.15 degrees apart across the date line, but 359.85 if the
    // longitudes are simply subtracted.
    dir.write("weather/FIJI.TXT",
        "FIJI  Latitude = -17.0  Longitude = -179.9  Elevation = 5\r\nlabels\r\nunits\r\n"
        "1 1 2000 1 30 20 80 2 25 20 0 5\r\n");
    for (const char* name : { "map.svg", "map.png" }) {
        CliResult result = runMap({ "--weather", dir.file("weather"), "--lat", "-17", "--lon", "-179.95",
            "--out", dir.file(name) });
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // The scale bar fits the 50-mile limit, not the width of the world.
    const std::string svg = dir.read("map.svg");
    // The match keeps iterators into svg, so that string has to outlive it. scale[1] is the number
    // alone, and scale[0] the whole label.
    std::smatch scale;
    ASSERT_TRUE(std::regex_search(svg, scale, std::regex(">([0-9.]+) miles?<")));
    EXPECT_LE(std::stod(scale[1]), 50) << scale[0];
    // The line to the station is a short one in the middle of the map, not one across it.
    const QImage image(QString::fromStdString(dir.file("map.png")));
    ASSERT_FALSE(image.isNull());
    // Only pixels of exactly this colour count as the station line, so a change of the drawn
    // colour has to be made here as well.
    const QColor line(31, 90, 180);
    // These starting values mean "nothing found": without a matching pixel right stays below left,
    // and the ASSERT after the loops stops the test.
    int left = image.width(), right = -1;
    // Only the middle third of the rows is searched, so the same colour nearer the top or bottom
    // does not widen the span.
    for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == line) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    // For an image 1000 pixels wide, the line must span less than 100 pixels and have its middle
    // between 400 and 600.
    EXPECT_LT(right - left, image.width() / 10);
    EXPECT_NEAR((left + right) / 2.0, image.width() / 2.0, image.width() / 10.0);
}

TEST(CliMap, AFullDiskIsSaidAsEveryFailedWriteAndLeavesNoFile)
{
    // The program in a child whose files may hold no more than 8 KiB, as a full disk would take them.
    TempDir dir;
    const std::string out = dir.file("map.png");
    const std::string errors = dir.file("stderr");
    const std::string weather = samples + "/weather";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
    // process. Both the ignored signal and the limit carry over through execl.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit also applies to the file that takes stderr, so the message must fit in 8192
        // bytes while the map must need more.
        const rlimit limit { 8192, 8192 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The new program writes to a real descriptor, so its messages are caught in a file. execl
        // returns only on failure; _exit then ends the child without running the destructors and
        // exit handlers copied from the test, and 127 cannot be mistaken for the expected 2.
        int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::execl(SORRELBY_CLI, SORRELBY_CLI, "map", "--lat", "41.2", "--lon", "-83.6", "--weather",
            weather.c_str(), "--out", out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child exited by itself; one killed by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(dir.read("stderr"), "sorrelby-cli map: cannot write \"" + out + "\": File too large\n");
    // Only the captured messages remain, so the partly written map must be gone, under its own
    // name or any other.
    EXPECT_EQ(dir.list(), std::vector<std::string> { "stderr" });
}
