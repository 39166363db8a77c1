// The plain run's options, each with what it leaves or the message that refuses it.
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

// Runs the command line with many sets of arguments and compares the exit status, both output
// streams and the names left in the output folder. Most of the work is one table: for each row a
// fixture folder is made, the row's files are written into it, runIn runs the arguments, and
// "{dir}" in the expected error text is filled in before comparing. Two further tests stand apart
// because they need more than files and arguments: a changed TMPDIR, and a hard link between the
// weather and output folders.
TEST(Cli, TableOfArguments)
{
    // How a case's err compares: the whole text, or its start when the rest quotes a system error.
    enum class ErrMatch { whole, prefix };
    // One row of the table. The members are filled by position, so a new one belongs at the end
    // with a default value, as errIs has, or every row needs changing.
    struct CliCase {
        // Shown with a failed check to tell which row it belongs to; the program does not get to
        // see it.
        const char* name;
        // Rows that use bare words such as "w", "o" and "f" for folders and files name things that
        // are not there. They work because wrong combinations of options are refused before any
        // path is opened: "--lat 1 --lon 2 --fields f" gets the "not both" message, not one about
        // a missing folder. A row that is meant to get past that stage needs real "{dir}" paths.
        std::vector<std::string> arguments;
        // A name may hold folders, which is how one row makes "out/sub/40, -100.wth" a folder, by
        // writing a file x inside it, so that the field's own file cannot be created there. A name
        // the fixture already uses replaces that file, as the rows with their own weather/NEAR.TXT
        // rely on.
        std::map<std::string, std::string> files; // written into the fixture folder first
        // 2 means the command was refused as a whole, for its arguments, folders or field list. 1
        // means that it got as far as the fields but one failed or no file was written. A field
        // without a station in range is not a failure by itself: the list with "far" in it ends
        // with 0 because two other fields were written, while the single field with --distance 5
        // ends with 1.
        int status;
        // A run of one field ends with "It is done" and a list with the number of fields gone
        // through, failed ones included: the list with two rows out of range prints 3 although one
        // file is written. Refused commands print nothing here, and neither does a single field
        // that fails. With --list-fields this is the list of names, in file order.
        std::string out;
        // Holds the whole text, with "{dir}" for the fixture folder. Values that cannot be read as
        // a number and values out of range differ by one line: --lat "4O" gets only its message,
        // while --lat "141.2" is also followed by the "Try 'sorrelby-cli --help'" line.
        // Coordinates in a list behave differently again: they fail their own field, with file and
        // row, and the rest of the list goes on.
        std::string err;
        // Everything expected in the output folder afterwards, not only what the run wrote: a list
        // kept there (a.csv) or a file put there first (NEAR.TXT) has to be named too. A failed
        // field can also leave its file, as the two rows with no day line show. Only names are
        // compared, so a row says nothing about what the files contain.
        std::vector<std::string> outputs;
        // Rows leave this out unless the end of the message comes from the system. One row sets it
        // to prefix: the field whose file name is taken by a folder.
        ErrMatch errIs = ErrMatch::whole;
    };
    // The header is row 1 in messages, so the first field is row 2 and "b,north,-100" after
    // "a,40,-100" is reported as row 3. Rows that test LF line ends, another header or no header
    // write their own text instead.
    const std::string csvHeader = "name,latitude,longitude\r\n";
    // The longest name a field's file can have, and one byte more.
    const std::string longest(251, 'n');
    // With ".txt" or ".wth" added, 251 bytes make 255, the most that common Linux file systems
    // allow in a file name, and 252 make 256.
    const std::string tooLong(252, 'n');
    // Shows that the limit counts bytes, not letters. The letter takes two bytes in UTF-8, so 126
    // of them make 252 bytes, and with the ending 256. A check that counted letters would see 130
    // and let the name through.
    std::string wideTooLong;
    // Appended piece by piece because the string constructor that repeats a character takes a
    // single char, and this letter needs two.
    for (int i = 0; i < 126; ++i)
        wideTooLong += "\u00e9";
    // Needed four times by one row: with --verbose each of its two failing fields is reported once
    // as it is reached and once more in the summary at the end.
    const std::string noFileName
        = " cannot be a file name: it is empty, \".\" or \"..\", or holds \"/\", \"\\\" or a "
          "control character";
    // Rows do not depend on each other, so their order is free. Some details are easy to break
    // when editing. A field given by --lat and --lon is named as typed, so "+40.00" gives "+40.00,
    // -100.txt". Of --no-model and --model the later one counts. The row with control characters
    // builds part of its list with an explicit length of 16, because the name holds a zero byte at
    // which a plain literal would end. Its expected text has these characters spelt out, as in
    // "\\x00", since raw ones must not reach the terminal.
    const CliCase cases[] = {
        { "no weather folder", { "--out", "{dir}/out", "--lat", "40", "--lon", "-100" }, {}, 2, "",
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
            {}, 2, "", "sorrelby-cli: --distance \"fifty\": give a whole number of miles above 0\n", {} },
        { "distance that is a decimal",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance", "30.5", "--lat", "40",
                "--lon", "-100" },
            {}, 2, "", "sorrelby-cli: --distance \"30.5\": give a whole number of miles above 0\n", {} },
        { "longitude that is no number",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "west" }, {}, 2, "",
            "sorrelby-cli: --lon \"west\": give a longitude from -180 to 180\n", {} },
        { "latitude that is no number",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "4O", "--lon", "-100" }, {}, 2, "",
            "sorrelby-cli: --lat \"4O\": give a latitude from -90 to 90\n", {} },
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
            "", "sorrelby-cli: --lat \"141.2\": give a latitude from -90 to 90\nTry 'sorrelby-cli --help'.\n",
            {} },
        { "longitude beyond 180",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "181" }, {}, 2, "",
            "sorrelby-cli: --lon \"181\": give a longitude from -180 to 180\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "longitude far west",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-276.4" }, {}, 2,
            "",
            "sorrelby-cli: --lon \"-276.4\": give a longitude from -180 to 180\nTry 'sorrelby-cli "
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
            "sorrelby-cli: --distance \"0\": give a whole number of miles above 0\nTry 'sorrelby-cli "
            "--help'.\n",
            {} },
        { "negative distance",
            { "--weather", "{dir}/weather", "--out", "{dir}/out", "--distance", "-1", "--fields",
                "{dir}/f.csv" },
            { { "f.csv", csvHeader + "a,40,-100\r\n" } }, 2, "",
            "sorrelby-cli: --distance \"-1\": give a whole number of miles above 0\nTry 'sorrelby-cli "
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
    // The checks are all EXPECT, so a row that fails does not keep the rows after it from running.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row. Many rows write "40, -100.wth" or a.wth, and one left over from
        // an earlier row would show up in the next comparison of the output folder.
        CliFixture f;
        // Has to come after the fixture is made, so that a row can replace one of its station
        // files, and before the run that reads them.
        for (const auto& [name, content] : c.files)
            f.dir.write(name, content);
        CliResult result = runIn(f, c.arguments);
        EXPECT_EQ(result.status, c.status);
        // Compared as it stands, without filling in "{dir}", because no row expects a path on
        // standard output.
        EXPECT_EQ(result.out, c.out);
        // The folder's path is known only once the fixture exists, so the table cannot hold the
        // finished text.
        std::string err = f.expand(c.err);
        // Cutting the actual text to the expected length compares just the start. A text that is
        // too short is simply unequal, since substr from 0 does not throw, and the full text is
        // printed on failure because the comparison shows only the cut part.
        if (c.errIs == ErrMatch::prefix)
            EXPECT_EQ(result.err.substr(0, err.size()), err) << result.err;
        else
            EXPECT_EQ(result.err, err);
        auto outputs = fieldFiles(f.dir.list("out"));
        // "sub" is the folder that one row sets up inside the output folder and uses as its own
        // --out. It is there before the run and is no field's file, so it is taken out for every
        // row and that row can expect an empty list.
        outputs.erase(std::remove(outputs.begin(), outputs.end(), "sub"), outputs.end());
        // The comparison is exact and in order, so a surplus file fails a row just as a missing
        // one does.
        EXPECT_EQ(outputs, c.outputs);
    }
}

