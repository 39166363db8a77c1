// A field's record: shifted days, a station that stands out, matching dates, kept periods.
#include "engine/field/process_field.h"
#include "engine/field/run_context.h"
#include "engine/stations/station_file.h"
#include "tests/engine/run_context_fixture.h"
#include "tests/engine/station_fixtures.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

// Day lines for 1 May to the last day, less the missing one; 0 matches no day and so leaves the
// record whole. The seventh of the values is the precipitation.
std::vector<std::string> mayWithout(
    int missing, int last = 6, const std::string& values = "20 10 50 2 15 20 1 3")
{
    std::vector<std::string> days;
    for (int d = 1; d <= last; ++d)
        if (d != missing)
            days.push_back(dayLine(5, d, 2012, values));
    return days;
}

struct FieldRecordFixture : RunContextFixture {
    void SetUp() override
    {
        RunContextFixture::SetUp();
        context.modelOption = [] { return false; };
    }
    void run()
    {
        // Listed here and not in SetUp, because each test writes its station files after SetUp has
        // run.
        context.weatherFiles = listStationFiles(context.weatherFolder);
        processField(context, fieldWork);
    }
};

std::string text(const StationDate& date) { return dateText(date); }

} // namespace

// A lacks 5/3, so from the third line on the two files are one day apart although both read
// without error.
TEST_F(FieldRecordFixture, AShiftedDayIsCountedAndTheFileWrittenAsBefore)
{
    dir.write("weather/A.TXT", stationText("40.1", "100", "300", mayWithout(3)));
    dir.write("weather/B.TXT", stationText("40.2", "100", "300", mayWithout(0)));
    run();
    const auto& m = fieldWork.record.weatherDates;
    // A: 1 2 4 5 6 against B: 1 2 3 4 5 6: three lines paired across days, until A ends.
    EXPECT_EQ(m.count, 3);
    // The record keeps the first mismatched pair, not the last: the third lines, where A holds 5/4
    // and B, whose date is written, holds 5/3.
    EXPECT_EQ(text(m.written), "5/3/2012");
    EXPECT_EQ(m.station, "A.TXT");
    EXPECT_EQ(text(m.held), "5/4/2012");
    EXPECT_EQ(text(m.paired), "5/3/2012");
    EXPECT_EQ(fieldWork.record.rainfallDates.count, 0);
    // The written dates stay the farthest station's, as always.
    std::string file = dir.read("out/F.txt");
    // The fifth and last pair is A's 5/6 with B's 5/5; the line carries B's date, so 5/6 must not
    // appear.
    EXPECT_NE(file.find("\r\n5\t5\t2012\t"), std::string::npos);
    EXPECT_EQ(file.find("\r\n5\t6\t2012\t"), std::string::npos);
    EXPECT_EQ(text(fieldWork.record.firstDay), "5/1/2012");
    EXPECT_EQ(text(fieldWork.record.lastDay), "5/5/2012");
    EXPECT_EQ(fieldWork.record.days, 5);
    ASSERT_EQ(fieldWork.record.stations.size(), 2u);
    EXPECT_EQ(fieldWork.record.outputFile, context.outputFolder + "F.txt");
}

TEST_F(FieldRecordFixture, TheFarthestOfThreeStandsOutWhenTheOtherTwoAgree)
{
    dir.write("weather/A.TXT", stationText("40.1", "100", "300", mayWithout(0)));
    dir.write("weather/B.TXT", stationText("40.2", "100", "300", mayWithout(0)));
    dir.write("weather/C.TXT", stationText("40.3", "100", "300", mayWithout(2)));
    run();
    const auto& m = fieldWork.record.weatherDates;
    EXPECT_EQ(m.count, 4);
    EXPECT_EQ(m.station, "C.TXT");
    EXPECT_EQ(text(m.written), "5/3/2012");
    EXPECT_EQ(text(m.held), "5/3/2012");
    EXPECT_EQ(text(m.paired), "5/2/2012");
}

// A's rainfall of 999 is above the bound on each of six days and is counted once a day; B's 1 adds
// nothing to the count.
TEST_F(FieldRecordFixture, MatchingDatesAndTheRainfallBound)
{
    dir.write("weather/A.TXT", stationText("40.1", "100", "300", mayWithout(0, 6, "20 10 50 2 15 20 999 3")));
    dir.write("weather/B.TXT", stationText("40.2", "100", "300", mayWithout(0)));
    run();
    EXPECT_EQ(fieldWork.record.weatherDates.count, 0);
    EXPECT_EQ(fieldWork.record.precipitationZeroed, 6);
    EXPECT_EQ(fieldWork.record.days, 6);
}

// The days are lines read, not the calendar span: 5/1 to 5/6 without 5/4 is five. The blank lines
// at the end add none.
TEST_F(FieldRecordFixture, OneStationKeepsItsPeriod)
{
    dir.write("weather/A.TXT", stationText("40.1", "100", "300", mayWithout(4)) + "\r\n\r\n");
    run();
    EXPECT_EQ(fieldWork.record.days, 5);
    EXPECT_EQ(text(fieldWork.record.firstDay), "5/1/2012");
    EXPECT_EQ(text(fieldWork.record.lastDay), "5/6/2012");
}

TEST_F(FieldRecordFixture, RainfallLinesPairedAcrossDays)
{
    context.rainfallFolder = dir.makeFolder("rain");
    context.rainfallOption = [] { return true; };
    dir.write("weather/A.TXT", stationText("40.1", "100", "300", mayWithout(0)));
    dir.write("weather/B.TXT", stationText("40.2", "100", "300", mayWithout(0)));
    std::vector<std::string> gauge
        = { "GAUGE Lat= 40.01 Long= 100", "Month Day Year DOY Prcp Snow", "in in" };
    // 20 inches on 5/5 is 508 mm, the one amount beyond the 300 mm bound; 0.1 inch is 2.54 mm. The
    // missing 5/3 shifts the gauge's later lines by a day.
    for (int d : { 1, 2, 4, 5, 6 })
        gauge.push_back("5 " + std::to_string(d) + " 2012 1 " + (d == 5 ? "20" : "0.1") + " 0");
    dir.write("rain/G.TXT", crlf(gauge));
    // run() lists the weather folder alone, so the rainfall files have to be listed before it is
    // called.
    context.rainfallFiles = listStationFiles(context.rainfallFolder);
    run();
    EXPECT_TRUE(fieldWork.record.rainfallReplaced);
    // The gauge joins the two weather stations for the rainfall, and at latitude 40.01 it comes
    // first.
    ASSERT_EQ(fieldWork.record.rainfallStations.size(), 3u);
    EXPECT_EQ(fieldWork.record.rainfallStations[0].fileName, "G.TXT");
    const auto& m = fieldWork.record.rainfallDates;
    EXPECT_EQ(m.count, 3);
    EXPECT_EQ(m.station, "G.TXT");
    EXPECT_EQ(text(m.written), "5/3/2012");
    EXPECT_EQ(text(m.held), "5/4/2012");
    EXPECT_EQ(fieldWork.record.rainfallZeroed, 1);
}
