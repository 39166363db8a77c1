// The command line tests' fixture: stations in a folder, the command run in or out of process.
#pragma once

#include "tests/support/temp_dir.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sorrelby::test {

/// A station file of three days in March 2001 at latitude and west longitude.
std::string stationFile(const std::string& latitude, const std::string& westLongitude);

/// A folder with a weather folder of two stations near 40 N, 100 W (and two near fields of the
/// sample workbook), an empty output folder and an empty folder.
struct CliFixture {
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    std::string out = dir.makeFolder("out");
    std::string empty = dir.makeFolder("empty");

    CliFixture()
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

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

/// A program name and expanded arguments as argv: the texts, and pointers into them ended by null.
struct CommandLine {
    std::vector<std::string> texts;
    std::vector<char*> argv;

    CommandLine(const CliFixture& f, std::string program, const std::vector<std::string>& arguments)
    {
        texts.push_back(std::move(program));
        for (auto& a : arguments)
            texts.push_back(f.expand(a));
        for (auto& t : texts)
            argv.push_back(t.data());
        argv.push_back(nullptr);
    }
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
    int argc() const { return static_cast<int>(texts.size()); }
};

/// Runs sorrelby-cli in this process with arguments ({dir} expanded), no terminal.
CliResult runIn(const CliFixture& f, std::vector<std::string> arguments);

/// The path of a fixture file of the command line's tests.
std::string fixture(const std::string& name);

/// A folder's names without the run record that every list run leaves in its output folder.
std::vector<std::string> fieldFiles(std::vector<std::string> names);

// The command as a separate process: exit statuses, streams and Ctrl-C as a shell sees them.

struct ChildResult {
    int status = -1; // exit status, or -1
    int signal = 0; // the signal that ended it, or 0
    std::string out;
    std::string err;
};

/// Runs sorrelby-cli with stdout to a file and stderr through a small pipe; onErrLine sees each
/// stderr line as it comes (with the child's pid).
ChildResult runChild(const CliFixture& f, std::vector<std::string> arguments,
    const std::function<void(pid_t, const std::string&)>& onErrLine = {});

struct RedirectedResult {
    int status = -1; // exit status, or -1
    int signal = 0; // the signal that ended it, or 0
    std::string out;
    std::string err;
};

/// Runs sorrelby-cli with stdin and stdout on the given paths (stdout read back unless it is a
/// device); a run that takes more than 20 seconds is ended by SIGALRM rather than hanging the test.
RedirectedResult runRedirected(
    const CliFixture& f, std::vector<std::string> arguments, const std::string& in, const std::string& out);

/// Writes content into the FIFO at path once a reader opens it, on its own thread.
struct FifoWriter {
    std::string path;
    std::thread thread;
    FifoWriter(std::string fifo, std::string content);
    ~FifoWriter();
};

std::string readAll(const std::string& path);

// Large lists: shards, their merged report, and resumed runs.

/// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folderFiles(const TempDir& dir, const std::string& sub);

/// The sample list run: rainfall, model file and the CSV export, so that a field has one, two or
/// three files.
std::vector<std::string> sampleRun(const std::string& out, std::vector<std::string> more = {});

/// The status column of name's row in a report (names of the sample list need no quoting).
std::string reportStatus(const std::string& report, const std::string& name);

/// A CSV list of fields over the samples' stations, written as fields.csv, longer than the buffer it
/// is read with (64 KiB), so that rows straddle the buffers' ends; returns the names in list order.
std::vector<std::string> writeLongSampleList(CliFixture& f, int total);

/// The sample run over the list of writeLongSampleList.
std::vector<std::string> longListRun(const std::string& out, std::vector<std::string> more = {});

/// A CSV list of four fields near the fixture's two stations.
void writeFourFields(CliFixture& f, const std::string& name = "fields.csv", const std::string& last = "d");

/// A shard's run over the four fields, with its report at {dir}/<report>.
CliResult shardRun(
    CliFixture& f, const std::string& part, const std::string& report, std::vector<std::string> more = {});

} // namespace sorrelby::test
