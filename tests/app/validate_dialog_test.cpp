// Tools -> "Validate station network...": the dialog, its summary, plots, report and cancel.
#include "tests/app/validate_dialog_test.h"

#include "app/main_window/Unit1.h"
#include "app/tool_windows/validate_dialog.h"
#include "tests/app/app_test_support.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

using sorrelby::ValidateDialog;

namespace {

/// A weather folder of three sample stations: Akron and Cleveland 40 miles apart, Dayton far
/// from both.
struct ValidateSetup {
    // Declared before weather, whose initializer calls home.dir(): members are built in the order
    // they are declared, so swapping the two would use a TempHome that does not exist yet.
    TempHome home;
    std::string weather = home.dir().makeFolder("weather");
    ValidateSetup()
    {
        // The stations are copied so that a test can rewrite or remove them without touching the
        // samples. The plain weather + station needs the path from makeFolder to end in a
        // separator.
        for (const char* station : { "AKRON.TXT", "CLEVELND.TXT", "DAYTON.TXT" })
            std::filesystem::copy_file(sampleFile(std::string("weather/") + station), weather + station);
    }
    QString folder() const { return QString::fromStdString(weather); }
};

} // namespace

void ValidateDialogTest::menuOpensTheDialogWithTheWindowsInputs()
{
    ValidateSetup s;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QStringList menus;
    for (QAction* action : form.menuBar()->actions())
        menus << action->text();
    QCOMPARE(menus, QStringList({ "&Tools", "&Help" }));

    // The boxes are filled before the action is triggered, because the dialog is compared with
    // what they hold at that moment.
    form.findChild<QLineEdit*>("Edit4")->setText(s.folder());
    form.findChild<QLineEdit*>("Edit1")->setText("60");
    auto* action = form.findChild<QAction*>("ValidateStationNetwork1");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("&Validate station network..."));
    action->trigger();
    // The dialog is looked up after trigger() has returned and must still be visible, so the menu
    // action has to open it without waiting for it to close.
    auto* dialog = form.findChild<ValidateDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->weatherEdit()->text(), s.folder());
    QCOMPARE(dialog->rainfallEdit()->text(), QString()); // the rainfall option is off
    QCOMPARE(dialog->distanceEdit()->text(), QString("60"));
    QVERIFY(!dialog->saveButton()->isEnabled());
    dialog->reject();
    QVERIFY(!dialog->isVisible());
}

