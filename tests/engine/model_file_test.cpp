// The model file <field>.wth: its layout, line two, time zones and where its days end.
#include "core/errors.h"
#include "engine/field/model_file.h"
#include "engine/field/run_context.h"
#include "tests/engine/run_context_fixture.h"
#include "tests/engine/station_fixtures.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorrelby;

namespace {

// The field's text file opens with this line and the model file must repeat it unchanged, down to
// the empty "; ;" and the double space before "for".
const std::string lineOne
    = "F, Lat(deg)=40, Long(deg)=-100, Elev(m)=612, interpolated from 2 stations: A.TXT, "
      "1.0miles; B.TXT, 2.0miles; ; Rainfall data interpolated from 2 stations: A.TXT, "
      "1.0miles; C.TXT, 1.5miles;  for the period from 1/1/2012 to 2/2/2013";
// These two lines take the place of the text file's second and third lines. Their column order
// also differs from the day lines read: solar comes first here but sixth among the values there.
const std::string modelHead = crlf({ "Year\tDOY\tsolar\tTmax\tTmin\tRH\tPrecip\tETr\tWndSpd\tSoil_T",
    "\t\tMJ/m2\toC\toC\t%\tmm\tmm\tm/s\toC" });
// Elevation 612.4 prints as 612, and longitude -100 gives -100 / 15 = -6.67, cut to zone -6.
const std::string lineTwo = "40.00\t-100.00\t612\t-6\t(Lat, long, elevation (m), timezone)";

struct ModelFixture : RunContextFixture {
    void SetUp() override
    {
        RunContextFixture::SetUp();
        nameFieldFiles();
        fieldWork.fieldElevation = 612.4;
        // With two stations a day line goes from the year straight to the values; the one-station
        // case below has one more whole number in between.
        fieldWork.usedCount = 2;
    }
    std::string writeField(const std::vector<std::string>& days)
    {
        std::vector<std::string> lines = { lineOne, "Month Day Year Tmax", "  oC" };
        lines.insert(lines.end(), days.begin(), days.end());
        std::string text = crlf(lines);
        dir.write("out/F.txt", text);
        return text;
    }
};

} // namespace

TEST(ModelFile, TimeZonesTruncateTowardZero)
{
    // The zone is longitude / 15 with the fraction dropped: -97.5 gives -6.5 and then -6, where
    // rounding down would give -7, and 179.9 gives 11.99 and then 11.
    const std::pair<double, int> cases[] = { { -100, -6 }, { -97.5, -6 }, { -105, -7 }, { -7.4, 0 },
        { 15, 1 }, { 0, 0 }, { -180, -12 }, { 179.9, 11 } };
    for (auto [longitude, zone] : cases) {
        SCOPED_TRACE(longitude);
        EXPECT_EQ(GetTimeZone(longitude), zone);
    }
}

TEST_F(ModelFixture, TheModelLayout)
{
    // The values read are Tmax, Tmin, RH, wind, soil temperature, solar, precipitation and ETr.
    const std::string values = "\t25.3\t10.1\t64.5\t3.2\t15.100\t20.460\t0.0\t5.2";
    // The dates try the day of year around leap days: 1 March 2012 is 31 + 29 + 1 = 61, and 31
    // December is 366 in 2012 but 365 in 2013.
    writeField({ "1\t1\t2012" + values, "3\t1\t2012" + values, "12\t31\t2012" + values,
        "12\t31\t2013" + values, "2\t2\t2013\t30.1\t15.2\t65\t3.4\t18.123\t21.456\t2.5\t6.7" });
    dir.write("out/F.wth", "left from an earlier run");

    writeModelFile(context, fieldWork);

    // RH 64.5 becomes 65, so a half goes away from zero and not to the even 64.
    const std::string rest = "\t20.460\t25.3\t10.1\t65\t0.0\t5.2\t3.2\t15.100";
    EXPECT_EQ(dir.read("out/F.wth"),
        crlf({ lineOne, lineTwo }) + modelHead
            + crlf({ "2012\t1" + rest, "2012\t61" + rest, "2012\t366" + rest, "2013\t365" + rest,
                "2013\t33\t21.456\t30.1\t15.2\t65\t2.5\t6.7\t3.4\t18.123" }));
    // Success removes F.txt, and the earlier F.wth has been replaced whole.
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.wth" }));
    EXPECT_TRUE(dir.list("settings").empty()) << "temp2.~ is moved onto <field>.wth";
}

