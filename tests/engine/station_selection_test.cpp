// Station selection: worked distances and the stations kept within the limit, nearest first.
#include "core/errors.h"
#include "engine/field/run_context.h"
#include "engine/field/station_selection.h"
#include "engine/stations/station_file.h"
#include "tests/engine/run_context_fixture.h"
#include "tests/engine/station_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorrelby;

// Checks station selection from the distance formula up to the finished list of near stations. The
// selection tests write station files into the fixture's weather folder, list them and run
// selectNearStations, which reads the headers, drops stations beyond context.maxDistance and sorts
// the others by distance. Results arrive in fieldWork, while reasons for leaving a station out
// gather in context.weatherHeaders.leftOut. The field lies at latitude 40, longitude -100. Station
// files give west longitudes as positive numbers, so "99.5" in a file is -99.5 in a distance call.
TEST(Distance, WorkedDistances)
{
    struct Case {
        const char* name;
        double lat, lon, stationLat, stationLon;
        double miles;
    };
    // A degree of latitude measures 69.169 miles. A degree of longitude shrinks with the cosine of
    // the latitude: at 40 degrees, 69.169 * 0.76604 = 52.986.
    const Case cases[] = {
        { "one degree north and east", 40, -100, 41, -100.0 + 0, 69.169 },
        { "half a degree each way", 40, -100, 40.5, -99.5, 43.507 },
        { "one degree west", 40, -100, 40, -101, 52.986 },
    };
    // The first case's station is at longitude 100 W in its file, i.e. -100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(distanceInMile(c.lat, c.lon, c.stationLat, c.stationLon), c.miles, 0.0005);
    }
    // The same point gives 0.001, not 0, so a limit of 0 selects no station at all.
    EXPECT_EQ(distanceInMile(40, -100, 40, -100), 0.001);
    // Compared exactly: swapping the two ends must not change even the last bit.
    EXPECT_EQ(distanceInMile(40.1, -100.2, 42, -101), distanceInMile(42, -101, 40.1, -100.2));
}

TEST(Distance, SortKeepsTiesInListOrder)
{
    // A and E tie at 3, C and B at 5. A sort that is not stable could return E before A or B
    // before C.
    std::vector<stationRec> stations
        = { { "C", "/", 5 }, { "A", "/", 3 }, { "B", "/", 5 }, { "D", "/", 1 }, { "E", "/", 3 } };
    sortAllStations(stations);
    std::string order;
    for (const auto& s : stations)
        order += s.fileName;
    EXPECT_EQ(order, "DAECB");
}

namespace {

// Builds the weather folder file by file and runs the selection on the inherited context and
// fieldWork.
struct SelectionFixture : RunContextFixture {
    void station(const std::string& name, const std::string& text) { dir.write("weather/" + name, text); }
    // The longitude is given in degrees west, as the file holds it. Elevation and day lines are
    // the same for each station, so only the position decides.
    void station(const std::string& name, const std::string& lat, const std::string& lonWest)
    {
        station(name, stationText(lat, lonWest, "300", mayDays(1, 3)));
    }
    // Returns the selected names in order, each followed by a blank; an empty string means that no
    // station was kept.
    std::string select()
    {
        context.weatherFiles = listStationFiles(context.weatherFolder);
        // Starts the headers and their notes afresh. Tests rewrite a file under the same name and
        // select again, and notes from the earlier round would otherwise still stand in leftOut.
        context.weatherHeaders.clear();
        selectNearStations(context, fieldWork);
        std::string names;
        for (const auto& s : fieldWork.nearStations)
            names += s.fileName + " ";
        return names;
    }
};

} // namespace

TEST_F(SelectionFixture, KeepsStationsWithinTheLimitNearestFirst)
{
    station("A.TXT", "40.5", "99.5"); // 43.507 miles
    station("B.TXT", "40", "101"); // 52.986 miles: outside 50
    station("C.TXT", "40", "100"); // the field itself: 0.001
    station("D.TXT", "40.2", "100"); // about 13.8
    station("E.TXT", "40.3", "100"); // about 20.7
    EXPECT_EQ(select(), "C.TXT D.TXT E.TXT A.TXT ");
    EXPECT_EQ(fieldWork.nearCount, 4);
    // Four stations are near but three are used. With one, two or three near stations, as in the
    // tests below, both counts agree.
    EXPECT_EQ(fieldWork.usedCount, 3);
    EXPECT_EQ(fieldWork.nearStations[0].distance, 0.001);
    EXPECT_EQ(fieldWork.nearStations[0].folder, context.weatherFolder);
    EXPECT_NEAR(fieldWork.nearStations[3].distance, 43.507, 0.0005);

    context.maxDistance = 0; // every distance is at least 0.001
    EXPECT_EQ(select(), "");
    EXPECT_EQ(fieldWork.usedCount, 0);
}

