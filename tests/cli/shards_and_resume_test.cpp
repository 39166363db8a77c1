// Large lists: shards, their merged report, and resumed runs.
#include "run/run_report.h"
#include "tests/cli/cli_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

// Runs a big list in one go and compares it with a reference built from single-field runs, so a
// field that is lost, torn or doubled where the reading buffer is refilled shows up as a different
// file or report row. Far fields are alike but for their names, so one of them stands for the
// rest, and only eight small runs are needed instead of 2,999.
TEST(CliProcess, AListLongerThanTheReadBufferGivesTheFilesAndReportRowsOfItsFieldsRunAlone)
{
    // 3,000 rows, some 190 KB: most fields far from every station, one in 500 near them, a quoted
    // name across the end of the first 64 KiB buffer, and the last row repeating a near field's
    // name from the first buffer. Read from the file and from standard input (a pipe's copy).
    CliFixture f;
    const int total = 3000;
    // The name as the CSV must spell it: wrapped in quotes because of its comma, with each inner
    // quote doubled. The plain form is what goes into names.
    const std::string quoted = "\"a name \"\"quoted\"\", with a comma, across the end of a buffer\"";
    std::string csv = "name,latitude,longitude\n";
    std::vector<std::string> names;
    std::vector<bool> near;
    bool straddled = false;
    for (int i = 0; i < total; ++i) {
        std::string name = "field " + std::to_string(i) + " of a list longer than the reading buffer";
        bool isNear = i % 500 == 7;
        // Only the name is repeated. The row keeps the far coordinates and its near flag stays
        // false, so it has to be told apart by its index when the report is checked.
        if (i == total - 1)
            name = names[7];
        std::string row = name + ",";
        // The quoted row is longer than the others: put in place of the first that would cross.
        if (!straddled && csv.size() + row.size() + 20 > (1 << 16)) {
            // With these row lengths this happens at i = 1040: csv holds 65,480 bytes, and 65,480
            // + 52 + 20 passes 65,536. The 61-byte quoted name then ends at 65,541, five bytes
            // into the second buffer. The 20 leaves room for the longer coordinate tail, which
            // takes 14 bytes.
            name = "a name \"quoted\", with a comma, across the end of a buffer";
            row = quoted + ",";
            // Setting straddled here keeps the replacement to one row. Marking the row near gives
            // it a model file too, so the name is checked as a file name as well as a report cell.
            isNear = straddled = true;
        }
        row += isNear ? "40.02,-100.01\n" : "-33.5,151.2\n";
        csv += row;
        names.push_back(name);
        near.push_back(isNear);
    }
    // These four checks guard the setup: the list needs more than two buffers, and the quoted name
    // must start before 65,536 and end after it. A change to the wording of the names or to the
    // header could move the name off the boundary, and the test would then pass without trying it.
    ASSERT_GT(csv.size(), std::size_t { 2 } << 16);
    ASSERT_NE(csv.find(quoted), std::string::npos);
    ASSERT_LT(csv.find(quoted), std::size_t { 1 } << 16);
    ASSERT_GT(csv.find(quoted) + quoted.size(), std::size_t { 1 } << 16);
    const std::string list = f.dir.write("list.csv", csv);

    // Each near field, and one far field, as a list of its own: their files and report rows.
    f.dir.makeFolder("alone");
    std::map<std::string, std::string> aloneRows;
    std::string header;
    for (int i = 0; i < total - 1; ++i) {
        // Near fields and field 1 get a run of their own. The loop stops before the last row,
        // whose name would otherwise overwrite the reference row of field 7 in aloneRows.
        if (!near[static_cast<std::size_t>(i)] && i != 1)
            continue;
        const std::string& name = names[static_cast<std::size_t>(i)];
        f.dir.write("one.csv",
            "name,latitude,longitude\n" + (name.find('"') != std::string::npos ? quoted : name)
                + (near[static_cast<std::size_t>(i)] ? ",40.02,-100.01\n" : ",-33.5,151.2\n"));
        CliResult alone = runIn(f,
            { "--weather", "{dir}/weather", "--out", "{dir}/alone", "--fields", "{dir}/one.csv", "--report",
                "{dir}/one-report.csv" });
        // Status 1 is let through because the far field is among these runs. What matters here is
        // that a report was made, not how the field fared.
        ASSERT_LE(alone.status, 1) << alone.err;
        std::istringstream rows(f.dir.read("one-report.csv"));
        std::string line;
        std::getline(rows, header);
        std::getline(rows, line);
        aloneRows[name] = line;
    }
    // Six rows have i % 500 == 7 (7, 507, 1007, 1507, 2007 and 2507), and the quoted one makes
    // seven. The far field adds no file.
    ASSERT_EQ(fieldFiles(f.dir.list("alone")).size(), 7u);
    // A far field's row, but for its name.
    const std::string farTail = aloneRows[names[1]].substr(names[1].size());

    struct Way {
        const char* name;
        std::string fields;
        std::string input;
    };
    // The file case gets an empty standard input, so it cannot pass by reading the list from
    // there.
    const Way ways[] = { { "the file", list, "/dev/null" }, { "standard input", "-", list } };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string out = std::string("out-") + (way.fields == "-" ? "piped" : "file");
        f.dir.makeFolder(out);
        RedirectedResult run = runRedirected(f,
            { "--weather", "{dir}/weather", "--out", "{dir}/" + out, "--fields", way.fields, "--report",
                "{dir}/" + out + ".csv" },
            way.input, f.dir.file("stdout"));
        // One failed field, the repeated name, makes the status of the whole run 1, yet the count
        // on standard output still includes it.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "3000 fields were processed\n");
        // The failed last row must neither add a file nor change the one that field 7 wrote under
        // the same name.
        EXPECT_EQ(folderFiles(f.dir, out), folderFiles(f.dir, "alone"));

        std::istringstream rows(f.dir.read(out + ".csv"));
        std::string line;
        std::getline(rows, line);
        EXPECT_EQ(line, header);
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
        // A row beyond the 3,000 would mean that a field was read twice at a buffer's end.
        EXPECT_FALSE(std::getline(rows, line));
        const std::string listName = way.fields == "-" ? "standard input" : list;
        // Row numbers count the header as row 1, so field i is at row i + 2: field 7 is row 9 and
        // field 2,999 is row 3001.
        EXPECT_NE(run.err.find(names[7] + ": \"" + listName + "\" row 3001: the name \"" + names[7]
                      + "\" is already the name of row 9"),
            std::string::npos)
            << run.err;
    }
}

