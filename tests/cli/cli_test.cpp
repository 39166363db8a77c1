/*
 * Drives the command-line program two ways and compares exit status, both output streams and the
 * files left behind. Most tests call runCli inside the test process with string streams; the
 * others fork and execute the built program, where real pipes, signals, standard input and
 * leftovers of a killed run matter. Both ways share a fixture of temporary folders and small
 * station files, whose path stands as {dir} in arguments and expected texts until it is expanded.
 * Later groups compare whole folders and reports byte for byte: sharded, resumed or concurrent
 * runs against a single reference run. Folder listings usually go through a filter that drops the
 * run record, so a test that cares about hidden files must know what the filter hides.
 */
#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/run_identity.h"
#include "core/errors.h"
#include "engine/files/output_file.h"
#include "engine/files/work_files.h"
#include "engine/files/work_folder.h"
#include "run/csv_field_list.h"
#include "run/run_report.h"
#include "tests/support/expect_throw.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorrelby;

namespace {

// Builds the text of one small station file: a position line, two heading lines and three day
// lines. The longitude is written positive towards the west, so a station given "100.0" here is
// the one near a field asked for with --lon -100.
std::string stationFile(const std::string& latitude, const std::string& westLongitude)
{
    std::vector<std::string> lines = {
        "Station Lat= " + latitude + " Long= " + westLongitude + " Elev= 250",
        "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH\tWndSpd\tSoil_T\tsolar\tPrecip\tETr",
        "\t\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm",
    };
    // Dates run from 1 to 3 March 2001. January and February of that year have 31 + 28 = 59 days,
    // so the day-of-year column is 59 + day: 60, 61 and 62.
    for (int day = 1; day <= 3; ++day)
        lines.push_back("3 " + std::to_string(day) + " 2001 " + std::to_string(59 + day)
            + " 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2");
    return crlf(lines);
}

/// A folder with a weather folder of two stations near 40 N, 100 W (and two near fields of the
/// sample workbook), an empty output folder and an empty folder.
struct CliFixture {
    // Must stay the first member. The folders below are made by calls on it in their initializers,
    // which run in the order of declaration, and it is destroyed last, after the strings that name
    // its folders.
    TempDir dir;
    // Holds the path that makeFolder returns. Tests append file names straight to such a path, as
    // in work + "temp.~" further down, so they rely on it ending in a separator.
    std::string weather = dir.makeFolder("weather");
    std::string out = dir.makeFolder("out");
    std::string empty = dir.makeFolder("empty");

    // Writes four stations, a number the check tests count on: they expect "4 station files" for
    // the untouched folder and 5 after one more is added. OTHER.txt has its extension in small
    // letters and is counted like the rest. The two near 40, -100 lie on opposite sides of that
    // point.
    CliFixture()
    {
        dir.write("weather/NEAR.TXT", stationFile("40.1", "100.0"));
        dir.write("weather/OTHER.txt", stationFile("39.9", "100.1"));
        dir.write("weather/PALMYRA.TXT", stationFile("41.9", "83.9"));
        dir.write("weather/MEDINA.TXT", stationFile("41.1", "81.8"));
    }

    /// Replaces {dir} in an argument with the fixture's folder.
    std::string expand(std::string text) const
    {
        // Searches from the start after each replacement until no marker is left, so a text may
        // hold several. The 5 is the length of "{dir}". The loop ends because the path put in does
        // not itself contain the marker.
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, dir.path().string());
        return text;
    }
};

// What one call of the command gave: the returned status and the two streams as text. The streams
// hold real paths, so an expected text with {dir} in it has to be expanded before it is compared.
struct CliResult {
    int status;
    std::string out;
    std::string err;
};

/// A program name and expanded arguments as argv: the texts, and pointers into them ended by null.
struct CommandLine {
    // Owns the characters that argv points to. It may not grow or be changed once the pointers are
    // taken: a growing vector moves its strings, and a short string keeps its characters inside
    // the moved object.
    std::vector<std::string> texts;
    // Pointers in the same order as texts, plus the closing null. They are not const because
    // main-style argument vectors are char*, which both runCli and execv are given here.
    std::vector<char*> argv;

    // Expands {dir} in the arguments but leaves the program name as it is. The fixture is needed
    // only during construction, since the expanded copies are kept in texts.
    CommandLine(const CliFixture& f, std::string program, const std::vector<std::string>& arguments)
    {
        texts.push_back(std::move(program));
        for (auto& a : arguments)
            texts.push_back(f.expand(a));
        // A second loop rather than one: the addresses are taken only after the last push_back
        // into texts, when the strings no longer move.
        for (auto& t : texts)
            argv.push_back(t.data());
        // execv finds the end of the arguments by this null pointer, and argv[argc] is null for a
        // normal main as well. It is not counted by argc().
        argv.push_back(nullptr);
    }
    // A copied object would keep pointers into the strings of the object it was copied from, and
    // they would dangle once that one is gone. Hence neither copying nor assignment is allowed.
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
    // Counts texts, not argv, which is one longer because of its null. For a program name and two
    // arguments this gives 3 while argv holds 4 pointers.
    int argc() const { return static_cast<int>(texts.size()); }
};

// Runs the command within the test process, as if its output did not go to a terminal, and
// collects both streams. A crash or an _exit in the command would therefore end the whole test
// program; tests of signals and kills use a child process instead.
CliResult runIn(const CliFixture& f, std::vector<std::string> arguments)
{
    CommandLine command(f, "sorrelby-cli", arguments);
    std::ostringstream out, err;
    // The fifth argument tells the command whether it writes to a terminal; false keeps the
    // progress bar and the bell out of err, so texts can be compared whole.
    // ProgressLineOnATerminal passes true. The command object must live until this call returns,
    // as argv points into it.
    int status = runCli(command.argc(), command.argv.data(), out, err, false);
    return { status, out.str(), f.expand(err.str()) };
}

// Path of a file in the fixtures folder of the source tree, not in the temporary folder. Being
// absolute or build-given, it holds no {dir} and passes through expand unchanged.
std::string fixture(const std::string& name) { return std::string(SORRELBY_FIXTURES) + "/" + name; }

/// A folder's names without the run record that every list run leaves in its output folder.
std::vector<std::string> fieldFiles(std::vector<std::string> names)
{
    // Keeps the order of the names that stay, which matters because callers compare the result
    // with lists written in sorted order. Only the run record is dropped: other hidden files still
    // show, so a stray one fails the comparison.
    names.erase(std::remove(names.begin(), names.end(), runRecordName), names.end());
    return names;
}

} // namespace

