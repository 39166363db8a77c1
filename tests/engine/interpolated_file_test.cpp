// The interpolated <field>.txt: one, two or three stations weighed, records aligned and cut.
#include "core/errors.h"
#include "engine/field/interpolated_file.h"
#include "engine/field/run_context.h"
#include "tests/engine/run_context_fixture.h"
#include "tests/engine/station_fixtures.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

// Fills the field's station list by hand, so that writeInterpolatedFile runs without a station
// selection before it. A test writes its files with station(), names them with use(), and reads
// the result with outputLines().
struct InterpolationFixture : RunContextFixture {
    /// Writes station files and makes them the used stations at the given distances.
    void use(const std::vector<std::pair<std::string, double>>& stations)
    {
        // Some tests call use() once per case on the same field; without the clearing, the
        // stations of earlier cases would be weighed too.
        fieldWork.nearStations.clear();
        for (const auto& [name, distance] : stations)
            fieldWork.nearStations.push_back({ name, context.weatherFolder, distance });
        // Both counts are set alike, so every listed station is used. The order matters: list the
        // nearest first, as the last one gives the written dates.
        fieldWork.nearCount = fieldWork.usedCount = static_cast<int>(stations.size());
    }
    // Each station gets the same coordinates; only the distance given to use() tells them apart.
    void station(const std::string& name, const std::string& elev, const std::vector<std::string>& days)
    {
        dir.write("weather/" + name, stationText("40", "100", elev, days));
    }
    std::vector<std::string> outputLines()
    {
        std::string text = dir.read("out/F.txt");
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Only a full CR LF ends a line. Text left after the last one keeps start below the size
        // and fails the check that follows.
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
        return lines;
    }
};

// The station files' two header lines, expected in the output unchanged, down to the leading
// blanks of the units.
const std::string label = "Month Day Year DOY Tmax Tmin RH WndSpd Soil_T solar Precip ETr";
const std::string units = "  oC oC % m/s oC MJ/m2 mm mm";

} // namespace

// With one station the day lines are copied as text: the 999.0 stays although it is above the
// rainfall bound, and so do the tab and the -0.0. Only the line ends change, the lone LF after the
// units and the missing one at the end both becoming CR LF.
TEST_F(InterpolationFixture, OneStationCopiesTheStationUnderANewFirstLine)
{
    dir.write("weather/A.TXT",
        "S = 40 W = 100 E = 612.5\r\n" + label + "\r\n" + units + "\n"
            + "5 1 2012 122 20 10 50 2 15 20 999.0 3\r\n5 2 2012 123\t-0.0 10 50 2 15 20 1 3");
    use({ { "A.TXT", 12.25 } });
    writeInterpolatedFile(context, fieldWork);
    EXPECT_EQ(dir.read("out/F.txt"),
        "F, Lat(deg)=40, Long(deg)=-100, Elev(m)=612, data of: A.TXT, 12.3miles\r\n" + label + "\r\n" + units
            + "\r\n5 1 2012 122 20 10 50 2 15 20 999.0 3\r\n5 2 2012 123\t-0.0 10 50 2 15 20 1 3\r\n");
    // The first line shows 612, but the field keeps the unrounded elevation.
    EXPECT_EQ(fieldWork.fieldElevation, 612.5);
    EXPECT_EQ(fieldWork.fieldTxtFile, context.outputFolder + "F.txt");
    EXPECT_EQ(fieldWork.fieldWthFile, context.outputFolder + "F.wth");
}