// One unsharded run sets the expected folder and report. Each shard count then writes all its
// shards into one shared folder and a separate report per shard, and the merged report must equal
// the single one byte for byte.
TEST(Cli, ShardedRunsLeaveTheFilesAndTheReportOfOneRun)
{
    // The sample workbook, and a CSV list read as a stream.
    struct ListCase {
        const char* name;
        std::function<std::vector<std::string>(const std::string&, std::vector<std::string>)> run;
        // A lower bound on the files of the single run, so that two nearly empty folders cannot
        // pass as equal.
        std::size_t leastFiles;
    };
    const ListCase lists[] = {
        { "the sample workbook", sampleRun, 29 },
        { "a CSV list longer than the read buffer", longListRun, 300 },
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        CliFixture f;
        writeLongSampleList(f, 300);
        f.dir.makeFolder("single");
        CliResult single = runIn(f, list.run("{dir}/single", { "--report", "{dir}/single.csv" }));
        ASSERT_EQ(single.status, 0) << single.err;
        const auto expected = folderFiles(f.dir, "single");
        ASSERT_GE(expected.size(), list.leastFiles);

        // One shard is tried as well: 1/1 covers the whole list but still goes through the shard
        // report and the merge.
        for (int shards : { 1, 2, 3, 7 }) {
            SCOPED_TRACE(std::to_string(shards) + " shards");
            const std::string out = "out-" + std::to_string(shards);
            f.dir.makeFolder(out);
            // Given to the merge last shard first: it puts the rows in list order itself.
            std::vector<std::string> merge = { "report-merge", "--out", "{dir}/" + out + ".csv" };
            for (int shard = 1; shard <= shards; ++shard) {
                const std::string part = std::to_string(shard) + "/" + std::to_string(shards);
                const std::string report = "{dir}/" + out + "-" + std::to_string(shard) + ".csv";
                CliResult run = runIn(f, list.run("{dir}/" + out, { "--shard", part, "--report", report }));
                EXPECT_EQ(run.status, 0) << part << run.err;
                // The first three elements are the command, --out and its path. Inserting at index
                // 3 pushes earlier reports back, so three shards are given as 3, 2, 1.
                merge.insert(merge.begin() + 3, report);
            }
            CliResult merged = runIn(f, merge);
            EXPECT_EQ(merged.status, 0) << merged.err;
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
    ASSERT_EQ(runChild(f, run("{dir}/single", {})).status, 0);
    const auto expected = folderFiles(f.dir, "single");

    // Killed outright (no chance to clean up) as the k-th field is told, with later fields of
    // the pool still being written; k drawn once per case from a fixed seed.
    std::mt19937 draw(25);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // At most 100 of the 300 fields have been told at the kill, so much of the list is still
        // ahead. The engine's sequence is fixed by the standard but the distribution's mapping is
        // not, so k can differ between standard libraries; the trace names the one in use.
        const int k = std::uniform_int_distribution<int>(1, 100)(draw);
        SCOPED_TRACE("killed at field " + std::to_string(k));
        const std::string out = "out-" + std::to_string(attempt);
        f.dir.makeFolder(out);
        // The slash after k keeps field 5 from matching the lines of fields 50 to 59.
        const std::string kth = "sorrelby-cli: " + std::to_string(k) + "/" + std::to_string(total) + " ";
        ChildResult killed
            = runChild(f, run("{dir}/" + out, { "--verbose" }), [&](pid_t pid, const std::string& line) {
                  if (line.starts_with(kth))
                      kill(pid, SIGKILL);
              });
        // Shows that the child died of the signal. Had it finished first, the resume would have
        // had nothing left to do and the comparison below would prove nothing.
        ASSERT_EQ(killed.signal, SIGKILL);
        ChildResult resumed
            = runChild(f, run("{dir}/" + out, { "--resume", "--report", "{dir}/" + out + ".csv" }));
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        // Equality covers both sides of the cut: no field may be missing or half written, and
        // nothing the killed run left behind may remain.
        EXPECT_EQ(folderFiles(f.dir, out), expected);
        // The fields told before the kill that got their model file were left as they were.
        const std::string report = f.dir.read(out + ".csv");
        for (int i = 0; i < k; ++i) {
            const std::string& name = names[static_cast<std::size_t>(i)];
            // Fields for which even the uninterrupted run made no model file are passed over, as
            // they have nothing that could be already done.
            if (expected.count(name + ".wth")) {
                EXPECT_EQ(reportStatus(report, name), "already done") << name;
            }
        }
        EXPECT_NE(resumed.err.find("Already done by an earlier run, left as they were: "), std::string::npos);
    }
}

// Each case does a full run, sets the file times by hand, makes one change and resumes. The model
// file's text is replaced by a mark beforehand, so its content afterwards tells whether the field
// was made again, independently of what the report says.
TEST(Cli, ResumeLeavesOnlyAFieldWhoseFilesAreCompleteAndNewerThanEveryStation)
{
    struct ResumeCase {
        const char* name;
        std::function<void(CliFixture&)> change; // after the first run
        bool leftAsItWas;
    };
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
        const std::string written = f.dir.read("out/f.wth");
        // The stations an hour old and the field's files a minute old, then marked so that a field
        // left as it was is told from one made again.
        const auto now = std::filesystem::file_time_type::clock::now();
        for (const auto& name : fieldFiles(f.dir.list("weather")))
            std::filesystem::last_write_time(f.dir.file("weather/" + name), now - std::chrono::hours(1));
        // Adding or removing a file changes the folder's own modification time, so the folder is
        // made old too. Otherwise the times left by the setup could count as a change in the case
        // where nothing changed.
        std::filesystem::last_write_time(f.dir.file("weather"), now - std::chrono::hours(1));
        // Change times are kept in clock ticks of a few milliseconds: the field's files are a tick later.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        f.dir.write("out/f.wth", "mark");
        for (const auto& name : fieldFiles(f.dir.list("out")))
            std::filesystem::last_write_time(f.dir.file("out/" + name), now - std::chrono::minutes(1));
        // The change comes after all times have been set, so that its own fresh times stay in
        // place for the resumed run to see.
        c.change(f);

        std::vector<std::string> resumed = run;
        resumed.push_back("--resume");
        CliResult result = runIn(f, resumed);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(f.dir.read("out/f.wth"), c.leftAsItWas ? "mark" : written);
        // Holds for every case: a missing export is made again, and the stray f.txt is gone once
        // the field has been remade.
        EXPECT_EQ(fieldFiles(f.dir.list("out")), (std::vector<std::string> { "f.csv", "f.wth" }));
        EXPECT_EQ(reportStatus(f.dir.read("report.csv"), "f"), c.leftAsItWas ? "already done" : "written");
    }
}

