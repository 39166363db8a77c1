// The command line tests' fixture: the command run in or out of process, its files read back.
#include "tests/cli/cli_test_support.h"

#include "cli/cli.h"
#include "cli/run_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace sorrelby::test {

// Builds a weather file with three daily rows, 1 to 3 March 2001. Only the station's coordinates
// vary, and they are pasted in as given, so a caller can pass malformed text as easily as a
// number.
std::string stationFile(const std::string& latitude, const std::string& westLongitude)
{
    std::vector<std::string> lines = {
        "Station Lat= " + latitude + " Long= " + westLongitude + " Elev= 250",
        "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH\tWndSpd\tSoil_T\tsolar\tPrecip\tETr",
        "\t\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm",
    };
    // The fourth column is the day of the year: January and February 2001 have 31 + 28 = 59 days,
    // so 1 March is 60 and 3 March is 62.
    for (int day = 1; day <= 3; ++day)
        lines.push_back("3 " + std::to_string(day) + " 2001 " + std::to_string(59 + day)
            + " 12.5 3.0 61 2.4 6.125 14.5 0.0 2.2");
    return crlf(lines);
}

// Calls runCli inside the test process, so no child or file is needed to capture the streams. Only
// the error text goes through f.expand; standard output is returned exactly as written.
CliResult runIn(const CliFixture& f, std::vector<std::string> arguments)
{
    CommandLine command(f, "sorrelby-cli", arguments);
    std::ostringstream out, err;
    int status = runCli(command.argc(), command.argv.data(), out, err, false);
    return { status, out.str(), f.expand(err.str()) };
}

std::string fixture(const std::string& name) { return std::string(SORRELBY_FIXTURES) + "/" + name; }

// Drops the run record from a folder listing and keeps the order of the other names. A listing
// without the record comes back unchanged.
std::vector<std::string> fieldFiles(std::vector<std::string> names)
{
    names.erase(std::remove(names.begin(), names.end(), runRecordName), names.end());
    return names;
}

// Runs the real executable and hands over each stderr line while the child is still running, with
// its pid, so a callback can signal it midway. Lines arrive without their newline; a last line
// lacking one appears only in result.err.
ChildResult runChild(const CliFixture& f, std::vector<std::string> arguments,
    const std::function<void(pid_t, const std::string&)>& onErrLine)
{
    CommandLine command(f, SORRELBY_CLI, arguments);
    std::string outPath = f.dir.file("child-stdout");
    std::string tmp = f.dir.makeFolder("tmp");

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe");
    // A small pipe: a child that runs ahead of the reader blocks after a few hundred lines.
    fcntl(pipeEnds[0], F_SETPIPE_SZ, 4096);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard output goes to a file, leaving the parent a single pipe to drain.
        dup2(out, STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        setenv("TMPDIR", tmp.c_str(), 1);
        execv(command.argv[0], command.argv.data());
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // exit would run and flush a second time.
        _exit(127);
    }
    // The parent must drop its own write end, or read would never report end of file and the loop
    // below would hang.
    close(pipeEnds[1]);
    ChildResult result;
    std::string pending;
    char buffer[256];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        result.err.append(buffer, static_cast<std::size_t>(got));
        pending.append(buffer, static_cast<std::size_t>(got));
        // One read may hold several lines or part of one. With "ab\ncd" pending, the callback gets
        // "ab" and "cd" waits for more bytes.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (onErrLine)
                onErrLine(pid, pending.substr(0, end));
    }
    // Closed before waiting: if the loop stopped on a read error, a child blocked on a full pipe
    // is released instead of deadlocking with waitpid.
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = f.dir.read("child-stdout");
    return result;
}