TEST_F(SelectionFixture, AStationExactlyAtTheLimitCounts)
{
    station("A.TXT", "40.5", "99.5");
    // The limit comes from the same function and the same coordinates as the station's distance,
    // so the two are equal to the last bit and the test hits the boundary itself.
    context.maxDistance = distanceInMile(40, -100, 40.5, -99.5);
    EXPECT_EQ(select(), "A.TXT ");
    EXPECT_EQ(fieldWork.usedCount, 1);
    // The next smaller double is the tightest limit that must exclude the station.
    context.maxDistance = std::nextafter(context.maxDistance, 0.0);
    EXPECT_EQ(select(), "");
}

TEST_F(SelectionFixture, TiesKeepTheListingOrder)
{
    // Written first but listed second, since "A" sorts before "b" by bytes. Both lie 0.1 degree
    // north of the field, so the tie must keep the listing's order, not the order of writing.
    station("b.txt", "40.1", "100");
    station("A.TXT", "40.1", "100");
    station("C.TXT", "40", "100");
    EXPECT_EQ(select(), "C.TXT A.TXT b.txt ");
    EXPECT_EQ(fieldWork.usedCount, 3);
}

TEST_F(SelectionFixture, HeadersThatCannotBeReadAreSkipped)
{
    // The comma belongs to the token, and "40.1," is not a number.
    station("COMMA.TXT", crlf({ "S Latitude = 40.1, Longitude = 100 Elevation = 3", "x", "x" }));
    station("NOEQ.TXT", crlf({ "no position here", "Latitude = 40 Longitude = 100", "x" }));
    station("ONE.TXT", crlf({ "S Latitude = 40.2", "Longitude = 100", "x" })); // longitude on line 2
    station("ENDS.TXT", crlf({ "S Latitude = 40.3", "nothing else" }));
    station("EMPTY.TXT", "");
    station("GOOD.TXT", "40.4", "100");
    std::filesystem::create_directory(dir.file("weather/DIR.TXT"));
    EXPECT_EQ(select(), "ONE.TXT GOOD.TXT ");
    EXPECT_EQ(fieldWork.usedCount, 2);
}

