// Station files: the header's values, the first date, alignment, and the weather folder's listing.
#include "core/dates.h"
#include "core/errors.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"
#include "tests/engine/station_fixtures.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

using namespace sorrelby;

// Checks how station files are read and listed, with each test writing its files into a temporary
// folder of its own. The header, first-date and alignment tests share one pattern: a StationReader
// is opened on the written text and handed to a station function, which moves the reader's
// position. So what a later readDate returns shows where alignment left the reader. Failures are
// compared by exception type and full message, path and line number included.
TEST(StationFile, ElevationAfterTheThirdEquals)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* text;
        double elevation;
    };
    const Case cases[] = {
        { "three values", "S = 40.85 W = 96.65 E = 357\r\n", 357 },
        { "number at the line end", "S = 40.85 W = 96.65 E =\t612.5\r\nx\r\n", 612.5 },
        { "two values only", "S = 40.85 W = 96.65\r\nE = 5\r\n", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationReader reader(dir.write("E.TXT", c.text));
        reader.skipLine(); // read from the top wherever the reader stands
        EXPECT_EQ(readStationElevation(reader), c.elevation);
    }
    // The token runs up to the line end, so a decimal comma makes it invalid; it is not cut to 3.
    StationReader bad(dir.write("E.TXT", "S = 1 W = 2 E = 3,5\r\n"));
    EXPECT_THROW_MSG(readStationElevation(bad), InvalidNumberError,
        "cannot read \"" + dir.file("E.TXT") + "\": \"3,5\" on line 1 is not a number");
}

TEST(StationFile, FirstDateMustBeACalendarDate)
{
    TempDir dir;
    StationReader good(dir.write("G.TXT", stationText("40", "100", "300", { dayLine(5, 3, 2012) })));
    EXPECT_EQ(readFirstDate(good), dayNumber(2012, 5, 3));

    auto path = dir.write("F.TXT", stationText("40", "100", "300", { dayLine(2, 30, 1990) }));
    StationReader bad(path);
    EXPECT_THROW_MSG(readFirstDate(bad), StationFileError,
        "cannot read \"" + path + "\": 2/30/1990 on line 4 is not a calendar date");
    for (auto [m, d, y] :
        { std::tuple { 13, 1, 2012 }, { 4, 31, 2012 }, { 2, 29, 2013 }, { 1, 1, 0 }, { 1, 1, 10000 } })
        EXPECT_FALSE(isCalendarDate(y, m, d));
    EXPECT_TRUE(isCalendarDate(2012, 2, 29));
}

TEST(StationFile, AlignmentFindsTheStartDayOrTheDayBefore)
{
    TempDir dir;
    auto text = stationText("40", "100", "300", mayDays(1, 5));
    struct Case {
        const char* name;
        int startDay;
        int nextDay; // day of May the next read returns
    };
    // For start day 3 the scan meets 5/2 first and stops behind it, so the next read gives 5/3.
    // For start day 1 no earlier day exists: the matching line itself must still be unread
    // afterwards.
    const Case cases[] = {
        { "start date on the first line", 1, 1 },
        { "day before found first", 3, 3 },
        { "start date in the middle", 5, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationReader reader(dir.write("A.TXT", text));
        alignStationFile(reader, dayNumber(2012, 5, c.startDay));
        EXPECT_EQ(readDate(reader).day, c.nextDay);
    }

    // After the day before, the next line is taken without a check.
    StationReader gap(
        dir.write("G.TXT", stationText("40", "100", "300", { dayLine(5, 2, 2012), dayLine(5, 9, 2012) })));
    alignStationFile(gap, dayNumber(2012, 5, 3));
    EXPECT_EQ(readDate(gap).day, 9);

    auto alignmentError = [&](const std::string& name, std::vector<std::string> days, int startDay) {
        StationReader reader(dir.write(name, stationText("40", "100", "300", days)));
        return errorOf<FieldError>([&] { alignStationFile(reader, dayNumber(2012, 5, startDay)); });
    };
    EXPECT_EQ(alignmentError("N.TXT", mayDays(10, 12), 3),
        "\"" + dir.file("N.TXT") + "\" holds neither the start date 5/3/2012 nor the day before it");
    // The two empty strings become blank lines after 5/2. They must count as the end of the file,
    // not as a day to read.
    auto ending = mayDays(1, 2);
    ending.push_back("");
    ending.push_back("");
    EXPECT_EQ(alignmentError("E.TXT", ending, 3),
        "\"" + dir.file("E.TXT") + "\" ends on 5/2/2012, the day before the start date 5/3/2012");
}

TEST(StationFolder, ListsTxtFilesInByteOrder)
{
    TempDir dir;
    // The ending matches in any case, but a leading dot, a bare "txt" and a further ending keep a
    // name out. In byte order "A" (65) comes before "b" (98).
    for (const char* name : { "b.txt", "A.TXT", "c.Txt", ".hidden.txt", "notes.csv", "txt", "d.txt.bak" })
        dir.write(std::string("w/") + name, "x");
    dir.makeFolder("w/folder.txt");
    // A link to a file is listed under its own name; one whose target is missing is not.
    std::filesystem::create_symlink(dir.file("w/b.txt"), dir.file("w/link.TXT"));
    std::filesystem::create_symlink(dir.file("w/gone"), dir.file("w/broken.txt"));
    EXPECT_EQ(listStationFiles(dir.folder() + "w/"),
        (std::vector<std::string> { "A.TXT", "b.txt", "c.Txt", "link.TXT" }));
    EXPECT_THROW_MSG(listStationFiles(dir.folder() + "missing/"), SorrelbyError,
        "cannot list the folder \"" + dir.folder() + "missing/\": No such file or directory");
}
