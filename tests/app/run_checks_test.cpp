// The checks of the main window's boxes before a run or the map: which fault wins, and its message.
#include "tests/app/run_checks_test.h"

#include "app/models/run_checks.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QTest>

#include <filesystem>
#include <functional>

using namespace sorrelby;

/// What a case does to boxes that pass every check.
using Change = std::function<void(PreRunBoxes&)>;
// Lets QTest::addColumn and QFETCH carry a Change, which they store in a QVariant. The macro has
// to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(Change)

namespace {

/// Three folders a run may start from: the sample stations, an empty rainfall folder, an output.
struct Folders {
    TempDir dir;
    // Full paths, to which names are joined directly: weather + "AKRON.TXT" is a file in the
    // folder, and a case that appends "gone" gets a folder that does not exist.
    QString weather, rainfall, output, empty;
    Folders()
    {
        // The macro must be a string literal, since it is joined to "/weather" by the compiler.
        const std::filesystem::path samples = SORRELBY_SAMPLES "/weather";
        weather = QString::fromStdString(dir.makeFolder("weather"));
        // All of these stations lie west of Greenwich. easternLongitudeAmongWesternStations rests
        // on that: one eastern station here would take its message away.
        for (const char* name : { "AKRON.TXT", "CLEVELND.TXT", "COLUMBUS.TXT" })
            std::filesystem::copy_file(samples / name, weather.toStdString() + name);
        rainfall = QString::fromStdString(dir.makeFolder("rainfall"));
        output = QString::fromStdString(dir.makeFolder("output"));
        // Exists but holds no station file, for the check of a folder from which no station can be
        // read.
        empty = QString::fromStdString(dir.makeFolder("empty"));
    }

    /// A single-location run near Akron that passes every check.
    PreRunBoxes boxes() const
    {
        // The boxes hold text as a user would type it. The rainfall option is not set here
        // although the rainfall folder is filled, so a case that wants that folder checked has to
        // set the option.
        PreRunBoxes b;
        b.distance = "50";
        b.listMode = false;
        b.latitude = "41";
        b.longitude = "-81.5";
        b.weatherFolder = weather;
        b.rainfallFolder = rainfall;
        b.outputFolder = output;
        return b;
    }
};

PreRunCaptions captions()
{
    PreRunCaptions c;
    c.distance = "Step 1, \"Distance\"";
    c.list = "Step 3, \"Fields\"";
    c.weatherFolder = "Step 4a, \"Weather\"";
    c.rainfallFolder = "Step 4b, \"Rainfall\"";
    c.outputFolder = "Step 5, \"Output\"";
    // Ends in a comma and a blank because the coordinate's caption follows it directly: Step 2,
    // "Single location", Latitude.
    c.field = "Step 2, \"Single location\", ";
    c.latitude = "Latitude";
    c.longitude = "Longitude";
    return c;
}

} // namespace