// Each case is one command line on a fresh fixture, checked for its status, both streams and the
// names in the output folder. The cases fix the meaning of the status: 2 when the command is
// refused before any field, 1 when a field failed or no file at all was made, 0 otherwise. A list
// with two fields written and one out of range of the stations thus ends with 0, while a single
// field out of range ends with 1.
TEST(Cli, TableOfArguments)
{
    // How a case's err compares: the whole text, or its start when the rest quotes a system error.
    enum class ErrMatch { whole, prefix };
    // One row of the table. Arguments, expected err and nothing else may contain {dir}; file names
    // in files are relative to the fixture folder, and files named as a fixture station replace
    // that station.
    struct CliCase {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> files; // written into the fixture folder first
        int status;
        std::string out;
        std::string err;
        // Names expected in the output folder, in sorted order, without the run record. An empty
        // list is a real check too: it says that the refused or failed command left no field file.
        std::vector<std::string> outputs;
        // Defaults to the whole text, so a case sets it only when the end of the message depends
        // on the system. With prefix, a case cannot notice extra messages after the part it gives.
        ErrMatch errIs = ErrMatch::whole;
    };
    const std::string csvHeader = "name,latitude,longitude\r\n";
    // The longest name a field's file can have, and one byte more.
    const std::string longest(251, 'n');
    // A field's file adds a four-byte ending such as .wth or .txt. 251 + 4 = 255 bytes is the
    // longest name that common Linux file systems accept; 252 + 4 = 256 is refused with "File name
    // too long".
    const std::string tooLong(252, 'n');
    std::string wideTooLong;
    // The letter takes two bytes in UTF-8, so 126 of them make 252 bytes. The name has far fewer
    // letters than the limit and is still too long, which shows that bytes are counted and not
    // characters.
    for (int i = 0; i < 126; ++i)
        wideTooLong += "\u00e9";
    // The common ending of the messages about names that cannot be file names. It begins with a
    // space because the cases put it right after the closing quote of the name.
    const std::string noFileName
        = " cannot be a file name: it is empty, \".\" or \"..\", or holds \"/\", \"\\\" or a "
          "control character";
    // The case with control characters builds one row with an explicit length of 16, because the
    // null byte in the name would otherwise end the literal: quote, c, null, d, line feed, quote
    // make 6 bytes, ",40,-100" makes 8, and the line end 2. In the messages that name appears as
    // c\x00d\n, with the escapes spelt out. When adding a case, keep out texts exact: the count
    // line says "1 fields" for a list of one.
    const CliCase cases[] = {
        { "no arguments", {}, {}, 2, "",
            "sorrelby-cli: --weather DIR is required\nTry 'sorrelby-cli --help'.\n", {} },
        { "no output folder", { "--weather", "{dir}/weather" }, {}, 2, "",
            "sorrelby-cli: --out DIR is required\nTry 'sorrelby-cli --help'.\n", {} },
        { "neither field nor list", { "--weather", "{dir}/weather", "--out", "{dir}/out" }, {}, 2, "",
            "sorrelby-cli: give --lat and --lon (one field) or --fields FILE (a list)\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "latitude without longitude", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40" },
            {}, 2, "", "sorrelby-cli: --lat and --lon go together\nTry 'sorrelby-cli --help'.\n", {} },
        { "one field and a list",
            { "--weather", "w", "--out", "o", "--lat", "1", "--lon", "2", "--fields", "f" }, {}, 2, "",
            "sorrelby-cli: give either --lat and --lon or --fields, not both\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "select without a list",
            { "--weather", "w", "--out", "o", "--lat", "1", "--lon", "2", "--select", "a" }, {}, 2, "",
            "sorrelby-cli: --select needs --fields\nTry 'sorrelby-cli --help'.\n", {} },
        { "shard without a list",
            { "--weather", "w", "--out", "o", "--lat", "1", "--lon", "2", "--shard", "1/2" }, {}, 2, "",
            "sorrelby-cli: --shard needs --fields\nTry 'sorrelby-cli --help'.\n", {} },
        { "resume without a list", { "--weather", "w", "--out", "o", "--lat", "1", "--lon", "2", "--resume" },
            {}, 2, "", "sorrelby-cli: --resume needs --fields\nTry 'sorrelby-cli --help'.\n", {} },
        { "shard 0", { "--weather", "w", "--out", "o", "--fields", "f", "--shard", "0/3" }, {}, 2, "",
            "sorrelby-cli: --shard \"0/3\": give K/N, whole numbers with 1 <= K <= N\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "shard beyond the parts", { "--weather", "w", "--out", "o", "--fields", "f", "--shard", "4/3" }, {},
            2, "",
            "sorrelby-cli: --shard \"4/3\": give K/N, whole numbers with 1 <= K <= N\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "shard without its parts", { "--weather", "w", "--out", "o", "--fields", "f", "--shard", "3" }, {},
            2, "",
            "sorrelby-cli: --shard \"3\": give K/N, whole numbers with 1 <= K <= N\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "resume with DSSAT names",
            { "--weather", "w", "--out", "o", "--fields", "f", "--resume", "--export", "dssat",
                "--dssat-names" },
            {}, 2, "", "sorrelby-cli: --resume cannot go with --dssat-names\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "unknown option", { "--weather", "w", "--colour" }, {}, 2, "",
            "sorrelby-cli: unknown option --colour\nTry 'sorrelby-cli --help'.\n", {} },
        // A typo near one long option or subcommand names it; a word near none is left alone.
        { "mistyped option", { "--wether", "w" }, {}, 2, "",
            "sorrelby-cli: unknown option --wether (did you mean --weather?)\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "mistyped option with its value attached", { "--weather", "w", "--ot=o" }, {}, 2, "",
            "sorrelby-cli: unknown option --ot=o (did you mean --out?)\nTry 'sorrelby-cli --help'.\n", {} },
        { "option with two letters swapped", { "--weather", "w", "--vebrose" }, {}, 2, "",
            "sorrelby-cli: unknown option --vebrose (did you mean --verbose?)\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "mistyped subcommand", { "valdate", "--weather", "w" }, {}, 2, "",
            "sorrelby-cli: unexpected argument valdate (did you mean validate?)\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "a stray word after the options is no subcommand", { "--weather", "w", "check" }, {}, 2, "",
            "sorrelby-cli: unexpected argument check\nTry 'sorrelby-cli --help'.\n", {} },
        { "option without its value", { "--weather" }, {}, 2, "",
            "sorrelby-cli: --weather needs a value\nTry 'sorrelby-cli --help'.\n", {} },
        { "stray argument", { "--weather", "w", "extra" }, {}, 2, "",
            "sorrelby-cli: unexpected argument extra\nTry 'sorrelby-cli --help'.\n", {} },
        { "missing output folder",
            { "--weather", "{dir}/weather", "--out", "{dir}/gone", "--lat", "40", "--lon", "-100" }, {}, 2,
            "", "sorrelby-cli: cannot use \"{dir}/gone\" as the output folder: No such file or directory\n",
            {} },
        { "weather folder that is a file",
            { "--weather", "{dir}/weather/NEAR.TXT", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" },
            {}, 2, "",
            "sorrelby-cli: cannot use \"{dir}/weather/NEAR.TXT\" as the weather folder: not a folder\n", {} },
        { "distance that is no whole number",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance", "fifty", "--lat", "40",
                "--lon", "-100" },
            {}, 2, "", "sorrelby-cli: \"fifty\" is not a valid whole number\n", {} },
        { "latitude that is no number",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "4O", "--lon", "-100" }, {}, 2, "",
            "sorrelby-cli: \"4O\" is not a valid decimal number\n", {} },
        { "no station files",
            { "--weather", "{dir}/empty", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, {}, 2, "",
            "sorrelby-cli: No Tessaly weather files available\n", {} },
        { "one field, model file",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, {}, 0,
            "It is done\n", "sorrelby-cli: Weather files written: 1 field.\n", { "40, -100.wth" } },
        { "one field typed with a plus sign and trailing zero",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--no-model", "--lat", "+40.00", "--lon",
                "-100" },
            {}, 0, "It is done\n", "sorrelby-cli: Weather files written: 1 field.\n",
            { "+40.00, -100.txt" } },
        { "--model after --no-model wins",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--no-model", "--model", "--lat=40",
                "--lon=-100" },
            {}, 0, "It is done\n", "sorrelby-cli: Weather files written: 1 field.\n", { "40, -100.wth" } },
        { "one field with no station in range",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance", "5", "--lat", "40", "--lon",
                "-100" },
            {}, 1, "It is done\n",
            "sorrelby-cli: 40, -100: no weather station within 5 miles\nsorrelby-cli: No weather file was "
            "written.\n"
            "sorrelby-cli: No station in range: 1 field (named above).\n",
            {} },
        { "latitude beyond the pole",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "141.2", "--lon", "-100" }, {}, 2,
            "",
            "sorrelby-cli: --lat \"141.2\": the latitude must lie in -90 to 90\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "longitude beyond 180",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "181" }, {}, 2, "",
            "sorrelby-cli: --lon \"181\": the longitude must lie in -180 to 180\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "longitude far west",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-276.4" }, {}, 2,
            "",
            "sorrelby-cli: --lon \"-276.4\": the longitude must lie in -180 to 180\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "the poles and the date line are places",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "-90", "--lon", "180" }, {}, 1,
            "It is done\n",
            "sorrelby-cli: -90, 180: no weather station within 50 miles\nsorrelby-cli: No weather file was "
            "written.\n"
            "sorrelby-cli: No station in range: 1 field (named above).\n",
            {} },
        { "distance 0",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance", "0", "--lat", "40", "--lon",
                "-100" },
            {}, 2, "",
            "sorrelby-cli: --distance \"0\": the distance must be more than 0 miles\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "negative distance",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance", "-1", "--fields",
                "{dir}/f.csv" },
            { { "f.csv", csvHeader + "a,40,-100\r\n" } }, 2, "",
            "sorrelby-cli: --distance \"-1\": the distance must be more than 0 miles\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "csv rows out of range fail as fields",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + "n,141.2,-100\r\nw,40,276.4\r\na,40,-100\r\n" } }, 1,
            "3 fields were processed\n",
            "sorrelby-cli: n: \"{dir}/f.csv\" row 2: the latitude \"141.2\" lies outside -90 to 90\n"
            "sorrelby-cli: w: \"{dir}/f.csv\" row 3: the longitude \"276.4\" lies outside -180 to 180\n"
            "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: Failed: 2 fields (reasons "
            "above).\n",
            { "a.wth" } },
        { "one field whose output cannot be written",
            { "--weather", "{dir}/weather", "--out", "{dir}/out/sub", "--lat", "40", "--lon", "-100" },
            { { "out/sub/40, -100.wth/x", "" } }, 1, "", "sorrelby-cli: 40, -100: ", {}, ErrMatch::prefix },
        { "missing rainfall folder",
            { "--weather", "{dir}/weather", "--rainfall", "{dir}/gone", "--out", "{dir}/out", "--lat", "40",
                "--lon", "-100" },
            {}, 2, "",
            "sorrelby-cli: cannot use \"{dir}/gone\" as the rainfall folder: No such file or directory\n",
            {} },
        { "empty rainfall folder warns and goes on",
            { "--weather", "{dir}/weather", "--rainfall", "{dir}/empty", "--out", "{dir}/out", "--lat", "40",
                "--lon", "-100" },
            {}, 0, "It is done\n",
            "sorrelby-cli: No COOP weather files available\n"
            "sorrelby-cli: 40, -100: no COOP rain gauge within 50 miles; only its interpolated file was "
            "written\n"
            "sorrelby-cli: Weather files written: 1 field.\n"
            "sorrelby-cli: No rain gauge within 50 miles: 1 field (interpolated file only, no model file).\n",
            { "40, -100.txt" } },
        { "a CSV list that a field's CSV export would replace",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/out/a.csv", "--export",
                "csv" },
            { { "out/a.csv", csvHeader + "a,40,-100\r\n" } }, 2, "",
            "sorrelby-cli: --fields \"{dir}/out/a.csv\" would replace \"{dir}/out/a.csv\", a file this run "
            "writes: move the list or give another --out\n",
            { "a.csv" } },
        { "csv list",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--no-model" },
            { { "f.csv",
                csvHeader + "a,40,-100\r\n\"b, \"\"the\"\" second\",40.05,-100.05\r\nfar,0,0\r\n" } },
            0, "3 fields were processed\n",
            "sorrelby-cli: far: no weather station within 50 miles\nsorrelby-cli: Weather files written: 2 "
            "fields.\n"
            "sorrelby-cli: No station in range: 1 field (named above).\n",
            { "a.txt", "b, \"the\" second.txt" } },
        { "csv list with LF lines and no final line end",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", "Name,LATITUDE,longitude\nx, 40 ,-100" } }, 0, "1 fields were processed\n",
            "sorrelby-cli: Weather files written: 1 field.\n", { "x.wth" } },
        { "csv header after a byte order mark",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", "\xEF\xBB\xBF" + csvHeader + "x,40,-100\r\n" } }, 0, "1 fields were processed\n",
            "sorrelby-cli: Weather files written: 1 field.\n", { "x.wth" } },
        { "csv without the header",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", "x,40,-100\ny,40,-100\n" } }, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\nsorrelby-cli: cannot read \"{dir}/f.csv\": "
            "the first row must be the header "
            "name,latitude,longitude (any letter case), not \"x,40,-100\"\n",
            {} },
        { "csv with another header", { "--list-fields", "{dir}/f.csv" },
            { { "f.csv", "n,la,lo\nx,40,-100\n" } }, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\nsorrelby-cli: cannot read \"{dir}/f.csv\": "
            "the first row must be the header "
            "name,latitude,longitude (any letter case), not \"n,la,lo\"\n",
            {} },
        { "csv naming one field twice",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--no-model" },
            { { "f.csv", csvHeader + "a,40,-100\r\nb,40,-100\r\na,39.9,-100.1\r\n" } }, 1,
            "3 fields were processed\n",
            "sorrelby-cli: a: \"{dir}/f.csv\" row 4: the name \"a\" is already the name of row 2\n"
            "sorrelby-cli: Weather files written: 2 fields.\nsorrelby-cli: Failed: 1 field (reasons "
            "above).\n",
            { "a.txt", "b.txt" } },
        { "text named as a workbook",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.xlsx" },
            { { "f.xlsx", csvHeader + "a,40,-100\r\n" } }, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\nsorrelby-cli: cannot open \"{dir}/f.xlsx\": "
            "it is neither an .xls nor an .xlsx "
            "workbook\n",
            {} },
        { "empty file named as a workbook in capitals", { "--list-fields", "{dir}/F.XLS" },
            { { "F.XLS", "" } }, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\nsorrelby-cli: cannot open \"{dir}/F.XLS\": it "
            "is neither an .xls nor an .xlsx "
            "workbook\n",
            {} },
        { "empty csv file", { "--list-fields", "{dir}/f.csv" }, { { "f.csv", "" } }, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\nsorrelby-cli: no fields in \"{dir}/f.csv\": "
            "it is empty\n",
            {} },
        { "names with control characters are escaped in messages",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--verbose" },
            { { "f.csv",
                csvHeader + "\"a\x1b]0;title\ab\",40,-100\r\n"
                    + std::string("\"c\0d\n\",40,-100\r\n", 16) } },
            1, "2 fields were processed\n",
            "sorrelby-cli: 1/2 a\\x1b]0;title\\ab: failed: the field name \"a\\x1b]0;title\\ab\"" + noFileName
                + "\n"
                  "sorrelby-cli: 2/2 c\\x00d\\n: failed: the field name \"c\\x00d\\n\""
                + noFileName
                + "\n"
                  "sorrelby-cli: a\\x1b]0;title\\ab: the field name \"a\\x1b]0;title\\ab\""
                + noFileName
                + "\n"
                  "sorrelby-cli: c\\x00d\\n: the field name \"c\\x00d\\n\""
                + noFileName
                + "\n"
                  "sorrelby-cli: No weather file was written.\nsorrelby-cli: Failed: 2 fields (reasons "
                  "above).\n",
            {} },
        { "selecting a name with control characters",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--select",
                "z\x1b[2J" },
            { { "f.csv", csvHeader + "a,40,-100\r\n" } }, 2, "",
            "sorrelby-cli: --select \"z\\x1b[2J\": no field of that name in \"{dir}/f.csv\"\nTry "
            "'sorrelby-cli --help'.\n",
            {} },
        { "workbook rows out of range fail as fields",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", fixture("out_of_range.xlsx") },
            {}, 1, "3 fields were processed\n",
            "sorrelby-cli: North of the pole: \"" + fixture("out_of_range.xlsx")
                + "\" row 3: the latitude 141.2 lies outside -90 to 90\n"
                  "sorrelby-cli: Round the world: \""
                + fixture("out_of_range.xlsx")
                + "\" row 4: the longitude 276.4 lies outside -180 to 180\n"
                  "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: Failed: 2 fields (reasons "
                  "above).\n",
            { "Near.wth" } },
        { "csv list with a bad coordinate",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + "a,40,-100\r\nb,north,-100\r\nc,40,\r\n" } }, 1,
            "3 fields were processed\n",
            "sorrelby-cli: b: \"{dir}/f.csv\" row 3: the latitude \"north\" is not a number\n"
            "sorrelby-cli: c: \"{dir}/f.csv\" row 4: the longitude \"\" is not a number\n"
            "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: Failed: 2 fields (reasons "
            "above).\n",
            { "a.wth" } },
        { "csv list, selected rows",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--select", "c",
                "--select", "a" },
            { { "f.csv", csvHeader + "a,40,-100\r\nb,40,-100\r\nc,40,-100\r\n" } }, 0,
            "2 fields were processed\n", "sorrelby-cli: Weather files written: 2 fields.\n",
            { "a.wth", "c.wth" } },
        { "selecting a name the list lacks",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--select",
                "z" },
            { { "f.csv", csvHeader + "a,40,-100\r\n" } }, 2, "",
            "sorrelby-cli: --select \"z\": no field of that name in \"{dir}/f.csv\"\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "csv row with two values",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + "a,40,-100\r\nb,40\r\n" } }, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\n"
            "sorrelby-cli: cannot read \"{dir}/f.csv\": row 3 has 2 values, not name,latitude,longitude\n",
            {} },
        { "csv with an open quote",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + "\"a,40,-100\r\n" } }, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\nsorrelby-cli: cannot read \"{dir}/f.csv\": a "
            "quote that is not closed, or one "
            "inside an unquoted value, in row 2\n",
            {} },
        { "csv header only",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader } }, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\nsorrelby-cli: no fields in \"{dir}/f.csv\"\n",
            {} },
        { "list of a missing file", { "--list-fields", "{dir}/none.xlsx" }, {}, 2, "",
            "sorrelby-cli: Sorry, Can't open field list file.\nsorrelby-cli: cannot open "
            "\"{dir}/none.xlsx\": No such file or directory\n",
            {} },
        { "list of a csv file, in file order", { "--list-fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + "zeta,1,2\r\nalpha,1,2\r\n\"multi\r\nline\",1,2\r\n" } }, 0,
            "zeta\nalpha\nmulti\r\nline\n", "", {} },
        { "verbose list",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--verbose" },
            { { "f.csv", csvHeader + "a,40,-100\r\nb,x,-100\r\n" } }, 1, "2 fields were processed\n",
            "sorrelby-cli: 1/2 a\nsorrelby-cli: 2/2 b: failed: \"{dir}/f.csv\" row 3: the latitude \"x\" is "
            "not a number\n"
            "sorrelby-cli: b: \"{dir}/f.csv\" row 3: the latitude \"x\" is not a number\n"
            "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: Failed: 1 field (reasons above).\n",
            { "a.wth" } },
        { "output folder that is the weather folder",
            { "--weather", "{dir}/weather", "--out", "{dir}/out/../weather", "--no-model", "--lat", "40",
                "--lon", "-100" },
            {}, 2, "",
            "sorrelby-cli: the output folder \"{dir}/out/../weather\" is the weather folder "
            "\"{dir}/weather\": give "
            "another --out\n",
            {} },
        { "output folder that is the rainfall folder",
            { "--weather", "{dir}/weather", "--rainfall", "{dir}/out", "--out", "{dir}/out/", "--lat", "40",
                "--lon", "-100" },
            { { "out/NEAR.TXT", "kept" } }, 2, "",
            "sorrelby-cli: the output folder \"{dir}/out/\" is the rainfall folder \"{dir}/out\": give "
            "another --out\n",
            { "NEAR.TXT" } },
        { "longest field name",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + longest + ",40,-100\r\n" } }, 0, "1 fields were processed\n",
            "sorrelby-cli: Weather files written: 1 field.\n", { longest + ".wth" } },
        { "longest field name, interpolated file only",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--no-model" },
            { { "f.csv", csvHeader + longest + ",40,-100\r\n" } }, 0, "1 fields were processed\n",
            "sorrelby-cli: Weather files written: 1 field.\n", { longest + ".txt" } },
        { "field name too long for a file name",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--no-model" },
            { { "f.csv", csvHeader + tooLong + ",40,-100\r\n" } }, 1, "1 fields were processed\n",
            "sorrelby-cli: " + tooLong + ": cannot create \"{dir}/out/" + tooLong
                + ".txt\": File name too long\n"
                  "sorrelby-cli: No weather file was written.\nsorrelby-cli: Failed: 1 field (reasons "
                  "above).\n",
            {} },
        { "field name too long for its model file: refused before its steps",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--export",
                "dssat,apsim" },
            { { "f.csv", csvHeader + tooLong + ",40,-100\r\n" } }, 1, "1 fields were processed\n",
            "sorrelby-cli: " + tooLong + ": cannot create \"{dir}/out/" + tooLong
                + ".txt\": File name too long\n"
                  "sorrelby-cli: No weather file was written.\nsorrelby-cli: Failed: 1 field (reasons "
                  "above).\n",
            {} },
        { "field name of 252 bytes in 126 letters",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + wideTooLong + ",40,-100\r\n" } }, 1, "1 fields were processed\n",
            "sorrelby-cli: " + wideTooLong + ": cannot create \"{dir}/out/" + wideTooLong
                + ".txt\": File name too long\n"
                  "sorrelby-cli: No weather file was written.\nsorrelby-cli: Failed: 1 field (reasons "
                  "above).\n",
            {} },
        { "a station file named with a control character is left out and named once",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--no-model" },
            { { "f.csv", csvHeader + "a,40,-100\r\nb,40.01,-100\r\n" },
                { "weather/N\x1b[2JEAR.TXT", stationFile("40", "100") } },
            0, "2 fields were processed\n",
            "sorrelby-cli: station file left out: \"{dir}/weather/N\\x1b[2JEAR.TXT\": its name holds a "
            "control "
            "character\nsorrelby-cli: Weather files written: 2 fields.\nsorrelby-cli: Station files left "
            "out: 1 "
            "(named above).\n",
            { "a.txt", "b.txt" } },
        { "a first day line without its Tmax: the field's file holds no day, and it fails",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" },
            { { "weather/NEAR.TXT",
                crlf({ "Station Lat= 40.1 Long= 100.0 Elev= 250", "labels", "units",
                    "3 1 2001 60 n/a 3.0 61 2.4 6.125 14.5 0.0 2.2",
                    "3 2 2001 61 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" }) } },
            1, "",
            "sorrelby-cli: 40, -100: \"{dir}/out/40, -100.wth\" holds no day line: cannot read "
            "\"{dir}/weather/NEAR.TXT\": \"n/a\" on line 4 is not a number\n",
            { "40, -100.wth" } },
        { "a lone station without day lines: the field's file holds no day, and it fails",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "41.9", "--lon", "-83.9",
                "--distance", "1", "--no-model" },
            { { "weather/PALMYRA.TXT",
                crlf({ "Station Lat= 41.9 Long= 83.9 Elev= 250", "labels", "units" }) } },
            1, "", "sorrelby-cli: 41.9, -83.9: \"{dir}/out/41.9, -83.9.txt\" holds no day line\n",
            { "41.9, -83.9.txt" } },
        { "beep asked for off a terminal writes no bell",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--beep", "--lat", "40", "--lon", "-100" },
            {}, 0, "It is done\n", "sorrelby-cli: Weather files written: 1 field.\n", { "40, -100.wth" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so files written by one case can neither satisfy nor
        // disturb the next. It is destroyed, with its folder, at the end of each round.
        CliFixture f;
        // Runs after the fixture has written its stations, so a case can replace one of them. The
        // case of a first day line without Tmax does so by giving its own weather/NEAR.TXT.
        for (const auto& [name, content] : c.files)
            f.dir.write(name, content);
        CliResult result = runIn(f, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        // Expanded per case, since the temporary folder differs from fixture to fixture. For a
        // prefix case its length after expansion decides how much of the real text is compared.
        std::string err = f.expand(c.err);
        if (c.errIs == ErrMatch::prefix)
            EXPECT_EQ(result.err.substr(0, err.size()), err) << result.err;
        else
            EXPECT_EQ(result.err, err);
        auto outputs = fieldFiles(f.dir.list("out"));
        // One case makes out/sub itself and puts a folder where the field's file should go, so
        // that writing fails. That folder is part of the set-up, not an output, and is taken out
        // of the list.
        outputs.erase(std::remove(outputs.begin(), outputs.end(), "sub"), outputs.end());
        EXPECT_EQ(outputs, c.outputs);
    }
}

// Runs two fields as on a terminal and checks the start and the end of err. What lies between
// depends on how often the bar is redrawn, so it is left unchecked.
TEST(Cli, ProgressLineOnATerminal)
{
    CliFixture f;
    f.dir.write("f.csv", "name,latitude,longitude\na,40,-100\nb,40,-100\n");
    // Builds the command itself instead of using runIn, which always passes false for the
    // terminal.
    CommandLine command(f, "sorrelby-cli",
        { "--weather", f.weather, "--out", f.out, "--fields", f.dir.file("f.csv"), "--beep" });
    std::ostringstream out, err;
    EXPECT_EQ(runCli(command.argc(), command.argv.data(), out, err, true), 0);
    EXPECT_EQ(out.str(), "2 fields were processed\n");
    // The line is drawn when the run shows its progress bar and wiped before the end; the bell is
    // asked for, and the summary follows.
    EXPECT_EQ(err.str().rfind("\r[------------------------] 0/2  Time left (mm:ss): \x1b[K", 0), 0u)
        << err.str();
    // The ending in order: back to the start of the line, clear it, ring the bell, then the
    // ordinary summary. The \a is one character, the bell; the program name follows it directly.
    const std::string end = "\r\x1b[K\asorrelby-cli: Weather files written: 2 fields.\n";
    // Compares just the tail of err. The text has to be at least as long as the expected ending,
    // which the check of the first drawn line above already makes likely.
    EXPECT_EQ(err.str().substr(err.str().size() - end.size()), end);
}

// Help is an answer, not an error: status 0, text on out and nothing on err. The test looks for
// each option by its plain text, so it proves that an option is mentioned, not that its
// description is right.
TEST(Cli, HelpDocumentsEveryOption)
{
    CliFixture f;
    CliResult result = runIn(f, { "--help" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage:", 0), 0u);
    // This list is kept by hand: a new option has to be added here for the test to notice that the
    // help lacks it. The --export and --dssat options are looked for at the end of
    // CropModelExports. The last two entries are headings, not options.
    for (const char* option : { "--weather", "--out", "--distance", "--rainfall", "--model", "--no-model",
             "--lat", "--lon", "--fields", "--select", "--list-fields", "--verbose", "--beep", "--help",
             "--version", "--shard", "--resume", "report-merge", "Examples:", "Exit status" }) {
        SCOPED_TRACE(option);
        EXPECT_NE(result.out.find(option), std::string::npos);
    }
    // Within 80 columns, so that it reads in any terminal and help2man keeps its layout.
    std::istringstream lines(result.out);
    // size() counts bytes, so a letter outside ASCII would count more than once against the 80.
    // getline drops the line feed, so it is not part of the count.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    // Every option also appears in at least one example or the synopsis.
    EXPECT_NE(result.out.find("sorrelby-cli --list-fields samples/fields.xlsx"), std::string::npos);
}

// The version text is joined from adjacent string literals while compiling, so the macro must be a
// string literal. Like --help, the option needs no weather or output folder.
TEST(Cli, Version)
{
    CliFixture f;
    CliResult result = runIn(f, { "--version" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "sorrelby-cli (Sorrelby) " SORRELBY_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

// Ties the completion script to the command's own list of subcommands. The expected pieces are
// built from subcommandNames(), so adding or reordering a subcommand without changing the script
// fails here.
TEST(Cli, BashCompletionKnowsEverySubcommand)
{
    std::ifstream in(SORRELBY_SOURCE "/cli/sorrelby-cli.bash-completion");
    // The extra parentheses around the first iterator keep this a variable: without them the line
    // could be read as the declaration of a function. The second, default-made iterator stands for
    // the end of the file.
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops the test when the script could not be read; the searches below would otherwise fail
    // with messages that hide the cause.
    ASSERT_FALSE(script.empty());
    std::string words, alternatives;
    for (const auto& name : subcommandNames()) {
        // The separator goes in front of each name but the first. For two names a and b the loop
        // gives "a b" for the word list and "a | b" for the pattern of the case statement.
        words += (words.empty() ? "" : " ") + name;
        alternatives += (alternatives.empty() ? "" : " | ") + name;
    }
    // Offered as the first word, and told apart when they stand there.
    EXPECT_NE(script.find("compgen -W \"" + words + "\""), std::string::npos) << words;
    // The script must hold this line letter for letter, spaces around the bars included, and the
    // names in the same order as the command lists them.
    EXPECT_NE(script.find("case ${COMP_WORDS[1]} in " + alternatives + ")"), std::string::npos)
        << alternatives;
}

// The same checks run on an .xlsx and an .xls workbook with the same expected content, so both
// readers have to agree on names, order and positions.
TEST(Cli, WorkbookList)
{
    CliFixture f;
    const std::string workbooks[] = { fixture("fields.xlsx"), fixture("fields.xls") };
    for (const auto& book : workbooks) {
        SCOPED_TRACE(book);
        CliResult listed = runIn(f, { "--list-fields", book });
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.err, "");
        // The check list's order: code points, so the numeric name and capitals come first.
        EXPECT_EQ(listed.out.substr(0, 42), "1207\nBad Axe Beet Ground\nBerne Road Field\n");
        // Each listed name ends with a line feed, so this counts 28 fields. The report tests
        // depend on the same number: they look for ",28,list=" in the rows of a shard.
        EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 28);

        // Selects in an order different from the list's. 1207 is a number cell in the workbook,
        // yet it is selected by its text like any name.
        CliResult run = runIn(f,
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--no-model", "--fields", book, "--select",
                "Palmyra Bottom", "--select", "1207", "--select", "London Pike" });
        // London Pike lies below the number cell 1207 and is found in its own row (no station near it).
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "3 fields were processed\n");
        EXPECT_EQ(run.err,
            "sorrelby-cli: London Pike: no weather station within 50 miles\n"
            "sorrelby-cli: Weather files written: 2 fields.\nsorrelby-cli: No station in range: 1 field "
            "(named above).\n");
        EXPECT_EQ(
            fieldFiles(f.dir.list("out")), (std::vector<std::string> { "1207.txt", "Palmyra Bottom.txt" }));
        std::string first = f.dir.read("out/1207.txt");
        // Compares the heading of the field's file only up to the elevation. The position shows
        // that the row of 1207 was read with its own coordinates: 41.103 north, 81.833 west.
        EXPECT_EQ(first.substr(0, first.find(", Elev")), "1207, Lat(deg)=41.103, Long(deg)=-81.833");
        // Empties the output folder before the second workbook is tried, so that its files cannot
        // be mistaken for those of the first round.
        for (const auto& name : fieldFiles(f.dir.list("out")))
            std::filesystem::remove(f.dir.path() / "out" / name);
    }
}

TEST(Cli, FileThatIsNoWorkbookNorCsv)
{
    CliFixture f;
    // Begins with the four bytes that start a ZIP archive, as an .xlsx workbook does, followed by
    // 40 null bytes that form no archive. Both strings are given a length, since null bytes would
    // end a plain literal.
    f.dir.write("book.xlsx", std::string("PK\x03\x04", 4) + std::string(40, '\0'));
    CliResult result = runIn(f, { "--list-fields", "{dir}/book.xlsx" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Only the first line and the file's name are fixed. The reason in between may come from the
    // library that reads the workbook, so the test does not depend on its wording.
    EXPECT_EQ(result.err.rfind("sorrelby-cli: Sorry, Can't open field list file.\n", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("book.xlsx"), std::string::npos) << result.err;
}

TEST(Cli, TmpdirTooLongForTheWorkFolder)
{
    // The work folder's paths must fit the storage kept for the signal handler.
    CliFixture f;
    std::string tmp = f.dir.path().string();
    // Lengthens the path to exactly 4070 characters in parts of at most 200, below the usual limit
    // of 255 for one name. From a start of 70, nineteen rounds add 201 each and give 3889; the
    // last adds a slash and 180 letters. The result still fits the 4096 bytes Linux allows for a
    // path, so the folder can be made, but little room is left for names below it.
    while (tmp.size() < 4070)
        tmp += "/" + std::string(std::min<std::size_t>(200, 4070 - tmp.size() - 1), 't');
    std::filesystem::create_directories(tmp);
    const char* saved = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    // The pointer itself is used later only to tell whether the variable was set at all.
    std::string savedText = saved ? saved : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    CliResult result
        = runIn(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" });
    // Restored before the checks, so that a failing check cannot leave later tests with the long
    // folder. A variable that was not set is removed again rather than set to an empty text.
    if (saved)
        setenv("TMPDIR", savedText.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(
        result.err, "sorrelby-cli: cannot create a work folder in \"" + tmp + "\": the path is too long\n");
    // The refusal must come before anything is made: neither the long folder nor the output folder
    // holds a new file.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_TRUE(fieldFiles(f.dir.list("out")).empty());
}

TEST(Cli, FieldWhoseFileIsAStationFileFails)
{
    // A station file reached from the output folder under a field's file name (a hard link here) is
    // neither replaced nor removed; the other fields go on.
    for (bool model : { false, true }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file only");
        CliFixture f;
        f.dir.write("weather/near.txt", stationFile("40.05", "100.0"));
        // The hard link makes the two names one file. Writing through the name in the output
        // folder would change the station itself, which is why comparing names alone would not be
        // enough to notice it.
        ASSERT_EQ(::link(f.dir.file("weather/near.txt").c_str(), f.dir.file("out/near.txt").c_str()), 0);
        // Both fields have the same position, so they differ only in the file they would write.
        // "other" shows that the refusal concerns one field and the run goes on, ending with
        // status 1.
        f.dir.write("f.csv", "name,latitude,longitude\nnear,40,-100\nother,40,-100\n");
        std::vector<std::string> arguments
            = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" };
        if (!model)
            arguments.push_back("--no-model");
        CliResult result = runIn(f, arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
            f.expand("sorrelby-cli: near: cannot write \"{dir}/out/near.txt\": it is a station file that "
                     "this run reads\n"
                     "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: Failed: 1 field (reasons "
                     "above).\n"));
        // The content is compared as well as the name: a file replaced under the same name would
        // pass a check of the folder listing.
        EXPECT_EQ(f.dir.read("out/near.txt"), stationFile("40.05", "100.0"));
        EXPECT_EQ(fieldFiles(f.dir.list("out")),
            (std::vector<std::string> { "near.txt", model ? "other.wth" : "other.txt" }));
    }
}

// The command as a separate process: exit statuses, streams and Ctrl-C as a shell sees them.
namespace {

// How a child process ended. After a wait one of status and signal is filled in and the other
// keeps its first value, so status 0 cannot be confused with a run ended by a signal.
struct ChildResult {
    int status = -1; // exit status, or -1
    int signal = 0; // the signal that ended it, or 0
    std::string out;
    std::string err;
};

/// Runs sorrelby-cli with stdout to a file and stderr through a small pipe; onErrLine sees each
/// stderr line as it comes (with the child's pid).
ChildResult runChild(const CliFixture& f, std::vector<std::string> arguments,
    const std::function<void(pid_t, const std::string&)>& onErrLine = {})
{
    // Built before the fork, so that the child has little left to do between fork and execv and
    // finds its argument vector ready in its copy of the memory.
    CommandLine command(f, SORRELBY_CLI, arguments);
    // Standard output goes to a file because only one pipe is read here. With two pipes and one
    // reader, the child could block on the pipe nobody is reading while this side waits on the
    // other.
    std::string outPath = f.dir.file("child-stdout");
    // The child's temporary folder lies inside the fixture, so tests can look in "tmp" for work
    // folders left behind. Further runs on the same fixture share it, which is how a later run can
    // find what a killed one left.
    std::string tmp = f.dir.makeFolder("tmp");

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe");
    // A small pipe: a child that runs ahead of the reader blocks after a few hundred lines.
    fcntl(pipeEnds[0], F_SETPIPE_SZ, 4096);
    // From here two processes run the same code; the child takes the branch below and never
    // returns from it, the parent goes on after it with the child's pid.
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        // Standard error becomes the writing end of the pipe. Both dup2 calls are made in the
        // child only, so the streams of the test program stay as they were.
        dup2(pipeEnds[1], STDERR_FILENO);
        // The reading end belongs to the parent alone. If the child kept a copy, the pipe would
        // still have a reader after the parent closed its own.
        close(pipeEnds[0]);
        setenv("TMPDIR", tmp.c_str(), 1);
        execv(command.argv[0], command.argv.data());
        // Reached only when execv fails. _exit ends the child without running the exit handlers or
        // flushing the buffers it copied from the test program; 127 is what a shell reports for a
        // command it cannot find.
        _exit(127);
    }
    // The parent must give up its writing end: read returns 0 only when no writer is left, and
    // with this copy open the loop below would wait forever after the child ended.
    close(pipeEnds[1]);
    ChildResult result;
    // Text received since the last line end. A read may stop in the middle of a line, so the
    // beginning has to be kept until the rest arrives.
    std::string pending;
    char buffer[256];
    // Reads until the end of the stream. A read interrupted by a signal is tried again; any other
    // error ends the loop with what was received so far.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        result.err.append(buffer, static_cast<std::size_t>(got));
        pending.append(buffer, static_cast<std::size_t>(got));
        // Hands over one complete line per round, without its line feed, and then erases it. After
        // reading "a\nb" the callback sees "a" and "b" waits in pending. A last piece without a
        // line end is kept in err but never handed over. While the callback runs the pipe is not
        // emptied, so a signal sent from it reaches a child that can get only a little ahead.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (onErrLine)
                onErrLine(pid, pending.substr(0, end));
    }
    close(pipeEnds[0]);
    int status = 0;
    // Collects the child, which also keeps it from staying as a zombie. It comes after the stream
    // has ended, so a child that still has something to say on stderr is not waited for too early.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // Read only after the child has ended, when its output is complete in the file.
    result.out = f.dir.read("child-stdout");
    return result;
}

} // namespace

// Repeats one case for each exit status through a real process, which adds what runCli alone
// cannot show: the value that main hands to the shell, and the real streams.
TEST(CliProcess, OneRunPerExitStatus)
{
    struct ProcessCase {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* out;
        const char* err;
    };
    const ProcessCase cases[] = {
        { "every field made",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, 0,
            "It is done\n", "sorrelby-cli: Weather files written: 1 field.\n" },
        { "a field failed",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/bad.csv" }, 1,
            "2 fields were processed\n",
            "sorrelby-cli: b: \"{dir}/bad.csv\" row 3: the latitude \"?\" is not a number\n"
            "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: Failed: 1 field (reasons "
            "above).\n" },
        { "no station files",
            { "--weather", "{dir}/empty", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: No Tessaly weather files available\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliFixture f;
        // Written for every case although only one uses it; the others name no list. Row 3 of it,
        // the second field, has a latitude that is no number.
        f.dir.write("bad.csv", "name,latitude,longitude\na,40,-100\nb,?,-100\n");
        ChildResult result = runChild(f, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        // Both sides are expanded: runChild returns err as it came, with real paths, and the
        // expected text still has its marker.
        EXPECT_EQ(f.expand(result.err), f.expand(c.err));
        // The private work folder is gone.
        EXPECT_TRUE(fieldFiles(f.dir.list("tmp")).empty());
    }
}

// The first signal lets the field in progress finish and then ends the run in an orderly way. The
// test counts one thing in four places, which must agree: the verbose lines, the number on
// standard output, the files made, and a total lower than the list.
TEST(CliProcess, CtrlCBetweenFieldsEndsTheRunNormally)
{
    // SIGTERM and SIGHUP stop the run as Ctrl-C does, and are named.
    for (int signal : InterruptHandler::signals) {
        SCOPED_TRACE(strsignal(signal));
        CliFixture f;
        std::string csv = "name,latitude,longitude\n";
        const int total = 1000;
        for (int i = 0; i < total; ++i)
            csv += "f" + std::to_string(i) + ",40,-100\n";
        f.dir.write("many.csv", csv);

        bool sent = false;
        int verboseLines = 0;
        ChildResult result = runChild(f,
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/many.csv", "--verbose" },
            [&](pid_t pid, const std::string& line) {
                // Verbose lines have the form "1/1000 f0", so the slash marks them, while the
                // summary lines of this run have none. The line that announces the stop is
                // excluded by its first word.
                if (line.find('/') != std::string::npos && line.rfind("Stopping", 0) != 0)
                    ++verboseLines;
                // The signal may be sent once only: a second one would make the run quit at once
                // with another status.
                if (!sent) {
                    // The first field is done, so the handler is in place; the small pipe keeps the
                    // child from running far ahead.
                    kill(pid, signal);
                    sent = true;
                }
            });
        ASSERT_TRUE(sent);
        // The command caught the signal: it ended by itself with status 1, as an incomplete run,
        // and was not ended by the signal's default action.
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 1);
        // atoi reads the leading number of "17 fields were processed". The next check rebuilds the
        // line from that number, so any other text around it still fails.
        int processed = std::atoi(result.out.c_str());
        EXPECT_EQ(result.out, std::to_string(processed) + " fields were processed\n");
        EXPECT_GE(processed, 1);
        EXPECT_LT(processed, total);
        EXPECT_EQ(verboseLines, processed);
        // A signal other than Ctrl-C is named as it is.
        const std::map<int, std::string> names
            = { { SIGINT, "Ctrl-C" }, { SIGTERM, "SIGTERM" }, { SIGHUP, "SIGHUP" } };
        // at() throws for a signal without a name in this map, so a signal added to the handler's
        // list has to be given its expected name here too.
        const std::string stop = names.at(signal);
        EXPECT_NE(
            result.err.find("Stopping after the field in progress (" + stop + " again quits at once).\n"),
            std::string::npos);
        // Every field counted has its complete file; nothing else was started.
        EXPECT_EQ(fieldFiles(f.dir.list("out")).size(), static_cast<std::size_t>(processed));
        const std::string end = "sorrelby-cli: Stopped by " + stop + ".\n";
        EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end);
        EXPECT_TRUE(fieldFiles(f.dir.list("tmp")).empty());
    }
}

// The second signal ends the process from within the handler. The files are made beforehand in the
// test process, the handler works in a child process, and the result is read from disk afterwards.
TEST(CliProcess, SecondSignalQuitsAtOnceAndRemovesWhatIsBeingWritten)
{
    for (int signal : InterruptHandler::signals) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        std::string work = dir.makeFolder("work");
        dir.makeFolder("out");
        // validation.txt: a further work file named by the command, as validate's field file.
        for (const char* name : { "temp.~", "temp2.~", "field.~", "validation.txt" })
            dir.write(std::string("work/") + name, "x");
        // The work folders of fields processed at once, and their work files.
        for (int worker = 0; worker < maxFieldWorkers; ++worker) {
            const std::string folder = "work/" + fieldWorkerFolderName(worker);
            dir.makeFolder(folder);
            for (const char* name : { "temp.~", "temp2.~", "field.~" })
                dir.write(folder + name, "x");
        }
        // EXPECT_EXIT runs the block in a child process and checks how that ends. The first signal
        // may only record the request; status 3 means that it was not recorded. The second must
        // not return; status 4 means that it did. The expected status is 128 plus the signal's
        // number, as shells report it: 130 for SIGINT with number 2.
        EXPECT_EXIT(
            {
                InterruptHandler handler(work, "validation.txt");
                // Hidden files being written, in the output folder and in the work folder.
                OutputFile field(dir.file("out/F.wth"));
                field.write("partial");
                OutputFile temp(work + "temp.~");
                OutputFile workerTemp(work + fieldWorkerFolderName(1) + "temp.~");
                InterruptHandler::onSignal(signal);
                if (!InterruptHandler::requested())
                    _exit(3);
                InterruptHandler::onSignal(signal);
                _exit(4);
            },
            testing::ExitedWithCode(128 + signal), "");
        // Checked in the parent. The child's files on disk are shared, but its objects were
        // copies, so nothing the child did could have changed or destroyed the dir object used
        // here.
        EXPECT_FALSE(dir.exists("work"));
        EXPECT_TRUE(fieldFiles(dir.list("out")).empty());
    }
}

TEST(CliProcess, WhatAKilledRunLeftIsRemovedByTheNextRunButNotWhatALiveRunHolds)
{
    CliFixture f;
    std::string csv = "name,latitude,longitude\n";
    // A list long enough for the child to be killed in its middle; with the small pipe it cannot
    // get through 3000 verbose lines before the first one is read.
    for (int i = 0; i < 3000; ++i)
        csv += "f" + std::to_string(i) + ",40,-100\n";
    f.dir.write("many.csv", csv);
    f.dir.makeFolder("reports");
    bool killed = false;
    ChildResult result = runChild(f,
        { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/many.csv", "--verbose",
            "--report", "{dir}/reports/report.csv" },
        [&](pid_t pid, const std::string&) {
            // Sent at the first line, and recorded only when kill succeeded. Later lines still in
            // the pipe are read but send nothing more.
            if (!killed)
                killed = kill(pid, SIGKILL) == 0;
        });
    ASSERT_TRUE(killed);
    EXPECT_EQ(result.signal, SIGKILL);
    // No handler runs on SIGKILL: the work folder and the report's hidden file stay.
    auto left = fieldFiles(f.dir.list("tmp"));
    // One work folder is expected. An assertion, not an expectation, because the next lines use
    // left[0].
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("sorrelby-cli-", 0), 0u);
    auto reports = fieldFiles(f.dir.list("reports"));
    ASSERT_EQ(reports.size(), 1u);
    // The two names must belong together: the text after the 13 characters of "sorrelby-cli-" in
    // the work folder's name is the tag from which the prefix of the hidden file is made, and six
    // characters chosen per file end it. This link lets a later run tell whose file it is.
    EXPECT_EQ(reports[0], hiddenFilePrefix(left[0].substr(13)) + reports[0].substr(reports[0].size() - 6));

    // A run alive beside it (this process), with a hidden file in the output folder, and one that
    // has made its folder but not yet named its folders.
    WorkFolder live(f.dir.file("tmp"), "sorrelby-cli-");
    // Held by the test process itself until the end of the test, with the output folder named as
    // one it writes into. As long as this object lives, the next run must treat files with its tag
    // as belonging to a running program.
    RunLock liveLock(live.folder(), { f.out });
    const std::string liveHidden = hiddenFilePrefix(liveLock.tag()) + "abc123";
    f.dir.write("out/" + liveHidden, "being written");
    // A folder with an empty lock file stands for a run caught between making the lock and writing
    // its folders into it. Its name has the usual prefix, and it too must be left alone.
    f.dir.write("tmp/sorrelby-cli-start1/lock", "");
    // Taken before the next run: the killed run's folder, the live one and the one just starting.
    // Only the first may be missing afterwards.
    auto kept = fieldFiles(f.dir.list("tmp"));

    // Includes whatever hidden files the killed run left in the output folder, besides its
    // finished fields and the live run's hidden file. The expected listing is worked out from this
    // one further down.
    auto before = fieldFiles(f.dir.list("out"));
    ChildResult next
        = runChild(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" });
    EXPECT_EQ(next.status, 0) << next.err;
    // Removes the killed run's folder from the expected names; the comparison that follows then
    // requires both other folders to be still there.
    kept.erase(std::find(kept.begin(), kept.end(), left[0]));
    EXPECT_EQ(fieldFiles(f.dir.list("tmp")), kept);
    // The next run was given neither this folder nor a report. It can know of the hidden file
    // there only through what the killed run recorded about itself.
    EXPECT_TRUE(fieldFiles(f.dir.list("reports")).empty());
    before.push_back("40, -100.wth");
    // The new field's name was appended at the end; sorting puts it where the listing has it.
    std::sort(before.begin(), before.end());
    // Takes out the hidden names except the one of the live run. What remains is exact: each
    // finished field of the killed run stays, its unfinished files go, and the one new file is
    // added.
    before.erase(
        std::remove_if(before.begin(), before.end(),
            [&](const std::string& name) { return name.starts_with(".sorrelby-") && name != liveHidden; }),
        before.end());
    EXPECT_EQ(fieldFiles(f.dir.list("out")), before);
    EXPECT_EQ(f.dir.read("out/" + liveHidden), "being written");
}

TEST(CliProcess, TwoRunsIntoOneFolderEachLeaveWholeFiles)
{
    // Two runs of one list into one output folder: every file either run leaves is the same as a
    // single run's, whichever rename came last; nothing else is left there.
    const std::string samples = SORRELBY_SAMPLES;
    for (bool model : { true, false }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file only");
        CliFixture f;
        std::string csv = "name,latitude,longitude\n";
        // Makes sixty distinct positions: six latitudes from 41.0 to 41.5 for each of ten
        // longitudes, from 84.00 west down to 83.46.
        for (int i = 0; i < 60; ++i) {
            // Works in whole hundredths so that no rounding enters the text. For i = 6 this is
            // 8394, printed as 83, then 9, then 4. Printing the two decimals one digit at a time
            // keeps a leading zero, as in 84.00.
            int west = 8400 - (i / 6) * 6; // hundredths of a degree
            csv += "f" + std::to_string(i) + ",41." + std::to_string(i % 6) + ",-"
                + std::to_string(west / 100) + "." + std::to_string(west % 100 / 10)
                + std::to_string(west % 10) + "\n";
        }
        f.dir.write("fields.csv", csv);
        f.dir.makeFolder("single");
        std::vector<std::string> arguments = { "--weather", samples + "/weather", "--rainfall",
            samples + "/rainfall", "--fields", "{dir}/fields.csv" };
        if (!model)
            arguments.push_back("--no-model");

        // Starts a run and returns without waiting, so that two can overlap. Both streams go
        // through one open file, so they share its position and do not overwrite each other. The
        // temporary folder and the log carry the tag, which keeps the two runs apart everywhere
        // except in the output folder.
        auto start = [&](const std::string& out, const std::string& tag) {
            std::vector<std::string> all = arguments;
            all.insert(all.end(), { "--out", out });
            // Local to this lambda, although the child may still be starting when it returns:
            // after the fork the child has its own copy of the memory.
            CommandLine command(f, SORRELBY_CLI, all);
            std::string tmp = f.dir.makeFolder("tmp-" + tag);
            std::string log = f.dir.file("log-" + tag);
            pid_t pid = fork();
            if (pid == 0) {
                int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
                setenv("TMPDIR", tmp.c_str(), 1);
                execv(command.argv[0], command.argv.data());
                _exit(127);
            }
            return pid;
        };
        // Waits for one run and checks it alone: status 0, exactly the two usual lines in the log,
        // and an empty temporary folder. On a failure the log is shown with the tag.
        auto finish = [&](pid_t pid, const std::string& tag) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << tag << ": " << f.dir.read("log-" + tag);
            EXPECT_EQ(f.dir.read("log-" + tag),
                "60 fields were processed\nsorrelby-cli: Weather files written: 60 fields.\n");
            EXPECT_TRUE(fieldFiles(f.dir.list("tmp-" + tag)).empty());
        };
        // The reference run ends before the other two begin, so nothing competes with it.
        finish(start("{dir}/single", "single"), "single");
        // Both runs are started before either is waited for; waiting in between would turn them
        // into one run after another and test nothing about sharing the folder.
        pid_t first = start("{dir}/out", "first");
        pid_t second = start("{dir}/out", "second");
        finish(first, "first");
        finish(second, "second");

        auto files = fieldFiles(f.dir.list("single"));
        ASSERT_EQ(files.size(), 60u);
        // The same names as in the single run, so neither run left a hidden or half-renamed file.
        // The contents are then compared byte for byte.
        EXPECT_EQ(fieldFiles(f.dir.list("out")), files);
        for (const auto& name : files)
            EXPECT_EQ(f.dir.read("out/" + name), f.dir.read("single/" + name)) << name;
    }
}

namespace {

// The counterpart of ChildResult for runs whose streams are read after the end. A signal equal to
// SIGALRM here means that the time limit was reached.
struct RedirectedResult {
    int status = -1; // exit status, or -1
    int signal = 0; // the signal that ended it, or 0
    std::string out;
    std::string err;
};

/// Runs sorrelby-cli with stdin and stdout on the given paths (stdout read back unless it is a
/// device); a run that takes more than 20 seconds is ended by SIGALRM rather than hanging the test.
RedirectedResult runRedirected(
    const CliFixture& f, std::vector<std::string> arguments, const std::string& in, const std::string& out)
{
    CommandLine command(f, SORRELBY_CLI, arguments);
    // Standard error goes to a file too: nothing is read while the run is going, so no pipe is
    // needed and the child cannot block on one.
    std::string errPath = f.dir.file("child-stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int input = open(in.c_str(), O_RDONLY);
        int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int error = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Ends with 126 when a stream cannot be opened, so that trouble in the set-up is told
        // apart from a failed execv, 127, and from the command's own statuses.
        if (input < 0 || output < 0 || error < 0)
            _exit(126);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        // A pending alarm survives execv, so the limit set here applies to the program that is
        // started. Its default action ends the process, and the wait below then reports the
        // signal.
        alarm(20);
        execv(command.argv[0], command.argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RedirectedResult result;
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // A device such as /dev/full has nothing to read back, and out then stays empty. Other paths
    // are turned into names relative to the fixture folder, since that is what its read function
    // is given throughout.
    if (out.rfind("/dev/", 0) != 0)
        result.out = f.dir.read(std::filesystem::path(out).lexically_relative(f.dir.path()).string());
    result.err = f.dir.read("child-stderr");
    return result;
}

/// Writes content into the FIFO at path once a reader opens it, on its own thread.
struct FifoWriter {
    // Declared before thread, and it has to be: members are made in this order, and the thread
    // starts at once and reads path through this.
    std::string path;
    std::thread thread;
    // The content is moved into the thread's function, so the writer needs nothing from the caller
    // afterwards. The object itself must stay where it is while the thread runs, because the
    // function uses its path.
    FifoWriter(std::string fifo, std::string content)
        : path(std::move(fifo))
        , thread([this, content = std::move(content)] {
            // Opening a FIFO for writing waits until someone opens it for reading. That is why
            // this needs a thread of its own: the test goes on to start the reader.
            int fd = open(path.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            // write may accept only part of the content, as a pipe holds a limited amount. Each
            // round continues at the first byte not yet taken, until the rest is written or a
            // write fails.
            for (std::size_t at = 0; at < content.size();) {
                ssize_t n = write(fd, content.data() + at, content.size() - at);
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
            // Closing gives the reader its end of file. A reader that reads to the end would wait
            // without it.
            close(fd);
        })
    {
    }
    // Can be used whether or not a reader came. The reading end opens without waiting because of
    // O_NONBLOCK, and it is kept open until the join, so a writer still stuck in its open is
    // released. If the writer had finished long before, the open changes nothing.
    ~FifoWriter()
    {
        // A reader that never came: open the other end so that the writer's open returns.
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        thread.join();
        if (fd >= 0)
            close(fd);
    }
};

// Reads a file by its full path, unlike the fixture's read, which takes names inside its folder.
// Binary mode and the iterators over the raw buffer keep every byte, as a workbook needs.
std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(CliProcess, FieldListsFromStandardInputAndPipesAreReadOnce)
{
    CliFixture f;
    const std::string csv = "name,latitude,longitude\na,40,-100\nb,40.05,-100.05\n";
    std::string csvPath = f.dir.write("f.csv", csv);
    std::string outPath = f.dir.file("stdout");

    // A lone "-" stands for standard input. The child's input is the CSV file itself, opened as
    // its stream.
    RedirectedResult listed = runRedirected(f, { "--list-fields", "-" }, csvPath, outPath);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "a\nb\n");
    EXPECT_EQ(listed.err, "");

    // A workbook on standard input has no file name with an ending, so its kind can be told only
    // from its content. The one selected field proves that the rows were read, too.
    RedirectedResult run = runRedirected(f,
        { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "-", "--select", "Palmyra Bottom" },
        fixture("fields.xlsx"), outPath);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1 fields were processed\n");
    EXPECT_EQ(fieldFiles(f.dir.list("out")), (std::vector<std::string> { "Palmyra Bottom.wth" }));

    // A FIFO is opened once, after the arguments are checked, and read in one go: a CSV list, or
    // a workbook by its content.
    std::string fifo = f.dir.file("list.fifo");
    // Readable and writable for the owner only. The same FIFO serves the three blocks below, one
    // after another.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        // The braces matter: the writer is destroyed, and its thread joined, before the next block
        // starts a new writer on the same FIFO. The CSV content could otherwise mix with the
        // workbook that follows.
        FifoWriter writer(fifo, csv);
        RedirectedResult piped = runRedirected(f, { "--list-fields", fifo }, "/dev/null", outPath);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, "a\nb\n");
        EXPECT_EQ(piped.err, "");
    }
    {
        FifoWriter writer(fifo, readAll(fixture("fields.xls")));
        RedirectedResult piped = runRedirected(f, { "--list-fields", fifo }, "/dev/null", outPath);
        EXPECT_EQ(piped.status, 0);
        // The same 28 names as the workbook gives when read from its path.
        EXPECT_EQ(std::count(piped.out.begin(), piped.out.end(), '\n'), 28);
    }
    {
        // This time a whole run reads the FIFO, with --fields placed before the folders. It is
        // read once: the content is not there a second time, so a program that opened the list
        // again would find no writer.
        FifoWriter writer(fifo, csv);
        RedirectedResult piped = runRedirected(f,
            { "--fields", fifo, "--weather", "{dir}/weather", "--out", "{dir}/out", "--no-model" },
            "/dev/null", outPath);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, "2 fields were processed\n");
    }

    // Wrong arguments are told at once; nothing waits for a writer of the FIFO.
    for (const std::vector<std::string>& arguments :
        { std::vector<std::string> { "--list-fields", fifo, "--colour" },
            { "--fields", fifo, "--out", "{dir}/out" },
            { "--fields", fifo, "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance", "0" } }) {
        // The last argument serves as the name of the round: an unknown option, a command without
        // its weather folder, and a distance of 0.
        SCOPED_TRACE(arguments.back());
        // No writer exists in this loop. A command that opened the FIFO before checking its
        // arguments would wait until the alarm ended it, and the check for signal 0 would fail.
        RedirectedResult refused = runRedirected(f, arguments, "/dev/null", outPath);
        EXPECT_EQ(refused.signal, 0);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("Try 'sorrelby-cli --help'."), std::string::npos) << refused.err;
    }
}

// /dev/full accepts being opened and refuses each write with "No space left on device". Output is
// often buffered, so the error may show only when the stream is flushed at the end; the command
// must still notice it.
TEST(CliProcess, AFailedWriteOnStandardOutputIsAnError)
{
    CliFixture f;
    RedirectedResult full
        = runRedirected(f, { "--list-fields", fixture("fields.xlsx") }, "/dev/null", "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "sorrelby-cli: cannot write to standard output: No space left on device\n");

    full = runRedirected(f,
        { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, "/dev/null",
        "/dev/full");
    // The weather file was written and is reported as such, yet the status is 2, not 0: the
    // closing line on standard output was lost, and a script that reads it must be told.
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err,
        "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: cannot write to standard output: No "
        "space left on device\n");
}

TEST(Cli, ListedNamesAreEscapedOnATerminalOnly)
{
    CliFixture f;
    // Two names: one with an escape sequence, a tab and a backslash, the other with a backslash
    // only. The second tells whether an ordinary backslash is left as it is.
    f.dir.write("f.csv", "name,latitude,longitude\n\"a\x1b[2J\tb\\c\",1,2\nplain\\name,1,2\n");
    CommandLine command(f, "sorrelby-cli", { "--list-fields", "{dir}/f.csv" });
    for (bool terminal : { false, true }) {
        std::ostringstream out, err;
        // The last argument says whether standard output is a terminal, separately from the one
        // before it for the progress display. Here both take the same value; the check test
        // further down sets the last one alone.
        EXPECT_EQ(runCli(command.argc(), command.argv.data(), out, err, terminal, terminal), 0);
        // On a terminal the first name has its control characters spelt out and its backslash
        // doubled, so that the spelling stays unambiguous. The name without control characters
        // keeps its single backslash. Off a terminal both names come as raw bytes, for programs
        // that read the list.
        EXPECT_EQ(
            out.str(), terminal ? "a\\x1b[2J\\tb\\\\c\nplain\\name\n" : "a\x1b[2J\tb\\c\nplain\\name\n");
        EXPECT_EQ(err.str(), "");
    }
}

// The check subcommand has its own meaning of the status: 0 without findings, 1 when there are
// only warnings, 2 when there is an error or the command itself is refused.
TEST(Cli, CheckSubcommand)
{
    // Like the table of the main command, but out is compared by its first line only; the findings
    // below it are covered by separate tests.
    struct CheckCase {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> files; // written into the fixture folder first
        int status;
        const char* outStart; ///< the first line of stdout
        const char* err;
    };
    // The same day line twice, after the three heading lines. The second copy is the one warning
    // that the case expects.
    const std::string repeated = crlf({ "Station Lat= 40.1 Long= 100.0 Elev= 250", "labels", "units",
        "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2", "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" });
    // The counts follow from the fixture: a case that replaces NEAR.TXT still has 4 files, one
    // that adds a station has 5, and a rain gauge counts as a station file as well. The case with
    // the unwritable CSV file shows that the table is still printed although the status is 2.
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
        CliFixture f;
        for (const auto& [name, bytes] : c.files)
            f.dir.write(name, bytes);
        auto result = runIn(f, c.arguments);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        // For an empty out, find returns npos and the substring is the empty text, which is what
        // the refused cases expect.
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
    // Run before the field's run, so the two answers can be compared: the warning says that a
    // field with this record alone in range gets it, and the run then has to do just that.
    auto check = runIn(f, { "check", "--weather", "{dir}/weather" });
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_NE(check.out.find("a field with it alone in range gets it"), std::string::npos) << check.out;
    // The field lies on the station itself, at 10 north and 50 west. The fixture's other stations
    // are thousands of miles away, so this one record is the only one within range.
    auto run
        = runIn(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "10", "--lon", "-50" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fieldFiles(f.dir.list("out")), std::vector<std::string> { "10, -50.wth" });
}

// A refusal has to come before the first field is made. Each case therefore checks four things:
// status 2, the exact message, an unchanged file, and an output folder without field files.
TEST(Cli, ReportOrCsvThatWouldReplaceAnotherFileIsRefusedBeforeTheRun)
{
    // Each case: a path given to --report or check --csv that names a file the command reads or
    // writes, or a folder; nothing may change, and no field file may be made.
    struct RefusalCase {
        const char* name;
        std::vector<std::string> arguments;
        std::string err;
        std::string kept; ///< a file whose bytes must stay as they are, "" for none
    };
    const std::vector<std::string> run = { "--weather", "{dir}/weather", "--out", "{dir}/out" };
    // Appends to a copy of the common arguments, so run itself stays the same for each case. The
    // cases of the check subcommand write out their arguments, since check takes no output folder.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = run;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Starts with the closing quote of the path, because the cases leave that path open: they end
    // in the file's name and add this text.
    const std::string fieldFile = "\", a file this run writes: give another file\n";
    // The paths that would clash need not exist yet: b.wth, a.met and the DSSAT file are names
    // that the run would write later. The code for the DSSAT name comes from field a, filled up
    // with X to four characters. A path spelt through ".." and a hard link must be recognised as
    // the station file they lead to, and the message then names that station.
    const RefusalCase cases[] = {
        { "a station file of the weather folder",
            with({ "--lat", "40", "--lon", "-100", "--report", "{dir}/weather/NEAR.TXT" }),
            "sorrelby-cli: --report \"{dir}/weather/NEAR.TXT\" would replace \"{dir}/weather/NEAR.TXT\" of "
            "the "
            "weather folder: give another file\n",
            "weather/NEAR.TXT" },
        { "a station file spelt another way",
            with({ "--lat", "40", "--lon", "-100", "--report", "{dir}/out/../weather/OTHER.txt" }),
            "sorrelby-cli: --report \"{dir}/out/../weather/OTHER.txt\" would replace "
            "\"{dir}/weather/OTHER.txt\" of "
            "the weather folder: give another file\n",
            "weather/OTHER.txt" },
        { "a hard link to a station file",
            with({ "--lat", "40", "--lon", "-100", "--report", "{dir}/link.csv" }),
            "sorrelby-cli: --report \"{dir}/link.csv\" would replace \"{dir}/weather/NEAR.TXT\" of the "
            "weather "
            "folder: give another file\n",
            "weather/NEAR.TXT" },
        { "a rain gauge of the rainfall folder",
            with({ "--rainfall", "{dir}/rain", "--lat", "40", "--lon", "-100", "--report",
                "{dir}/rain/GAUGE.TXT" }),
            "sorrelby-cli: --report \"{dir}/rain/GAUGE.TXT\" would replace \"{dir}/rain/GAUGE.TXT\" of the "
            "rainfall folder: give another file\n",
            "rain/GAUGE.TXT" },
        { "the field list", with({ "--fields", "{dir}/f.csv", "--report", "{dir}/f.csv" }),
            "sorrelby-cli: --report \"{dir}/f.csv\" would replace the field list \"{dir}/f.csv\": give "
            "another "
            "file\n",
            "f.csv" },
        { "a field's model file, not yet written",
            with({ "--fields", "{dir}/f.csv", "--report", "{dir}/out/b.wth" }),
            "sorrelby-cli: --report \"{dir}/out/b.wth\" would replace \"{dir}/out/b.wth" + fieldFile, "" },
        { "the one field's interpolated file",
            with({ "--no-model", "--lat", "40", "--lon", "-100", "--report", "{dir}/out/40, -100.txt" }),
            "sorrelby-cli: --report \"{dir}/out/40, -100.txt\" would replace \"{dir}/out/40, -100.txt"
                + fieldFile,
            "" },
        { "a field's export",
            with({ "--fields", "{dir}/f.csv", "--export", "apsim", "--report", "{dir}/out/a.met" }),
            "sorrelby-cli: --report \"{dir}/out/a.met\" would replace \"{dir}/out/a.met" + fieldFile, "" },
        { "a DSSAT file named by its code",
            with({ "--fields", "{dir}/f.csv", "--export", "dssat", "--dssat-names", "--report",
                "{dir}/out/AXXX0101.WTH" }),
            "sorrelby-cli: --report \"{dir}/out/AXXX0101.WTH\" would replace \"{dir}/out/AXXX0101.WTH"
                + fieldFile,
            "" },
        { "a folder", with({ "--lat", "40", "--lon", "-100", "--report", "{dir}/out" }),
            "sorrelby-cli: --report \"{dir}/out\" is a folder: give a file name\n", "" },
        { "check: a station file",
            { "check", "--weather", "{dir}/weather", "--csv", "{dir}/weather/NEAR.TXT" },
            "sorrelby-cli check: --csv \"{dir}/weather/NEAR.TXT\" would replace \"{dir}/weather/NEAR.TXT\" "
            "of the "
            "weather folder: give another file\n",
            "weather/NEAR.TXT" },
        { "check: a folder", { "check", "--weather", "{dir}/weather", "--csv", "{dir}/out" },
            "sorrelby-cli check: --csv \"{dir}/out\" is a folder: give a file name\n", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliFixture f;
        f.dir.write("f.csv", "name,latitude,longitude\na,40,-100\nb,40,-100\n");
        f.dir.write(
            "rain/GAUGE.TXT", crlf({ "Gauge Lat= 40 Long= 100", "Prcp Snow", "in in", "3 1 2001 1 0.5 0" }));
        // Made for each case, though only one uses it. The link shares its file with NEAR.TXT
        // under another name and ending, so only the identity of the file gives it away.
        ASSERT_EQ(link(f.dir.file("weather/NEAR.TXT").c_str(), f.dir.file("link.csv").c_str()), 0);
        // Read before the command runs. For cases without a file to keep the text stays empty and
        // is not compared.
        const std::string before = c.kept.empty() ? "" : f.dir.read(c.kept);
        auto result = runIn(f, c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, f.expand(c.err));
        if (!c.kept.empty()) {
            EXPECT_EQ(f.dir.read(c.kept), before);
        }
        EXPECT_EQ(fieldFiles(f.dir.list("out")), std::vector<std::string> {});
    }
}

TEST(Cli, ReadOnlyReportAndOutputFolderAreRefusedBeforeTheRun)
{
    // Mode bits decide, so that root, who could write anyway, is refused too.
    CliFixture f;
    // The same command is used for both attempts; only the mode of the report file changes in
    // between.
    const std::vector<std::string> run = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40",
        "--lon", "-100", "--report", "{dir}/report.csv" };
    f.dir.write("report.csv", "kept");
    // Readable by all and writable by none. The "kept" content shows afterwards that the file was
    // not replaced through a rename either, which the file's own mode would not prevent.
    ASSERT_EQ(chmod(f.dir.file("report.csv").c_str(), 0444), 0);
    auto result = runIn(f, run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
        f.expand("sorrelby-cli: --report \"{dir}/report.csv\" is read-only: make it writable or give another "
                 "file\n"));
    EXPECT_EQ(f.dir.read("report.csv"), "kept");
    EXPECT_TRUE(fieldFiles(f.dir.list("out")).empty());

    // Writable again, but private: the new report keeps the mode.
    ASSERT_EQ(chmod(f.dir.file("report.csv").c_str(), 0600), 0);
    result = runIn(f, run);
    EXPECT_EQ(result.status, 0) << result.err;
    // The old content has given way to a report that begins with its column names.
    EXPECT_EQ(f.dir.read("report.csv").rfind("field,latitude", 0), 0u);
    struct stat info { };
    ASSERT_EQ(stat(f.dir.file("report.csv").c_str(), &info), 0);
    // The mask keeps the permission bits and the three special ones and drops the file type, which
    // st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // An output folder that cannot be written: found before any field is computed.
    ASSERT_EQ(chmod(f.out.c_str(), 0555), 0);
    result = runIn(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" });
    // Given back at once, before the checks, so that the folder can be removed with the fixture
    // even when a check fails.
    chmod(f.out.c_str(), 0755);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
        f.expand("sorrelby-cli: cannot use \"{dir}/out\" as the output folder: it is read-only\n"));
}

// Two dangers of printing what a damaged file holds: a token of enormous length, and a file name
// that would send control sequences to a terminal. The same command runs with and without a
// terminal; the token is shortened in both, the name is spelt out only on a terminal.
TEST(Cli, CheckShowsBadTokensShortAndNamesEscapedOnATerminal)
{
    CliFixture f;
    // One token of 1 MiB. Two files contain it, so a table that printed it whole would be over 2
    // MiB instead of below the 4000 bytes allowed here.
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
    const std::string shortToken = "\"" + junk.substr(0, 40) + "...\" on line 5 is not a number";
    for (bool terminal : { false, true }) {
        SCOPED_TRACE(terminal);
        std::ostringstream out, err;
        // Only the last argument varies: the progress display stays off. The status is 2 in both
        // rounds because a control character in a station's file name is an error, not a warning.
        EXPECT_EQ(runCli(command.argc(), command.argv.data(), out, err, false, terminal), 2);
        const std::string table = out.str();
        EXPECT_LT(table.size(), 4000u);
        EXPECT_NE(table.find(
                      f.expand("{dir}/weather/LONG.TXT line 5: warning: not a number: " + shortToken + "\n")),
            std::string::npos)
            << table;
        // The same bad token is told twice: once as a finding of its line, and once as the reason
        // why the record ends there.
        EXPECT_NE(table.find(f.expand("{dir}/weather/LONG.TXT: the record ends at line 5: " + shortToken)),
            std::string::npos)
            << table;
        const std::string name = terminal ? "E\\x1b[2J.TXT" : "E\x1b[2J.TXT";
        EXPECT_NE(table.find(f.expand("{dir}/weather/" + name
                      + ": error: control character in name: its name "
                        "holds a control character\n")),
            std::string::npos)
            << table;
        // One line for both rounds: the escape byte must be absent on a terminal and present
        // otherwise.
        EXPECT_EQ(table.find('\x1b') == std::string::npos, terminal);
    }
}

TEST(Cli, CheckWritesEveryFindingAsACsvRow)
{
    CliFixture f;
    // Two day lines, for 1 and 3 March. The first has -99 for Tmax, and 2 March is missing between
    // them, which gives the two expected findings.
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
    f.dir.makeFolder("out");
    // The weather folder does not exist, while the CSV file's folder does. The file could thus
    // have been made, and an empty one would look like a check without findings.
    auto result = runIn(f, { "check", "--weather", "{dir}/gone", "--csv", "{dir}/out/findings.csv" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(fieldFiles(f.dir.list("out")), std::vector<std::string> {});
}

TEST(Cli, DamagedSampleStationIsCheckedAndItsShiftReported)
{
    CliFixture f;
    // Works on a copy of the sample stations, since one of them is damaged below and the source
    // tree must not change.
    std::string weather = f.dir.makeFolder("samples");
    for (const auto& entry : std::filesystem::directory_iterator(SORRELBY_SAMPLES "/weather"))
        std::filesystem::copy_file(entry.path(), weather + entry.path().filename().string());
    std::string dayton = f.dir.read("samples/DAYTON.TXT");
    // Finds the line that begins with the given text and returns its offset and its length, the
    // closing CRLF included. It searches for the line end before it, so a match inside a line does
    // not count, and then steps over those 2 characters. Including the CRLF lets lines be cut out
    // or repeated whole.
    auto lineOf = [&](const std::string& start) {
        auto at = dayton.find("\r\n" + start) + 2;
        return std::make_pair(at, dayton.find("\r\n", at) + 2 - at);
    };
    auto [missingAt, missingLength] = lineOf("    3  10 1990");
    auto [repeatAt, repeatLength] = lineOf("    6   1 1991");
    auto [sentinelAt, sentinelLength] = lineOf("    7   4 1992");
    auto [coldAt, coldLength] = lineOf("    8   1 1992");
    // Puts the file together again from pieces between the four lines: it leaves out 3/10/1990,
    // copies 6/1/1991 twice, and replaces 7/4/1992 and 8/1/1992 by lines with a Tmax of -99 and
    // one below Tmin. The subtractions of offsets need the four lines to stand in this order in
    // the file.
    std::string damaged = dayton.substr(0, missingAt)
        + dayton.substr(missingAt + missingLength, repeatAt - missingAt - missingLength)
        + dayton.substr(repeatAt, repeatLength) + dayton.substr(repeatAt, sentinelAt - repeatAt)
        + "    7   4 1992 186  -99.0   18.3   70.0    2.0   25.0   20.00   0.00   5.00\r\n"
        + dayton.substr(sentinelAt + sentinelLength, coldAt - sentinelAt - sentinelLength)
        + "    8   1 1992 214   12.0   18.3   70.0    2.0   25.0   20.00   0.00   5.00\r\n"
        + dayton.substr(coldAt + coldLength);
    // Cuts the file inside its last line, after the sixth of its twelve numbers and without a line
    // end, as a broken copy would leave it.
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
    // A station without a day line is an error, so the status rises from 1 to 2. The file is
    // removed again two lines down, so that the runs which follow see only the damaged sample.
    f.dir.write("samples/EMPTY.TXT", crlf({ "Station Lat= 39.0 Long= 84.0 Elev= 250", "labels", "units" }));
    EXPECT_EQ(runIn(f, { "check", "--weather", "{dir}/samples" }).status, 2);
    std::filesystem::remove(weather + "EMPTY.TXT");

    // A field with Dayton the nearest of three stations: its file is written as it always was, and the shift
    // is told.
    std::string plain = f.dir.makeFolder("plain");
    auto run = runIn(f,
        { "--weather", "{dir}/samples", "--out", "{dir}/out", "--distance", "80", "--lat", "40.5", "--lon",
            "-84.1", "--report", "{dir}/report.csv" });
    // The same field without --report, into another folder. The report may only describe the run:
    // files and messages of the two runs have to be equal.
    auto without = runIn(f,
        { "--weather", "{dir}/samples", "--out", "{dir}/plain", "--distance", "80", "--lat", "40.5", "--lon",
            "-84.1" });
    // Neither the shifted dates nor the record cut short makes the field fail. It is written with
    // warnings, and the status stays 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(without.status, 0);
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
    // In the report the reason is one quoted CSV value, so each quote inside it is doubled. Only
    // the end of the row is compared, from the first shifted date onwards.
    EXPECT_NE(report.find(",3/10/1990,DAYTON.TXT,0,,,0,0,\"cannot read \"\"" + f.dir.path().string()
                  + "/samples/DAYTON.TXT\"\": the day line on line 1464 ends with the file before it holds "
                    "all its numbers\",,0\r\n"),
        std::string::npos)
        << report;
    EXPECT_NE(
        without.err.find("40.5, -84.1: warning: the record is cut short: cannot read \""), std::string::npos)
        << without.err;
    EXPECT_NE(without.err.find("; 1460 of the 1461 days the stations share were written"), std::string::npos)
        << without.err;
}

// Checks which export files appear beside which weather file, and how the options of the exports
// are refused. The content of the exports is not looked at here, only names, messages and status.
TEST(Cli, CropModelExports)
{
    struct ExportCase {
        const char* name;
        std::vector<std::string> arguments; // after the weather and output folders
        int status;
        const char* out;
        const char* err;
        std::vector<std::string> outputs;
    };
    // Has 1 and 3 March and lacks the day between, with correct day-of-year numbers 60 and 62. The
    // gap leads to a warning for the APSIM file and no failure.
    const std::string gapStation = crlf({ "Station Lat= 40.1 Long= 100.0 Elev= 250", "labels", "units",
        "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2", "3 3 2001 62 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" });
    // A field with a warning still counts as written, and the status stays 0.
    const char* written = "sorrelby-cli: Weather files written: 1 field.\n";
    // The DSSAT file is called "40, -100.dssat.WTH" when a .wth model file stands beside it, and
    // "40, -100.WTH" beside the .txt file. With --dssat-names the code ab1 becomes AB1X. The
    // limits of the heights follow from one decimal in five columns: 0.04 would be 0.0 and 999.95
    // would be 1000.0, six characters, while 0.05 and 999.94 fit.
    const ExportCase cases[] = {
        { "both, with the model file", { "--export", "dssat,apsim", "--lat", "40", "--lon", "-100" }, 0,
            "It is done\n", written, { "40, -100.dssat.WTH", "40, -100.met", "40, -100.wth" } },
        { "CSV beside the model file", { "--export", "csv", "--lat", "40", "--lon", "-100" }, 0,
            "It is done\n", written, { "40, -100.csv", "40, -100.wth" } },
        { "all three", { "--export", "apsim,csv,dssat", "--lat", "40", "--lon", "-100" }, 0, "It is done\n",
            written, { "40, -100.csv", "40, -100.dssat.WTH", "40, -100.met", "40, -100.wth" } },
        { "no rain gauge in range: the exports from the interpolated file",
            { "--rainfall", "{dir}/empty", "--export", "apsim,csv", "--lat", "40", "--lon", "-100" }, 0,
            "It is done\n",
            "sorrelby-cli: No COOP weather files available\n"
            "sorrelby-cli: 40, -100: no COOP rain gauge within 50 miles; its interpolated file was written, "
            "and its exports from it\n"
            "sorrelby-cli: Weather files written: 1 field.\n"
            "sorrelby-cli: No rain gauge within 50 miles: 1 field (interpolated file only, no model file; "
            "exports made from it, with its interpolated rainfall).\n",
            { "40, -100.csv", "40, -100.met", "40, -100.txt" } },
        { "DSSAT beside the interpolated file",
            { "--export", "dssat", "--no-model", "--lat", "40", "--lon", "-100" }, 0, "It is done\n", written,
            { "40, -100.WTH", "40, -100.txt" } },
        { "APSIM alone, the list given twice",
            { "--export", "apsim", "--export", "apsim", "--lat", "40", "--lon", "-100" }, 0, "It is done\n",
            written, { "40, -100.met", "40, -100.wth" } },
        { "DSSAT names and code",
            { "--export", "dssat", "--dssat-names", "--dssat-insi", "ab1", "--dssat-refht", "1.5",
                "--dssat-wndht", "10", "--lat", "40", "--lon", "-100" },
            0, "It is done\n", written, { "40, -100.wth", "AB1X0101.WTH" } },
        { "a gap is a warning of the field",
            { "--weather", "{dir}/gap", "--export", "apsim", "--lat", "40", "--lon", "-100" }, 0,
            "It is done\n",
            "sorrelby-cli: 40, -100: warning: 1 day(s) between 3/1/2001 and 3/3/2001 are not in "
            "\"{dir}/out/40, "
            "-100.wth\" (the first on 3/2/2001) and are not in the APSIM file\nsorrelby-cli: Weather files "
            "written: 1 "
            "field.\nsorrelby-cli: Warnings: 1 field (listed above).\n",
            { "40, -100.met", "40, -100.wth" } },
        { "an unknown format", { "--export", "dssat,cropsyst", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --export \"dssat,cropsyst\": \"cropsyst\" is not dssat, apsim or csv\nTry "
            "'sorrelby-cli "
            "--help'.\n",
            {} },
        { "an empty format", { "--export", "dssat,", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --export \"dssat,\": \"\" is not dssat, apsim or csv\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "a code of five", { "--export", "dssat", "--dssat-insi", "ABCDE", "--lat", "40", "--lon", "-100" },
            2, "",
            "sorrelby-cli: --dssat-insi: the DSSAT station code \"ABCDE\" is not one to four letters or "
            "digits\nTry "
            "'sorrelby-cli --help'.\n",
            {} },
        { "DSSAT options without the DSSAT file",
            { "--export", "apsim", "--dssat-names", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: the --dssat-... options need --export dssat\nTry 'sorrelby-cli --help'.\n", {} },
        { "a height of 0", { "--export", "dssat", "--dssat-wndht", "0", "--lat", "40", "--lon", "-100" }, 2,
            "",
            "sorrelby-cli: --dssat-wndht \"0\" is not a height in metres above 0 and below 1000\nTry "
            "'sorrelby-cli "
            "--help'.\n",
            {} },
        // The header gives a height one decimal in five columns.
        { "a height that would be written as 0.0",
            { "--export", "dssat", "--dssat-refht", "0.04", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --dssat-refht \"0.04\" would be written as 0.0 with its one decimal, which DSSAT "
            "takes for no height: give at least 0.05\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "a height too wide once rounded",
            { "--export", "dssat", "--dssat-refht", "999.95", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --dssat-refht \"999.95\" is 1000.0 once rounded to one decimal, too wide for its "
            "column of the DSSAT header: give less than 999.95\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "the smallest and largest heights",
            { "--export", "dssat", "--dssat-refht", "0.05", "--dssat-wndht", "999.94", "--lat", "40", "--lon",
                "-100" },
            0, "It is done\n", written, { "40, -100.dssat.WTH", "40, -100.wth" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliFixture f;
        // Written for each case, but outside the weather folder. Only the case that names
        // {dir}/gap sees it.
        f.dir.write("gap/G.TXT", gapStation);
        std::vector<std::string> arguments = { "--weather", "{dir}/weather", "--out", "{dir}/out" };
        // The case's arguments come after the common ones. One case gives --weather a second time,
        // and its expected message shows that the later value counts.
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CliResult result = runIn(f, arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, f.expand(c.err));
        EXPECT_EQ(fieldFiles(f.dir.list("out")), c.outputs);
    }

    // The options tested above are looked for in the help here, since HelpDocumentsEveryOption
    // does not name them.
    CliFixture f;
    CliResult help = runIn(f, { "--help" });
    for (const char* option :
        { "--export", "--dssat-insi", "--dssat-names", "--dssat-refht", "--dssat-wndht" }) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.out.find(option), std::string::npos);
    }
}

// Large lists: shards, their merged report, and resumed runs.
namespace {

/// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folderFiles(const TempDir& dir, const std::string& sub)
{
    std::map<std::string, std::string> files;
    // Goes through fieldFiles, so the run record is left out of comparisons between folders: it is
    // no field's output. Hidden files left by mistake would still make two folders differ.
    for (const auto& name : fieldFiles(dir.list(sub)))
        files[name] = dir.read(sub + "/" + name);
    return files;
}

/// The sample list run: rainfall, model file and the CSV export, so that a field has one, two or
/// three files.
std::vector<std::string> sampleRun(const std::string& out, std::vector<std::string> more = {})
{
    // Taken from the macro, so these paths are complete and hold no marker; only out and the added
    // arguments may use {dir}.
    const std::string samples = SORRELBY_SAMPLES;
    std::vector<std::string> arguments = { "--weather", samples + "/weather", "--rainfall",
        samples + "/rainfall", "--fields", samples + "/fields.xlsx", "--export", "csv", "--out", out };
    // Added last, which lets a caller give options such as --shard, --report or --no-model for one
    // run.
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

/// The status column of name's row in a report (names of the sample list need no quoting).
std::string reportStatus(const std::string& report, const std::string& name)
{
    std::istringstream rows(report);
    for (std::string row; std::getline(rows, row);)
        if (row.starts_with(name + ",")) {
            // Moves behind the third comma, past name, latitude and longitude. For
            // "a,40,-100,already done,a.wth," the position goes 2, 5, 10, and the text up to the
            // next comma is "already done".
            std::size_t at = 0;
            for (int comma = 0; comma < 3; ++comma)
                at = row.find(',', at) + 1;
            return row.substr(at, row.find(',', at) - at);
        }
    // No status looks like this, so a missing row fails a comparison and shows in its message what
    // was wrong.
    return "<no row>";
}

/// A CSV list of fields over the samples' stations, written as fields.csv, longer than the buffer it
/// is read with (64 KiB), so that rows straddle the buffers' ends; returns the names in list order.
std::vector<std::string> writeLongSampleList(CliFixture& f, int total)
{
    std::string csv = "name,latitude,longitude\n";
    std::vector<std::string> names;
    for (int i = 0; i < total; ++i) {
        // The 220 letters make the rows long, not the list: 300 rows of 235 to 237 bytes give some
        // 71,000 bytes, above the 65,536 of the buffer. The number in front keeps the names
        // distinct.
        names.push_back("f" + std::to_string(i) + "-" + std::string(220, 'x'));
        // Spreads the fields over latitudes 40.0 to 42.9 and longitudes -81.0 to -84.7 for a list
        // of 300. For i = 137 the row has 42.7 and -82.3: 137 % 3 = 2 and 137 % 10 = 7, then 1 +
        // 13 % 4 = 2 and 137 / 40 = 3.
        csv += names.back() + ",4" + std::to_string(i % 3) + "." + std::to_string(i % 10) + ",-8"
            + std::to_string(1 + i / 10 % 4) + "." + std::to_string(i / 40) + "\n";
    }
    // Guards the purpose of the list: if the rows were made shorter, the tests would still pass
    // without ever crossing a buffer's end.
    EXPECT_GT(csv.size(), std::size_t { 1 } << 16);
    f.dir.write("fields.csv", csv);
    return names;
}

/// The sample run over the list of writeLongSampleList.
std::vector<std::string> longListRun(const std::string& out, std::vector<std::string> more = {})
{
    // Takes the sample run as it is and changes only the value after --fields, so both lists are
    // run with the same stations, rainfall and export. The {dir} put in is expanded later, with
    // the other arguments.
    std::vector<std::string> arguments = sampleRun(out, std::move(more));
    *(std::find(arguments.begin(), arguments.end(), "--fields") + 1) = "{dir}/fields.csv";
    return arguments;
}

} // namespace

TEST(CliProcess, AListLongerThanTheReadBufferGivesTheFilesAndReportRowsOfItsFieldsRunAlone)
{
    // 3,000 rows, some 190 KB: most fields far from every station, one in 500 near them, a quoted
    // name across the end of the first 64 KiB buffer, and the last row repeating a near field's
    // name from the first buffer. Read from the file and from standard input (a pipe's copy).
    CliFixture f;
    const int total = 3000;
    // The name as the CSV file spells it, with the quotes around it and those inside doubled. The
    // plain spelling is set in the loop below; the two must stay in step.
    const std::string quoted = "\"a name \"\"quoted\"\", with a comma, across the end of a buffer\"";
    std::string csv = "name,latitude,longitude\n";
    std::vector<std::string> names;
    std::vector<bool> near;
    bool straddled = false;
    for (int i = 0; i < total; ++i) {
        std::string name = "field " + std::to_string(i) + " of a list longer than the reading buffer";
        // True for 7, 507, 1007, 1507, 2007 and 2507. With the quoted field that makes seven near
        // fields, the number of files expected further down.
        bool isNear = i % 500 == 7;
        // The last row repeats the name of field 7, which was read a buffer or more earlier. Names
        // already seen must therefore be remembered beyond the buffer they came from.
        if (i == total - 1)
            name = names[7];
        std::string row = name + ",";
        // The quoted row is longer than the others: put in place of the first that would cross.
        if (!straddled && csv.size() + row.size() + 20 > (1 << 16)) {
            // The plain name, as the report tests look it up, while row gets the quoted spelling.
            // The field is also made a near one, so that its name has to be right for its file.
            name = "a name \"quoted\", with a comma, across the end of a buffer";
            row = quoted + ",";
            isNear = straddled = true;
        }
        row += isNear ? "40.02,-100.01\n" : "-33.5,151.2\n";
        csv += row;
        names.push_back(name);
        near.push_back(isNear);
    }
    // More than two buffers of 64 KiB, so there is at least one that is neither the first nor the
    // last.
    ASSERT_GT(csv.size(), std::size_t { 2 } << 16);
    ASSERT_NE(csv.find(quoted), std::string::npos);
    ASSERT_LT(csv.find(quoted), std::size_t { 1 } << 16);
    // Together with the line before: the quoted name starts inside the first buffer and ends in
    // the second, so a reader that handled quotes per buffer would break here.
    ASSERT_GT(csv.find(quoted) + quoted.size(), std::size_t { 1 } << 16);
    const std::string list = f.dir.write("list.csv", csv);

    // Each near field, and one far field, as a list of its own: their files and report rows.
    f.dir.makeFolder("alone");
    std::map<std::string, std::string> aloneRows;
    std::string header;
    // Leaves out the last row, which has no result of its own: in the long list it fails for its
    // repeated name, while alone it would succeed.
    for (int i = 0; i < total - 1; ++i) {
        // Running 3000 lists of one field would take too long. All far fields have the same
        // position, so field 1 stands for them.
        if (!near[static_cast<std::size_t>(i)] && i != 1)
            continue;
        const std::string& name = names[static_cast<std::size_t>(i)];
        f.dir.write("one.csv",
            "name,latitude,longitude\n" + (name.find('"') != std::string::npos ? quoted : name)
                + (near[static_cast<std::size_t>(i)] ? ",40.02,-100.01\n" : ",-33.5,151.2\n"));
        CliResult alone = runIn(f,
            { "--weather", "{dir}/weather", "--out", "{dir}/alone", "--fields", "{dir}/one.csv", "--report",
                "{dir}/one-report.csv" });
        // A far field alone ends with 1, since no file was made; a near one ends with 0. Only 2, a
        // refused command, would make the rest pointless.
        ASSERT_LE(alone.status, 1) << alone.err;
        std::istringstream rows(f.dir.read("one-report.csv"));
        std::string line;
        std::getline(rows, header);
        // The first line is the heading, the second the one field's row. Both keep the carriage
        // return of their CRLF, as do the lines read from the long report, so they compare equal.
        std::getline(rows, line);
        aloneRows[name] = line;
    }
    // The six near fields by number and the quoted one, with one model file each.
    ASSERT_EQ(fieldFiles(f.dir.list("alone")).size(), 7u);
    // A far field's row, but for its name.
    const std::string farTail = aloneRows[names[1]].substr(names[1].size());

    struct Way {
        const char* name;
        std::string fields;
        std::string input;
    };
    // The second way passes "-" and lets the child's standard input be the list, so the same bytes
    // are read from a stream instead of a named file.
    const Way ways[] = { { "the file", list, "/dev/null" }, { "standard input", "-", list } };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string out = std::string("out-") + (way.fields == "-" ? "piped" : "file");
        f.dir.makeFolder(out);
        RedirectedResult run = runRedirected(f,
            { "--weather", "{dir}/weather", "--out", "{dir}/" + out, "--fields", way.fields, "--report",
                "{dir}/" + out + ".csv" },
            way.input, f.dir.file("stdout"));
        // The repeated name makes one field fail, hence 1 although the rest went as expected. The
        // count on standard output includes failed fields.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "3000 fields were processed\n");
        // Besides the contents this shows that the failed last field did not replace the file of
        // the field whose name it repeats.
        EXPECT_EQ(folderFiles(f.dir, out), folderFiles(f.dir, "alone"));

        std::istringstream rows(f.dir.read(out + ".csv"));
        std::string line;
        std::getline(rows, line);
        EXPECT_EQ(line, header);
        // Walks the report and the list side by side, so the rows have to be in list order. A near
        // field's row equals the one from its own run; a far field's row is its name followed by
        // the common rest.
        for (int i = 0; i < total; ++i) {
            const std::string& name = names[static_cast<std::size_t>(i)];
            SCOPED_TRACE(name);
            ASSERT_TRUE(std::getline(rows, line));
            if (i == total - 1)
                EXPECT_NE(line.find(",failed,"), std::string::npos) << line;
            else if (near[static_cast<std::size_t>(i)])
                EXPECT_EQ(line, aloneRows[name]);
            else
                EXPECT_EQ(line, name + farTail);
        }
        // The report has to end here: a row too many would otherwise go unseen.
        EXPECT_FALSE(std::getline(rows, line));
        const std::string listName = way.fields == "-" ? "standard input" : list;
        // Rows count from 1 with the heading as the first, so field i stands in row i + 2: field 7
        // in row 9 and the last, 2999, in row 3001.
        EXPECT_NE(run.err.find(names[7] + ": \"" + listName + "\" row 3001: the name \"" + names[7]
                      + "\" is already the name of row 9"),
            std::string::npos)
            << run.err;
    }
}

TEST(Cli, ShardedRunsLeaveTheFilesAndTheReportOfOneRun)
{
    // The sample workbook, and a CSV list read as a stream.
    struct ListCase {
        const char* name;
        std::function<std::vector<std::string>(const std::string&, std::vector<std::string>)> run;
        // The least number of files the reference run has to make. Without it two empty folders
        // would count as equal and the comparison would prove nothing.
        std::size_t leastFiles;
    };
    const ListCase lists[] = {
        { "the sample workbook", sampleRun, 29 },
        { "a CSV list longer than the read buffer", longListRun, 300 },
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        CliFixture f;
        // Written for both lists, though the workbook's run does not read it. This keeps the loop
        // body the same.
        writeLongSampleList(f, 300);
        f.dir.makeFolder("single");
        CliResult single = runIn(f, list.run("{dir}/single", { "--report", "{dir}/single.csv" }));
        ASSERT_EQ(single.status, 0) << single.err;
        const auto expected = folderFiles(f.dir, "single");
        ASSERT_GE(expected.size(), list.leastFiles);

        // One shard has to equal a plain run; the others divide the list evenly and unevenly.
        for (int shards : { 1, 2, 3, 7 }) {
            SCOPED_TRACE(std::to_string(shards) + " shards");
            const std::string out = "out-" + std::to_string(shards);
            f.dir.makeFolder(out);
            // Given to the merge last shard first: it puts the rows in list order itself.
            std::vector<std::string> merge = { "report-merge", "--out", "{dir}/" + out + ".csv" };
            for (int shard = 1; shard <= shards; ++shard) {
                const std::string part = std::to_string(shard) + "/" + std::to_string(shards);
                const std::string report = "{dir}/" + out + "-" + std::to_string(shard) + ".csv";
                // The shards run one after another into the same output folder, so each must leave
                // the files of the earlier ones alone. Each has its own report.
                CliResult run = runIn(f, list.run("{dir}/" + out, { "--shard", part, "--report", report }));
                EXPECT_EQ(run.status, 0) << part << run.err;
                // The first three arguments are the subcommand, --out and its value, so every new
                // report goes right behind them and pushes the earlier ones back. For three shards
                // the order becomes 3, 2, 1.
                merge.insert(merge.begin() + 3, report);
            }
            CliResult merged = runIn(f, merge);
            EXPECT_EQ(merged.status, 0) << merged.err;
            // Byte for byte, which means that the merge has also removed the columns that only a
            // shard's report has.
            EXPECT_EQ(f.dir.read(out + ".csv"), f.dir.read("single.csv"));
            EXPECT_EQ(folderFiles(f.dir, out), expected);
        }
    }
}

TEST(CliProcess, ARunKilledAtAFieldAndResumedLeavesTheFilesOfOneRun)
{
    // 300 fields over the samples' stations, so that the child, held by its small stderr pipe,
    // cannot finish before the line it is killed at has been read; a list longer than the buffer it
    // is read with.
    CliFixture f;
    const int total = 300;
    const std::vector<std::string> names = writeLongSampleList(f, total);
    const auto& run = longListRun;
    f.dir.makeFolder("single");
    // An undisturbed run gives the files that each killed and resumed run must end up with.
    ASSERT_EQ(runChild(f, run("{dir}/single", {})).status, 0);
    const auto expected = folderFiles(f.dir, "single");

    // Killed outright (no chance to clean up) as the k-th field is told, with later fields of
    // the pool still being written; k drawn once per case from a fixed seed.
    std::mt19937 draw(25);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // At most 100 of 300, so some 200 lines are still to come when the child is killed and it
        // cannot have ended by itself. The seed makes the draws repeat from run to run with the
        // same standard library.
        const int k = std::uniform_int_distribution<int>(1, 100)(draw);
        SCOPED_TRACE("killed at field " + std::to_string(k));
        const std::string out = "out-" + std::to_string(attempt);
        f.dir.makeFolder(out);
        // The whole beginning of the line up to the space after the total. With k = 1 it matches
        // "1/300 " but not "11/300 ", as the comparison starts at the program's name.
        const std::string kth = "sorrelby-cli: " + std::to_string(k) + "/" + std::to_string(total) + " ";
        ChildResult killed
            = runChild(f, run("{dir}/" + out, { "--verbose" }), [&](pid_t pid, const std::string& line) {
                  if (line.starts_with(kth))
                      kill(pid, SIGKILL);
              });
        // If the child was not ended by the kill, there is nothing to resume and the attempt says
        // nothing.
        ASSERT_EQ(killed.signal, SIGKILL);
        // The same command with --resume and a report. The report is left out of the first run,
        // since a killed run would not finish one.
        ChildResult resumed
            = runChild(f, run("{dir}/" + out, { "--resume", "--report", "{dir}/" + out + ".csv" }));
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_EQ(folderFiles(f.dir, out), expected);
        // The fields told before the kill that got their model file were left as they were.
        const std::string report = f.dir.read(out + ".csv");
        // The fields are told in list order, so the first k names are those announced before the
        // kill.
        for (int i = 0; i < k; ++i) {
            const std::string& name = names[static_cast<std::size_t>(i)];
            // Only fields with a model file in the reference folder are asked about. Fields out of
            // range of a station or a gauge have no such file, and the test says nothing about
            // their status.
            if (expected.count(name + ".wth")) {
                EXPECT_EQ(reportStatus(report, name), "already done") << name;
            }
        }
        EXPECT_NE(resumed.err.find("Already done by an earlier run, left as they were: "), std::string::npos);
    }
}

TEST(Cli, ResumeLeavesOnlyAFieldWhoseFilesAreCompleteAndNewerThanEveryStation)
{
    struct ResumeCase {
        const char* name;
        // Runs after the times have been set back, so what it touches gets the present time and is
        // newer than the field's files, which are a minute old.
        std::function<void(CliFixture&)> change; // after the first run
        bool leftAsItWas;
    };
    // One case leaves all as it is; each of the others changes a single thing and must lead to the
    // field being made again. A removed station leaves no newer file behind, only a changed folder
    // time, which is why the folder's own time is set as well.
    const ResumeCase cases[] = {
        { "every file there and newer than the stations", [](CliFixture&) {}, true },
        { "a station file changed since",
            [](CliFixture& f) { f.dir.write("weather/NEAR.TXT", stationFile("40.1", "100.0")); }, false },
        { "a station file added since",
            [](CliFixture& f) { f.dir.write("weather/FAR.TXT", stationFile("10.0", "10.0")); }, false },
        { "a station file removed since",
            [](CliFixture& f) { std::filesystem::remove(f.dir.file("weather/MEDINA.TXT")); }, false },
        { "its export missing", [](CliFixture& f) { std::filesystem::remove(f.dir.file("out/f.csv")); },
            false },
        { "an interpolated file left beside the model file",
            [](CliFixture& f) { f.dir.write("out/f.txt", "earlier"); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliFixture f;
        f.dir.write("fields.csv", "name,latitude,longitude\nf,40,-100\n");
        const std::vector<std::string> run = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields",
            "{dir}/fields.csv", "--export", "csv", "--report", "{dir}/report.csv" };
        ASSERT_EQ(runIn(f, run).status, 0);
        // Kept to compare with at the end: a field made again must have this content once more, as
        // none of the changes alters its result.
        const std::string written = f.dir.read("out/f.wth");
        // The stations an hour old and the field's files a minute old, then marked so that a field
        // left as it was is told from one made again.
        const auto now = std::filesystem::file_time_type::clock::now();
        for (const auto& name : fieldFiles(f.dir.list("weather")))
            std::filesystem::last_write_time(f.dir.file("weather/" + name), now - std::chrono::hours(1));
        // Writing the stations has given the folder itself a recent time. It is set back last,
        // after the files in it.
        std::filesystem::last_write_time(f.dir.file("weather"), now - std::chrono::hours(1));
        // Change times are kept in clock ticks of a few milliseconds: the field's files are a tick later.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A text no run would write. If it is still there afterwards the field was left alone; if
        // not, it was made again.
        f.dir.write("out/f.wth", "mark");
        for (const auto& name : fieldFiles(f.dir.list("out")))
            std::filesystem::last_write_time(f.dir.file("out/" + name), now - std::chrono::minutes(1));
        // Comes last in the set-up. Changing a file before the times are set back would hide the
        // change.
        c.change(f);

        std::vector<std::string> resumed = run;
        resumed.push_back("--resume");
        CliResult result = runIn(f, resumed);
        EXPECT_EQ(result.status, 0) << result.err;
        // The mark tells directly what happened to the file, and the status in the report must say
        // the same two lines further down.
        EXPECT_EQ(f.dir.read("out/f.wth"), c.leftAsItWas ? "mark" : written);
        // The same two files in each case: a missing export is there again, and the interpolated
        // file left beside the model file is gone.
        EXPECT_EQ(fieldFiles(f.dir.list("out")), (std::vector<std::string> { "f.csv", "f.wth" }));
        EXPECT_EQ(reportStatus(f.dir.read("report.csv"), "f"), c.leftAsItWas ? "already done" : "written");
    }
}

TEST(Cli, ReportMergeRefusesReportsThatDoNotMakeTheWholeList)
{
    CliFixture f;
    f.dir.makeFolder("single");
    f.dir.makeFolder("out");
    ASSERT_EQ(
        runIn(f, sampleRun("{dir}/single", { "--no-model", "--report", "{dir}/single.csv" })).status, 0);
    // Makes the three reports that the cases combine. The first character of the part names the
    // file: "2/3" gives r2.csv.
    for (const char* part : { "1/3", "2/3", "3/3" })
        runIn(f,
            sampleRun("{dir}/out",
                { "--no-model", "--shard", part, "--report", std::string("{dir}/r") + part[0] + ".csv" }));
    // A shard stopped before its last field: its report ends early.
    {
        const std::string whole = f.dir.read("r2.csv");
        // The report's last CRLF begins at size - 2, so a search backwards from size - 3 finds the
        // one before it. Adding 2 keeps that line end and drops just the last row.
        f.dir.write("r2-cut.csv", whole.substr(0, whole.rfind("\r\n", whole.size() - 3) + 2));
    }
    // A shard's report of a shorter list.
    {
        std::string other = f.dir.read("r3.csv");
        // Changes the list's length in each row from 28 to 27. The loop ends because a changed row
        // no longer matches. The two texts have the same length of 4, so nothing else moves.
        for (std::size_t at; (at = other.find(",28,list=")) != std::string::npos;)
            other.replace(at, 4, ",27,");
        f.dir.write("r3-other.csv", other);
    }
    struct MergeCase {
        const char* name;
        std::vector<std::string> reports;
        std::string err;
    };
    // The fields are dealt out in turn: shard 2 of 3 has the positions 2, 5, 8 and so on to 26.
    // Without its report the first gap is at 2; without its last row it is at 26.
    const MergeCase cases[] = {
        { "a shard's report missing", { "{dir}/r1.csv", "{dir}/r3.csv" },
            "the field at list position 2 is in none of the reports" },
        { "a shard cut short", { "{dir}/r1.csv", "{dir}/r2-cut.csv", "{dir}/r3.csv" },
            "the field at list position 26 is in none of the reports" },
        { "a shard's report twice", { "{dir}/r1.csv", "{dir}/r2.csv", "{dir}/r3.csv", "{dir}/r2.csv" },
            "the field at list position 2 (" },
        { "reports of two lists", { "{dir}/r1.csv", "{dir}/r2.csv", "{dir}/r3-other.csv" },
            "is of a list of 27 fields" },
        { "a report of a run without --shard", { "{dir}/single.csv" },
            "\"{dir}/single.csv\" is no shard's report" },
        { "no report", {}, "report-merge: give the shards' reports" },
        { "an unknown option", { "--colour", "{dir}/r1.csv" }, "report-merge: unknown option --colour" },
        { "a mistyped option", { "--ot", "{dir}/other.csv", "{dir}/r1.csv" },
            "report-merge: unknown option --ot (did you mean --out?)\nTry 'sorrelby-cli report-merge "
            "--help'.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = { "report-merge", "--out", "{dir}/merged.csv" };
        arguments.insert(arguments.end(), c.reports.begin(), c.reports.end());
        CliResult result = runIn(f, arguments);
        EXPECT_EQ(result.status, 2);
        // The expected texts are parts of the message, so the command's name in front and details
        // after them are free to change.
        EXPECT_NE(result.err.find(f.expand(c.err)), std::string::npos) << result.err;
        // A refused merge may not leave a file that looks like a whole report.
        EXPECT_FALSE(f.dir.exists("merged.csv"));
    }
    // Without --out the merged report goes to standard output. The reports are given out of order,
    // and the result equals the report of the run without shards.
    CliResult whole = runIn(f, { "report-merge", "{dir}/r2.csv", "{dir}/r1.csv", "{dir}/r3.csv" });
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, f.dir.read("single.csv"));
}

namespace {

/// A CSV list of four fields near the fixture's two stations.
void writeFourFields(CliFixture& f, const std::string& name = "fields.csv", const std::string& last = "d")
{
    // With another last name the list keeps its length and its first three rows. Only the identity
    // of the list can then tell the two apart, not the number of fields.
    f.dir.write(
        name, "name,latitude,longitude\na,40,-100\nb,40.01,-100\nc,40.02,-100\n" + last + ",40.03,-100\n");
}

/// A shard's run over the four fields, with its report at {dir}/<report>.
CliResult shardRun(
    CliFixture& f, const std::string& part, const std::string& report, std::vector<std::string> more = {})
{
    // The added options come last, so a test can give one shard a different distance while all
    // else stays the same.
    std::vector<std::string> arguments = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields",
        "{dir}/fields.csv", "--shard", part, "--report", "{dir}/" + report };
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runIn(f, arguments);
}

} // namespace

TEST(Cli, ReportMergeRefusesReportsOfDifferentRunsAndReadsCopiesOfOne)
{
    CliFixture f;
    writeFourFields(f);
    ASSERT_EQ(shardRun(f, "1/2", "r1.csv").status, 0);
    ASSERT_EQ(shardRun(f, "2/2", "r2.csv").status, 0);
    ASSERT_EQ(shardRun(f, "2/2", "r2-30.csv", { "--distance", "30" }).status, 0);
    // Changes the list for one report only and writes the first list back afterwards, so each
    // report differs from its partner in a single respect.
    writeFourFields(f, "fields.csv", "e");
    ASSERT_EQ(shardRun(f, "2/2", "r2-list.csv").status, 0);
    writeFourFields(f);
    const std::string r2 = f.dir.read("r2.csv");
    // A copy with the carriage returns taken out, as an editor might save it. The line feeds stay,
    // so the rows are still separate.
    std::string lf = r2;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    f.dir.write("r2-lf.csv", lf);
    f.dir.write("r2-bom.csv", "\xEF\xBB\xBF" + r2);
    // A report whose one row has no end: refused at 1 MiB, its start quoted short.
    f.dir.write("r2-long.csv", r2.substr(0, r2.find("\r\n") + 2) + std::string(std::size_t { 2 } << 20, 'x'));
    const std::string run = "distance=50 rainfall=off model=on exports=-";
    // The row of the second shard carries its part, the field's position 2, the list's length 4
    // and then the identity of the list.
    EXPECT_NE(r2.find(",2/2,2,4,list="), std::string::npos) << r2;
    EXPECT_NE(r2.find(" " + run + "\r\n"), std::string::npos) << r2;

    struct MergeCase {
        const char* name;
        std::string second;
        // Status 0 stands for copies that must merge like the first report, 2 for reports that
        // must be refused.
        int status;
        std::string err; // the whole of stderr
    };
    const std::string refused = "sorrelby-cli: report-merge: \"{dir}/r1.csv\" and \"{dir}/";
    const MergeCase cases[] = {
        { "the other shard of the run", "r2.csv", 0, "" },
        { "a copy saved with LF line ends", "r2-lf.csv", 0, "" },
        { "a copy saved with a byte-order mark", "r2-bom.csv", 0, "" },
        { "another distance", "r2-30.csv", 2,
            refused
                + "r2-30.csv\" are reports of different runs: distance=50 in the one, distance=30 in the "
                  "other\n" },
        { "another list", "r2-list.csv", 2, "" },
        { "a row without an end", "r2-long.csv", 2,
            "sorrelby-cli: report-merge: \"{dir}/r2-long.csv\": row 2 (from \"" + std::string(40, 'x')
                + "...\") is longer than 1 MiB, which no report row is\n" },
    };
    // Kept from one accepted case to the next. The first one can only be compared with itself; the
    // copies that follow have to give the same bytes.
    std::string merged;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult result = runIn(f, { "report-merge", "{dir}/r1.csv", "{dir}/" + c.second });
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 0) {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.out, merged.empty() ? result.out : merged);
            merged = result.out;
        } else {
            // Nothing on standard output when the merge is refused, however far it came.
            EXPECT_EQ(result.out, "");
            // An empty expected text marks the case of another list: its message quotes the
            // identities of the lists, which the test does not spell out, so only the fixed part
            // is looked for.
            if (c.err.empty())
                EXPECT_NE(result.err.find("are reports of different runs: list="), std::string::npos)
                    << result.err;
            else
                EXPECT_EQ(result.err, f.expand(c.err));
        }
    }
    EXPECT_EQ(merged.substr(0, merged.find("\r\n")), RunReport::columns());
    // The heading and four fields, each with one line end. The columns above are those of a plain
    // run's report, without the shard's additions.
    EXPECT_EQ(std::count(merged.begin(), merged.end(), '\n'), 5);
}

TEST(Cli, ShardGivenTwiceIsRefused)
{
    CliFixture f;
    writeFourFields(f);
    // Taking the last value, as a repeated --weather does, would silently leave out half of the
    // list. Hence the refusal, before any field is made.
    CliResult result = runIn(f,
        { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/fields.csv", "--shard",
            "1/2", "--shard", "2/2" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
        "sorrelby-cli: --shard given twice (\"1/2\" and \"2/2\"): give it once\nTry 'sorrelby-cli "
        "--help'.\n");
    EXPECT_TRUE(fieldFiles(f.dir.list("out")).empty());
}

TEST(Cli, ResumeRefusesOtherOptionsAndTellsAChangedStationByItsChangeTime)
{
    CliFixture f;
    writeFourFields(f);
    const std::vector<std::string> run = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields",
        "{dir}/fields.csv", "--report", "{dir}/report.csv" };
    ASSERT_EQ(runIn(f, run).status, 0);
    // The record holds the options that decide what the files contain. Its exact text is fixed
    // here because later runs read it back and compare it.
    EXPECT_EQ(f.dir.read("out/.sorrelby-run"),
        "sorrelby-cli run options\r\ndistance=50 rainfall=off model=on exports=-\r\n");
    // Repeats the first run with --resume and the options under test behind it. Since a later
    // --distance would replace an earlier one, a changed option can be added simply at the end.
    auto resumed = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = run;
        arguments.push_back("--resume");
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runIn(f, arguments);
    };

    // The record is no report: a --report onto it is refused.
    std::vector<std::string> ontoRecord = run;
    // The path of the report is the last argument of run, so replacing the last element is enough.
    ontoRecord.back() = "{dir}/out/.sorrelby-run";
    CliResult onto = runIn(f, ontoRecord);
    EXPECT_EQ(onto.status, 2);
    EXPECT_EQ(onto.err,
        f.expand(
            "sorrelby-cli: --report \"{dir}/out/.sorrelby-run\" is the file in which the run records its "
            "options: give another name\n"));

    // Another distance: refused before anything is written.
    const std::string before = f.dir.read("out/a.wth");
    // The first run used the default distance of 50 miles, as its record says. Files made with 30
    // would not belong beside them, so the message names both values.
    CliResult other = resumed({ "--distance", "30" });
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.err,
        f.expand(
            "sorrelby-cli: --resume: the output folder \"{dir}/out\" holds the files of a run with other "
            "options (distance=50 there, distance=30 here): run without --resume to make every field "
            "again, or give another --out\n"));

    // The same options: every field already done, its row naming its file.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CliResult same = resumed({});
    // Nothing is made anew, and that counts as success: a field already done is no failure.
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(reportStatus(f.dir.read("report.csv"), "a"), "already done");
    EXPECT_NE(f.dir.read("report.csv").find("\r\na,40,-100,already done,a.wth,"), std::string::npos);

    // A station file changed and given back its old modification time: its change time tells.
    const auto old = std::filesystem::last_write_time(f.dir.file("weather/NEAR.TXT"));
    // Waits longer than a tick of the clock that file times are kept with, so that the change
    // below is certainly later than the field's files.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string near = f.dir.read("weather/NEAR.TXT");
    // Replaces the first day's Tmax of 12.5 by 14.5. Both texts are 6 characters long, so the file
    // keeps its size, and its modification time is given back two lines further down. Only the
    // change time, which a program cannot set at will, still shows the edit.
    near.replace(near.find(" 12.5 "), 6, " 14.5 ");
    f.dir.write("weather/NEAR.TXT", near);
    std::filesystem::last_write_time(f.dir.file("weather/NEAR.TXT"), old);
    CliResult changed = resumed({});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(reportStatus(f.dir.read("report.csv"), "a"), "written");
    // The new Tmax has reached the field's file, so the field was really computed again and not
    // just reported as written.
    EXPECT_NE(f.dir.read("out/a.wth"), before);
}

TEST(CliProcess, TwoSignalsDuringARunOfSeveralWorkersLeaveNoStrayFile)
{
    // The workers keep writing while the second signal's handler removes what is being written:
    // it must first stop them making files, or a hidden file or a worker's work file outlives the
    // work folder's lock and no later run removes it. Signals sent a few lines apart, several times.
    CliFixture f;
    writeLongSampleList(f, 300);
    // A quit at once leaves the workers running on purpose: under ThreadSanitizer the child must not
    // report them as leaked threads and end with the sanitizer's status instead of its own.
    const char* sanitizer = std::getenv("TSAN_OPTIONS");
    // Copied because the setenv that follows may invalidate the pointer from getenv. The pointer
    // is used again at the end only to see whether the variable existed.
    const std::string before = sanitizer ? sanitizer : "";
    setenv("TSAN_OPTIONS",
        (before.empty() ? "report_thread_leaks=0" : before + ":report_thread_leaks=0").c_str(), 1);
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string out = "out-" + std::to_string(attempt);
        f.dir.makeFolder(out);
        // Goes through the three signals twice in six attempts.
        const int signal = InterruptHandler::signals[attempt % 3];
        int lines = 0;
        ChildResult result
            = runChild(f, longListRun("{dir}/" + out, { "--verbose" }), [&](pid_t pid, const std::string&) {
                  ++lines;
                  if (lines == 1 || lines == 2 + attempt)
                      kill(pid, signal);
              });
        // On a busy machine the run may stop after the first signal before the second comes, or
        // end while it comes: what must hold in every case is that nothing is left behind.
        const bool quitAtOnce = result.signal == 0 && result.status == 128 + signal;
        // The second signal came too late to matter, and the run stopped in the orderly way after
        // its first.
        const bool stoppedFirst = result.signal == 0 && result.status == 1;
        // The run had already given the signal back its default action, so the signal itself ended
        // the process.
        const bool endedAsSecondCame = result.signal == signal;
        EXPECT_TRUE(quitAtOnce || stoppedFirst || endedAsSecondCame)
            << "signal " << result.signal << ", status " << result.status << ": " << result.err;
        {
            // Whatever a stop at once leaves (also where the signal came after the run gave its
            // handlers back and its default action ended it) must be a killed run's, which the next
            // run removes: nothing may stay behind without a lock.
            const char* saved = std::getenv("TMPDIR");
            const std::string savedText = saved ? saved : "";
            // Points this process at the folder that the child used, as the run below must find
            // there what the child left.
            setenv("TMPDIR", f.dir.file("tmp").c_str(), 1);
            // A small run into the same output folder. Its own field is of no interest and its
            // result is not checked: it is there to clear away what a stopped run left.
            runIn(
                f, { "--weather", "{dir}/weather", "--out", "{dir}/" + out, "--lat", "40", "--lon", "-100" });
            if (saved)
                setenv("TMPDIR", savedText.c_str(), 1);
            else
                unsetenv("TMPDIR");
        }
        // Uses the plain listing and excepts the run record by name, so that each other hidden
        // file is seen.
        for (const auto& name : f.dir.list(out))
            EXPECT_FALSE(name.starts_with(".sorrelby-") && name != runRecordName) << name;
        // Listed without the filter: the temporary folder has to be empty, as both the stopped run
        // and the one after it are over.
        const auto left = f.dir.list("tmp");
        EXPECT_TRUE(left.empty()) << (left.empty() ? "" : left.front()) << " left; signal " << result.signal
                                  << ", status " << result.status;
    }
    // Gives the variable back its former value, or removes it if there was none, so that later
    // tests start their children with the settings the test program was given.
    if (sanitizer)
        setenv("TSAN_OPTIONS", before.c_str(), 1);
    else
        unsetenv("TSAN_OPTIONS");
}
