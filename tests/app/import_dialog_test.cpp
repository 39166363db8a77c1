// Tools -> "Import station records...": the dialog's choices and what an import writes.
#include "tests/app/import_dialog_test.h"

#include "app/main_window/Unit1.h"
#include "app/tool_windows/import_dialog.h"
#include "tests/app/app_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs the import dialog against small files in a temporary home and checks what it says and
// writes. ImportSetup makes that home with its source records, stations file and field list. A
// test then fills in the dialog's controls by object name, clicks ImportButton1 and reads back the
// summary label, the result table and the weather folder. The import runs inside the click, so its
// outcome can be checked on the next line. The tests that click it directly need no modal loop,
// while the menu test has to answer the dialog from a callback.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(SORRELBY_FIXTURES) + "/import/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// The GHCN-Daily record of a Texas station, its stations file, and a field list of one field.
struct ImportSetup {
    // Members are initialised in the order declared, so home has to come first: the initialisers
    // below write their folders and files through it.
    TempHome home;
    std::string weather = home.dir().makeFolder("weather");
    std::string rainfall = home.dir().makeFolder("rainfall");
    // The record goes into a subfolder of its own because choose() gives the dialog the folder,
    // not the file.
    std::string dly = home.dir().write("ghcn/USC00411885.dly", fixture("USC00411885.dly"));
    // The Texas station is at 32.9, -96.4, about 3 miles east of the default field: 0.05 degrees
    // of longitude at some 58 miles a degree. The Oregon station has no record in the ghcn folder
    // and is far from the fields used here.
    std::string stations = home.dir().write("stations.txt",
        "USC00411885  32.9000  -96.4000  150.0 TX FORNEY TEST STATION\n"
        "USC00999999  45.0000 -120.0000  900.0 OR FAR AWAY\n");
    std::string fields;
    // The argument is one whole CSV row in the header's order: name, latitude, longitude.
    explicit ImportSetup(const std::string& field = "North field,32.9,-96.45")
        : fields(home.dir().write("fields.csv", "name,latitude,longitude\n" + field + "\n"))
    {
    }
    QString q(const std::string& s) const { return QString::fromStdString(s); }
    /// The dialog with GHCN-Daily chosen and the record and stations file given.
    void choose(TImportDialog& dialog) const
    {
        auto* kind = dialog.findChild<QComboBox*>("SourceKind1");
        // Picks the source by its item data rather than by its caption or position. An unknown key
        // would give -1 and leave the box with no choice.
        kind->setCurrentIndex(kind->findData("ghcn"));
        dialog.findChild<QLineEdit*>("Sources1")->setText(q(home.dir().file("ghcn")));
        dialog.findChild<QLineEdit*>("StationsFile1")->setText(q(stations));
    }
};

} // namespace

void ImportDialogTest::importsTheStationsNearTheLoadedFields_data()
{
    // Data rows are built before a test has its temporary folder, so {dir} holds its place in the
    // text until the test fills it in. The files column is the number of files written and also
    // the number of table rows expected.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("files");
    QTest::newRow("a field 3 miles off") << "North field,32.9,-96.45"
                                         << "1 station files written, 0 stations without a file" << 1;
    // Beyond the distance and the fill margin: not even the stations file selects the station.
    QTest::newRow("a field 120 miles off") << "North field,34.6,-96.45"
                                           << "no station of \"{dir}stations.txt\" is selected" << 0;
}

void ImportDialogTest::importsTheStationsNearTheLoadedFields()
{
    QFETCH(QString, field);
    QFETCH(QString, summary);
    QFETCH(int, files);
    ImportSetup s(field.toStdString());
    // The arguments are the field list, the distance as text, the weather folder and the rainfall
    // folder, here empty.
    TImportDialog dialog(s.q(s.fields), "50", s.q(s.weather), QString());
    dialog.show();
    s.choose(dialog);
    // With a field list given, nearness to its fields is the choice made at the start, so the test
    // doesn't set it.
    QVERIFY(dialog.findChild<QRadioButton*>("NearFields1")->isChecked());
    dialog.findChild<QPushButton*>("ImportButton1")->click();
    QVERIFY(!dialog.running());
    QCOMPARE(dialog.findChild<QLabel*>("ImportSummary1")->text(),
        QString(summary).replace("{dir}", s.q(s.home.dir().folder())));
    QCOMPARE(int(s.home.dir().list("weather").size()), files);
    auto* table = dialog.findChild<QTableWidget*>("ImportTable1");
    QCOMPARE(table->rowCount(), files);
    QCOMPARE(dialog.findChild<QPushButton*>("UseFolders1")->isEnabled(), files > 0);
    // A table without rows has no items, and item(0, 0) would be null below.
    if (files == 0)
        return;
    // The row of the command line's table: the period written and what was made up.
    QCOMPARE(s.home.dir().list("weather"), std::vector<std::string> { "USC00411885.TXT" });
    QCOMPARE(table->item(0, 0)->text(), QString("USC00411885"));
    QCOMPARE(table->item(0, 1)->text(), QString("weather"));
    QCOMPARE(table->item(0, 2)->text(), QString("1912-01-26"));
    QCOMPARE(table->item(0, 9)->text(), QString("USC00411885.TXT"));
    // Text that is no number would turn into 0 here and fail the check.
    QVERIFY(table->item(0, 6)->data(Qt::DisplayRole).toLongLong() > 0); // solar radiation and more
    const auto& station = dialog.result().stations.front();
    // The last day is checked by its length alone, ten characters as in 1912-01-26. The next line
    // checks that it comes after the first day.
    QCOMPARE(table->item(0, 3)->text().toStdString().size(), std::size_t(10));
    QVERIFY(station.lastDay > station.firstDay);
}

