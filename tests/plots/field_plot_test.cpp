// The field plot: days of both layouts read, source stations named, days placed along dates.
#include "core/dates.h"
#include "core/errors.h"
#include "plots/field_plot.h"
#include "tests/support/expect_throw.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorrelby;

namespace {

// One name holds a comma, so cutting this line at each comma would turn "NEW, TOWN.TXT" into two
// stations. Both entries end in "; ", the last one too.
const std::string lineOne
    = "North 40, Lat(deg)=40.1, Long(deg)=-83.2, Elev(m)=250, interpolated from 2 stations: "
      "AKRON.TXT, 12.0miles; NEW, TOWN.TXT, 30.5miles; ";

/// Four days around a leap day: 2 March is missing, and 1 March holds the archives' rainfall marker.
/// Made from two stations, its lines hold no day of the year; a one-station file keeps it.
std::string interpolatedFile(const std::string& firstLine = lineOne)
{
    // The label line names DOY either way, but only the day lines of a first line other than
    // lineOne hold it. They have 3 + 1 + 8 = 12 values then, against 11 with lineOne, where each
    // value after the date sits one column further left.
    const bool dayOfYear = firstLine != lineOne;
    auto day = [dayOfYear](const char* date, const char* doy, const char* values) {
        return std::string(date) + (dayOfYear ? std::string("\t") + doy : "") + "\t" + values;
    };
    return crlf({ firstLine, "Month Day Year DOY   Tmax   Tmin     RH WndSpd Soil_T  solar Precip    ETr",
        "                       oC     oC      %    m/s     oC  MJ/m2     mm     mm",
        day("2\t28\t2000", "59", "5.5\t-1.0\t80\t2.0\t1.000\t8.000\t0.0\t0.5"),
        day("2\t29\t2000", "60", "7.25\t0.5\t81\t2.1\t1.100\t8.100\t12.7\t0.6"),
        day("3\t1\t2000", "61", "-2.0\t-8.5\t82\t2.2\t1.200\t8.200\t999.0\t0.7"),
        day("3\t3\t2000", "63", "10.0\t2.0\t83\t2.3\t1.300\t8.300\t300.0\t0.8") });
}

// The wording for one station differs from lineOne's: "data of:" in place of a count, and no "; "
// after the distance.
const std::string oneStationLine
    = "North 40, Lat(deg)=40.1, Long(deg)=-83.2, Elev(m)=250, data of: AKRON.TXT, 12.0miles";
// A weather station's own file names no sources. As this differs from lineOne, interpolatedFile()
// writes the day of the year under it.
const std::string stationLine = "AKRON OH  Latitude = 40.9  Longitude = 81.4  Elevation = 370";

/// The same days in the model layout.
std::string modelFile()
{
    // Four lines come before the days here, not three, and a day is a year and a day of the year:
    // in the leap year 2000, 60 is 29 February and 61 is 1 March. Rainfall is the seventh value,
    // before the wind, while the other layout has it after the solar column.
    return crlf({ lineOne, "40.10\t-83.20\t250\t-5\t(Lat, long, elevation (m), timezone)",
        "Year\tDOY\tsolar\tTmax\tTmin\tRH\tPrecip\tETr\tWndSpd\tSoil_T",
        "\t\tMJ/m2\toC\toC\t%\tmm\tmm\tm/s\toC", "2000\t59\t8.000\t5.5\t-1.0\t80\t0.0\t0.5\t2.0\t1.000",
        "2000\t60\t8.100\t7.25\t0.5\t81\t12.7\t0.6\t2.1\t1.100",
        "2000\t61\t8.200\t-2.0\t-8.5\t82\t999.0\t0.7\t2.2\t1.200",
        "2000\t63\t8.300\t10.0\t2.0\t83\t300.0\t0.8\t2.3\t1.300" });
}

void expectDays(const std::vector<PlotDay>& days)
{
    const double none = std::nan("");
    const PlotDay expected[] = {
        { dayNumber(2000, 2, 28), 5.5, -1.0, 0.0 },
        { dayNumber(2000, 2, 29), 7.25, 0.5, 12.7 },
        { dayNumber(2000, 3, 1), -2.0, -8.5, none },
        { dayNumber(2000, 3, 3), 10.0, 2.0, 300.0 },
    };
    // A failed ASSERT leaves only this function, not the test that called it. It has to come
    // before the loop, which would otherwise index past the end of expected when too many days are
    // read.
    ASSERT_EQ(days.size(), std::size(expected));
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(days[i].dayNumber, expected[i].dayNumber);
        EXPECT_EQ(days[i].tmax, expected[i].tmax);
        EXPECT_EQ(days[i].tmin, expected[i].tmin);
        // Not a number compares unequal even to itself, so EXPECT_EQ would fail on a day that was
        // read correctly.
        if (std::isnan(expected[i].precipitation))
            EXPECT_TRUE(std::isnan(days[i].precipitation)) << days[i].precipitation;
        else
            EXPECT_EQ(days[i].precipitation, expected[i].precipitation);
    }
}

} // namespace