// Distances 1 and 2 give 1 and 0.25, which over their sum 1.25 are the weights 0.8 and 0.2; each
// value is then 10 * 0.8 + 20 * 0.2 = 12. The decimal comma reaches the latitude in the first
// line, while the miles and the day values keep their point.
TEST_F(InterpolationFixture, TwoStationsWeighByInverseDistanceSquared)
{
    station("A.TXT", "612.5", mayDays(1, 2, "10 10 10 10 10 10 10 10"));
    station("B.TXT", "700", mayDays(1, 2, "20 20 20 20 20 20 20 20"));
    use({ { "A.TXT", 1 }, { "B.TXT", 2 } });
    fieldWork.fieldLatitude = 40.25;
    context.decimalMark = ",";
    writeInterpolatedFile(context, fieldWork);
    auto lines = outputLines();
    ASSERT_EQ(lines.size(), 5u);
    // 612.5 * 0.8 + 700 * 0.2 = 630
    EXPECT_EQ(lines[0],
        "F, Lat(deg)=40,25, Long(deg)=-100, Elev(m)=630, interpolated from 2 stations: "
        "A.TXT, 1.0miles; B.TXT, 2.0miles; ");
    EXPECT_EQ(lines[1], label);
    EXPECT_EQ(lines[2], units);
    EXPECT_EQ(lines[3], "5\t1\t2012\t12.0\t12.0\t12\t12.0\t12.000\t12.000\t12.0\t12.0");
    // The weights are left here already divided by their sum, in the order of the stations.
    EXPECT_EQ(fieldWork.arrays[2], (std::vector<double> { 0.8, 0.2 }));
}

// Equal distances make the result a plain mean: (100 + 200 + 300) / 3 = 200 and (3 + 6 + 9) / 3 =
// 6. Unlike with two stations, the first line ends without a "; ".
TEST_F(InterpolationFixture, ThreeStationsWeighAThirdEach)
{
    station("A.TXT", "100", mayDays(1, 1, "3 3 3 3 3 3 3 3"));
    station("B.TXT", "200", mayDays(1, 1, "6 6 6 6 6 6 6 6"));
    station("C.TXT", "300", mayDays(1, 1, "9 9 9 9 9 9 9 9"));
    use({ { "A.TXT", 7 }, { "B.TXT", 7 }, { "C.TXT", 7 } });
    writeInterpolatedFile(context, fieldWork);
    auto lines = outputLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
        "F, Lat(deg)=40, Long(deg)=-100, Elev(m)=200, interpolated from 3 stations: "
        "A.TXT, 7.0miles; B.TXT, 7.0miles; C.TXT, 7.0miles");
    EXPECT_EQ(lines[3], "5\t1\t2012\t6.0\t6.0\t6\t6.0\t6.000\t6.000\t6.0\t6.0");
}

// The latest first day is B's 5/3, so A and C are read forward to it. B ends on 5/5, which leaves
// three day lines under the three header lines.
TEST_F(InterpolationFixture, RecordsAlignOnTheLatestFirstDayAndEndWithTheShortest)
{
    auto shortDays = mayDays(3, 5);
    shortDays.insert(shortDays.end(), { "", "  ", "" }); // blank lines end the record
    station("A.TXT", "100", mayDays(1, 10));
    station("B.TXT", "100", shortDays);
    station("C.TXT", "100", mayDays(2, 10)); // holds the day before the start
    use({ { "A.TXT", 1 }, { "B.TXT", 2 }, { "C.TXT", 3 } });
    writeInterpolatedFile(context, fieldWork);
    auto lines = outputLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3].substr(0, 9), "5\t3\t2012\t");
    EXPECT_EQ(lines[5].substr(0, 9), "5\t5\t2012\t");
}

TEST_F(InterpolationFixture, PrecipitationAbove300CountsAsZero)
{
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        const char* written;
    };
    const Case cases[] = {
        { "300 stays", "300", "300", "300.0" },
        { "300.1 counts 0", "300.1", "10", "5.0" },
        { "999 and 10", "999", "10", "5.0" },
        { "negative values are taken as read", "-4", "0", "-2.0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        station("A.TXT", "100", { dayLine(5, 1, 2012, std::string("1 1 1 1 1 1 ") + c.a + " 1") });
        station("B.TXT", "100", { dayLine(5, 1, 2012, std::string("1 1 1 1 1 1 ") + c.b + " 1") });
        use({ { "A.TXT", 4 }, { "B.TXT", 4 } });
        writeInterpolatedFile(context, fieldWork);
        EXPECT_EQ(outputLines().at(3),
            std::string("5\t1\t2012\t1.0\t1.0\t1\t1.0\t1.000\t1.000\t") + c.written + "\t1.0");
    }
}