TEST_F(SelectionFixture, StationsLeftOutAreNotedOnceWithWhy)
{
    struct LeftOutCase {
        const char* name;
        std::string file; // its name in the weather folder
        std::string lat;
        std::string lonWest;
        std::string note; // after the quoted path; empty: used
    };
    // The limits themselves are allowed: 180 and 90 pass, -180.25 and -90.5 do not. Notes repeat
    // the longitude with the file's sign, so 400 is reported as 400, not -400.
    const LeftOutCase cases[] = {
        { "a newline in the name", "NEW\nLINE.TXT", "40.1", "100", "its name holds a control character" },
        { "an escape in the name", "ESC\x1b[2J.TXT", "40.1", "100", "its name holds a control character" },
        { "DEL in the name", "DEL\x7f.TXT", "40.1", "100", "its name holds a control character" },
        { "latitude past the pole", "NORTH.TXT", "95", "100", "its latitude 95 lies outside -90 to 90" },
        { "latitude past the south pole", "SOUTH.TXT", "-90.5", "100",
            "its latitude -90.5 lies outside -90 to 90" },
        { "longitude far west", "WEST.TXT", "40", "400", "its longitude 400 lies outside -180 to 180" },
        { "longitude just past the date line", "EAST.TXT", "40", "-180.25",
            "its longitude -180.25 lies outside -180 to 180" },
        { "a station on the date line", "LINE.TXT", "40", "180", "" },
        { "a station at the pole", "POLE.TXT", "90", "100", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.write(c.file, stationText(c.lat, c.lonWest, "300", mayDays(1, 3)));
        const StationHeader header = readStationHeader(folder.file(c.file), LongitudeSearch::acrossLines);
        // A header has either a position or a reason, never both and never neither.
        EXPECT_EQ(header.position.has_value(), c.note.empty());
        EXPECT_EQ(header.why, c.note);
    }

    // In a run: each is left out of the selection and noted once, however many fields come.
    station("NEW\nLINE.TXT", "40.1", "100");
    station("NORTH.TXT", "95", "100");
    station("GOOD.TXT", "40.2", "100");
    context.weatherFiles = listStationFiles(context.weatherFolder);
    context.weatherFiles.push_back("GONE.TXT"); // listed, then removed before the run read it
    // Calls selectNearStations directly, because select() would list the folder again, losing
    // GONE.TXT, and clear the notes between the fields. Two rounds over three bad stations must
    // leave three notes, not six.
    for (int field = 0; field < 2; ++field) {
        selectNearStations(context, fieldWork);
        ASSERT_EQ(fieldWork.nearCount, 1);
        EXPECT_EQ(fieldWork.nearStations[0].fileName, "GOOD.TXT");
    }
    const std::string w = context.weatherFolder;
    // The newline in the name is written as a backslash and an n, which keeps the note on one
    // line. Notes follow the order of weatherFiles.
    EXPECT_EQ(context.weatherHeaders.leftOut,
        (std::vector<std::string> { "\"" + w + "NEW\\nLINE.TXT\": its name holds a control character",
            "\"" + w + "NORTH.TXT\": its latitude 95 lies outside -90 to 90",
            "cannot open \"" + w + "GONE.TXT\": No such file or directory" }));
}

TEST_F(SelectionFixture, AHeaderWithoutAPositionIsNamedWithWhatIsWrong)
{
    // Left out as before, but named: the user hears of a line 1 that gives no position as of one
    // that gives a position off the globe.
    struct Case {
        const char* name;
        std::string lineOne;
        std::string note; // the leftOut text, {w} for the folder
    };
    const Case cases[] = {
        { "no \"=\" at all", "TEST STATION Latitude 40.1 Longitude 100",
            "\"{w}S.TXT\": line 1 holds no \"=\"" },
        { "a latitude that is no number", "TEST STATION Latitude = abc Longitude = 100 Elevation = 300",
            "cannot read \"{w}S.TXT\": \"abc\" on line 1 is not a number" },
        { "a longitude that is no number", "TEST STATION Latitude = 40.1 Longitude = 100W Elevation = 300",
            "cannot read \"{w}S.TXT\": \"100W\" on line 1 is not a number" },
        { "one \"=\" in the whole file", "TEST STATION Latitude = 40.1 Longitude 100",
            "\"{w}S.TXT\": no \"=\" before the longitude" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = stationText("40.1", "100", "300", mayDays(1, 3));
        station("S.TXT", c.lineOne + text.substr(text.find("\r\n")));
        station("GOOD.TXT", "40.2", "100");
        EXPECT_EQ(select(), "GOOD.TXT ");
        std::string note = c.note;
        // The folder is known only at run time. Each note must contain {w}, or find returns npos
        // and replace throws.
        note.replace(note.find("{w}"), 3, context.weatherFolder);
        EXPECT_EQ(context.weatherHeaders.leftOut, std::vector<std::string> { note });
    }
    // The rainfall scan reads the longitude where line 1 ends, on line 2: line 1's missing "=" is told.
    const std::string path = dir.file("G.TXT");
    // The reason comes back without the path here; the leftOut texts above have it added.
    dir.write("G.TXT", crlf({ "GAUGE Latitude = 40.1 Longitude 100", "Month Day Year", "in" }));
    EXPECT_EQ(
        readStationHeader(path, LongitudeSearch::lineOne).why, "line 1 holds no \"=\" before the longitude");
}

TEST_F(SelectionFixture, AStationFileThatCannotBeOpenedIsNoted)
{
    // Permission bits stop every user but root; the listed file that vanished above stands in for it there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    // At the field's own position this station would come first if it could be opened. FAR.TXT,
    // 0.6 degrees or about 41.5 miles away, shows that the selection carries on after the failure.
    station("NEAR.TXT", "40", "100");
    station("FAR.TXT", "40.6", "100");
    ::chmod(dir.file("weather/NEAR.TXT").c_str(), 0);
    EXPECT_EQ(select(), "FAR.TXT ");
    EXPECT_EQ(context.weatherHeaders.leftOut,
        (std::vector<std::string> {
            "cannot open \"" + context.weatherFolder + "NEAR.TXT\": Permission denied" }));
}
