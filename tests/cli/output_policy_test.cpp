// One table over every command that writes a file: what the output policy refuses, and what
// becomes of the target.
#include "cli/cli.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What the tables compare for one run. In err the temporary folder's path is turned back into
// {dir}, so expected messages can be written as constants; out is kept as printed.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Puts the folder's path in place of each {dir}. The search restarts at the beginning after a
// replacement, so it ends only because the path itself holds no {dir}.
std::string expand(const TempDir& dir, std::string text)
{
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir.path().string());
    return text;
}

// Takes arguments with {dir} still in them and expands them just before the command runs. Callers
// can therefore use one spelling for both the argument and the message that quotes it.
Result run(const TempDir& dir, std::vector<std::string> arguments)
{
    for (auto& a : arguments)
        a = expand(dir, a);
    sorrelby::test::CliRun result = sorrelby::test::runCliArguments(std::move(arguments));
    // The reverse of expand(), on the error text only: the real path differs between runs, and the
    // expected messages are compared whole.
    for (std::size_t at; (at = result.err.find(dir.path().string())) != std::string::npos;)
        result.err.replace(at, dir.path().string().size(), "{dir}");
    return { result.status, result.out, result.err };
}

// Reads in binary, so line ends compare byte for byte. A file that cannot be opened gives an empty
// string rather than a failure, and a symbolic link is followed to its target.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string importFixture(const std::string& name)
{
    return fileText(std::string(SORRELBY_IMPORT_FIXTURES) + "/" + name);
}

