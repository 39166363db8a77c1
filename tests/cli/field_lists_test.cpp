// Field lists named on the command line: workbooks, a file that is neither list, standard input and pipes.
#include "tests/cli/cli_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

// Feeds field lists to the command in the forms it accepts: workbooks by path, standard input, and
// FIFOs holding CSV or workbook bytes. Listing and selecting run in process through runIn;
// whatever needs real streams or could block on a pipe runs as a child through runRedirected. The
// two sample workbooks are held to the same expected results, so both formats must give the same
// fields. Within a test the fixture's folder is shared by successive runs, so leftovers of one run
// can be seen by the next.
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
        // One newline per field, the last included, so 28 lines are 28 fields.
        EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 28);

        // All three selected fields count as processed, yet two files result, since London Pike
        // has no station in range; that alone does not change the status.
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
        // The numeric cell has to become the name "1207" without decimals. Its position, 41.103
        // and -81.833, is close to the fixture's MEDINA station at 41.1 N, 81.8 W.
        std::string first = f.dir.read("out/1207.txt");
        EXPECT_EQ(first.substr(0, first.find(", Elev")), "1207, Lat(deg)=41.103, Long(deg)=-81.833");
        // Removes the first workbook's files, or the second pass could find them and succeed
        // without writing its own.
        for (const auto& name : fieldFiles(f.dir.list("out")))
            std::filesystem::remove(f.dir.path() / "out" / name);
    }
}

TEST(Cli, FileThatIsNoWorkbookNorCsv)
{
    CliFixture f;
    // The four bytes of a zip signature followed by 40 zero bytes: it begins like an xlsx file but
    // holds no archive to open.
    f.dir.write("book.xlsx", std::string("PK\x03\x04", 4) + std::string(40, '\0'));
    CliResult result = runIn(f, { "--list-fields", "{dir}/book.xlsx" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 can match at the start alone, so this checks a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(result.err.rfind("sorrelby-cli: Sorry, Can't open field list file.\n", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("book.xlsx"), std::string::npos) << result.err;
}

TEST(CliProcess, FieldListsFromStandardInputAndPipesAreReadOnce)
{
    CliFixture f;
    const std::string csv = "name,latitude,longitude\na,40,-100\nb,40.05,-100.05\n";
    std::string csvPath = f.dir.write("f.csv", csv);
    std::string outPath = f.dir.file("stdout");

    RedirectedResult listed = runRedirected(f, { "--list-fields", "-" }, csvPath, outPath);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "a\nb\n");
    EXPECT_EQ(listed.err, "");

    // Here standard input carries a binary workbook, so its kind must be told from the bytes,
    // there being no file name. Without --no-model the result is a .wth file.
    RedirectedResult run = runRedirected(f,
        { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "-", "--select", "Palmyra Bottom" },
        fixture("fields.xlsx"), outPath);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1 fields were processed\n");
    EXPECT_EQ(fieldFiles(f.dir.list("out")), (std::vector<std::string> { "Palmyra Bottom.wth" }));

    // A FIFO is opened once, after the arguments are checked, and read in one go: a CSV list, or
    // a workbook by its content.
    std::string fifo = f.dir.file("list.fifo");
    // The remaining steps need the FIFO, so the test stops here if it cannot be made.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        // The block ends the writer's life before the next one opens the same FIFO, so two
        // contents cannot mix.
        FifoWriter writer(fifo, csv);
        // Standard input is /dev/null, which leaves the FIFO as the one source of the two names.
        RedirectedResult piped = runRedirected(f, { "--list-fields", fifo }, "/dev/null", outPath);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, "a\nb\n");
        EXPECT_EQ(piped.err, "");
    }
    {
        FifoWriter writer(fifo, readAll(fixture("fields.xls")));
        RedirectedResult piped = runRedirected(f, { "--list-fields", fifo }, "/dev/null", outPath);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(std::count(piped.out.begin(), piped.out.end(), '\n'), 28);
    }
    {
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
        SCOPED_TRACE(arguments.back());
        // No writer exists now, so opening the FIFO to read would block until SIGALRM ended the
        // child. Signal 0 with status 2 shows that the refusal came before the open.
        RedirectedResult refused = runRedirected(f, arguments, "/dev/null", outPath);
        EXPECT_EQ(refused.signal, 0);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("Try 'sorrelby-cli --help'."), std::string::npos) << refused.err;
    }
}