// The same model bytes are read under .wth and .WTH, so the letter case of the ending must make no
// difference. The three other files differ in line one and in whether a day of the year is held,
// yet all five must give the same days.
TEST(FieldPlot, ReadsTheDaysOfBothLayouts)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "North 40.txt", interpolatedFile() },
        { "one station.txt", interpolatedFile(oneStationLine) },
        { "a station file.TXT", interpolatedFile(stationLine) },
        { "North 40.wth", modelFile() },
        { "North 40.WTH", modelFile() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDays(readPlotDays(dir.write(c.name, c.bytes)));
    }
}

// The rainfall note has a station list of its own, in the same form as the first. JACKSON.TXT and
// FINDLAY.TXT stand only in that note and must not be returned, and a name that stands in both
// lists is returned once.
TEST(FieldPlot, NamesTheSourceStationsOfLineOne)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string line;
        std::vector<std::string> stations;
    } cases[] = {
        { "two stations, a comma in a name", lineOne, { "AKRON.TXT", "NEW, TOWN.TXT" } },
        { "one station", oneStationLine, { "AKRON.TXT" } },
        { "the rainfall step's note after the stations",
            lineOne
                + "; Rainfall data interpolated from 3 stations: AKRON.TXT, 12.0miles; JACKSON.TXT, "
                  "20.1miles; "
                  "NEW, TOWN.TXT, 30.5miles;  for the period from 2/28/2000 to 3/3/2000",
            { "AKRON.TXT", "NEW, TOWN.TXT" } },
        { "one station and the note",
            oneStationLine
                + "; Rainfall data interpolated from 2 stations: AKRON.TXT, 12.0miles; FINDLAY.TXT, "
                  "24.2miles;  for the period from 2/28/2000 to 3/3/2000",
            { "AKRON.TXT" } },
        { "a station file", stationLine, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is line one alone, so the names must be found without any day line.
        EXPECT_EQ(sourceStations(dir.write("f.txt", c.line + "\r\n")), c.stations);
    }
}

// The field's line one gives the names, and the files of those names in the weather folder give
// the days. They keep the order of line one, which is why index 1 is the station with the comma.
TEST(FieldPlot, OverlaysTheStationsFromTheWeatherFolder)
{
    TempDir dir;
    std::string field = dir.write("out/North 40.txt", interpolatedFile());
    dir.write("weather/AKRON.TXT", interpolatedFile(stationLine));
    dir.write("weather/NEW, TOWN.TXT", interpolatedFile(stationLine));
    // The folder is joined without a separator here, so folder() has to end in one, as the "{dir}"
    // messages further down also need.
    FieldPlotData data = readFieldPlot(field, dir.folder() + "weather");
    EXPECT_EQ(data.title, "North 40.txt");
    ASSERT_EQ(data.stations.size(), 2u);
    EXPECT_EQ(data.stations[1].name, "NEW, TOWN.TXT");
    expectDays(data.stations[1].days);
    // With no weather folder given, nothing is overlaid, although line one still names two
    // stations.
    EXPECT_TRUE(readFieldPlot(field).stations.empty());
}

