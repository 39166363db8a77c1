// The command as a separate process: exit statuses, signals, runs side by side, what a killed run left.
#include "cli/interrupt.h"
#include "cli/run_identity.h"
#include "engine/files/output_file.h"
#include "engine/files/work_files.h"
#include "engine/files/work_folder.h"
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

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
        f.dir.write("bad.csv", "name,latitude,longitude\na,40,-100\nb,?,-100\n");
        ChildResult result = runChild(f, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(f.expand(result.err), f.expand(c.err));
        // The private work folder is gone.
        EXPECT_TRUE(fieldFiles(f.dir.list("tmp")).empty());
    }
}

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
                if (line.find('/') != std::string::npos && line.rfind("Stopping", 0) != 0)
                    ++verboseLines;
                if (!sent) {
                    // The first field is done, so the handler is in place; the small pipe keeps the
                    // child from running far ahead.
                    kill(pid, signal);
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
        // A signal other than Ctrl-C is named as it is.
        const std::map<int, std::string> names
            = { { SIGINT, "Ctrl-C" }, { SIGTERM, "SIGTERM" }, { SIGHUP, "SIGHUP" } };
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
        EXPECT_FALSE(dir.exists("work"));
        EXPECT_TRUE(fieldFiles(dir.list("out")).empty());
    }
}

TEST(CliProcess, WhatAKilledRunLeftIsRemovedByTheNextRunButNotWhatALiveRunHolds)
{
    CliFixture f;
    std::string csv = "name,latitude,longitude\n";
    for (int i = 0; i < 3000; ++i)
        csv += "f" + std::to_string(i) + ",40,-100\n";
    f.dir.write("many.csv", csv);
    f.dir.makeFolder("reports");
    bool killed = false;
    ChildResult result = runChild(f,
        { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields", "{dir}/many.csv", "--verbose",
            "--report", "{dir}/reports/report.csv" },
        [&](pid_t pid, const std::string&) {
            if (!killed)
                killed = kill(pid, SIGKILL) == 0;
        });
    ASSERT_TRUE(killed);
    EXPECT_EQ(result.signal, SIGKILL);
    // No handler runs on SIGKILL: the work folder and the report's hidden file stay.
    auto left = fieldFiles(f.dir.list("tmp"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("sorrelby-cli-", 0), 0u);
    auto reports = fieldFiles(f.dir.list("reports"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], hiddenFilePrefix(left[0].substr(13)) + reports[0].substr(reports[0].size() - 6));

    // A run alive beside it (this process), with a hidden file in the output folder, and one that
    // has made its folder but not yet named its folders.
    WorkFolder live(f.dir.file("tmp"), "sorrelby-cli-");
    RunLock liveLock(live.folder(), { f.out });
    const std::string liveHidden = hiddenFilePrefix(liveLock.tag()) + "abc123";
    f.dir.write("out/" + liveHidden, "being written");
    f.dir.write("tmp/sorrelby-cli-start1/lock", "");
    auto kept = fieldFiles(f.dir.list("tmp"));

    auto before = fieldFiles(f.dir.list("out"));
    ChildResult next
        = runChild(f, { "--weather", "{dir}/weather", "--out", "{dir}/out", "--lat", "40", "--lon", "-100" });
    EXPECT_EQ(next.status, 0) << next.err;
    kept.erase(std::find(kept.begin(), kept.end(), left[0]));
    EXPECT_EQ(fieldFiles(f.dir.list("tmp")), kept);
    EXPECT_TRUE(fieldFiles(f.dir.list("reports")).empty());
    before.push_back("40, -100.wth");
    std::sort(before.begin(), before.end());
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
        for (int i = 0; i < 60; ++i) {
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

        auto start = [&](const std::string& out, const std::string& tag) {
            std::vector<std::string> all = arguments;
            all.insert(all.end(), { "--out", out });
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
        auto finish = [&](pid_t pid, const std::string& tag) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << tag << ": " << f.dir.read("log-" + tag);
            EXPECT_EQ(f.dir.read("log-" + tag),
                "60 fields were processed\nsorrelby-cli: Weather files written: 60 fields.\n");
            EXPECT_TRUE(fieldFiles(f.dir.list("tmp-" + tag)).empty());
        };
        finish(start("{dir}/single", "single"), "single");
        pid_t first = start("{dir}/out", "first");
        pid_t second = start("{dir}/out", "second");
        finish(first, "first");
        finish(second, "second");

        auto files = fieldFiles(f.dir.list("single"));
        ASSERT_EQ(files.size(), 60u);
        EXPECT_EQ(fieldFiles(f.dir.list("out")), files);
        for (const auto& name : files)
            EXPECT_EQ(f.dir.read("out/" + name), f.dir.read("single/" + name)) << name;
    }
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
    const std::string before = sanitizer ? sanitizer : "";
    setenv("TSAN_OPTIONS",
        (before.empty() ? "report_thread_leaks=0" : before + ":report_thread_leaks=0").c_str(), 1);
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string out = "out-" + std::to_string(attempt);
        f.dir.makeFolder(out);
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
        const bool stoppedFirst = result.signal == 0 && result.status == 1;
        const bool endedAsSecondCame = result.signal == signal;
        EXPECT_TRUE(quitAtOnce || stoppedFirst || endedAsSecondCame)
            << "signal " << result.signal << ", status " << result.status << ": " << result.err;
        {
            // Whatever a stop at once leaves (also where the signal came after the run gave its
            // handlers back and its default action ended it) must be a killed run's, which the next
            // run removes: nothing may stay behind without a lock.
            const char* saved = std::getenv("TMPDIR");
            const std::string savedText = saved ? saved : "";
            setenv("TMPDIR", f.dir.file("tmp").c_str(), 1);
            runIn(
                f, { "--weather", "{dir}/weather", "--out", "{dir}/" + out, "--lat", "40", "--lon", "-100" });
            if (saved)
                setenv("TMPDIR", savedText.c_str(), 1);
            else
                unsetenv("TMPDIR");
        }
        for (const auto& name : f.dir.list(out))
            EXPECT_FALSE(name.starts_with(".sorrelby-") && name != runRecordName) << name;
        const auto left = f.dir.list("tmp");
        EXPECT_TRUE(left.empty()) << (left.empty() ? "" : left.front()) << " left; signal " << result.signal
                                  << ", status " << result.status;
    }
    if (sanitizer)
        setenv("TSAN_OPTIONS", before.c_str(), 1);
    else
        unsetenv("TSAN_OPTIONS");
}
