#include "cli.h"
#include "csv_field_list.h"
#include "errors.h"
#include "interrupt.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorrelby;

namespace {

std::string stationFile(const std::string& latitude, const std::string& westLongitude)
{
    std::vector<std::string> lines = {
        "Station Lat= " + latitude + " Long= " + westLongitude + " Elev= 250",
        "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH\tWndSpd\tSoil_T\tsolar\tPrecip\tETr",
        "\t\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm",
    };
    for (int day = 1; day <= 3; ++day)
        lines.push_back("3 " + std::to_string(day) + " 2001 " + std::to_string(59 + day) +
                        " 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2");
    return crlf(lines);
}

/// A folder with a weather folder of two stations near 40 N, 100 W (and two near fields of the
/// sample workbook), an empty output folder and an empty folder.
struct cliFixture {
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    std::string out = dir.makeFolder("out");
    std::string empty = dir.makeFolder("empty");

    cliFixture()
    {
        dir.write("weather/NEAR.TXT", stationFile("40.1", "100.0"));
        dir.write("weather/OTHER.txt", stationFile("39.9", "100.1"));
        dir.write("weather/PALMYRA.TXT", stationFile("41.9", "83.9"));
        dir.write("weather/MEDINA.TXT", stationFile("41.1", "81.8"));
    }

    /// Replaces {dir} in an argument with the fixture's folder.
    std::string expand(std::string text) const
    {
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, dir.path().string());
        return text;
    }
};

struct cliResult {
    int status;
    std::string out;
    std::string err;
};

/// A program name and expanded arguments as argv: the texts, and pointers into them ended by null.
struct commandLine {
    std::vector<std::string> texts;
    std::vector<char*> argv;

    commandLine(const cliFixture& f, std::string program, const std::vector<std::string>& arguments)
    {
        texts.push_back(std::move(program));
        for (auto& a : arguments)
            texts.push_back(f.expand(a));
        for (auto& t : texts)
            argv.push_back(t.data());
        argv.push_back(nullptr);
    }
    commandLine(const commandLine&) = delete;
    commandLine& operator=(const commandLine&) = delete;
    int argc() const { return static_cast<int>(texts.size()); }
};

cliResult runIn(const cliFixture& f, std::vector<std::string> arguments)
{
    commandLine command(f, "sorrelby-cli", arguments);
    std::ostringstream out, err;
    int status = runCli(command.argc(), command.argv.data(), out, err, false);
    return { status, out.str(), f.expand(err.str()) };
}

std::string fixture(const std::string& name) { return std::string(SORRELBY_FIXTURES) + "/" + name; }

} // namespace

