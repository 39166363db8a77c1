// Output files: replaced and removed files, the closing helper, appended content.
#include "core/errors.h"
#include "engine/files/output_file.h"
#include "engine/parallel/day_lines.h"
#include "tests/support/expect_throw.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorrelby;

namespace {

// Keeps what it is given, so a test can look at the released files.
class KeepingCloser final : public DescriptorCloser {
public:
    ~KeepingCloser()
    {
        for (int fd : fds)
            ::close(fd);
    }
    void closeLater(int fd) override { fds.push_back(fd); }
    std::vector<int> fds;
};

// Size and link count of the file behind a descriptor.
std::pair<off_t, nlink_t> fileBehind(int fd)
{
    struct stat info { };
    EXPECT_EQ(::fstat(fd, &info), 0);
    return { info.st_size, info.st_nlink };
}

} // namespace

TEST(OutputFile, ReplacedAndRemovedFilesGoToTheCloser)
{
    // The file a commit, a move or a removal lets go of reaches the closer, unlinked and whole;
    // the folder shows the new state at once.
    TempDir dir;
    KeepingCloser closer;
    dir.write("F.txt", "old content");
    OutputFile out(dir.file("F.txt"));
    out.write("new");
    out.commit(&closer);
    EXPECT_EQ(dir.read("F.txt"), "new");

    dir.write("temp", "moved");
    replaceFile(dir.file("temp"), dir.file("F.txt"), &closer);
    removeFile(dir.file("F.txt"), &closer);
    EXPECT_FALSE(dir.exists("F.txt"));

    ASSERT_EQ(closer.fds.size(), 3u);
    EXPECT_EQ(fileBehind(closer.fds[0]), std::make_pair(off_t(11), nlink_t(0)));
    EXPECT_EQ(fileBehind(closer.fds[1]), std::make_pair(off_t(3), nlink_t(0)));
    EXPECT_EQ(fileBehind(closer.fds[2]), std::make_pair(off_t(5), nlink_t(0)));

    // Nothing to let go of: a new target, a missing file.
    OutputFile fresh(dir.file("G.txt"));
    fresh.commit(&closer);
    removeFile(dir.file("missing"), &closer);
    EXPECT_EQ(closer.fds.size(), 3u);
}

TEST(OutputFile, TheReferenceToAReplacedFileOpensNothing)
{
    // A FIFO in the target's place is replaced without waiting for a writer, and a failed
    // replacement leaves the target and hands nothing on.
    TempDir dir;
    KeepingCloser closer;
    ASSERT_EQ(::mkfifo(dir.file("P.txt").c_str(), 0600), 0);
    OutputFile out(dir.file("P.txt"));
    out.write("text");
    out.commit(&closer);
    EXPECT_EQ(dir.read("P.txt"), "text");
    EXPECT_EQ(closer.fds.size(), 1u);

    dir.write("D.txt/inside", "x");
    OutputFile blocked(dir.file("D.txt"));
    blocked.write("text");
    EXPECT_THROW_MSG(blocked.commit(&closer), OutputFileError,
        "cannot replace \"" + dir.file("D.txt") + "\": Is a directory");
    EXPECT_EQ(dir.read("D.txt/inside"), "x");
    EXPECT_EQ(closer.fds.size(), 1u);
}

TEST(RunHelper, TakesNoSignals)
{
    // Every thread but this one (the helper's) blocks the signals a program handles, so they
    // reach the threads that expect them.
    RunHelper helper;
    std::string self = std::to_string(::gettid());
    int helpers = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigBlk:", 0) == 0) {
                unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
                EXPECT_TRUE(blocked & (1ull << (SIGINT - 1)));
                EXPECT_TRUE(blocked & (1ull << (SIGTERM - 1)));
                ++helpers;
            }
    }
    EXPECT_GE(helpers, 1);
}

TEST(RunHelper, ClosesWhatItIsGiven)
{
    TempDir dir;
    std::vector<int> fds;
    {
        RunHelper helper;
        for (int i = 0; i < 40; ++i) { // more than it keeps waiting: some are closed at once
            fds.push_back(::open(dir.write("F" + std::to_string(i), "x").c_str(), O_PATH | O_CLOEXEC));
            helper.closeLater(fds.back());
        }
    }
    for (int fd : fds)
        EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << fd;
}

TEST(OutputFile, AppendFileTakesAnotherFilesWholeContent)
{
    TempDir dir;
    std::string body(200000, 'x'); // more than one buffer's worth
    body += "end";
    int fd = ::open(dir.write("body", body).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::lseek(fd, 5, SEEK_SET); // read from the start whatever the descriptor's position
    {
        OutputFile out(dir.file("target"));
        out.writeLine("header");
        out.appendFile(fd, "the body");
        out.writeLine("");
        out.commit();
    }
    ::close(fd);
    EXPECT_EQ(dir.read("target"), "header\r\n" + body + "\r\n");
}

TEST(OutputFile, AnyNameTheFolderTakesWorks)
{
    // The hidden file's name does not grow with the target's: a name of the folder's longest
    // length works, and one byte more is refused by the target's name before anything is written.
    TempDir dir;
    const std::string longest(255, 'n');
    OutputFile out(dir.file(longest));
    out.write("text");
    out.commit();
    EXPECT_EQ(dir.read(longest), "text");

    const std::string tooLong = dir.file(longest + "n");
    EXPECT_THROW_MSG(OutputFile refused(tooLong), OutputFileError,
        "cannot create \"" + tooLong + "\": File name too long");
    EXPECT_EQ(dir.list(), (std::vector<std::string> { longest }));
}
