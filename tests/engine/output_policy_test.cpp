// The output policy's rule for names in an input folder, and pictures written whole.
#include "engine/check/station_check.h"
#include "engine/files/output_policy.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace sorrelby;

namespace {

// These tests run the output rules against real files in a temporary folder. The folder that a run
// reads is first registered in an OutputInputs, and each proposed path is then checked against it.
// The rule is tried directly through refusedOutput, where an empty answer means allowed, and
// through writeFindingsCsv, where the same text arrives as an OutputRefusedError. The test between
// them covers writeWholeFile, which replaces what stands under a name.
TEST(OutputPolicy, NamesAStationFolderWouldReadAreRefusedWhetherTheyExistOrNot)
{
    TempDir dir;
    dir.write("w/A.TXT", "station");
    OutputInputs inputs;
    inputs.stationFolder("weather folder", dir.file("w"));
    const std::string read = " would be read as a station file of the weather folder \"" + dir.file("w")
        + "\": give another file";
    struct Case {
        const char* name;
        std::string path;
        std::string why; ///< after the quoted path; empty: allowed
    };
    const Case cases[] = {
        { "a new .txt name", dir.file("w/new.txt"), read },
        { "letter case ignored, as the run lists them", dir.file("w/NEW.Txt"), read },
        { "another spelling of the folder", dir.file("w/../w/new.txt"), read },
        { "a hidden name, which a run passes over", dir.file("w/.new.txt"), "" },
        { "a name a run does not read", dir.file("w/findings.csv"), "" },
        { "a .txt name in another folder", dir.file("new.txt"), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusedOutput("", c.path, inputs), c.why.empty() ? "" : "\"" + c.path + "\"" + c.why);
    }
}

TEST(OutputPolicy, AWholeFileReplacesALinkItselfAndKeepsTheModeOfAFileReplaced)
{
    TempDir dir;
    dir.write("target", "target");
    std::filesystem::create_symlink(dir.file("target"), dir.file("link.png"));
    writeWholeFile(dir.file("link.png"), "picture");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link.png")));
    EXPECT_EQ(dir.read("link.png"), "picture");
    // The old content under the link's target shows that the link was replaced and not followed.
    EXPECT_EQ(dir.read("target"), "target");

    ::chmod(dir.write("kept.png", "old").c_str(), 0640);
    writeWholeFile(dir.file("kept.png"), "new");
    struct stat info { };
    ::stat(dir.file("kept.png").c_str(), &info);
    // The mask drops the file type bits that stat puts in st_mode. 0640 is not what the usual
    // umask of 022 gives a new file (0644), so the mode must come from the file replaced.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.read("kept.png"), "new");
    EXPECT_EQ(
        dir.list(), (std::vector<std::string> { "kept.png", "link.png", "target" })); // no hidden file left
}

TEST(OutputPolicy, TheCheckWindowsFindingsGoThroughThePolicy)
{
    TempDir dir;
    dir.write("w/A.TXT", "station");
    OutputInputs checked;
    checked.stationFolder("weather folder", dir.file("w"));
    try {
        // FAIL leaves the test at once, so the folder checks below run only after a refusal.
        writeFindingsCsv(FolderCheck {}, dir.file("w/findings.txt"), checked);
        FAIL() << "written";
    } catch (const OutputRefusedError& refused) {
        EXPECT_EQ(std::string(refused.what()),
            "\"" + dir.file("w/findings.txt") + "\" would be read as a station file of the weather folder \""
                + dir.file("w") + "\": give another file");
    }
    // A refusal comes before anything is created: neither the target nor a partial file may be
    // left.
    EXPECT_EQ(dir.list("w"), std::vector<std::string> { "A.TXT" });
    writeFindingsCsv(FolderCheck {}, dir.file("w/findings.csv"), checked);
    // A check without findings still writes the header line.
    EXPECT_EQ(dir.read("w/findings.csv"), "folder,station,line,date,check,value,severity\r\n");
}

} // namespace