TEST(Cli, TableOfArguments)
{
    struct cliCase {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> files; // written into the fixture folder first
        int status;
        const char* out;
        const char* err;
        std::vector<std::string> outputs;
    };
    const std::string csvHeader = "name,latitude,longitude\r\n";
    const cliCase cases[] = {
        { "no arguments", {}, {}, 2, "", "sorrelby-cli: --weather DIR is required\nTry 'sorrelby-cli --help'.\n", {} },
        { "no output folder", { "--weather", "{dir}/weather" }, {}, 2, "",
            "sorrelby-cli: --out DIR is required\nTry 'sorrelby-cli --help'.\n", {} },
        { "neither field nor list", { "--weather", "{dir}/weather", "--out", "{dir}/out" }, {}, 2, "",
            "sorrelby-cli: give --lat and --lon (one field) or --fields FILE (a list)\nTry 'sorrelby-cli --help'.\n", {} },
        { "latitude without longitude", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40" }, {}, 2,
            "", "sorrelby-cli: --lat and --lon go together\nTry 'sorrelby-cli --help'.\n", {} },
        { "one field and a list", { "--weather", "w", "--out", "o", "--lat", "1", "--lon", "2", "--fields", "f" }, {},
            2, "", "sorrelby-cli: give either --lat and --lon or --fields, not both\nTry 'sorrelby-cli --help'.\n", {} },
        { "select without a list", { "--weather", "w", "--out", "o", "--lat", "1", "--lon", "2", "--select", "a" }, {},
            2, "", "sorrelby-cli: --select needs --fields\nTry 'sorrelby-cli --help'.\n", {} },
        { "unknown option", { "--weather", "w", "--colour" }, {}, 2, "",
            "sorrelby-cli: unknown option --colour\nTry 'sorrelby-cli --help'.\n", {} },
        { "option without its value", { "--weather" }, {}, 2, "",
            "sorrelby-cli: --weather needs a value\nTry 'sorrelby-cli --help'.\n", {} },
        { "stray argument", { "--weather", "w", "extra" }, {}, 2, "",
            "sorrelby-cli: unexpected argument extra\nTry 'sorrelby-cli --help'.\n", {} },
        { "missing output folder", { "--weather", "{dir}/weather", "--out", "{dir}/gone", "--lat", "40", "--lon", "-100" },
            {}, 2, "",
            "sorrelby-cli: cannot use \"{dir}/gone\" as the output folder: No such file or directory\n", {} },
        { "weather folder that is a file", { "--weather", "{dir}/weather/NEAR.TXT", "--out", "{dir}/out", "--lat", "40",
            "--lon", "-100" }, {}, 2, "",
            "sorrelby-cli: cannot use \"{dir}/weather/NEAR.TXT\" as the weather folder: not a folder\n", {} },
        { "distance that is no whole number", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance",
            "fifty", "--lat", "40", "--lon", "-100" }, {}, 2, "",
            "sorrelby-cli: \"fifty\" is not a valid whole number\n", {} },
        { "latitude that is no number", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "4O", "--lon",
            "-100" }, {}, 2, "", "sorrelby-cli: \"4O\" is not a valid decimal number\n", {} },
        { "no station files", { "--weather", "{dir}/empty", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, {},
            2, "", "No Tessaly weather files available\n", {} },
        { "one field, model file", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon",
            "-100" }, {}, 0, "It is done\n", "", { "40, -100.wth" } },
        { "one field typed with a plus sign and trailing zero", { "--weather", "{dir}/weather", "--out", "{dir}/out",
            "--no-model", "--lat", "+40.00", "--lon", "-100" }, {}, 0, "It is done\n", "", { "+40.00, -100.txt" } },
        { "--model after --no-model wins", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--no-model",
            "--model", "--lat=40", "--lon=-100" }, {}, 0, "It is done\n", "", { "40, -100.wth" } },
        { "one field out of range", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance", "5", "--lat",
            "40", "--lon", "-100" }, {}, 0, "It is done\n", "", {} },
        { "one field whose output cannot be written", { "--weather", "{dir}/weather", "--out", "{dir}/out/sub",
            "--lat", "40", "--lon", "-100" }, { { "out/sub/40, -100.wth/x", "" } }, 1, "", "40, -100: ", {} },
        { "missing rainfall folder", { "--weather", "{dir}/weather", "--rainfall", "{dir}/gone", "--out", "{dir}/out",
            "--lat", "40", "--lon", "-100" }, {}, 2, "",
            "sorrelby-cli: cannot use \"{dir}/gone\" as the rainfall folder: No such file or directory\n", {} },
        { "empty rainfall folder warns and goes on", { "--weather", "{dir}/weather", "--rainfall", "{dir}/empty",
            "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, {}, 0, "It is done\n",
            "No COOP weather files available\n", { "40, -100.txt" } },
        { "csv list", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--no-model" },
            { { "f.csv", csvHeader + "a,40,-100\r\n\"b, \"\"the\"\" second\",40.05,-100.05\r\nfar,0,0\r\n" } }, 0,
            "3 fields were processed\n", "", { "a.txt", "b, \"the\" second.txt" } },
        { "csv list with LF lines and no final line end", { "--weather", "{dir}/weather", "--out", "{dir}/out",
            "--fields", "{dir}/f.csv" }, { { "f.csv", "n,la,lo\nx, 40 ,-100" } }, 0, "1 fields were processed\n", "",
            { "x.wth" } },
        { "csv list with a bad coordinate", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields",
            "{dir}/f.csv" }, { { "f.csv", csvHeader + "a,40,-100\r\nb,north,-100\r\nc,40,\r\n" } }, 1,
            "3 fields were processed\n",
            "b: \"{dir}/f.csv\" row 3: the latitude \"north\" is not a number\n"
            "c: \"{dir}/f.csv\" row 4: the longitude \"\" is not a number\n",
            { "a.wth" } },
        { "csv list, selected rows", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv",
            "--select", "c", "--select", "a" }, { { "f.csv", csvHeader + "a,40,-100\r\nb,40,-100\r\nc,40,-100\r\n" } },
            0, "2 fields were processed\n", "", { "a.wth", "c.wth" } },
        { "selecting a name the list lacks", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields",
            "{dir}/f.csv", "--select", "z" }, { { "f.csv", csvHeader + "a,40,-100\r\n" } }, 2, "",
            "sorrelby-cli: --select \"z\": no field of that name in \"{dir}/f.csv\"\nTry 'sorrelby-cli --help'.\n", {} },
        { "csv row with two values", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + "a,40,-100\r\nb,40\r\n" } }, 2, "",
            "Sorry, Can't open field list file.\n"
            "cannot read \"{dir}/f.csv\": row 3 has 2 values, not name,latitude,longitude\n",
            {} },
        { "csv with an open quote", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + "\"a,40,-100\r\n" } }, 2, "",
            "Sorry, Can't open field list file.\ncannot read \"{dir}/f.csv\": a quote that is not closed, or one "
            "inside an unquoted value, in row 2\n",
            {} },
        { "csv header only", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader } }, 0, "0 fields were processed\n", "", {} },
        { "list of a missing file", { "--list-fields", "{dir}/none.xlsx" }, {}, 2, "",
            "Sorry, Can't open field list file.\ncannot open \"{dir}/none.xlsx\": No such file or directory\n", {} },
        { "list of a csv file, in file order", { "--list-fields", "{dir}/f.csv" },
            { { "f.csv", csvHeader + "zeta,1,2\r\nalpha,1,2\r\n\"multi\r\nline\",1,2\r\n" } }, 0,
            "zeta\nalpha\nmulti\r\nline\n", "", {} },
        { "verbose list", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv", "--verbose" },
            { { "f.csv", csvHeader + "a,40,-100\r\nb,x,-100\r\n" } }, 1, "2 fields were processed\n",
            "1/2 a\n2/2 b: failed: \"{dir}/f.csv\" row 3: the latitude \"x\" is not a number\n"
            "b: \"{dir}/f.csv\" row 3: the latitude \"x\" is not a number\n",
            { "a.wth" } },
        { "beep asked for off a terminal writes no bell", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--beep",
            "--lat", "40", "--lon", "-100" }, {}, 0, "It is done\n", "", { "40, -100.wth" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cliFixture f;
        for (const auto& [name, content] : c.files)
            f.dir.write(name, content);
        cliResult result = runIn(f, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        std::string err = f.expand(c.err);
        if (c.status == 1 && err.back() == ' ')
            EXPECT_EQ(result.err.substr(0, err.size()), err) << result.err;
        else
            EXPECT_EQ(result.err, err);
        auto outputs = f.dir.list("out");
        outputs.erase(std::remove(outputs.begin(), outputs.end(), "sub"), outputs.end());
        EXPECT_EQ(outputs, c.outputs);
    }
}