// Real shard reports are cut, altered, left out or repeated, and each bad set must be refused with
// its own message and no output file. The good set is merged at the end to show that the reports
// themselves were sound.
TEST(Cli, ReportMergeRefusesReportsThatDoNotMakeTheWholeList)
{
    CliFixture f;
    f.dir.makeFolder("single");
    f.dir.makeFolder("out");
    ASSERT_EQ(
        runIn(f, sampleRun("{dir}/single", { "--no-model", "--report", "{dir}/single.csv" })).status, 0);
    for (const char* part : { "1/3", "2/3", "3/3" })
        runIn(f,
            sampleRun("{dir}/out",
                { "--no-model", "--shard", part, "--report", std::string("{dir}/r") + part[0] + ".csv" }));
    // A shard stopped before its last field: its report ends early.
    {
        const std::string whole = f.dir.read("r2.csv");
        // The report ends in CRLF, so the search starts at size - 3 to step over that last line
        // end and find the one before it. Adding 2 keeps that earlier line end, and exactly one
        // row is dropped.
        f.dir.write("r2-cut.csv", whole.substr(0, whole.rfind("\r\n", whole.size() - 3) + 2));
    }
    // A shard's report of a shorter list.
    {
        std::string other = f.dir.read("r3.csv");
        // Each row carries the length of its list just before list=, so every row is changed.
        // Matching on list= as well leaves a 28 in another column alone, and the loop ends because
        // a replaced cell no longer matches.
        for (std::size_t at; (at = other.find(",28,list=")) != std::string::npos;)
            other.replace(at, 4, ",27,");
        f.dir.write("r3-other.csv", other);
    }
    struct MergeCase {
        const char* name;
        std::vector<std::string> reports;
        std::string err;
    };
    // Shards take fields in turn: of 28 fields, shard 2/3 holds positions 2, 5, 8 and so on to 26.
    // Leaving it out makes 2 the first gap, while cutting its last row leaves only 26 missing.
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
        EXPECT_NE(result.err.find(f.expand(c.err)), std::string::npos) << result.err;
        // The output must not exist after any refusal. This also means that no case starts with a
        // file from the one before.
        EXPECT_FALSE(f.dir.exists("merged.csv"));
    }
    // Without --out the merged report goes to standard output. The order 2, 1, 3 checks again that
    // rows are placed by list position and not by argument order.
    CliResult whole = runIn(f, { "report-merge", "{dir}/r2.csv", "{dir}/r1.csv", "{dir}/r3.csv" });
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, f.dir.read("single.csv"));
}

