// The crop model exports of a run from the command line.
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

// Runs the command in process once for each row of a table and compares status, stdout, stderr and
// the output folder's file names exactly, so a changed word or an extra file fails its row. A
// fresh fixture per row keeps one row's files out of the next row's listing. Rows with status 0
// name the files written beside the field's own file; rows with status 2 expect an empty stdout,
// one message with the hint to --help, and no field files. A last run of --help then looks for the
// export options by name.
TEST(Cli, CropModelExports)
{
    // The outputs are compared as a whole vector, so a row must give them in the order the folder
    // is listed: capitals come before small letters, as in ".dssat.WTH", ".met", ".wth".
    struct ExportCase {
        const char* name;
        std::vector<std::string> arguments; // after the weather and output folders
        int status;
        const char* out;
        const char* err;
        std::vector<std::string> outputs;
    };
    // Days 60 and 62 of 2001 are 1 and 3 March, so day 61 is absent between two good rows. That
    // one day is what the gap row's warning counts and dates 3/2/2001.
    const std::string gapStation = crlf({ "Station Lat= 40.1 Long= 100.0 Elev= 250", "labels", "units",
        "3 1 2001 60 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2", "3 3 2001 62 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2" });
    // A field with a warning still counts as written, and the status stays 0.
    const char* written = "sorrelby-cli: Weather files written: 1 field.\n";
    // The DSSAT file is "40, -100.dssat.WTH" beside the model file "40, -100.wth", as the two
    // names would otherwise differ in case alone; with --no-model it is plain "40, -100.WTH". The
    // height limits follow from rounding to one decimal: 0.04 would become 0.0 and 999.95 would
    // become 1000.0, six characters for five columns, while 0.05 and 999.94 still pass.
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
            "sorrelby-cli: --dssat-wndht \"0\": give a height in metres from 0.05 to 999.94\nTry "
            "'sorrelby-cli --help'.\n",
            {} },
        // The header gives a height one decimal in five columns.
        { "a height that would be written as 0.0",
            { "--export", "dssat", "--dssat-refht", "0.04", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --dssat-refht \"0.04\": give a height in metres from 0.05 to 999.94 (it would be "
            "written as 0.0 with its one decimal, which DSSAT takes for no height)\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "a height too wide once rounded",
            { "--export", "dssat", "--dssat-refht", "999.95", "--lat", "40", "--lon", "-100" }, 2, "",
            "sorrelby-cli: --dssat-refht \"999.95\": give a height in metres from 0.05 to 999.94 (it would "
            "be written as 1000.0, too wide for its column of the DSSAT header)\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "the smallest and largest heights",
            { "--export", "dssat", "--dssat-refht", "0.05", "--dssat-wndht", "999.94", "--lat", "40", "--lon",
                "-100" },
            0, "It is done\n", written, { "40, -100.dssat.WTH", "40, -100.wth" } },
    };
    for (const auto& c : cases) {
        // The row's name goes into the message of a failed check, which would otherwise point at
        // the same line for the whole table.
        SCOPED_TRACE(c.name);
        CliFixture f;
        // Written for every row, but read by the gap row alone, which names this folder in its own
        // --weather.
        f.dir.write("gap/G.TXT", gapStation);
        // The common folders come first and the row's arguments after them. The gap row depends on
        // this order: its second --weather has to take effect over the fixture's folder, whose
        // stations have no gap.
        std::vector<std::string> arguments = { "--weather", "{dir}/weather", "--out", "{dir}/out" };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CliResult result = runIn(f, arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        // Messages name files by their real path, which changes with the temporary folder, so
        // {dir} in the expected text is expanded just as it is in the arguments.
        EXPECT_EQ(result.err, f.expand(c.err));
        // The run record is taken out before the comparison, so an empty list means no field
        // files.
        EXPECT_EQ(fieldFiles(f.dir.list("out")), c.outputs);
    }

    CliFixture f;
    CliResult help = runIn(f, { "--help" });
    // A plain search of the help text: it proves that an option is named, not how it is described.
    for (const char* option :
        { "--export", "--dssat-insi", "--dssat-names", "--dssat-refht", "--dssat-wndht" }) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.out.find(option), std::string::npos);
    }
}