// The files are opened in the child, so a FIFO given as input blocks the child and not the test.
RedirectedResult runRedirected(
    const CliFixture& f, std::vector<std::string> arguments, const std::string& in, const std::string& out)
{
    CommandLine command(f, SORRELBY_CLI, arguments);
    std::string errPath = f.dir.file("child-stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int input = open(in.c_str(), O_RDONLY);
        int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int error = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || error < 0)
            _exit(126);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        // The alarm survives execv, so a hung command is ended by SIGALRM after 20 seconds and
        // shows up in result.signal.
        alarm(20);
        execv(command.argv[0], command.argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RedirectedResult result;
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // A device cannot be read back, so result.out is left alone for one. Other paths must lie
    // under the fixture's folder, because they are made relative to it.
    if (out.rfind("/dev/", 0) != 0)
        result.out = f.dir.read(std::filesystem::path(out).lexically_relative(f.dir.path()).string());
    result.err = f.dir.read("child-stderr");
    return result;
}

// Opening a FIFO for writing blocks until a reader arrives, hence the thread. It reads path
// through this, so path must be declared before thread in the class.
FifoWriter::FifoWriter(std::string fifo, std::string content)
    : path(std::move(fifo))
    , thread([this, content = std::move(content)] {
        int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        // A write to a pipe may take only part of the data, so the loop resumes at the first
        // unwritten byte.
        for (std::size_t at = 0; at < content.size();) {
            ssize_t n = write(fd, content.data() + at, content.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        close(fd);
    })
{
}

FifoWriter::~FifoWriter()
{
    // A reader that never came: open the other end so that the writer's open returns.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    // The read end stays open until the join, so the writer does not lose its only reader halfway.
    thread.join();
    if (fd >= 0)
        close(fd);
}

// A missing file gives an empty string, the same as an empty file.
std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Maps each name to its content, without the run record, so two output folders can be compared
// with a single ==.
std::map<std::string, std::string> folderFiles(const TempDir& dir, const std::string& sub)
{
    std::map<std::string, std::string> files;
    for (const auto& name : fieldFiles(dir.list(sub)))
        files[name] = dir.read(sub + "/" + name);
    return files;
}

std::vector<std::string> sampleRun(const std::string& out, std::vector<std::string> more)
{
    const std::string samples = SORRELBY_SAMPLES;
    std::vector<std::string> arguments = { "--weather", samples + "/weather", "--rainfall",
        samples + "/rainfall", "--fields", samples + "/fields.xlsx", "--export", "csv", "--out", out };
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Returns the fourth column of the first row for this name. The comma in the prefix keeps "f1"
// from matching "f10".
std::string reportStatus(const std::string& report, const std::string& name)
{
    std::istringstream rows(report);
    for (std::string row; std::getline(rows, row);)
        if (row.starts_with(name + ",")) {
            std::size_t at = 0;
            // For "a,x,y,ok,z" the start moves to 2, 4, then 6, and the text up to the next comma
            // is "ok".
            for (int comma = 0; comma < 3; ++comma)
                at = row.find(',', at) + 1;
            return row.substr(at, row.find(',', at) - at);
        }
    return "<no row>";
}

// Pads each name so that the list outgrows 64 KiB, which the check below enforces. A row is about
// 235 bytes, so total must be around 280 or more.
std::vector<std::string> writeLongSampleList(CliFixture& f, int total)
{
    std::string csv = "name,latitude,longitude\n";
    std::vector<std::string> names;
    for (int i = 0; i < total; ++i) {
        names.push_back("f" + std::to_string(i) + "-" + std::string(220, 'x'));
        // Field 57 gets 40.7,-82.1. The digits of i are spread over both coordinates, so the first
        // 400 fields have distinct positions.
        csv += names.back() + ",4" + std::to_string(i % 3) + "." + std::to_string(i % 10) + ",-8"
            + std::to_string(1 + i / 10 % 4) + "." + std::to_string(i / 40) + "\n";
    }
    EXPECT_GT(csv.size(), std::size_t { 1 } << 16);
    f.dir.write("fields.csv", csv);
    return names;
}

// Swaps the sample workbook for the list in fields.csv, which must be written first. It relies on
// sampleRun passing --fields with a value after it.
std::vector<std::string> longListRun(const std::string& out, std::vector<std::string> more)
{
    std::vector<std::string> arguments = sampleRun(out, std::move(more));
    *(std::find(arguments.begin(), arguments.end(), "--fields") + 1) = "{dir}/fields.csv";
    return arguments;
}

// Only the last name varies; passing "a", "b" or "c" gives a list with a duplicate name at a
// different latitude.
void writeFourFields(CliFixture& f, const std::string& name, const std::string& last)
{
    f.dir.write(
        name, "name,latitude,longitude\na,40,-100\nb,40.01,-100\nc,40.02,-100\n" + last + ",40.03,-100\n");
}

// Shards run on one fixture share the weather, field list and output folder; only the part and
// report name differ, so give each shard its own report to keep them all.
CliResult shardRun(
    CliFixture& f, const std::string& part, const std::string& report, std::vector<std::string> more)
{
    std::vector<std::string> arguments = { "--weather", "{dir}/weather", "--out", "{dir}/out", "--fields",
        "{dir}/fields.csv", "--shard", part, "--report", "{dir}/" + report };
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runIn(f, arguments);
}

} // namespace sorrelby::test