// Reports can be merged only if they come from the same list and the same options, both of which
// every shard row records. Differences that come from saving a copy, such as line ends or a
// byte-order mark, must not count.
TEST(Cli, ReportMergeRefusesReportsOfDifferentRunsAndReadsCopiesOfOne)
{
    CliFixture f;
    writeFourFields(f);
    ASSERT_EQ(shardRun(f, "1/2", "r1.csv").status, 0);
    ASSERT_EQ(shardRun(f, "2/2", "r2.csv").status, 0);
    ASSERT_EQ(shardRun(f, "2/2", "r2-30.csv", { "--distance", "30" }).status, 0);
    // The same number of fields but one other name, so that only the list= value can tell the two
    // lists apart. The original list is written back after the shard has run.
    writeFourFields(f, "fields.csv", "e");
    ASSERT_EQ(shardRun(f, "2/2", "r2-list.csv").status, 0);
    writeFourFields(f);
    const std::string r2 = f.dir.read("r2.csv");
    std::string lf = r2;
    // Erases only the CR of each pair. The search starts afresh each time and stops when no CRLF
    // is left.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    f.dir.write("r2-lf.csv", lf);
    f.dir.write("r2-bom.csv", "\xEF\xBB\xBF" + r2);
    // A report whose one row has no end: refused at 1 MiB, its start quoted short.
    f.dir.write("r2-long.csv", r2.substr(0, r2.find("\r\n") + 2) + std::string(std::size_t { 2 } << 20, 'x'));
    const std::string run = "distance=50 rainfall=off model=on exports=-";
    // Read as shard 2/2, list position 2, of 4 fields. The check below it pins the run's options
    // as the last cell of a row.
    EXPECT_NE(r2.find(",2/2,2,4,list="), std::string::npos) << r2;
    EXPECT_NE(r2.find(" " + run + "\r\n"), std::string::npos) << r2;

    struct MergeCase {
        const char* name;
        std::string second;
        int status;
        // Left empty for a refusal whose full text holds list= values that this test does not
        // know; a part of the message is then looked for instead.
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
    std::string merged;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult result = runIn(f, { "report-merge", "{dir}/r1.csv", "{dir}/" + c.second });
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 0) {
            EXPECT_EQ(result.err, "");
            // The first successful merge has nothing to be compared with and becomes the reference
            // for the two copies, so the plain pair has to stay first in the table.
            EXPECT_EQ(result.out, merged.empty() ? result.out : merged);
            merged = result.out;
        } else {
            // Nothing on standard output when the merge is refused, however far it came.
            EXPECT_EQ(result.out, "");
            if (c.err.empty())
                EXPECT_NE(result.err.find("are reports of different runs: list="), std::string::npos)
                    << result.err;
            else
                EXPECT_EQ(result.err, f.expand(c.err));
        }
    }
    // The merged header is that of an ordinary report, without the columns that only a shard's
    // report has.
    EXPECT_EQ(merged.substr(0, merged.find("\r\n")), RunReport::columns());
    // One line end for the header and one for each of the four fields.
    EXPECT_EQ(std::count(merged.begin(), merged.end(), '\n'), 5);
}

