// The run report and CSV export files: refused before the run when they would replace or cannot write.
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

// Checks that a bad --report or --csv path, or an output folder without write permission, stops
// the command with status 2 before any field is computed. The first test walks a table of paths
// that clash with a file the command reads or would write, giving each case a fresh CliFixture and
// comparing messages, a kept file's bytes and the output folder. The second works through one
// fixture in steps that build on each other: a read-only report, the same report made writable,
// then a read-only output folder.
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
    // Adds a case's own options to a copy of the shared ones, so run stays as it is for the next
    // case. The check cases do without it because their subcommand has to come first.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = run;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Begins with the quote that closes the path, so the expected texts joined to it stop right
    // after the file name.
    const std::string fieldFile = "\", a file this run writes: give another file\n";
    // A clash is found in two ways. For files that exist, the spelling does not matter:
    // "out/../weather/OTHER.txt" and the hard link link.csv are both traced to the station file,
    // which the message names. For files that the run has yet to write there is nothing on disk to
    // compare, so the names the run would use count: field b gives b.wth, and --no-model at 40 and
    // -100 gives "40, -100.txt".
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
        // The header gives the longitude in degrees west, so 100 here is the place that the
        // command line calls -100.
        f.dir.write(
            "rain/GAUGE.TXT", crlf({ "Gauge Lat= 40 Long= 100", "Prcp Snow", "in in", "3 1 2001 1 0.5 0" }));
        // Without the link the hard link case would name a path that does not exist and test
        // nothing, so a failure here ends the test.
        ASSERT_EQ(link(f.dir.file("weather/NEAR.TXT").c_str(), f.dir.file("link.csv").c_str()), 0);
        // Read before the run, so that the later comparison shows a change of any byte, not just a
        // missing file.
        const std::string before = c.kept.empty() ? "" : f.dir.read(c.kept);
        auto result = runIn(f, c.arguments);
        EXPECT_EQ(result.status, 2);
        // The closing line of a finished run goes to standard output, so empty output shows that
        // the run never got that far.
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
    // Used twice unchanged, so that the mode of report.csv is all that differs between the refused
    // run and the one that succeeds.
    const std::vector<std::string> run = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40",
        "--lon", "-100", "--report", "{dir}/report.csv" };
    f.dir.write("report.csv", "kept");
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
    // rfind with start position 0 can match only at the very front, so this asks whether the
    // report begins with its header, and with that whether "kept" is gone.
    EXPECT_EQ(f.dir.read("report.csv").rfind("field,latitude", 0), 0u);
    struct stat info { };
    ASSERT_EQ(stat(f.dir.file("report.csv").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: a regular file's 0100600
    // becomes 0600. A file created afresh under the common umask 022 would show 0644 instead.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // An output folder that cannot be written: found before any field is computed.
    ASSERT_EQ(chmod(f.out.c_str(), 0555), 0);
    // No --report this time, so the folder is the only thing left to refuse. The run before has
    // already put a field file there, which is why the folder's contents are not checked.
    result = runIn(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" });
    // Put back before the checks, because entries of a folder cannot be removed without write
    // permission on it.
    chmod(f.out.c_str(), 0755);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
        f.expand("sorrelby-cli: cannot use \"{dir}/out\" as the output folder: it is read-only\n"));
}