void ValidateDialogTest::validateShowsTheSummaryAndPlotsAndSavesTheReport()
{
    ValidateSetup s;
    // With a limit of 50 miles, Akron and Cleveland have each other at 40 miles, while Dayton has
    // no station in reach. That gives the 2 of 3 below.
    ValidateDialog dialog(nullptr, s.folder(), QString(), "50");
    dialog.show();
    // The click returns only when the validation has ended, so the results can be read on the next
    // lines without waiting.
    dialog.validateButton()->click();
    QVERIFY(!dialog.running());
    QCOMPARE(dialog.report().stations.size(), std::size_t(3));
    QCOMPARE(dialog.statusLabel()->text(), QString("2 of 3 stations validated."));
    QVERIFY(dialog.progressBar()->isHidden());
    // All stations and the 25-50 mile band, for each of the eight columns.
    QTableWidget* table = dialog.summaryTable();
    // Two distance rows for each of eight columns make 16. Column n, counted from 0, has its "all"
    // row at 2n and its band at 2n + 1, which is why Tmin is looked for in row 2.
    QCOMPARE(table->rowCount(), 16);
    QCOMPARE(table->item(0, 1)->text(), QString("Tmax"));
    QCOMPARE(table->item(0, 2)->text(), QString("°C"));
    QCOMPARE(table->item(0, 3)->text(), QString("all"));
    QCOMPARE(table->item(1, 3)->text(), QString("25-50"));
    QCOMPARE(table->item(0, 4)->text(), QString("2"));
    QCOMPARE(table->item(2, 1)->text(), QString("Tmin"));
    QCOMPARE(table->item(4, 2)->text(), QString("%"));

    // The stations: eight rows for each validated one, one with its reason for the other.
    QCOMPARE(dialog.tabs()->tabText(1), QString("Stations"));
    QTableWidget* stations = dialog.stationTable();
    // Two validated stations with eight rows each and a single row for Dayton: 2 * 8 + 1 = 17.
    QCOMPARE(stations->rowCount(), 17);
    int notValidated = 0;
    for (int row = 0; row < stations->rowCount(); ++row) {
        if (stations->item(row, 4)->text() == "yes")
            continue;
        ++notValidated;
        QVERIFY2(stations->item(row, 15)->text().startsWith("no other station within 50 miles"),
            qPrintable(stations->item(row, 15)->text()));
    }
    QCOMPARE(notValidated, 1);

    // The plots fit their tab whole, also in a dialog made small: nothing to scroll.
    QCOMPARE(dialog.tabs()->count(), 4);
    dialog.resize(640, 480);
    for (int tab = 2; tab < 4; ++tab) {
        dialog.tabs()->setCurrentIndex(tab);
        // Handles the pending resize and paint events of the tab just selected, so that the drawn
        // rectangle read below belongs to the new size.
        QApplication::processEvents();
        auto* plot = dynamic_cast<sorrelby::PlotView*>(dialog.tabs()->widget(tab));
        QVERIFY(plot);
        QVERIFY(!plot->image().isNull());
        QVERIFY(!plot->drawnRect().isEmpty());
        QVERIFY(plot->contentsRect().contains(plot->drawnRect()));
        // The search also finds the bars inside the tables of the other tabs. They pass because a
        // widget on a hidden page does not count as visible.
        for (const QScrollBar* bar : dialog.findChildren<QScrollBar*>())
            QVERIFY(!bar->isVisible());
    }

    QVERIFY(dialog.saveButton()->isEnabled());
    const std::string report = s.home.dir().makeFolder("report");
    QVERIFY(dialog.saveReport(QString::fromStdString(report)));
    // The whole folder listing is compared, so an extra file left behind by the save fails the
    // test as much as a missing one.
    QCOMPARE(s.home.dir().list("report"),
        (std::vector<std::string> { "validation-mae-distance.png", "validation-scatter.png",
            "validation-stations.csv", "validation-summary.csv" }));
    // A station that could not be validated still has its line in the report.
    QVERIFY(
        s.home.dir().read("report/validation-stations.csv").find("weather,DAYTON.TXT,") != std::string::npos);
    QVERIFY(QImage(QString::fromStdString(report + "validation-scatter.png")).width() == 1200);

    // A folder that cannot take the report: said in a message, nothing claimed.
    ModalAnswerer answerer;
    // The answer is set up before the save, since the message box blocks inside saveReport() until
    // something presses its button.
    answerer.pressInMessageBox();
    QVERIFY(!dialog.saveReport(QString::fromStdString(s.home.dir().file("missing/folder"))));
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts[0].contains("missing/folder"), qPrintable(answerer.texts[0]));

    // The save goes through the output policy the commands use: a report file that is a link to a
    // station file read is refused, and the station file kept.
    const std::string linked = s.home.dir().makeFolder("linked");
    // A hard link gives one file two names, so writing the report in place would overwrite the
    // station data although the paths differ. Comparing path texts alone would not notice this.
    std::filesystem::create_hard_link(s.weather + "AKRON.TXT", linked + "validation-stations.csv");
    const std::string akron = s.home.dir().read("weather/AKRON.TXT");
    // Set up again for the second box. The texts add up over both refusals, so the new message is
    // at index 1.
    answerer.pressInMessageBox();
    QVERIFY(!dialog.saveReport(QString::fromStdString(linked)));
    QCOMPARE(answerer.texts.size(), 2);
    QCOMPARE(answerer.texts[1],
        QString::fromStdString("\"" + linked + "validation-stations.csv\" would replace \"" + s.weather
            + "AKRON.TXT\" of the weather folder: give another file"));
    QCOMPARE(s.home.dir().read("weather/AKRON.TXT"), akron);
}