// Two different shards are given, so taking either one silently would leave half the list undone.
// The run must stop before it writes any field file.
TEST(Cli, ShardGivenTwiceIsRefused)
{
    CliFixture f;
    writeFourFields(f);
    CliResult result = runIn(f,
        { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/fields.csv", "--shard",
            "1/2", "--shard", "2/2" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
        "sorrelby-cli: --shard given twice (\"1/2\" and \"2/2\"): give it once\nTry 'sorrelby-cli "
        "--help'.\n");
    EXPECT_TRUE(fieldFiles(f.dir.list("out")).empty());
}

// The steps build on one output folder and their order matters: the first run leaves the options
// record and the files, two runs are refused, one finds everything done, and the last must notice
// a station whose modification time gives nothing away.
TEST(Cli, ResumeRefusesOtherOptionsAndTellsAChangedStationByItsChangeTime)
{
    CliFixture f;
    writeFourFields(f);
    const std::vector<std::string> run = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields",
        "{dir}/fields.csv", "--report", "{dir}/report.csv" };
    ASSERT_EQ(runIn(f, run).status, 0);
    EXPECT_EQ(f.dir.read("out/.sorrelby-run"),
        "sorrelby-cli run options\r\ndistance=50 rainfall=off model=on exports=-\r\n");
    // Extra options go after --resume, on top of the arguments of the first run, so each call
    // differs from that run only by what is passed in.
    auto resumed = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = run;
        arguments.push_back("--resume");
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runIn(f, arguments);
    };

    // The record is no report: a --report onto it is refused.
    std::vector<std::string> ontoRecord = run;
    // Works because the report's path is the last element of run; an option added after it would
    // be overwritten instead.
    ontoRecord.back() = "{dir}/out/.sorrelby-run";
    CliResult onto = runIn(f, ontoRecord);
    EXPECT_EQ(onto.status, 2);
    EXPECT_EQ(onto.err,
        f.expand(
            "sorrelby-cli: --report \"{dir}/out/.sorrelby-run\" is the file in which the run records its "
            "options: give another name\n"));

    // Another distance: refused before anything is written.
    const std::string before = f.dir.read("out/a.wth");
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
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(reportStatus(f.dir.read("report.csv"), "a"), "already done");
    // The leading line end ties the match to the start of a row, so a is the whole name and not
    // the end of a longer one.
    EXPECT_NE(f.dir.read("report.csv").find("\r\na,40,-100,already done,a.wth,"), std::string::npos);

    // A station file changed and given back its old modification time: its change time tells.
    const auto old = std::filesystem::last_write_time(f.dir.file("weather/NEAR.TXT"));
    // Lets the clock tick on, so that the station's new change time is later than those of the
    // field files written by the first run.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string near = f.dir.read("weather/NEAR.TXT");
    // The new value is as long as the old one, so the file's size does not give the change away
    // either.
    near.replace(near.find(" 12.5 "), 6, " 14.5 ");
    f.dir.write("weather/NEAR.TXT", near);
    // Putting the old modification time back sets the change time to now, and a program cannot set
    // that one through this call. It is the only time left that shows the edit.
    std::filesystem::last_write_time(f.dir.file("weather/NEAR.TXT"), old);
    CliResult changed = resumed({});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(reportStatus(f.dir.read("report.csv"), "a"), "written");
    // The field was really worked out again from the edited weather, not merely reported as
    // written.
    EXPECT_NE(f.dir.read("out/a.wth"), before);
}