TEST(FieldPlot, RefusesFilesItCannotRead)
{
    TempDir dir;
    // Each file gets past the checks before the one it is meant for. The line of month.txt has 12
    // words, a weather station's count, so it is refused for its first value and not for its
    // length as notes.txt is. The line in doy.wth has its 10 values, but 1999 has only 365 days.
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        { "header.txt", crlf({ lineOne, "labels", "units" }),
            "cannot read \"{dir}header.txt\": it holds no day line" },
        { "notes.txt", crlf({ "notes", "on", "the", "month of May" }),
            "cannot plot \"{dir}notes.txt\": its first day line (line 4) holds 3 values, and no station's "
            "day "
            "line holds that many (a weather station's 12, a rain gauge's 6, or 8 with \"T-High\" in line "
            "2)" },
        { "month.txt", crlf({ "notes", "on", "the", "month of May in the year 2000 or so, it says again" }),
            "cannot read \"{dir}month.txt\": \"month\" on line 4 is not a whole number" },
        { "no line end.TXT", std::string(plotLineLimit + 1, 'x'),
            "cannot read \"{dir}no line end.TXT\": line 1 is longer than 65536 bytes" },
        { "doy.wth", crlf({ "l1", "l2", "l3", "l4", "1999\t366\t1\t2\t3\t4\t5\t6\t7\t8" }),
            "cannot read \"{dir}doy.wth\": 1999 day 366 on line 5 is no date" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, c.bytes);
        std::string message = c.message;
        // The temporary folder is known only at run time, so each message holds "{dir}", five
        // characters, in its place. A message without it would make find() return npos and
        // replace() throw.
        message.replace(message.find("{dir}"), 5, dir.folder());
        EXPECT_THROW_MSG(readPlotDays(path), StationFileError, message);
    }
    EXPECT_THROW_MSG(readFieldPlot(dir.file("gone.txt")), StationFileError,
        "cannot open \"" + dir.file("gone.txt") + "\": No such file or directory");
}

// Without a range the layout spans the data's first to last day. With one, both the places along
// the width and the rainfall scale follow the days shown.
TEST(FieldPlot, PlacesTheDaysAlongTheDatesShown)
{
    TempDir dir;
    FieldPlotData data = readFieldPlot(dir.write("f.txt", interpolatedFile()));
    FieldPlotLayout whole(data, QRectF(0, 0, 1000, 600));
    EXPECT_EQ(whole.range().first, dayNumber(2000, 2, 28));
    EXPECT_EQ(whole.range().last, dayNumber(2000, 3, 3));
    // Both comparisons are strict: the scale must leave room beyond the lowest minimum, -8.5, and
    // the highest maximum, 10.0, so that neither point lies on the panel's edge.
    EXPECT_LT(whole.temperatureLow(), -8.5);
    EXPECT_GT(whole.temperatureHigh(), 10.0);
    EXPECT_GE(whole.precipitationHigh(), 300.0);
    // Zoomed to the leap day and the day after: they share the width, the others lie outside it.
    FieldPlotLayout zoomed(
        data, QRectF(0, 0, 1000, 600), PlotRange { dayNumber(2000, 2, 29), dayNumber(2000, 3, 1) });
    const QRectF panel = zoomed.temperatureArea();
    // Each day takes an equal share of the width and is placed at the middle of its share. With
    // two days shown, the middles lie at 1/4 and 3/4 of the panel.
    EXPECT_DOUBLE_EQ(zoomed.xOf(dayNumber(2000, 2, 29)), panel.left() + panel.width() / 4);
    EXPECT_DOUBLE_EQ(zoomed.xOf(dayNumber(2000, 3, 1)), panel.left() + panel.width() * 3 / 4);
    // dayAt() undoes xOf(), so the middle of a day's share gives back the whole day number.
    EXPECT_DOUBLE_EQ(zoomed.dayAt(zoomed.xOf(dayNumber(2000, 3, 1))), dayNumber(2000, 3, 1));
    // A day outside the range is not moved to the edge: xOf() carries on in the same steps, here
    // to the left of the panel.
    EXPECT_LT(zoomed.xOf(dayNumber(2000, 2, 28)), panel.left());
    // The 300 mm fell on 3 March, outside the zoom. The largest depth still shown is 12.7 mm, and
    // the scale has to shrink with it.
    EXPECT_LT(zoomed.precipitationHigh(), 300.0);
}