TEST(Cli, ProgressLineOnATerminal)
{
    cliFixture f;
    f.dir.write("f.csv", "name,lat,lon\na,40,-100\nb,40,-100\n");
    commandLine command(
        f, "sorrelby-cli", { "--weather", f.weather, "--out", f.out, "--fields", f.dir.file("f.csv"), "--beep" });
    std::ostringstream out, err;
    EXPECT_EQ(runCli(command.argc(), command.argv.data(), out, err, true), 0);
    EXPECT_EQ(out.str(), "2 fields were processed\n");
    // The line is drawn when the run shows its progress bar and wiped before the end; the bell is
    // asked for.
    EXPECT_EQ(err.str().rfind("\r[------------------------] 0/2  Time left (mm:ss): \x1b[K", 0), 0u) << err.str();
    EXPECT_EQ(err.str().substr(err.str().size() - 5), "\r\x1b[K\a");
}

TEST(Cli, HelpDocumentsEveryOption)
{
    cliFixture f;
    cliResult result = runIn(f, { "--help" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage:", 0), 0u);
    for (const char* option : { "--weather", "--out", "--distance", "--rainfall", "--model", "--no-model", "--lat",
             "--lon", "--fields", "--select", "--list-fields", "--verbose", "--beep", "--help", "Examples:",
             "Exit status" }) {
        SCOPED_TRACE(option);
        EXPECT_NE(result.out.find(option), std::string::npos);
    }
    // Every option also appears in at least one example or the synopsis.
    EXPECT_NE(result.out.find("sorrelby-cli --list-fields samples/fields.xlsx"), std::string::npos);
}

TEST(Cli, CsvFieldListKeepsRowsOfOneName)
{
    TempDir dir;
    std::string path = dir.write("f.csv", "n,a,b\r\nx,1,2\r\nx,3,4\r\n");
    csvFieldList list(path);
    EXPECT_EQ(list.names(), (std::vector<std::string>{ "x", "x" }));
    EXPECT_EQ(list.findFieldRow(1, "x"), 1);
    EXPECT_EQ(list.readFieldCoordinates(1), (std::pair<double, double>(3, 4)));
    EXPECT_EQ(list.findFieldRow(5, "x"), 0);
    EXPECT_EQ(list.findFieldRow(0, "y"), std::nullopt);
}

TEST(Cli, WorkbookList)
{
    cliFixture f;
    const std::string workbooks[] = { fixture("fields.xlsx"), fixture("fields.xls") };
    for (const auto& book : workbooks) {
        SCOPED_TRACE(book);
        cliResult listed = runIn(f, { "--list-fields", book });
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.err, "");
        // The check list's order: code points, so the numeric name and capitals come first.
        EXPECT_EQ(listed.out.substr(0, 42), "1207\nBad Axe Beet Ground\nBerne Road Field\n");
        EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 28);

        cliResult run = runIn(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--no-model", "--fields", book,
                                     "--select", "Palmyra Bottom", "--select", "1207", "--select", "London Pike" });
        // London Pike lies below the number cell 1207: its lookup fails, as the window's would.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "3 fields were processed\n");
        EXPECT_EQ(run.err, "London Pike: cannot look up field \"London Pike\" in \"" + book +
                               "\": row 15 of column 5 holds a number and \"London Pike\" is not a number\n");
        EXPECT_EQ(f.dir.list("out"), (std::vector<std::string>{ "1207.txt", "Palmyra Bottom.txt" }));
        std::string first = f.dir.read("out/1207.txt");
        EXPECT_EQ(first.substr(0, first.find(", Elev")), "1207, Lat(deg)=41.103, Long(deg)=-81.833");
        for (const auto& name : f.dir.list("out"))
            std::filesystem::remove(f.dir.path() / "out" / name);
    }
}