// Both stations hold the same values, so the weighing changes nothing and only the rounding of
// each column shows: 64.7 becomes 65 and 10.06 becomes 10.1.
TEST_F(InterpolationFixture, TheWorkedDayLine)
{
    const char* values = "25.34 10.06 64.7 3.21 15.1 20.46 0 5.16";
    station("A.TXT", "100", { dayLine(5, 3, 2012, values) });
    station("B.TXT", "100", { dayLine(5, 3, 2012, values) });
    use({ { "A.TXT", 3 }, { "B.TXT", 3 } });
    writeInterpolatedFile(context, fieldWork);
    EXPECT_EQ(outputLines().at(3), "5\t3\t2012\t25.3\t10.1\t65\t3.2\t15.100\t20.460\t0.0\t5.2");
}

// B's fourth day cannot be read, so the output stops after 5/3; the readable 5/5 is not written
// either, and no error is thrown.
TEST_F(InterpolationFixture, ABadTokenEndsTheFileAtTheDayBefore)
{
    auto days = mayDays(1, 5);
    days[3] = "5 4 2012 1 20 10 n/a 2 15 20 1 3";
    station("A.TXT", "100", mayDays(1, 5));
    station("B.TXT", "100", days);
    use({ { "A.TXT", 1 }, { "B.TXT", 2 } });
    writeInterpolatedFile(context, fieldWork);
    auto lines = outputLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.back().substr(0, 9), "5\t3\t2012\t");
}

TEST_F(InterpolationFixture, ACutRecordIsNotedWithTheDaysTheStationsShare)
{
    struct CutCase {
        const char* name;
        int badDay; // B's day line that holds "n/a" in place of its Tmax; 0: none
        int lastOfB;
        std::int64_t days;
        std::string reason; // empty: the record is whole
        std::int64_t shared;
    };
    const std::string b = "\"" + dir.file("weather/B.TXT") + "\"";
    const CutCase cases[] = {
        { "the first day line", 1, 7, 0, "cannot read " + b + ": \"n/a\" on line 4 is not a number", 5 },
        { "the fourth, B ending later", 4, 7, 3, "cannot read " + b + ": \"n/a\" on line 7 is not a number",
            5 },
        { "the fourth, B ending first", 4, 3, 3, "cannot read " + b + ": \"n/a\" on line 7 is not a number",
            4 },
        { "none", 0, 7, 5, "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto days = mayDays(1, c.lastOfB);
        if (c.badDay > 0) {
            // The bad line follows B's last readable day when B ends first.
            days.resize(std::max(days.size(), static_cast<std::size_t>(c.badDay)));
            days[static_cast<std::size_t>(c.badDay - 1)]
                = "5 " + std::to_string(c.badDay) + " 2012 1 n/a 10 50 2 15 20 1 3";
        }
        station("A.TXT", "100", mayDays(1, 5));
        station("B.TXT", "100", days);
        use({ { "A.TXT", 1 }, { "B.TXT", 2 } });
        // Without this reset the cut noted for one case would still be there for the last, which
        // expects none.
        fieldWork.record = {};
        writeInterpolatedFile(context, fieldWork);
        EXPECT_EQ(fieldWork.record.days, c.days);
        EXPECT_EQ(outputLines().size(), static_cast<std::size_t>(3 + c.days)); // the file as it always was
        ASSERT_EQ(fieldWork.record.cut.has_value(), !c.reason.empty());
        if (fieldWork.record.cut) {
            EXPECT_EQ(fieldWork.record.cut->reason, c.reason);
            EXPECT_EQ(fieldWork.record.cut->sharedDays, c.shared);
        }
    }
}

TEST_F(InterpolationFixture, ADayLineCutOffByTheEndOfTheFileEndsTheFileAtTheDayBefore)
{
    // A day line may run on to the next line; but a file that ends before its last day line holds
    // all its numbers has no such day, rather than one averaged with zeros.
    auto days = mayDays(1, 3);
    // This day runs over two lines with all its numbers present, so it has to count as one whole
    // day and be the last one written.
    days[2] = "5 3 2012 1 20 10\r\n50 2 15 20 1 3";
    days.push_back("5 4 2012 1 20 10 45");
    station("A.TXT", "100", mayDays(1, 4));
    station("B.TXT", "100", days);
    // The Ctrl-Z ends the text, so the numbers after it must not complete the cut line of 5/4.
    for (const char* end : { "\r\n", "", "\x1a\r\n5 5 2012 1 20 10 50 2 15 20 1 3\r\n" }) {
        SCOPED_TRACE(testing::PrintToString(end));
        std::string text = dir.read("weather/B.TXT");
        // Cutting just after the last "45" drops the ending of the round before, so each round
        // starts from the same text. An ending that itself held "45" would break this.
        text = text.substr(0, text.rfind("45") + 2) + end;
        dir.write("weather/B.TXT", text);
        use({ { "A.TXT", 1 }, { "B.TXT", 1 } });
        writeInterpolatedFile(context, fieldWork);
        auto lines = outputLines();
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines.back(), "5\t3\t2012\t20.0\t10.0\t50\t2.0\t15.000\t20.000\t1.0\t3.0");
    }
}