namespace {

const std::string gaugeLine = "JACKSON  Latitude = 42.2667  Longitude = 84.4667  Elevation = 304";

/// A rain gauge's days in inches, as a run reads them: two of them, the second with the marker.
std::string plainGauge()
{
    // Six values to a line, the depths being the fifth and sixth.
    return crlf({ gaugeLine, "Month\tDay\tYear\tDOY\tPrecip\tSnow", "\t\t\t\tin\tin",
        "1\t1\t1990\t1\t0.50\t2.00", "1\t2\t1990\t2\t999.0\t0.00", "1\t3\t1990\t3\t1.00\t0.00" });
}

std::string highLowGauge()
{
    return crlf({ gaugeLine, "Month\tDay\tYear\tDOY\tT-High\tT-Low\tPrecip\tSnow", "\t\t\t\tF\tF\tin\tin",
        "1\t1\t1990\t1\t32\t28\t0.50\t2.00", "1\t2\t1990\t2\t39\t25\t999.0\t0.00",
        "1\t3\t1990\t3\t46\t34\t1.00\t0.00" });
}

// The differences of the three channels are added up and must stay below 40. Against (200, 30,
// 30), a pixel of (210, 40, 40) differs by 30 and passes, while (215, 45, 45) differs by 45 and
// does not.
bool nearColour(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST(FieldPlot, ReadsARainGaugeInItsOwnLayoutAndUnit)
{
    TempDir dir;
    const std::vector<std::pair<const char*, std::string>> cases
        = { { "plain.TXT", plainGauge() }, { "with T-High.TXT", highLowGauge() } };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string note;
        // The optional second argument receives a remark about how the file was read.
        const auto days = readPlotDays(dir.write(name, bytes), &note);
        ASSERT_EQ(days.size(), 3u);
        EXPECT_EQ(days[0].dayNumber, dayNumber(1990, 1, 1));
        EXPECT_EQ(days[2].dayNumber, dayNumber(1990, 1, 3));
        // Inches in millimetres, the second depth at a tenth, as the run takes a gauge's day.
        EXPECT_DOUBLE_EQ(days[0].precipitation, 25.4 * 0.5 + 25.4 * 2.0 / 10);
        // The marker has to be recognised before inches become millimetres, as 999.0 times 25.4 is
        // 25374.6. The second depth of 0.00 does not turn the day into a dry one.
        EXPECT_TRUE(std::isnan(days[1].precipitation)) << days[1].precipitation;
        EXPECT_DOUBLE_EQ(days[2].precipitation, 25.4);
        // This holds for the layout with T-High as well: its 32 and 28 are not taken as the day's
        // temperatures.
        EXPECT_TRUE(std::isnan(days[0].tmax) && std::isnan(days[0].tmin));
        EXPECT_EQ(
            note, "a rain gauge: its inches drawn as mm (25.4 mm to the inch, the second depth at a tenth)");
    }
    // The note starts out filled to show that reading a weather station empties it. Otherwise a
    // caller that reuses one string would keep the remark of an earlier gauge.
    std::string note = "x";
    readPlotDays(dir.write("station.TXT", interpolatedFile(stationLine)), &note);
    EXPECT_EQ(note, "");
}

TEST(FieldPlot, ReadsTheSampleRainGaugesWhole)
{
    for (const char* name : { "FINDLAY.TXT", "LUNKEN.TXT" }) {
        SCOPED_TRACE(name);
        const auto days = readPlotDays(std::string(SORRELBY_SAMPLES) + "/rainfall/" + name);
        // Four years with no gap, 1992 being a leap year: 365 + 365 + 366 + 365 = 1461.
        ASSERT_EQ(days.size(), 1461u);
        EXPECT_EQ(days.front().dayNumber, dayNumber(1990, 1, 1));
        EXPECT_EQ(days.back().dayNumber, dayNumber(1993, 12, 31));
    }
}

// First and last day are the same here, so the range spans no days between them, and a scale that
// divided by that difference would fail.
TEST(FieldPlot, DrawsAOneDayRecord)
{
    FieldPlotData data;
    data.days = { { dayNumber(2000, 5, 1), 20.0, 10.0, 3.0 } };
    const QImage image = fieldPlotImage(data, { 800, 500 });
    // The layout is given the image's size so that it yields the pixels the drawing used. The two
    // sizes have to change together.
    const FieldPlotLayout layout(data, QRectF(0, 0, 800, 500));
    EXPECT_EQ(layout.range().first, layout.range().last);
    const int x = int(layout.xOf(data.days[0].dayNumber));
    // The colours repeat those of the drawing, red for the maximum and blue for the minimum, and
    // have to follow it if it changes.
    for (auto [value, colour] :
        { std::pair { 20.0, QColor(200, 30, 30) }, std::pair { 10.0, QColor(20, 80, 190) } }) {
        SCOPED_TRACE(value);
        const int y = int(layout.yOfTemperature(value));
        bool drawn = false;
        // The place was cut down to whole pixels, so a square of 7 by 7 pixels around it is
        // searched for the colour.
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                drawn = drawn || nearColour(image.pixelColor(x + dx, y + dy), colour);
        EXPECT_TRUE(drawn);
    }
}

// Two kinds of file are drawn because the marker reaches the plot by two ways, in a weather
// station's millimetres and in a gauge's inches.
TEST(FieldPlot, DrawsMissingRainfallAsAMarkOnTheDateAxisNotABar)
{
    TempDir dir;
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::string>> {
             { "station.TXT", interpolatedFile(stationLine) }, { "gauge.TXT", plainGauge() } }) {
        SCOPED_TRACE(name);
        const FieldPlotData data = readFieldPlot(dir.write(name, bytes));
        const QImage image = fieldPlotImage(data, { 800, 500 });
        const FieldPlotLayout layout(data, QRectF(0, 0, 800, 500));
        const double axis = layout.precipitationArea().bottom();
        const QColor mark(215, 100, 0);
        for (const PlotDay& day : data.days) {
            SCOPED_TRACE(day.dayNumber);
            const int x = int(layout.xOf(day.dayNumber));
            // The comparison runs both ways: the mark's colour must be there on a missing day and
            // absent on each other day, including those with 0.0 and 300.0 mm.
            EXPECT_EQ(nearColour(image.pixelColor(x, int(axis) - 2), mark), std::isnan(day.precipitation));
            // No bar above the mark: neither one of 0 nor one of 999.
            if (std::isnan(day.precipitation)) {
                // Twelve pixels above the axis is clear of the mark but inside a tall bar, so a
                // 999 drawn as a depth would show its colour here.
                EXPECT_FALSE(nearColour(image.pixelColor(x, int(axis) - 12), QColor(40, 120, 170)));
            }
        }
    }
}
