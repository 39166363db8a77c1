// The command on a terminal and on standard output: the progress line, escaped names, a failed write.
#include "cli/cli.h"
#include "tests/cli/cli_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

// Drives the command both in process, through runCli with string streams in place of the standard
// ones, and as a real process, through runRedirected, when the output device itself has to fail.
// The in-process tests say with flags whether the streams count as terminals, so the terminal-only
// output can be compared as plain text. The fixture supplies the folders and the field lists that
// the command lines name.
TEST(Cli, ProgressLineOnATerminal)
{
    CliFixture f;
    f.dir.write("f.csv", "name,latitude,longitude\na,40,-100\nb,40,-100\n");
    CommandLine command(f, "sorrelby-cli",
        { "--weather", f.weather, "--out", f.out, "--fields", f.dir.file("f.csv"), "--beep" });
    std::ostringstream out, err;
    EXPECT_EQ(runCli(command.argc(), command.argv.data(), out, err, true), 0);
    EXPECT_EQ(out.str(), "2 fields were processed\n");
    // The line is drawn when the run shows its progress bar and wiped before the end; the bell is
    // asked for, and the summary follows.
    EXPECT_EQ(err.str().rfind("\r[------------------------] 0/2  Time left (mm:ss): \x1b[K", 0), 0u)
        << err.str();
    // The tail holds the wipe, then the bell (\a), then the summary. Only the start and end of the
    // text are compared, so redraws in between are free to change.
    const std::string end = "\r\x1b[K\asorrelby-cli: Weather files written: 2 fields.\n";
    EXPECT_EQ(err.str().substr(err.str().size() - end.size()), end);
}

TEST(Cli, ListedNamesAreEscapedOnATerminalOnly)
{
    CliFixture f;
    f.dir.write("f.csv", "name,latitude,longitude\n\"a\x1b[2J\tb\\c\",1,2\nplain\\name,1,2\n");
    CommandLine command(f, "sorrelby-cli", { "--list-fields", "{dir}/f.csv" });
    for (bool terminal : { false, true }) {
        std::ostringstream out, err;
        EXPECT_EQ(runCli(command.argc(), command.argv.data(), out, err, terminal, terminal), 0);
        // In the first name the escape byte, the tab and the backslash are all escaped. The second
        // has no control character, so its single backslash stays single even on a terminal.
        EXPECT_EQ(
            out.str(), terminal ? "a\\x1b[2J\\tb\\\\c\nplain\\name\n" : "a\x1b[2J\tb\\c\nplain\\name\n");
        EXPECT_EQ(err.str(), "");
    }
}

TEST(CliProcess, AFailedWriteOnStandardOutputIsAnError)
{
    CliFixture f;
    // On Linux /dev/full opens normally and fails each write with "No space left on device", the
    // system text expected below.
    RedirectedResult full
        = runRedirected(f, { "--list-fields", fixture("fields.xlsx") }, "/dev/null", "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "sorrelby-cli: cannot write to standard output: No space left on device\n");

    // The weather file is written and counted before the failure, yet the status is still 2.
    full = runRedirected(f,
        { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, "/dev/null",
        "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err,
        "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: cannot write to standard output: No "
        "space left on device\n");
}