// After the common start the lines are paired by position and not by date: A's 5/2 is averaged
// with B's 5/7, and B, listed last, gives the date.
TEST_F(InterpolationFixture, TheDateComesFromTheFarthestStation)
{
    station("A.TXT", "100", mayDays(1, 2));
    station("B.TXT", "100", { dayLine(5, 1, 2012), dayLine(5, 7, 2012) }); // a gap
    use({ { "A.TXT", 1 }, { "B.TXT", 2 } });
    writeInterpolatedFile(context, fieldWork);
    EXPECT_EQ(outputLines().at(4).substr(0, 9), "5\t7\t2012\t");
}

// The start is B's first day, 5/5, and A ends on 5/2. The field fails before any output file is
// made.
TEST_F(InterpolationFixture, StationsThatNeverMeetFailTheFieldAndWriteNothing)
{
    station("A.TXT", "100", mayDays(1, 2));
    station("B.TXT", "100", mayDays(5, 6));
    use({ { "A.TXT", 1 }, { "B.TXT", 2 } });
    EXPECT_THROW_MSG(writeInterpolatedFile(context, fieldWork), FieldError,
        "\"" + context.weatherFolder + "A.TXT\" holds neither the start date 5/5/2012 nor the day before it");
    EXPECT_TRUE(dir.list("out").empty());
}

TEST_F(InterpolationFixture, AnOutputFolderThatCannotBeWrittenNamesThePath)
{
    station("A.TXT", "100", mayDays(1, 2));
    use({ { "A.TXT", 1 } });
    // The folder keeps its closing slash, since the file name is appended to it directly.
    context.outputFolder = dir.folder() + "missing/";
    EXPECT_THROW_MSG(writeInterpolatedFile(context, fieldWork), OutputFileError,
        "cannot create \"" + dir.folder() + "missing/F.txt\": No such file or directory");
}

// Here B's first date is unreadable, so no start day can be found and the call throws, unlike a
// bad value later in a line, which only cuts the record. The earlier output has to survive that.
TEST_F(InterpolationFixture, AFileIsReplacedOnlyWhenComplete)
{
    dir.write("out/F.txt", "old content");
    station("A.TXT", "100", mayDays(1, 2));
    station("B.TXT", "100", { "garbage" });
    use({ { "A.TXT", 1 }, { "B.TXT", 2 } });
    EXPECT_THROW_MSG(writeInterpolatedFile(context, fieldWork), StationFileError,
        "cannot read \"" + context.weatherFolder + "B.TXT\": \"garbage\" on line 4 is not a whole number");
    EXPECT_EQ(dir.read("out/F.txt"), "old content");
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt" })); // no work file left behind
}
