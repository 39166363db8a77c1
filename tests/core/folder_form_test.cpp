// A folder's text with its trailing separator: the common form, the run's form, and paths in a folder.
#include "core/folder_form.h"

#include <gtest/gtest.h>

using namespace sorrelby;

TEST(FolderForm, EachFormOnTheSameTexts)
{
    struct Case {
        const char* name;
        const char* folder;
        const char* trailing; // withTrailingSeparator
        const char* run; // folderWithSeparator
        const char* inFolder; // pathInFolder(folder, "A.TXT")
    };
    const Case cases[] = {
        { "no separator", "out", "out/", "out/", "out/A.TXT" },
        { "one separator", "out/", "out/", "out//", "out/A.TXT" },
        { "two separators", "out//", "out//", "out///", "out//A.TXT" },
        { "the root", "/", "/", "//", "/A.TXT" },
        { "empty: the root, or the current folder for a path", "", "/", "/", "A.TXT" },
        { "a separator inside", "a/b", "a/b/", "a/b/", "a/b/A.TXT" },
        { "a space at the end", "out ", "out /", "out /", "out /A.TXT" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withTrailingSeparator(c.folder), c.trailing);
        EXPECT_EQ(folderWithSeparator(c.folder), c.run);
        EXPECT_EQ(pathInFolder(c.folder, "A.TXT"), c.inFolder);
    }
}