void ValidateDialogTest::estimatedColumnsAreLeftOutOfTheScores()
{
    // Akron and Cleveland as imported stations would be: both with an estimated wind, Akron with
    // an estimated RH too.
    ValidateSetup s;
    std::filesystem::remove(s.weather + "DAYTON.TXT");
    for (const char* station : { "AKRON.TXT", "CLEVELND.TXT" }) {
        std::string text = s.home.dir().read(std::string("weather/") + station);
        // The searches start after the first line break, so a match in the first line is not
        // marked. The star goes directly behind the name, 6 characters on for WndSpd and 3 for "
        // RH", whose leading space keeps it from matching inside a longer word.
        const std::size_t line2 = text.find('\n') + 1;
        text.insert(text.find("WndSpd", line2) + 6, "*");
        if (std::string(station) == "AKRON.TXT")
            text.insert(text.find(" RH", line2) + 3, "*");
        s.home.dir().write(std::string("weather/") + station, text);
    }
    ValidateDialog dialog(nullptr, s.folder(), QString(), "50");
    dialog.show();
    dialog.validateButton()->click();
    QCOMPARE(dialog.statusLabel()->text(), QString("2 of 2 stations validated."));
    QTableWidget* table = dialog.summaryTable();
    // Collects the cells from table column 4 to the last of the column's "all" row, so index 2 of
    // the result is table column 6. A name without such a row gives an empty list.
    auto row = [table](const QString& column) {
        QStringList cells;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 1)->text() == column && table->item(r, 3)->text() == "all")
                for (int c = 4; c < table->columnCount(); ++c)
                    cells << table->item(r, c)->text();
        return cells;
    };
    QCOMPARE(row("WndSpd"), QStringList({ "0", "0", "estimated at 2 stations, left out", "", "", "", "" }));
    // Only Akron's RH carries the star, so Cleveland's is still scored: one station counted and
    // one left out.
    QCOMPARE(row("RH").mid(0, 1), QStringList({ "1 (+1 estimated, left out)" }));
    QVERIFY(row("RH")[2] != "");
    QVERIFY(row("Tmax")[2] != "");

    QTableWidget* stations = dialog.stationTable();
    int leftOut = 0;
    for (int r = 0; r < stations->rowCount(); ++r)
        if (stations->item(r, 15)->text() == "estimated in the station file: left out") {
            ++leftOut;
            QCOMPARE(stations->item(r, 9)->text(), QString("0"));
        }
    // Wind at both stations and RH at Akron: 2 + 1 = 3 rows.
    QCOMPARE(leftOut, 3);
}

void ValidateDialogTest::cancelStopsAfterTheStationInProgress()
{
    ValidateSetup s;
    ValidateDialog dialog(nullptr, s.folder(), QString(), "50");
    dialog.show();
    // The first events handled during the validation press Cancel.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QVERIFY(dialog.running());
        QVERIFY(dialog.cancelButton()->isEnabled());
        dialog.cancelButton()->click();
    });
    dialog.validateButton()->click();
    QVERIFY(!dialog.running());
    QVERIFY(dialog.report().cancelled);
    // Fewer than three results show that the run ended early. The exact number is left open, as it
    // depends on when the events are handled.
    QVERIFY(dialog.report().stations.size() < 3);
    QVERIFY2(
        dialog.statusLabel()->text().startsWith("Cancelled: "), qPrintable(dialog.statusLabel()->text()));
    QVERIFY(!dialog.cancelButton()->isEnabled());
    QVERIFY(dialog.validateButton()->isEnabled());
}

void ValidateDialogTest::closingDuringTheValidationClosesAfterIt()
{
    ValidateSetup s;
    ValidateDialog dialog(nullptr, s.folder(), QString(), "50");
    dialog.show();
    QTimer::singleShot(0, &dialog, [&dialog] {
        // A close request during the run must leave the dialog visible. It takes effect by the
        // time the click below returns, when the dialog is neither running nor visible.
        dialog.reject();
        QVERIFY(dialog.isVisible()); // still running: it closes when the loop has ended
    });
    dialog.validateButton()->click();
    QVERIFY(!dialog.running());
    QVERIFY(!dialog.isVisible());
}

// Qt Test calls this function first, finding it by the _data suffix, and then runs
// badDistanceIsRefused() once for each row. The column names must match those given to QFETCH.
void ValidateDialogTest::badDistanceIsRefused_data()
{
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "fifty"
                               << "The distance limit must be a whole number of miles.";
    // A negative number gets the same message as text that is no number, while 0 is read as a
    // number and refused with a message of its own.
    QTest::newRow("below 0") << "-5"
                             << "The distance limit must be a whole number of miles.";
    QTest::newRow("0, which no station meets") << "0"
                                               << "The distance limit must be more than 0 miles.";
}

void ValidateDialogTest::badDistanceIsRefused()
{
    QFETCH(QString, distance);
    QFETCH(QString, message);
    ValidateSetup s;
    // The constructor takes the bad distance without complaint. The refusal comes with the click,
    // so the answer to its message box must be set up before that.
    ValidateDialog dialog(nullptr, s.folder(), QString(), distance);
    dialog.show();
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    dialog.validateButton()->click();
    QCOMPARE(answerer.texts, QStringList({ message }));
    // An empty report shows that the refusal came before any station was validated.
    QVERIFY(dialog.report().stations.empty());
}