TEST(Cli, FileThatIsNoWorkbookNorCsv)
{
    cliFixture f;
    f.dir.write("book.xlsx", std::string("PK\x03\x04", 4) + std::string(40, '\0'));
    cliResult result = runIn(f, { "--list-fields", "{dir}/book.xlsx" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("Sorry, Can't open field list file.\n", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("book.xlsx"), std::string::npos) << result.err;
}

// The command as a separate process: exit statuses, streams and Ctrl-C as a shell sees them.
namespace {

struct childResult {
    int status = -1;     // exit status, or -1
    int signal = 0;      // the signal that ended it, or 0
    std::string out;
    std::string err;
};

/// Runs sorrelby-cli with stdout to a file and stderr through a small pipe; onErrLine sees each
/// stderr line as it comes (with the child's pid).
childResult runChild(const cliFixture& f, std::vector<std::string> arguments,
    const std::function<void(pid_t, const std::string&)>& onErrLine = {})
{
    commandLine command(f, SORRELBY_CLI, arguments);
    std::string outPath = f.dir.file("child-stdout");
    std::string tmp = f.dir.makeFolder("tmp");

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe");
    // A small pipe: a child that runs ahead of the reader blocks after a few hundred lines.
    fcntl(pipeEnds[0], F_SETPIPE_SZ, 4096);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        setenv("TMPDIR", tmp.c_str(), 1);
        execv(command.argv[0], command.argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    childResult result;
    std::string pending;
    char buffer[256];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        result.err.append(buffer, static_cast<std::size_t>(got));
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (onErrLine)
                onErrLine(pid, pending.substr(0, end));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = f.dir.read("child-stdout");
    return result;
}

} // namespace

TEST(CliProcess, OneRunPerExitStatus)
{
    struct processCase {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* out;
        const char* err;
    };
    const processCase cases[] = {
        { "every field made", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, 0,
            "It is done\n", "" },
        { "a field failed", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/bad.csv" }, 1,
            "2 fields were processed\n", "b: \"{dir}/bad.csv\" row 3: the latitude \"?\" is not a number\n" },
        { "no station files", { "--weather", "{dir}/empty", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, 2,
            "", "No Tessaly weather files available\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cliFixture f;
        f.dir.write("bad.csv", "name,lat,lon\na,40,-100\nb,?,-100\n");
        childResult result = runChild(f, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(f.expand(result.err), f.expand(c.err));
        // The private work folder is gone.
        EXPECT_TRUE(f.dir.list("tmp").empty());
    }
}

TEST(CliProcess, CtrlCBetweenFieldsEndsTheRunNormally)
{
    cliFixture f;
    std::string csv = "name,lat,lon\n";
    const int total = 1000;
    for (int i = 0; i < total; ++i)
        csv += "f" + std::to_string(i) + ",40,-100\n";
    f.dir.write("many.csv", csv);

    bool sent = false;
    int verboseLines = 0;
    childResult result = runChild(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/many.csv",
                                         "--verbose" },
        [&](pid_t pid, const std::string& line) {
            if (line.find('/') != std::string::npos && line.rfind("Stopping", 0) != 0)
                ++verboseLines;
            if (!sent) {
                // The first field is done, so the handler is in place; the small pipe keeps the
                // child from running far ahead.
                kill(pid, SIGINT);
                sent = true;
            }
        });
    ASSERT_TRUE(sent);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1);
    int processed = std::atoi(result.out.c_str());
    EXPECT_EQ(result.out, std::to_string(processed) + " fields were processed\n");
    EXPECT_GE(processed, 1);
    EXPECT_LT(processed, total);
    EXPECT_EQ(verboseLines, processed);
    EXPECT_NE(result.err.find("Stopping after the field in progress (Ctrl-C again quits at once).\n"), std::string::npos);
    // Every field counted has its complete file; nothing else was started.
    EXPECT_EQ(f.dir.list("out").size(), static_cast<std::size_t>(processed));
    EXPECT_TRUE(f.dir.list("tmp").empty());
}

TEST(CliProcess, SecondCtrlCQuitsAtOnceAndRemovesTheWorkFiles)
{
    TempDir dir;
    std::string work = dir.makeFolder("work");
    dir.write("work/temp.~", "x");
    dir.write("work/temp2.~", "y");
    EXPECT_EXIT(
        {
            interruptHandler handler(work);
            interruptHandler::onSignal(SIGINT);
            if (!interruptHandler::requested())
                _exit(3);
            interruptHandler::onSignal(SIGINT);
            _exit(4);
        },
        testing::KilledBySignal(SIGINT), "");
    EXPECT_FALSE(dir.exists("work"));
}

TEST(Cli, CropModelExports)
{
    struct exportCase {
        const char* name;
        std::vector<std::string> arguments; // after the weather and output folders
        int status;
        const char* out;
        const char* err;
        std::vector<std::string> outputs;
    };
    const std::string gapStation = crlf({ "Station Lat= 40.1 Long= 100.0 Elev= 250", "labels", "units",
        "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2", "3 3 2001 62 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" });
    const exportCase cases[] = {
        { "both, with the model file", { "--export", "dssat,apsim", "--lat", "40", "--lon", "-100" }, 0,
            "It is done\n", "", { "40, -100.WTH", "40, -100.met", "40, -100.wth" } },
        { "DSSAT beside the interpolated file", { "--export", "dssat", "--no-model", "--lat", "40", "--lon", "-100" },
            0, "It is done\n", "", { "40, -100.WTH", "40, -100.txt" } },
        { "APSIM alone, the list given twice", { "--export", "apsim", "--export", "apsim", "--lat", "40", "--lon",
            "-100" }, 0, "It is done\n", "", { "40, -100.met", "40, -100.wth" } },
        { "DSSAT names and code", { "--export", "dssat", "--dssat-names", "--dssat-insi", "ab1", "--dssat-refht", "1.5",
            "--dssat-wndht", "10", "--lat", "40", "--lon", "-100" }, 0, "It is done\n", "",
            { "40, -100.wth", "AB1X0101.WTH" } },
        { "a gap is a warning of the field", { "--weather", "{dir}/gap", "--export", "apsim", "--lat", "40", "--lon",
            "-100" }, 0, "It is done\n",
            "40, -100: warning: 1 day(s) between 3/1/2001 and 3/3/2001 are not in \"{dir}/out/40, -100.wth\" (the "
            "first on 3/2/2001) and are not in the APSIM file\n",
            { "40, -100.met", "40, -100.wth" } },
        { "an unknown format", { "--export", "dssat,cropsyst", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --export \"dssat,cropsyst\": \"cropsyst\" is not dssat or apsim\nTry 'sorrelby-cli "
            "--help'.\n", {} },
        { "an empty format", { "--export", "dssat,", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --export \"dssat,\": \"\" is not dssat or apsim\nTry 'sorrelby-cli --help'.\n", {} },
        { "a code of five", { "--export", "dssat", "--dssat-insi", "ABCDE", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --dssat-insi: the DSSAT station code \"ABCDE\" is not one to four letters or digits\nTry "
            "'sorrelby-cli --help'.\n", {} },
        { "DSSAT options without the DSSAT file", { "--export", "apsim", "--dssat-names", "--lat", "40", "--lon",
            "-100" }, 2, "", "sorrelby-cli: the --dssat-... options need --export dssat\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "a height of 0", { "--export", "dssat", "--dssat-wndht", "0", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --dssat-wndht \"0\" is not a height in metres above 0 and below 1000\nTry 'sorrelby-cli "
            "--help'.\n", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cliFixture f;
        f.dir.write("gap/G.TXT", gapStation);
        std::vector<std::string> arguments = { "--weather", "{dir}/weather", "--out", "{dir}/out" };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        cliResult result = runIn(f, arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, f.expand(c.err));
        EXPECT_EQ(f.dir.list("out"), c.outputs);
    }

    cliFixture f;
    cliResult help = runIn(f, { "--help" });
    for (const char* option : { "--export", "--dssat-insi", "--dssat-names", "--dssat-refht", "--dssat-wndht" }) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.out.find(option), std::string::npos);
    }
}