// Each row breaks boxes that are otherwise in order and gives the message expected. An empty
// message means that the run may start. Rows with two faults settle which of them is reported.
void RunChecksTest::eachFaultNamesItsBox_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("message"); // the message's start, "%1" for the weather folder
    // The parameter type turns a plain lambda into a Change before it reaches the row, whose <<
    // must be given exactly the column's type.
    const auto row = [](const char* name, Change change, const char* message) {
        QTest::newRow(name) << change << QString(message);
    };
    row(
        "all well", [](PreRunBoxes&) {}, "");
    // No message here, while mapProblem does report the same text: see
    // mapChecksDistanceAndStationBoxesOnly.
    row(
        "a distance that is no number is the run's to report", [](PreRunBoxes& b) { b.distance = "fifty"; },
        "");
    row(
        "distance 0", [](PreRunBoxes& b) { b.distance = "0"; },
        "Step 1, \"Distance\": the distance must be a whole number of miles above 0, not \"0\".");
    // Two faults at once, a negative distance and a list without entries: the distance is
    // reported.
    row(
        "negative distance before an empty list",
        [](PreRunBoxes& b) { b.distance = "-5", b.listMode = true; },
        "Step 1, \"Distance\": the distance must be a whole number of miles above 0, not \"-5\".");
    row(
        "empty list", [](PreRunBoxes& b) { b.listMode = true; },
        "Step 3, \"Fields\": the list is empty: load a field list in Step 2 first.");
    // Four entries with none ticked gives another message than a list with no entries at all.
    row(
        "nothing ticked", [](PreRunBoxes& b) { b.listMode = true, b.listCount = 4; },
        "Step 3, \"Fields\": no field is ticked: tick the fields to process first.");
    // A latitude of 95 is a fault for a single location, but in list mode that box is not used.
    row(
        "list ticked: the typed field is not looked at",
        [](PreRunBoxes& b) { b.listMode = true, b.listCount = 4, b.checkedCount = 1, b.latitude = "95"; },
        "");
    // The weather and the output box are both empty, and the earlier step is the one reported.
    row(
        "empty weather box", [](PreRunBoxes& b) { b.weatherFolder.clear(), b.outputFolder.clear(); },
        "Step 4a, \"Weather\": the box is empty: choose a folder first.");
    row(
        "empty rainfall box, ticked",
        [](PreRunBoxes& b) { b.rainfallOption = true, b.rainfallFolder.clear(); },
        "Step 4b, \"Rainfall\": the box is empty: choose a folder first.");
    // Without the rainfall option the rainfall box plays no part, so the same empty box as above
    // is no fault.
    row(
        "empty rainfall box, not ticked", [](PreRunBoxes& b) { b.rainfallFolder.clear(); }, "");
    row(
        "empty output box", [](PreRunBoxes& b) { b.outputFolder.clear(); },
        "Step 5, \"Output\": the box is empty: choose a folder first.");
    // The message quotes the full path, which differs from run to run; the test puts the weather
    // folder in place of %1.
    row(
        "weather folder missing", [](PreRunBoxes& b) { b.weatherFolder += "gone"; },
        "Step 4a, \"Weather\": the folder \"%1gone\" does not exist.");
    row(
        "latitude beyond 90", [](PreRunBoxes& b) { b.latitude = "95"; },
        "Step 2, \"Single location\", Latitude: \"95\" is not between -90 and 90.");
    row(
        "longitude beyond 180", [](PreRunBoxes& b) { b.longitude = "-181"; },
        "Step 2, \"Single location\", Longitude: \"-181\" is not between -180 and 180.");
    row(
        "a coordinate that is no number is the run's to report", [](PreRunBoxes& b) { b.latitude = "north"; },
        "");
    // With a comma as decimal mark, "90,5" is read as 90.5 and lies beyond 90. Were it not read as
    // a number, it would be left to the run and there would be no message.
    row(
        "decimal comma", [](PreRunBoxes& b) { b.latitude = "90,5", b.decimalMark = ","; },
        "Step 2, \"Single location\", Latitude: \"90,5\" is not between -90 and 90.");
    // Stops before the path, as only the start of the message is compared.
    row(
        "rainfall folder missing",
        [](PreRunBoxes& b) { b.rainfallOption = true, b.rainfallFolder += "gone"; },
        "Step 4b, \"Rainfall\": the folder \"");
    row(
        "output folder missing", [](PreRunBoxes& b) { b.outputFolder += "gone"; },
        "Step 5, \"Output\": the folder \"");
    // Both boxes name the same existing folder, so the checks for empty and missing folders pass
    // and this one is reached.
    row(
        "output is the weather folder", [](PreRunBoxes& b) { b.outputFolder = b.weatherFolder; },
        "Step 5, \"Output\": the folder is the folder of Step 4a, \"Weather\", so its station files could be "
        "replaced. Choose another output folder.");
    row(
        "output is the rainfall folder, ticked",
        [](PreRunBoxes& b) { b.rainfallOption = true, b.outputFolder = b.rainfallFolder; },
        "Step 5, \"Output\": the folder is the folder of Step 4b, \"Rainfall\", so its station files could "
        "be "
        "replaced. Choose another output folder.");
    // The same two folders as in the row above, but with the rainfall option off the rainfall
    // folder is not in use and may take the output.
    row(
        "output is the rainfall folder, not ticked",
        [](PreRunBoxes& b) { b.outputFolder = b.rainfallFolder; }, "");
}

// Takes boxes that pass, applies the row's change and asks for the problem. The change works on a
// copy of its own, so the rows do not affect each other.
void RunChecksTest::eachFaultNamesItsBox()
{
    QFETCH(Change, change);
    QFETCH(QString, message);
    const Folders folders;
    PreRunBoxes boxes = folders.boxes();
    change(boxes);
    const QString problem = preRunProblem(boxes, captions());
    // Every text starts with an empty one, so startsWith would accept any message for a row that
    // expects none; such rows are compared in full instead.
    if (message.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.startsWith(message.replace("%1", folders.weather)), qPrintable(problem));
}

