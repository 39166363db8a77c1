// The removal list a signal handler empties: what it removes, in which order, and what it leaves.
#include "engine/files/removal_list.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace sorrelby;
namespace fs = std::filesystem;

TEST(RemovalList, RemovesFilesThenTheirFolderInSlotOrder)
{
    TempDir dir;
    const std::string folder = dir.makeFolder("work");
    const std::string a = dir.write("work/a.~", "a"), b = dir.write("work/b.~", "b");
    const std::string kept = dir.write("work/kept.~", "k");
    RemovalList<4> list;
    EXPECT_EQ(list.add(a.c_str()), 0);
    const int forgotten = list.add(kept.c_str());
    EXPECT_EQ(forgotten, 1);
    EXPECT_EQ(list.add(b.c_str()), 2);
    // The folder goes in after its files because rmdir succeeds only on an empty folder, so a
    // folder in a lower slot would be tried too early.
    EXPECT_EQ(list.add(folder.c_str(), true), 3);
    // remove takes the number that add returned, and leaves slots 0, 2 and 3 as they are.
    list.remove(forgotten);
    list.removeAll();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    // The folder still holds the file given back, so it stays: rmdir never empties a folder.
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::is_directory(folder));
    fs::remove(kept);
    // Nothing was added again, so this passes only if the first removeAll kept the folder's entry
    // when its removal failed.
    list.removeAll();
    EXPECT_FALSE(fs::exists(folder));
}

TEST(RemovalList, RefusesWhatItCannotHold)
{
    TempDir dir;
    RemovalList<2> list;
    const std::string tooLong(removalPathSize, 'x');
    // Folder and filler together make removalPathSize - 1 characters, which leaves one for the
    // terminating null.
    const std::string longest = dir.folder() + std::string(removalPathSize - 1 - dir.folder().size(), 'y');
    struct Case {
        const char* name;
        std::string path;
        int slot;
    };
    const Case cases[] = {
        { "a path with no room for its end", tooLong, -1 },
        { "the longest path it holds", longest, 0 },
        { "a second path", dir.file("second"), 1 },
        { "a path when every slot is taken", dir.file("third"), -1 },
    };
    // The rows share one list, so their order matters: the refused path uses up no slot, and the
    // next one gets 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.add(c.path.c_str()), c.slot);
    }
    list.remove(-1); // ignored
    list.clear();
    EXPECT_EQ(list.add(dir.file("after clearing").c_str()), 0);
}