// Uses lstat so that a link would show its own mode, not its target's. The mask drops the file
// type: 0100600 becomes 0600. If lstat fails, the zeroed struct gives 0.
mode_t modeOf(const std::string& path)
{
    struct stat info { };
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

/// A command that writes one file: its arguments with {target} for that file, the file it reads
/// that stands for its inputs, and how its refusals start.
struct Command {
    const char* name;
    std::vector<std::string> arguments;
    std::string input; ///< an input the target must never replace
    std::string ending; ///< the target's name ending
    std::string refusal; ///< "sorrelby-cli: --out"
    std::string replaces; ///< the end of an input refusal after the target: " would replace ..."
    // Not 0 for all rows: check and import are expected to end with 1 here although their file is
    // written.
    int written; ///< the status where the target is written
    bool inputFolder; ///< the command reads a station folder where a new "*.txt" is refused
};

/// The weather folder with three sample stations, a CSV list of one field, two shard reports and
/// an archive record to import.
void writeInputs(const TempDir& dir)
{
    // Copies of the samples, because the tests link to these files and offer them as targets; the
    // originals stay out of reach.
    for (const char* station : { "AKRON.TXT", "CVG.TXT", "COLUMBUS.TXT" })
        dir.write(
            std::string("w/") + station, fileText(std::string(SORRELBY_SAMPLES) + "/weather/" + station));
    dir.write("fields.csv", "name,latitude,longitude\r\nF1,40,-83\r\n");
    dir.write("stations.txt", "USC00411885  32.0500  -96.4500  150.0 TX CORSICANA\n");
    dir.write("USC00411885.dly", importFixture("USC00411885.dly"));
    dir.makeFolder("o");
    dir.makeFolder("imported");
    // This run makes r1.csv, the report that the report-merge row reads. Its own result is not
    // checked here.
    run(dir,
        { "--weather", "{dir}/w", "--out", "{dir}/o", "--fields", "{dir}/fields.csv", "--shard", "1/1",
            "--report", "{dir}/r1.csv" });
}

// The rows keep both placeholders: the test fills in {target}, then run() fills in {dir}. An
// argument has to be exactly {target} to be replaced.
std::vector<Command> commands()
{
    const std::string station = "{dir}/w/AKRON.TXT";
    // Shared by the three rows whose protected input is a station file of a folder; the other rows
    // name their single input in their own words.
    const std::string ofWeather
        = " would replace \"{dir}/w/AKRON.TXT\" of the weather folder: give another file";
    return {
        { "run --report",
            { "--weather", "{dir}/w", "--out", "{dir}/o", "--lat", "40", "--lon", "-83", "--report",
                "{target}" },
            station, ".csv", "sorrelby-cli: --report", ofWeather, 0, true },
        { "check --csv", { "check", "--weather", "{dir}/w", "--csv", "{target}" }, station, ".csv",
            "sorrelby-cli check: --csv", ofWeather, 1, true },
        { "map --out", { "map", "--weather", "{dir}/w", "--lat", "40", "--lon", "-83", "--out", "{target}" },
            station, ".png", "sorrelby-cli: --out", ofWeather, 0, false },
        { "plot --out", { "plot", station, "--out", "{target}" }, station, ".png", "sorrelby-cli: --out",
            " would replace the plotted file \"{dir}/w/AKRON.TXT\": give another file", 0, false },
        { "report-merge --out", { "report-merge", "{dir}/r1.csv", "--out", "{target}" }, "{dir}/r1.csv",
            ".csv", "sorrelby-cli: --out", " would replace the report \"{dir}/r1.csv\": give another file", 0,
            false },
        { "import --report",
            { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt", "--weather", "{dir}/imported",
                "{dir}/USC00411885.dly", "--report", "{target}" },
            "{dir}/USC00411885.dly", ".csv", "sorrelby-cli: --report",
            " would replace the source \"{dir}/USC00411885.dly\": give another file", 1, false },
    };
}

// The first four kinds lead to the command's input under different names, the next three are
// refused for other reasons, and the last two must be written.
enum class Kind {
    input,
    hardlink,
    symlink,
    dotDot,
    readOnlyFile,
    readOnlyFolder,
    inInputFolder,
    good,
    goodLink
};

struct TargetCase {
    const char* name;
    Kind kind;
};

/// Makes the target of a kind for a command; returns its path (with {dir}) and the message's end
/// after the quoted target ("" where it is written).
std::pair<std::string, std::string> makeTarget(const TempDir& dir, const Command& c, Kind kind)
{
    // File system calls need the real path, while the returned target keeps {dir} to match the
    // text run() gives back.
    const std::string input = expand(dir, c.input);
    switch (kind) {
    case Kind::input:
        return { c.input, c.replaces };
    // The link has a name of its own but is the same file as the input, so comparing path texts
    // would not find the clash.
    case Kind::hardlink:
        fs::create_hard_link(input, dir.file("hard" + c.ending));
        return { "{dir}/hard" + c.ending, c.replaces };
    case Kind::symlink:
        fs::create_symlink(input, dir.file("soft" + c.ending));
        return { "{dir}/soft" + c.ending, c.replaces };
    // The folder sub has to exist, or the path through sub/.. would not resolve. The message is
    // expected to quote the path as given, with the ../ still in it.
    case Kind::dotDot:
        dir.makeFolder("sub");
        fs::create_hard_link(input, dir.file("dots" + c.ending));
        return { "{dir}/sub/../dots" + c.ending, c.replaces };
    // The text "keep" is what the test looks for after the refusal, to show that the file was left
    // as it was.
    case Kind::readOnlyFile:
        ::chmod(dir.write("locked" + c.ending, "keep").c_str(), 0444);
        return { "{dir}/locked" + c.ending, " is read-only: make it writable or give another file" };
    // Mode 0555 lets the folder be entered and listed but not changed. The target does not exist
    // yet, so the message has to name the folder as the thing to make writable.
    case Kind::readOnlyFolder:
        ::chmod(dir.makeFolder("shut").c_str(), 0555);
        return { "{dir}/shut/new" + c.ending,
            " is in the read-only folder \"{dir}/shut\": make it writable or give another file" };
    // Nothing is created: the name alone is the reason, since a new .txt file in w would be taken
    // for a station by a later read of the folder.
    case Kind::inInputFolder:
        return { "{dir}/w/new.txt",
            " would be read as a station file of the weather folder \"{dir}/w\": give another file" };
    // Mode 0600 is narrower than usual defaults, so a replacement that does not carry the mode
    // over shows up in the test. The empty second value marks a target that must be written.
    case Kind::good:
        ::chmod(dir.write("good" + c.ending, "old").c_str(), 0600);
        return { "{dir}/good" + c.ending, "" };
    // The link leads to a file that is no input. The command should put its output in place of the
    // link and leave other.dat alone.
    case Kind::goodLink:
        dir.write("other.dat", "other");
        fs::create_symlink(dir.file("other.dat"), dir.file("link" + c.ending));
        return { "{dir}/link" + c.ending, "" };
    }
    // Not reached for the kinds above, as each case returns; it gives the function a value on the
    // path after the switch.
    return {};
}

// Runs each command against each kind of target that applies to it. A refusal must give status 2,
// the exact message and no new file; an accepted target must hold new content. The input has to
// stay unchanged either way.
TEST(OutputPolicy, EveryCommandRefusesItsInputsAndReadOnlyTargetsAndReplacesLinksThemselves)
{
    const TargetCase kinds[] = {
        { "the input itself", Kind::input },
        { "a hardlink to the input", Kind::hardlink },
        { "a symbolic link to the input", Kind::symlink },
        { "a ../ spelling of a hardlink to the input", Kind::dotDot },
        { "a read-only file", Kind::readOnlyFile },
        { "a file in a read-only folder", Kind::readOnlyFolder },
        { "a new station file name in the weather folder", Kind::inInputFolder },
        { "an existing file of mode 0600", Kind::good },
        { "a symbolic link to another file", Kind::goodLink },
    };
    for (const auto& c : commands()) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(c.name) + ", " + k.name);
            // A name the command takes for another kind of file is refused before the policy.
            if ((k.kind == Kind::input && c.ending == ".png")
                || (k.kind == Kind::inInputFolder && !c.inputFolder))
                continue;
            // A new folder for each pair, since links, changed modes and written files of one pair
            // would alter the outcome of the next.
            TempDir dir;
            writeInputs(dir);
            // Read before makeTarget() and the command, so it holds the content from before
            // anything could overwrite it through a link.
            const std::string inputBefore = fileText(expand(dir, c.input));
            auto [target, why] = makeTarget(dir, c, k.kind);
            std::vector<std::string> arguments = c.arguments;
            for (auto& a : arguments)
                if (a == "{target}")
                    a = target;
            const Result result = run(dir, arguments);
            EXPECT_EQ(fileText(expand(dir, c.input)), inputBefore);
            if (!why.empty()) {
                EXPECT_EQ(result.status, 2) << result.err;
                // For check --csv and the read-only file this is: sorrelby-cli check: --csv
                // "{dir}/locked.csv" is read-only: make it writable or give another file.
                EXPECT_EQ(result.err, c.refusal + " \"" + target + "\"" + why + "\n");
                if (k.kind == Kind::readOnlyFile) {
                    EXPECT_EQ(dir.read("locked" + c.ending), "keep");
                }
                // These hold for all refused kinds, so they need no condition; they matter where
                // the target was a new name in shut or w.
                EXPECT_FALSE(dir.exists("shut/new" + c.ending));
                EXPECT_FALSE(dir.exists("w/new.txt"));
                continue;
            }
            EXPECT_EQ(result.status, c.written) << result.err;
            const std::string path = expand(dir, target);
            // The output must be a regular file under the link's name, not written through the
            // link.
            EXPECT_FALSE(fs::is_symlink(path));
            EXPECT_NE(fileText(path), "old");
            // The size check covers the link case, where the comparison with "old" proves little:
            // an untouched target would read "other", which differs from "old" but has only 5
            // bytes.
            EXPECT_GT(fs::file_size(path), 10u);
            if (k.kind == Kind::good) {
                EXPECT_EQ(modeOf(path), 0600u);
            } else {
                EXPECT_EQ(dir.read("other.dat"), "other");
            }
        }
    }
}