void ImportDialogTest::pointOrBoxSelectsTheDaymetPixel_data()
{
    // The pixel lies at 36.0133 N, 84.2625 W.
    QTest::addColumn<QString>("selection");
    // The place is "latitude,longitude" for a point and "south,west,north,east" for a box. The box
    // from -84.5 to -84 holds the pixel's -84.2625, the one from -84 to -83.5 starts east of it.
    // For the points the limit is the 10 miles given to the dialog.
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("files");
    QTest::newRow("a point 5 miles off") << "NearPoint1"
                                         << "36.05,-84.2" << 1;
    QTest::newRow("a point 30 miles off") << "NearPoint1"
                                          << "36.4,-84.2" << 0;
    QTest::newRow("a box around it") << "InBox1"
                                     << "35.5,-84.5,36.5,-84" << 1;
    QTest::newRow("a box beside it") << "InBox1"
                                     << "35.5,-84,36.5,-83.5" << 0;
}

void ImportDialogTest::pointOrBoxSelectsTheDaymetPixel()
{
    QFETCH(QString, selection);
    QFETCH(QString, place);
    QFETCH(int, files);
    ImportSetup s;
    const std::string daymet = s.home.dir().write("daymet.csv", fixture("daymet-oak-ridge-2000-2010.csv"));
    // No field list: a point or a box needs none.
    TImportDialog dialog(QString(), "10", s.q(s.weather), QString());
    dialog.show();
    auto* kind = dialog.findChild<QComboBox*>("SourceKind1");
    kind->setCurrentIndex(kind->findData("daymet"));
    // Daymet needs no stations file, so its line is switched off.
    QVERIFY(!dialog.findChild<QLineEdit*>("StationsFile1")->isEnabled());
    dialog.findChild<QLineEdit*>("Sources1")->setText(s.q(daymet));
    // The selection column holds the radio button's object name, so it picks the button here and
    // the line to fill in below.
    dialog.findChild<QRadioButton*>(selection)->setChecked(true);
    const QStringList numbers = place.split(',');
    if (selection == "NearPoint1") {
        dialog.findChild<QLineEdit*>("Latitude1")->setText(numbers[0]);
        dialog.findChild<QLineEdit*>("Longitude1")->setText(numbers[1]);
    } else {
        dialog.findChild<QLineEdit*>("BoxEdges1")->setText(place);
    }
    dialog.findChild<QPushButton*>("ImportButton1")->click();
    QCOMPARE(dialog.findChild<QLabel*>("ImportSummary1")->text(),
        files ? QString("1 station files written, 0 stations without a file")
              : QString("No station was selected from the sources."));
    // The file name carries the pixel's position in hundredths of a degree: 36.0133 N gives N3601
    // and 84.2625 W gives W08426.
    QCOMPARE(s.home.dir().list("weather"),
        files ? std::vector<std::string> { "DAYMET_N3601_W08426.TXT" } : std::vector<std::string> {});
}