TEST_F(ModelFixture, LineTwoForms)
{
    struct Case {
        const char* name;
        double latitude, longitude, elevation;
        const char* line;
    };
    // 40.125 and 612.5 are exact in binary, so they are true halves. A small negative number keeps
    // its sign when it rounds to zero, as in "-0.00" and "-0", but the zone is an int and prints
    // as plain 0.
    const Case cases[] = {
        { "the worked case", 40, -100, 612.4, "40.00\t-100.00\t612\t-6" },
        { "halves away from zero", 40.125, -97.5, 612.5, "40.13\t-97.50\t613\t-6" },
        { "small negative values", -0.001, -7.4, -0.4, "-0.00\t-7.40\t-0\t0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass needs a new text file, since the run before it removed the last one.
        writeField({});
        fieldWork.fieldLatitude = c.latitude;
        fieldWork.fieldLongitude = c.longitude;
        fieldWork.fieldElevation = c.elevation;
        writeModelFile(context, fieldWork);
        EXPECT_EQ(dir.read("out/F.wth"),
            crlf({ lineOne, std::string(c.line) + "\t(Lat, long, elevation (m), timezone)" }) + modelHead);
    }
}

TEST_F(ModelFixture, TheLoopEndsWhereOnlyBlankLinesRemain)
{
    struct Case {
        const char* name;
        std::vector<std::string> days;
        std::size_t dayLines;
    };
    const Case cases[] = {
        { "no day line", {}, 0 },
        { "blank lines only", { "", "  \t", "" }, 0 },
        { "blank lines after the last day", { "5\t1\t2012\t1\t1\t1\t1\t1\t1\t1\t1", "", " " }, 1 },
        { "blank lines between days", { "5 1 2012 1 1 1 1 1 1 1 1", "", "5 2 2012 1 1 1 1 1 1 1 1" }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeField(c.days);
        writeModelFile(context, fieldWork);
        std::string text = dir.read("out/F.wth");
        // Four line ends belong to the head: two lines on the field and two of column heads.
        // Anything above that is a day.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(4 + c.dayLines));
    }
}

TEST_F(ModelFixture, AOneStationFileKeepsItsFourthWholeNumber)
{
    fieldWork.usedCount = 1;
    // The fourth number is the day of the year, 31 + 2 = 33 and 31 + 3 = 34. One line is padded
    // with spaces and the other uses tabs; both must read alike, and "65.0", "2.50" and "6.70"
    // come out with their column's decimals.
    writeField({ "    2   2 2013  33   30.1   15.2   65.0    3.4 18.123 21.456   2.50   6.70",
        "2\t3\t2013\t34\t30.1\t15.2\t65\t3.4\t18.123\t21.456\t2.5\t6.7" });
    writeModelFile(context, fieldWork);
    EXPECT_EQ(dir.read("out/F.wth"),
        crlf({ lineOne, lineTwo }) + modelHead
            + crlf({ "2013\t33\t21.456\t30.1\t15.2\t65\t2.5\t6.7\t3.4\t18.123",
                "2013\t34\t21.456\t30.1\t15.2\t65\t2.5\t6.7\t3.4\t18.123" }));
}

TEST_F(ModelFixture, BadDayLinesFailTheFieldAndKeepItsFile)
{
    const std::string txt = fieldWork.fieldTxtFile;
    const std::string good = "2\t2\t2013\t30.1\t15.2\t65\t3.4\t18.123\t21.456\t2.5\t6.7";
    std::vector<std::string> longRecord(300, good);
    longRecord.push_back("2\t31\t2013\t30.1\t15.2\t65\t3.4\t18.123\t21.456\t2.5\t6.7");
    struct Case {
        const char* name;
        std::vector<std::string> days;
        std::string message;
    };
    const Case cases[] = {
        { "a malformed number", { "2\t2\t2013\t30.1\t15,2\t65\t3.4\t18.123\t21.456\t2.5\t6.7" },
            "cannot read \"" + txt + "\": \"15,2\" on line 4 is not a number" },
        { "a year that is no whole number", { "2\t2\t2013.0\t30.1\t15.2\t65\t3.4\t18.123\t21.456\t2.5\t6.7" },
            "cannot read \"" + txt + "\": \"2013.0\" on line 4 is not a whole number" },
        { "no calendar date", { "2\t30\t2013\t30.1\t15.2\t65\t3.4\t18.123\t21.456\t2.5\t6.7" },
            "cannot read \"" + txt + "\": 2/30/2013 on line 4 is not a calendar date" },
        { "no calendar date after blank lines",
            { good, "", " ", "2\t30\t2013\t30.1\t15.2\t65\t3.4\t18.123\t21.456\t2.5\t6.7" },
            "cannot read \"" + txt + "\": 2/30/2013 on line 7 is not a calendar date" },
        { "no calendar date far into the record", longRecord,
            "cannot read \"" + txt + "\": 2/31/2013 on line 304 is not a calendar date" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = writeField(c.days);
        EXPECT_THROW_MSG(writeModelFile(context, fieldWork), StationFileError, c.message);
        EXPECT_EQ(dir.read("out/F.txt"), before);
        // No F.wth may appear, not even one holding the good days before the bad line.
        EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
    }
}

TEST_F(ModelFixture, AFailedMoveLosesNothing)
{
    // A folder in the way of <field>.wth stops every user, root included.
    std::string before = writeField({ "5\t1\t2012\t1\t1\t1\t1\t1\t1\t1\t1" });
    dir.makeFolder("out/F.wth/inside");
    EXPECT_THROW_MSG(writeModelFile(context, fieldWork), SorrelbyError,
        "cannot move \"" + fieldWork.modelTempFile() + "\" to \"" + fieldWork.fieldWthFile
            + "\": Is a directory");
    EXPECT_EQ(dir.read("out/F.txt"), before);
    // F.wth in this list is the folder in the way, still in place.
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt", "F.wth" }));
}

TEST_F(ModelFixture, AReadOnlyOutputFolderLosesNothing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    // The text file has to exist before the folder's mode becomes 0555, which still allows listing
    // and reading but no new, renamed or removed entries.
    std::string before = writeField({ "5\t1\t2012\t1\t1\t1\t1\t1\t1\t1\t1" });
    ::chmod(context.outputFolder.c_str(), 0555);
    EXPECT_THROW_MSG(writeModelFile(context, fieldWork), SorrelbyError,
        "cannot move \"" + fieldWork.modelTempFile() + "\" to \"" + fieldWork.fieldWthFile
            + "\": Permission denied");
    ::chmod(context.outputFolder.c_str(), 0755);
    EXPECT_EQ(dir.read("out/F.txt"), before);
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" }));
}

TEST_F(ModelFixture, AWorkFolderOnAnotherFileSystem)
{
    struct stat shm {
    }, tmp {};
    // Differing st_dev values mean two file systems, between which a plain rename fails.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.folder().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to try";
    // mkdtemp writes the real name over the X's in place, so pattern holds the folder's path
    // afterwards.
    std::string pattern = "/dev/shm/sorrelby-model-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fieldWork.workFolder = pattern + "/";
    writeField({ "2\t2\t2013\t30.1\t15.2\t65\t3.4\t18.123\t21.456\t2.5\t6.7" });
    dir.write("out/F.wth", "old");
    writeModelFile(context, fieldWork);
    EXPECT_EQ(dir.read("out/F.wth"),
        crlf({ lineOne, lineTwo }) + modelHead
            + crlf({ "2013\t33\t21.456\t30.1\t15.2\t65\t2.5\t6.7\t3.4\t18.123" }));
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.wth" }));
    EXPECT_TRUE(std::filesystem::is_empty(pattern));
    // This folder lies outside the fixture's own, so the test removes it itself.
    std::filesystem::remove_all(pattern);
}