void RunChecksTest::easternLongitudeAmongWesternStations_data()
{
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("suggestion"); // empty: no message
    QTest::newRow("positive, far from all") << "81.5"
                                            << "50"
                                            << "-81.5";
    // The plus sign is dropped in the suggestion, not put behind a minus: "+81.5" becomes "-81.5".
    QTest::newRow("plus sign") << "+81.5"
                               << "50"
                               << "-81.5";
    QTest::newRow("negative") << "-81.5"
                              << "50"
                              << "";
    // 20000 miles is more than the way to any point on Earth, about 12450 at most, so the stations
    // are within the distance and the eastern longitude is accepted.
    QTest::newRow("a station within the distance") << "81.5"
                                                   << "20000"
                                                   << "";
}

// Puts an Ohio latitude with the row's longitude among the Ohio stations. Without its minus sign,
// 81.5 lies on the other side of the world, far beyond 50 miles.
void RunChecksTest::easternLongitudeAmongWesternStations()
{
    QFETCH(QString, longitude);
    QFETCH(QString, distance);
    QFETCH(QString, suggestion);
    const Folders folders;
    PreRunBoxes boxes = folders.boxes();
    boxes.longitude = longitude;
    boxes.distance = distance;
    const QString problem = preRunProblem(boxes, captions());
    if (suggestion.isEmpty()) {
        QCOMPARE(problem, QString());
        return;
    }
    // Compared in full, with the longitude quoted as it was typed, a plus sign included.
    QCOMPARE(problem,
        "Step 2, \"Single location\", Longitude: \"" + longitude
            + "\" lies east of Greenwich, but every station of the weather folder lies west of it and none "
              "within "
            + distance + " miles. Longitude must be a negative value for western hemisphere: did you mean \""
            + suggestion + "\"?");

    // A folder with no station east of Greenwich but none readable says nothing of the sort.
    QVERIFY(!stationsOnlyWestAndFar(folders.empty.toStdString(), 41, 81.5, 50));
}

// The map is checked for less than a run: the distance and the boxes of the station folders, the
// rainfall box just when its option is ticked.
void RunChecksTest::mapChecksDistanceAndStationBoxesOnly_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("message");
    const auto row = [](const char* name, Change change, const char* message) {
        QTest::newRow(name) << change << QString(message);
    };
    row(
        "all well", [](PreRunBoxes&) {}, "");
    // Unlike a run, the map has no run to leave a distance that is no number to.
    row(
        "distance no number", [](PreRunBoxes& b) { b.distance = "fifty"; },
        "Step 1, \"Distance\": the distance must be a whole number of miles above 0, not \"fifty\".");
    row(
        "distance 0", [](PreRunBoxes& b) { b.distance = "0"; },
        "Step 1, \"Distance\": the distance must be a whole number of miles above 0, not \"0\".");
    row(
        "empty weather box", [](PreRunBoxes& b) { b.weatherFolder.clear(); },
        "Step 4a, \"Weather\": the box is empty: choose a folder first.");
    row(
        "empty rainfall box, ticked",
        [](PreRunBoxes& b) { b.rainfallOption = true, b.rainfallFolder.clear(); },
        "Step 4b, \"Rainfall\": the box is empty: choose a folder first.");
    row(
        "the rest is the map's own to show",
        [](PreRunBoxes& b) {
            // Four changes a run would be stopped for or judge differently, all let through at
            // once. A weather folder that is named but missing passes, while an empty weather box,
            // two rows up, does not.
            b.outputFolder.clear(), b.listMode = true, b.latitude = "95", b.weatherFolder += "gone";
        },
        "");
}

// The messages hold no path, so they are compared whole here, where eachFaultNamesItsBox compares
// the start.
void RunChecksTest::mapChecksDistanceAndStationBoxesOnly()
{
    QFETCH(Change, change);
    QFETCH(QString, message);
    const Folders folders;
    PreRunBoxes boxes = folders.boxes();
    change(boxes);
    QCOMPARE(mapProblem(boxes, captions()), message);
}

void RunChecksTest::stepBoxDropsTheColon()
{
    // The blanks around the step's label and its colon go, and the caption is put in quotes: the
    // form that captions() writes out by hand.
    QCOMPARE(stepBox(" Step 4a: ", "Select folder"), QString("Step 4a, \"Select folder\""));
}