// Points TMPDIR at a real folder with a path of 4070 bytes and expects the run to be refused with
// a message of its own, leaving nothing behind. The folder has to exist, or the run could fail for
// a missing folder instead of a long path.
TEST(Cli, TmpdirTooLongForTheWorkFolder)
{
    // The work folder's paths must fit the storage kept for the signal handler.
    CliFixture f;
    // Starting from the fixture's own path keeps the deep folders inside the test folder.
    std::string tmp = f.dir.path().string();
    // Adds folders of up to 200 letters, short enough for a file name, until the path is exactly
    // 4070 bytes. From 4000, for example, the last step adds a slash and min(200, 69) letters, 70
    // bytes in all. The subtraction cannot wrap below zero, because the loop runs only while the
    // size is under 4070. Linux allows 4096 bytes for a path with its end mark, so the folder
    // itself can still be made.
    while (tmp.size() < 4070)
        tmp += "/" + std::string(std::min<std::size_t>(200, 4070 - tmp.size() - 1), 't');
    std::filesystem::create_directories(tmp);
    // Null when the variable is not set, which is not the same as set to nothing; the two are put
    // back differently below.
    const char* saved = std::getenv("TMPDIR");
    // Copied because the text behind getenv's pointer may change or go away with the next setenv.
    // Afterwards the pointer serves only to tell whether there was a value.
    std::string savedText = saved ? saved : "";
    // The last argument lets setenv replace a value that is already there; with 0 the run would
    // keep using the old folder.
    setenv("TMPDIR", tmp.c_str(), 1);
    CliResult result
        = runIn(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" });
    // Put back before the checks, so that later tests in the same process get their usual work
    // folder whatever the checks find. A variable that was not set is removed again, not left
    // empty.
    if (saved)
        setenv("TMPDIR", savedText.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(result.status, 2);
    // The long path is joined in directly, so this text has no "{dir}" to fill in.
    EXPECT_EQ(
        result.err, "sorrelby-cli: cannot create a work folder in \"" + tmp + "\": the path is too long\n");
    // The refusal comes before anything is created: no work folder, not even an empty one, may be
    // left in the long path.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_TRUE(fieldFiles(f.dir.list("out")).empty());
}

// Goes through the same list twice, with --no-model and without, because the field's final file
// differs (.txt or .wth) while the clash is with near.txt both times.
TEST(Cli, FieldWhoseFileIsAStationFileFails)
{
    // A station file reached from the output folder under a field's file name (a hard link here) is
    // neither replaced nor removed; the other fields go on.
    for (bool model : { false, true }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file only");
        CliFixture f;
        // Written with a small ".txt" so that the station file's name is exactly what field "near"
        // gets for its interpolated file.
        f.dir.write("weather/near.txt", stationFile("40.05", "100.0"));
        // After this both names lead to the same bytes on disk, so writing to out/near.txt in
        // place would change the station file in the weather folder too.
        ASSERT_EQ(::link(f.dir.file("weather/near.txt").c_str(), f.dir.file("out/near.txt").c_str()), 0);
        // Both fields lie at the same place, so the file name is the only reason why one can fail
        // and the other succeed.
        f.dir.write("f.csv", "name,latitude,longitude\nnear,40,-100\nother,40,-100\n");
        std::vector<std::string> arguments
            = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/f.csv" };
        if (!model)
            arguments.push_back("--no-model");
        CliResult result = runIn(f, arguments);
        // Status 1 and not 2: the clash costs one field, it does not refuse the run.
        EXPECT_EQ(result.status, 1);
        // The text is the same in both rounds. Even when a model file is asked for, the refusal
        // names near.txt, so the interpolated file's name matters in that mode as well and
        // near.wth is never made.
        EXPECT_EQ(result.err,
            f.expand("sorrelby-cli: near: cannot write \"{dir}/out/near.txt\": it is a station file that "
                     "this run reads\n"
                     "sorrelby-cli: Weather files written: 1 field.\nsorrelby-cli: Failed: 1 field (reasons "
                     "above).\n"));
        // Catches both ways of harming the file: a write through the link would change these
        // bytes, and a new file in the link's place would hold other ones.
        EXPECT_EQ(f.dir.read("out/near.txt"), stationFile("40.05", "100.0"));
        // near.txt in the list is the link itself, still in place. The extra parentheses are
        // needed because the macro would otherwise split its arguments at the comma inside the
        // braces.
        EXPECT_EQ(fieldFiles(f.dir.list("out")),
            (std::vector<std::string> { "near.txt", model ? "other.wth" : "other.txt" }));
    }
}
