// Every reader of the command line against a file that is no list, station file or archive file.
#include "cli/cli.h"
#include "core/errors.h"
#include "import/line_reader.h"
#include "plots/field_plot.h"
#include "run/csv_field_list.h"
#include "tests/support/expect_throw.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sorrelby;

namespace {

// Feeds the command line's file readers lines of about 4 MB, then lines right at the limit, and
// checks where they give up. The first test goes through runCliWith, which keeps only the status
// and error text of a run, while expanded puts the test folder's path for "{dir}" in arguments and
// expected messages alike. The second test leaves the command line out and calls CsvFieldList and
// LineReader directly, since the exact edge needs lines counted to the byte.
struct CliResult {
    int status;
    std::string err;
};

CliResult runCliWith(std::vector<std::string> arguments)
{
    const sorrelby::test::CliRun result = sorrelby::test::runCliArguments(std::move(arguments));
    return { result.status, result.err };
}

std::string expanded(std::string text, const TempDir& dir)
{
    // The search starts again from the front after each replacement, so several "{dir}" in one
    // text are all filled in. A folder path that itself held "{dir}" would keep the loop going for
    // ever.
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir.path().string());
    return text;
}

} // namespace

TEST(ReaderLimits, AFileWithNoLineEndFailsAtTheLineLimitNamingFileAndLine)
{
    // 4 MB of one "line": each reader stops at its limit, says which file and line, and quotes none
    // of it.
    TempDir dir;
    dir.makeFolder("weather");
    dir.makeFolder("out");
    dir.makeFolder("imported");
    dir.write("weather/A.TXT",
        crlf({ "A  Latitude = 40.0  Longitude = 83.0  Elevation = 250", "labels", "units",
            "1 1 2000 1 5 1 80 2 3 10 0 1" }));
    const std::string junk = dir.write("junk", std::string(4 << 20, '7'));
    // The header and the first two values are in order, so only the length of the coordinate can
    // stop the reader, and the message has to name row 2.
    const std::string list
        = dir.write("list.csv", "name,latitude,longitude\r\nA,40," + std::string(4 << 20, '1'));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string err;
    };
    // The field list readers count rows, the import and plot readers count lines. The whole error
    // text is compared, so quoting even one 7 of the junk would fail a case.
    const Case cases[] = {
        { "run --fields", { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/junk" },
            "sorrelby-cli: Sorry, Can't open field list file.\n"
            "sorrelby-cli: cannot read \"{dir}/junk\": row 1 is longer than 65536 bytes\n" },
        { "run --fields, a long coordinate",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/list.csv" },
            "sorrelby-cli: Sorry, Can't open field list file.\n"
            "sorrelby-cli: cannot read \"{dir}/list.csv\": row 2 is longer than 65536 bytes\n" },
        { "map --fields",
            { "map", "--weather", "{dir}/weather", "--fields", "{dir}/junk", "--out", "{dir}/m.png" },
            "sorrelby-cli map: cannot read \"{dir}/junk\": row 1 is longer than 65536 bytes\n" },
        { "import --stations",
            { "import", "--from", "ghcn", "{dir}/junk", "--stations", "{dir}/junk", "--weather",
                "{dir}/imported", "--id", "X" },
            "sorrelby-cli import: cannot read \"{dir}/junk\": line 1 is longer than 65536 bytes\n" },
        { "plot", { "plot", "{dir}/junk", "--out", "{dir}/p.png" },
            "sorrelby-cli plot: cannot read \"{dir}/junk\": line 1 is longer than 65536 bytes\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        for (const auto& a : c.arguments)
            arguments.push_back(expanded(a, dir));
        const CliResult result = runCliWith(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, expanded(c.err, dir));
    }
    EXPECT_FALSE(dir.exists("m.png"));
    EXPECT_FALSE(dir.exists("p.png"));
}

TEST(ReaderLimits, ALineJustWithinTheLimitIsRead)
{
    TempDir dir;
    const std::string name(fieldListRowLimit - 12, 'n'); // with ",40,-83", CR LF: the limit less 3
    const std::string path = dir.write("f.csv", "name,latitude,longitude\r\n" + name + ",40,-83\r\n");
    CsvFieldList list(path);
    EXPECT_EQ(list.names(), std::vector<std::string> { name });

    // The line end does not count towards the limit: 65536 bytes followed by CR LF are read, 65537
    // bytes followed by LF are refused.
    const std::string line(importLineLimit, 'x');
    std::istringstream in(line + "\r\n" + line + "x\n");
    // gcount tells how many bytes the last read really got, so the callback returns a short count
    // near the end of the text and 0 after it.
    LineReader lines(
        [&in](char* data, std::size_t size) {
            in.read(data, static_cast<std::streamsize>(size));
            return static_cast<std::size_t>(in.gcount());
        },
        "in.txt");
    std::string got;
    ASSERT_TRUE(lines.next(got));
    EXPECT_EQ(got, line);
    EXPECT_THROW_MSG(
        lines.next(got), SorrelbyError, "cannot read \"in.txt\": line 2 is longer than 65536 bytes");
}
