// Work folders of dead runs: removed only when their lock says so.
#include "engine/files/output_file.h"
#include "engine/files/work_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace sorrelby;

TEST(RemoveDeadRuns, OnlyADeadRunWhoseLockNamesItsFoldersIsRemoved)
{
    // The folders of runs as a later run finds them in TMPDIR; each with a hidden file of its own
    // in the output folder, and one of another tag that must stay whatever happens.
    struct RunCase {
        const char* name;
        std::string lock; ///< the lock file's bytes; "-" for no lock file
        bool held; ///< the lock held by a live run
        bool removed;
    };
    TempDir out;
    const std::string complete = out.path().string() + '\0' + "end\n";
    const RunCase cases[] = {
        { "dead, its folders named", complete, false, true },
        { "alive", complete, true, false },
        { "starting: nothing named yet", "", false, false },
        { "killed while naming its folders", out.path().string(), false, false },
        { "no lock file at all", "-", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        tmp.makeFolder("sorrelby-cli-Ab12Cd");
        if (c.lock != "-")
            tmp.write("sorrelby-cli-Ab12Cd/lock", c.lock);
        const std::string hidden = hiddenFilePrefix("Ab12Cd") + "xY34zW";
        const std::string other = hiddenFilePrefix("Zz99Zz") + "xY34zW";
        out.write(hidden, "partial");
        out.write(other, "another run's");
        int holder = -1;
        if (c.held) {
            holder = ::open(tmp.file("sorrelby-cli-Ab12Cd/lock").c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        removeDeadRuns(tmp.path().string(), "sorrelby-cli-");
        if (holder >= 0)
            ::close(holder);
        EXPECT_EQ(tmp.exists("sorrelby-cli-Ab12Cd"), !c.removed);
        EXPECT_EQ(out.exists(hidden), !c.removed);
        EXPECT_TRUE(out.exists(other));
    }
}

TEST(RemoveDeadRuns, ARunLockKeepsItsRunsFilesUntilItGoes)
{
    TempDir tmp;
    TempDir out;
    WorkFolder work(tmp.path().string(), "sorrelby-cli-");
    std::optional<RunLock> lock(
        std::in_place, work.folder(), std::vector<std::string> { out.path().string() });
    const std::string hidden = hiddenFilePrefix(lock->tag()) + "abcdef";
    EXPECT_EQ(tmp.list(), std::vector<std::string> { "sorrelby-cli-" + lock->tag() });
    out.write(hidden, "partial");
    removeDeadRuns(tmp.path().string(), "sorrelby-cli-");
    EXPECT_EQ(tmp.list().size(), 1u);
    EXPECT_TRUE(out.exists(hidden));

    // The lock goes as it goes when its process is killed: the folder and the hidden file follow.
    lock.reset();
    removeDeadRuns(tmp.path().string(), "sorrelby-cli-");
    EXPECT_TRUE(tmp.list().empty());
    EXPECT_FALSE(out.exists(hidden));
}
