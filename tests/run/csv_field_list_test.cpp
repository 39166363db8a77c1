// The CSV field list and stream: their rows, names met twice, bad values and a file changed under them.
#include "core/errors.h"
#include "run/csv_field_list.h"
#include "tests/support/expect_throw.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace sorrelby;

// The header is row 1 in the messages, so item 0 is row 2 and item 2 is row 4.
TEST(CsvFieldList, RefusesTheLaterRowOfAName)
{
    TempDir dir;
    std::string path = dir.write("f.csv", "NAME,Latitude,LONGITUDE\r\nx,1,2\r\ny,5,6\r\nx,3,4\r\n");
    CsvFieldList list(path);
    EXPECT_EQ(list.names(), (std::vector<std::string> { "x", "y", "x" }));
    EXPECT_EQ(list.findFieldRow(0, "x"), 0);
    EXPECT_EQ(list.readFieldCoordinates(0), (std::pair<double, double>(1, 2)));
    EXPECT_THROW_MSG(list.findFieldRow(2, "x"), SorrelbyError,
        "\"" + path + "\" row 4: the name \"x\" is already the name of row 2");
    // The item number is only where the search may begin. Item 5 lies past the three rows, and the
    // name is still found, at item 1.
    EXPECT_EQ(list.findFieldRow(5, "y"), 1);
    // An unknown name gives an empty result and does not throw.
    EXPECT_EQ(list.findFieldRow(0, "z"), std::nullopt);
}

// The order of the calls matters: the last row is asked for first, so each later call for item 0
// or 1 needs a row that the reading has already passed.
TEST(CsvFieldStream, ReadsItsFileAgainForAnEarlierItemAndRefusesTheLaterRowOfAName)
{
    TempDir dir;
    std::string path = dir.write("f.csv", "NAME,Latitude,LONGITUDE\r\nx,1,2\r\ny,5,6\r\nx,3,4\r\n");
    CsvFieldStream list(path);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.name(2), "x");
    const std::string refused = "\"" + path + "\" row 4: the name \"x\" is already the name of row 2";
    EXPECT_THROW_MSG(list.findFieldRow(2, "x"), SorrelbyError, refused);
    EXPECT_EQ(list.findFieldRow(0, "x"), 0);
    EXPECT_EQ(list.readFieldCoordinates(0), (std::pair<double, double>(1, 2)));
    EXPECT_EQ(list.findFieldRow(5, "y"), 1);
    EXPECT_EQ(list.findFieldRow(0, "z"), std::nullopt);
    // Asked again after the search for other names, the refusal must be the same as the first
    // time.
    EXPECT_THROW_MSG(list.findFieldRow(2, "x"), SorrelbyError, refused);
    EXPECT_EQ(list.readFieldCoordinates(1), (std::pair<double, double>(5, 6)));
}

TEST(CsvFieldStream, SaysWhenItsFileWasCutShortAfterItsCheck)
{
    TempDir dir;
    std::string path = dir.write("f.csv", "NAME,Latitude,LONGITUDE\r\nx,1,2\r\ny,5,6\r\nz,3,4\r\n");
    // The constructor goes through the whole file, so the size of 3 is known from here on,
    // whatever happens to the file later.
    CsvFieldStream list(path);
    EXPECT_EQ(list.size(), 3);
    // Rewritten in place, as an editor that saves over the file does: the open file is read as it now stands.
    std::ofstream(path, std::ios::trunc) << "NAME,Latitude,LONGITUDE\r\nx,1,2\r\n";
    // The stream above was a temporary, closed at the end of its statement, so the shorter file is
    // in place by now. Item 0 is still in it, but item 2, row 4, is gone.
    EXPECT_EQ(list.name(0), "x");
    EXPECT_THROW_MSG(
        list.name(2), SorrelbyError, "cannot read \"" + path + "\" again: it now ends before row 4");
}

TEST(CsvFieldList, ABadValueIsQuotedShort)
{
    TempDir dir;
    const std::string value = "4" + std::string(3000, 'x');
    const std::string path = dir.write("f.csv", "name,latitude,longitude\r\nA," + value + ",-83\r\n");
    // The list opens despite the bad latitude, which is reported only when that row's coordinates
    // are read. A bad header, further down, is refused by the constructor itself.
    CsvFieldList list(path);
    EXPECT_THROW_MSG(list.readFieldCoordinates(0), SorrelbyError,
        "\"" + path + "\" row 2: the latitude " + quoteToken(value) + " is not a number");
    const std::string header = "name,latitude," + std::string(3000, 'h');
    EXPECT_THROW_MSG(CsvFieldList(dir.write("h.csv", header + "\r\nA,1,2\r\n")), SorrelbyError,
        "cannot read \"" + dir.file("h.csv")
            + "\": the first row must be the header name,latitude,longitude (any letter case), not "
            + quoteToken(header));
    // The header has 3014 characters, and its quoted form must stay below 50 to keep the message
    // readable.
    EXPECT_LT(quoteToken(header).size(), 50u);
}

TEST(CsvFieldList, NamesThatDifferOnlyInLetterCaseAreOneFieldsFilesAndTheLaterIsRefused)
{
    TempDir dir;
    const std::string path
        = dir.write("f.csv", "name,latitude,longitude\r\nField A,1,2\r\nB,3,4\r\nfield a,5,6\r\n");
    const std::string refused = "\"" + path
        + "\" row 4: the name \"field a\" differs from \"Field A\", the name of row 2, only in letter case: "
          "a file "
          "system that ignores it would take their files for one";
    // Both classes must refuse the name with the same words, so a caller can use either one.
    CsvFieldList list(path);
    EXPECT_EQ(list.findFieldRow(0, "Field A"), 0);
    EXPECT_THROW_MSG(list.findFieldRow(2, "field a"), SorrelbyError, refused);
    CsvFieldStream stream(path);
    EXPECT_EQ(stream.findFieldRow(0, "Field A"), 0);
    // The row between the two like names is found as usual: the clash stops only the later of
    // them.
    EXPECT_EQ(stream.findFieldRow(1, "B"), 1);
    EXPECT_THROW_MSG(stream.findFieldRow(2, "field a"), SorrelbyError, refused);
}