// Here --out is a folder and validate picks the file names in it, so the cases plant a link or a
// locked file under a name that validate will write.
TEST(OutputPolicy, ValidateRefusesReportFilesThatAreInputsOrReadOnly)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        std::string err;
    };
    const Case cases[] = {
        { "a hardlink to a station file",
            [](const TempDir& dir) {
                fs::create_hard_link(dir.file("w/AKRON.TXT"), dir.file("v/validation-stations.csv"));
            },
            "sorrelby-cli: --out \"{dir}/v/validation-stations.csv\" would replace \"{dir}/w/AKRON.TXT\" of "
            "the "
            "weather folder: give another file\n" },
        { "a symbolic link to a station file",
            [](const TempDir& dir) {
                // This link leads to CVG.TXT, not AKRON.TXT, which is why the content check below
                // joins both stations.
                fs::create_symlink(dir.file("w/CVG.TXT"), dir.file("v/validation-scatter.png"));
            },
            "sorrelby-cli: --out \"{dir}/v/validation-scatter.png\" would replace \"{dir}/w/CVG.TXT\" of the "
            "weather folder: give another file\n" },
        { "a read-only summary",
            [](const TempDir& dir) { ::chmod(dir.write("v/validation-summary.csv", "keep").c_str(), 0444); },
            "sorrelby-cli: --out \"{dir}/v/validation-summary.csv\" is read-only: make it writable or give "
            "another file\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeInputs(dir);
        // Must come before make(): creating a link does not create its parent folder.
        dir.makeFolder("v");
        c.make(dir);
        const std::string before = fileText(dir.file("w/AKRON.TXT")) + fileText(dir.file("w/CVG.TXT"));
        const Result result = run(dir, { "validate", "--weather", "{dir}/w", "--out", "{dir}/v" });
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(fileText(dir.file("w/AKRON.TXT")) + fileText(dir.file("w/CVG.TXT")), before);
    }
    // A report replaced keeps its mode.
    TempDir dir;
    writeInputs(dir);
    ::chmod(dir.write("v/validation-summary.csv", "old").c_str(), 0600);
    const Result result = run(dir, { "validate", "--weather", "{dir}/w", "--out", "{dir}/v" });
    // Only the refusal status is ruled out, because this part is about the replaced file and its
    // mode, not about the validation's outcome.
    EXPECT_NE(result.status, 2) << result.err;
    EXPECT_NE(dir.read("v/validation-summary.csv"), "old");
    EXPECT_EQ(modeOf(dir.file("v/validation-summary.csv")), 0600u);
}