void ImportDialogTest::menuOpensTheDialogAndItsFoldersGoIntoSteps4aAnd4b()
{
    ImportSetup s;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.openFieldListBook(s.q(s.fields));
    // Differs from the 50 the window starts with, so finding 40 in the dialog proves that it was
    // taken from Edit1.
    form.findChild<QLineEdit*>("Edit1")->setText("40");
    form.findChild<QLineEdit*>("Edit4")->setText(s.q(s.weather));
    auto* rainfallOn = form.findChild<QCheckBox*>("CheckBox1");
    // With the rainfall step off the dialog must start with no rainfall folder, and the tick found
    // at the end must come from the dialog.
    rainfallOn->setChecked(false);
    const std::string imported = s.home.dir().makeFolder("imported");

    ModalAnswerer answerer;
    // Queued before the menu item is triggered, because trigger() doesn't return while the modal
    // dialog is open.
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<TImportDialog*>(modal);
        QVERIFY(dialog);
        // A failed check returns from this callback only. The guard then closes the dialog, which
        // would otherwise keep trigger() waiting.
        auto closeAtEnd = qScopeGuard([&] { dialog->reject(); });
        QCOMPARE(dialog->findChild<QLineEdit*>("WeatherFolder1")->text(), s.q(s.weather));
        QVERIFY(dialog->findChild<QLineEdit*>("RainfallFolder1")->text().isEmpty());
        QCOMPARE(dialog->findChild<QLineEdit*>("Distance1")->text(), QString("40"));
        s.choose(*dialog);
        dialog->findChild<QLineEdit*>("WeatherFolder1")->setText(s.q(imported));
        dialog->findChild<QLineEdit*>("RainfallFolder1")->setText(s.q(s.rainfall));
        auto* use = dialog->findChild<QPushButton*>("UseFolders1");
        QVERIFY(!use->isEnabled());
        dialog->findChild<QPushButton*>("ImportButton1")->click();
        QVERIFY(use->isEnabled());
        use->click();
    });
    auto* action = form.findChild<QAction*>("ImportStationRecords1");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("&Import station records..."));
    action->trigger();
    // Nothing left pending means the callback ran; without this, a dialog that never opened would
    // skip the checks inside it.
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(std::filesystem::exists(imported + "USC00411885.TXT"));
    QCOMPARE(form.findChild<QLineEdit*>("Edit4")->text(), s.q(imported));
    QCOMPARE(form.findChild<QLineEdit*>("Edit5")->text(), s.q(s.rainfall));
    QVERIFY(rainfallOn->isChecked());
}

void ImportDialogTest::cancelStopsBeforeTheNextFile()
{
    ImportSetup s;
    TImportDialog dialog(s.q(s.fields), "50", s.q(s.weather), QString());
    dialog.show();
    s.choose(dialog);
    // The first events handled during the import press Cancel.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QVERIFY(dialog.running());
        dialog.findChild<QPushButton*>("CancelButton1")->click();
    });
    dialog.findChild<QPushButton*>("ImportButton1")->click();
    QVERIFY(!dialog.running());
    QVERIFY(dialog.result().cancelled);
    // The source has one record, so an empty folder shows that the import stopped before writing
    // it.
    QVERIFY(s.home.dir().list("weather").empty());
    const QString summary = dialog.findChild<QLabel*>("ImportSummary1")->text();
    QVERIFY2(summary.startsWith("Cancelled; "), qPrintable(summary));
    QVERIFY(dialog.findChild<QPushButton*>("ImportButton1")->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton*>("CancelButton1")->isEnabled());
}

void ImportDialogTest::missingChoicesAreSaid_data()
{
    QTest::addColumn<QString>("fieldList");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("stations");
    QTest::addColumn<QString>("summary");
    // Each row spoils one input and leaves the other two good, so the message can be traced to
    // that input.
    QTest::newRow("no field list")
        << ""
        << "50"
        << "{dir}stations.txt"
        << "No field list is loaded: open one in Step 1, or choose a point or a box.";
    QTest::newRow("a distance of words") << "{dir}fields.csv"
                                         << "fifty"
                                         << "{dir}stations.txt"
                                         << "The distance must be a number from 0 to 1000000, not \"fifty\"";
    QTest::newRow("no stations file")
        << "{dir}fields.csv"
        << "50"
        << ""
        << "GHCN-Daily needs its stations file, ghcnd-stations.txt, for the stations' positions.";
}

void ImportDialogTest::missingChoicesAreSaid()
{
    QFETCH(QString, fieldList);
    QFETCH(QString, distance);
    QFETCH(QString, stations);
    QFETCH(QString, summary);
    ImportSetup s;
    const QString dir = s.q(s.home.dir().folder());
    TImportDialog dialog(fieldList.replace("{dir}", dir), distance, s.q(s.weather), QString());
    dialog.show();
    s.choose(dialog);
    // Has to follow choose(), which fills in a good stations file that would overwrite this one.
    dialog.findChild<QLineEdit*>("StationsFile1")->setText(stations.replace("{dir}", dir));
    dialog.findChild<QPushButton*>("ImportButton1")->click();
    QCOMPARE(dialog.findChild<QLabel*>("ImportSummary1")->text(), summary);
    // The import was refused before anything was written, and the button stays on for another try.
    QVERIFY(s.home.dir().list("weather").empty());
    QVERIFY(dialog.findChild<QPushButton*>("ImportButton1")->isEnabled());
}