// Import may replace a file that carries its own mark, needs --replace for a user's file, and
// refuses read-only targets and links to its source even with --replace.
TEST(OutputPolicy, ImportReplacesOnlyTheStationFilesOfAnImport)
{
    // Names a folder that writeInputs() does not make, so the first case starts without it. The
    // cases' lambdas hold this list by reference and run it to produce an earlier import.
    const std::vector<std::string> ghcn = { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt",
        "--weather", "{dir}/weather", "{dir}/USC00411885.dly" };
    const std::string written = "{dir}/weather/USC00411885.TXT";
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        bool replace;
        int status;
        // The first line of the output, without its line end.
        std::string outStart;
        std::string err;
    };
    // A station header without the "(imported by Sorrelby)" mark that the last check expects in
    // files import wrote.
    const std::string user = "MY OWN  Latitude = 32.05  Longitude = 96.45  Elevation = 150\r\n";
    const Case cases[] = {
        { "a folder that does not exist is made", [](const TempDir&) {}, false, 1,
            "1 station files written, 0 stations without a file", "" },
        { "a file of an earlier import is replaced and counted", [&](const TempDir& dir) { run(dir, ghcn); },
            false, 1, "1 station files written (1 replaced), 0 stations without a file", "" },
        { "a user's own station file is refused",
            [&](const TempDir& dir) { dir.write("weather/USC00411885.TXT", user); }, false, 2,
            "0 station files written, 1 stations without a file",
            "sorrelby-cli import: \"" + written
                + "\" is a station file that no import wrote: give --replace to "
                  "replace it\n" },
        { "a user's own station file with --replace",
            [&](const TempDir& dir) { dir.write("weather/USC00411885.TXT", user); }, true, 1,
            "1 station files written (1 replaced), 0 stations without a file", "" },
        { "a read-only file of an earlier import",
            [&](const TempDir& dir) {
                // The earlier import makes the file acceptable to replace, so the read-only mode
                // is the only reason left for the refusal.
                run(dir, ghcn);
                ::chmod(dir.file("weather/USC00411885.TXT").c_str(), 0444);
            },
            true, 2, "0 station files written, 1 stations without a file",
            "sorrelby-cli import: \"" + written
                + "\" is read-only: make it writable or give another file\n" },
        { "a link in the folder to the source, named like the output",
            [&](const TempDir& dir) {
                dir.makeFolder("weather");
                fs::create_symlink(dir.file("USC00411885.dly"), dir.file("weather/USC00411885.TXT"));
            },
            true, 2, "0 station files written, 1 stations without a file",
            "sorrelby-cli import: \"" + written
                + "\" would replace the source \"{dir}/USC00411885.dly\": give another file\n" },
        { "a read-only folder", [&](const TempDir& dir) { ::chmod(dir.makeFolder("weather").c_str(), 0555); },
            false, 2, "",
            "sorrelby-cli import: --weather \"{dir}/weather\" is a read-only folder: make it writable or "
            "give "
            "another folder\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeInputs(dir);
        c.make(dir);
        const std::string before = dir.read("weather/USC00411885.TXT");
        const std::string source = dir.read("USC00411885.dly");
        // A copy, so that --replace added for one case does not carry over to the next.
        auto arguments = ghcn;
        if (c.replace)
            arguments.push_back("--replace");
        const Result result = run(dir, arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        // Without a line end, find gives npos and substr takes the whole text, so an empty output
        // compares equal to the empty outStart.
        EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.outStart);
        EXPECT_EQ(result.err, c.err);
        // Matters most for the link case, where writing through the link would destroy the source.
        EXPECT_EQ(dir.read("USC00411885.dly"), source);
        if (c.status == 2)
            EXPECT_EQ(dir.read("weather/USC00411885.TXT"), before);
        else
            EXPECT_NE(
                dir.read("weather/USC00411885.TXT").find("  (imported by Sorrelby)\r\n"), std::string::npos);
    }
}

} // namespace
