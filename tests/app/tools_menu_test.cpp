// The window's tools: the map of fields and stations and the station check dialog.
#include "app/tool_windows/check_dialog.h"
#include "app/tool_windows/map_window.h"
#include "tests/app/window_test.h"
#include "tests/app/window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

void WindowRunTest::mapOfFieldsAndStations()
{
    // The list's fields and the folder's two stations; a click on a field selects it in the list and
    // shows its stations beside the map, and a field picked in the list is selected on the map.
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // A station off the globe is left off the map, as a run leaves it out, and the map says so.
    w.home.dir().write(
        "weather/NORTH.TXT", crlf({ "X Lat= 95 Long= 83.5 Elev= 200", "Month", "", "1 1 2001 1" }));
    f.findChild<QAction*>("MapOfFieldsAndStations1")->trigger();
    auto* map = f.findChild<TMapWindow*>("MapWindow1");
    QVERIFY(map);
    QVERIFY(QTest::qWaitForWindowExposed(map));
    QCOMPARE(map->windowTitle(), QString("Map of fields and stations"));
    const auto& scene = map->scene();
    QCOMPARE(scene.stations.size(), 2u);
    QVERIFY(map->findChild<QLabel*>("MapHint1")
                ->text()
                .contains("1 station file is left out, as a run leaves it out"));
    QCOMPARE(int(scene.fields.size()), list(f)->count());
    auto fieldIndex = [&](const std::string& name) {
        auto found = std::find_if(scene.fields.begin(), scene.fields.end(),
            [&](const sorrelby::MapField& x) { return x.name == name; });
        return std::size_t(found - scene.fields.begin());
    };

    const std::size_t palmyra = fieldIndex("Palmyra Bottom");
    QVERIFY(palmyra < scene.fields.size());
    TFieldMapCanvas* canvas = map->canvas();
    const QPointF at
        = canvas->view().project({ scene.fields[palmyra].latitude, scene.fields[palmyra].longitude });
    QCOMPARE(sorrelby::fieldAt(scene, canvas->view(), at), palmyra);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(list(f)->currentItem()->text(), QString("Palmyra Bottom"));
    QCOMPARE(scene.selected, palmyra);
    auto* stations = map->findChild<QTableWidget*>("StationsTable1");
    QCOMPARE(stations->rowCount(), int(scene.choice.stations.size()));
    QVERIFY(stations->rowCount() > 0);
    QCOMPARE(stations->item(0, 0)->text(),
        QString::fromStdString(scene.stations[scene.choice.stations[0].station].name));
    QCOMPARE(stations->item(0, 1)->text(), QString::number(scene.choice.stations[0].distance, 'f', 1));

    // + zooms about the middle, an arrow moves the map a tenth of its width, Home fits it again.
    const sorrelby::MapProjection fitted = canvas->view();
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    const sorrelby::GeoPoint centre = fitted.unproject(middle);
    QTest::keyClick(canvas, Qt::Key_Plus);
    QCOMPARE(canvas->view().pixelsPerMile(), fitted.pixelsPerMile() * 1.25);
    QVERIFY(std::abs(canvas->view().project(centre).x() - middle.x()) < 1e-6);
    QTest::keyClick(canvas, Qt::Key_Left);
    QVERIFY(std::abs(canvas->view().project(centre).x() - middle.x() - canvas->width() * 0.1) < 1e-6);
    QTest::keyClick(canvas, Qt::Key_Home);
    QCOMPARE(canvas->view().pixelsPerMile(), fitted.pixelsPerMile());
    QCOMPARE(canvas->view().project(centre), middle);

    const auto items = list(f)->findItems("1207", Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    list(f)->setCurrentItem(items[0]);
    QCOMPARE(scene.selected, fieldIndex("1207"));
    map->close();
    QVERIFY(w.close());
}

void WindowRunTest::checkStationFoldersDialog()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // A repeated day in Toledo's file.
    std::string toledo = w.home.dir().read("weather/TOLEDO.TXT");
    const std::size_t line = toledo.find("\r\n    1   5 1990") + 2;
    toledo.insert(line, toledo.substr(line, toledo.find("\r\n", line) + 2 - line));
    w.home.dir().write("weather/TOLEDO.TXT", toledo);

    QPointer<TCheckDialog> seen;
    ModalAnswerer answerer;
    answerer.then([&](QWidget* modal) {
        seen = qobject_cast<TCheckDialog*>(modal);
        QVERIFY(seen);
        // Closed however the checks below end, so that a failure cannot leave the dialog waiting.
        auto closeAtEnd = qScopeGuard([&] { seen->reject(); });
        QCOMPARE(seen->findChild<QLineEdit*>("WeatherFolder1")->text().toStdString(), w.weather);
        QVERIFY(seen->findChild<QLineEdit*>("RainfallFolder1")->text().isEmpty());
        QVERIFY(!seen->findChild<QPushButton*>("SaveButton1")->isEnabled());
        seen->findChild<QPushButton*>("CheckButton1")->click();
        auto* table = seen->findChild<QTableWidget*>("FindingsTable1");
        QCOMPARE(table->rowCount(), int(seen->result().findings.size()));
        QVERIFY(seen->findChild<QPushButton*>("SaveButton1")->isEnabled());
        // Lines sort as numbers, not as texts ("8" before "390").
        table->sortItems(2, Qt::AscendingOrder);
        for (int row = 1; row < table->rowCount(); ++row)
            QVERIFY(table->item(row - 1, 2)->text().toInt() <= table->item(row, 2)->text().toInt());
        table->sortItems(4, Qt::AscendingOrder);
        QCOMPARE(table->item(0, 4)->text(), QString("repeated day"));
        QCOMPARE(table->item(0, 1)->text(), QString("TOLEDO.TXT"));
        QCOMPARE(table->item(0, 2)->text(), QString("9"));
        QCOMPARE(table->item(0, 3)->text(), QString("1/5/1990"));
        QVERIFY(seen->saveAs(QString::fromStdString(w.home.dir().file("findings.csv"))));
    });
    f.findChild<QAction*>("CheckStationFolders1")->trigger();
    QCOMPARE(answerer.pending(), 0);
    const std::string csv = w.home.dir().read("findings.csv");
    QVERIFY2(csv.find(",TOLEDO.TXT,9,1/5/1990,repeated day,1/5/1990 again,warning\r\n") != std::string::npos,
        csv.c_str());
    QVERIFY(w.close());
}

void WindowRunTest::checkDialogStopsBetweenFiles_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Close") << true;
}

void WindowRunTest::checkDialogStopsBetweenFiles()
{
    // Pressed while the first of the samples' station files is checked: the check stops after it,
    // keeps nothing, and Close then closes the dialog.
    QFETCH(bool, close);
    const QString weather = QString::fromStdString(sampleFile("weather"));
    const int files = static_cast<int>(QDir(weather).entryList({ "*.TXT" }, QDir::Files).size());
    QVERIFY(files > 2);
    TCheckDialog dialog(weather, QString());
    dialog.show();
    QTimer::singleShot(0, &dialog, [&dialog, close] {
        QVERIFY(dialog.running());
        if (close)
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
        else
            dialog.findChild<QPushButton*>("CancelButton1")->click();
        QVERIFY(dialog.isVisible());
    });
    dialog.findChild<QPushButton*>("CheckButton1")->click();
    QVERIFY(!dialog.running());
    QCOMPARE(dialog.findChild<QLabel*>("CheckSummary1")->text(),
        QString("Cancelled after 1 of %1 station files.").arg(files));
    QVERIFY(dialog.result().stations.empty());
    QCOMPARE(dialog.findChild<QTableWidget*>("FindingsTable1")->rowCount(), 0);
    QVERIFY(!dialog.findChild<QPushButton*>("SaveButton1")->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton*>("CancelButton1")->isEnabled());
    QVERIFY(dialog.findChild<QPushButton*>("CheckButton1")->isEnabled());
    QCOMPARE(dialog.isVisible(), !close);
}

void WindowRunTest::escapeClosesEveryDialog()
{
    // Each window the user can open from the main window, the end of a run's message among them.
    struct EscapeCase {
        const char* name;
        std::function<void(TForm1&)> open;
    };
    const EscapeCase cases[] = {
        { "end message",
            [](TForm1& f) {
                tick(list(f), "Palmyra Bottom");
                control<QPushButton>(f, "BitBtn1")->click();
            } },
        { "check before the run",
            [](TForm1& f) {
                edit(f, "Edit1")->setText("0");
                control<QPushButton>(f, "BitBtn1")->click();
            } },
        { "station check", [](TForm1& f) { f.findChild<QAction*>("CheckStationFolders1")->trigger(); } },
        { "field list file", [](TForm1& f) { f.BitBtn4Click(); } },
    };
    for (const auto& c : cases) {
        RunWindow w;
        w.prepare();
        ModalAnswerer answerer;
        bool opened = false;
        QPointer<QWidget> seen; // null once a closed window is gone
        answerer.then([&](QWidget* modal) {
            opened = true;
            seen = modal;
            QTimer::singleShot(0, modal, [modal] { QTest::keyClick(modal, Qt::Key_Escape); });
        });
        // A window that Escape leaves open is closed after a while, and the case fails.
        QTimer rescue;
        rescue.setSingleShot(true);
        bool rescued = false;
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                rescued = true;
                // A message box without an Escape button does not close by itself either.
                if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->defaultButton())
                    box->defaultButton()->click();
                else
                    modal->close();
            }
        });
        rescue.start(3000);
        c.open(*w.form);
        QVERIFY2(opened, c.name);
        QVERIFY2(!rescued, c.name);
        QVERIFY2(!seen || !seen->isVisible(), c.name);
        QVERIFY(w.close());
    }
}

void WindowRunTest::checkDialogColumnsAndFilters()
{
    // Two stations with findings of two kinds, one with a long value: the severity stays in view,
    // the filters show one kind or one station, and files go by their names in the checked folder.
    TempDir dir;
    const std::string weather = dir.makeFolder("weather");
    std::vector<std::string> lines = { "Akron Lat= 41.0 Long= 81.4 Elev= 300", "labels", "units" };
    for (int day = 1; day <= 12; ++day)
        lines.push_back("1 " + std::to_string(day) + " 1990 " + std::to_string(day) + " 5 1 80 2 1 9 0 1");
    dir.write("weather/AKRON.TXT", crlf(lines));
    lines[0] = "Copy of Akron Lat= 41.0 Long= 81.4 Elev= 300";
    lines.push_back("1 13 1990 13 5 1 80 2 1 9 0 1 " + std::string(400, '7'));
    dir.write("weather/COPY.TXT", crlf(lines));
    TCheckDialog dialog(QString::fromStdString(weather), QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QPushButton*>("CheckButton1")->click();
    auto* table = dialog.findChild<QTableWidget*>("FindingsTable1");
    QVERIFY(table->rowCount() >= 3);
    QStringList kinds;
    for (int row = 0; row < table->rowCount(); ++row) {
        QCOMPARE(table->item(row, 0)->text(), QString("weather"));
        QCOMPARE(table->item(row, 0)->toolTip(), QDir::cleanPath(QString::fromStdString(weather)));
        QVERIFY2(!table->item(row, 5)->text().contains(QString::fromStdString(weather)),
            qPrintable(table->item(row, 5)->text()));
        kinds << table->item(row, 4)->text();
    }
    QVERIFY2(kinds.contains("same position") && kinds.contains("stuck value"), qPrintable(kinds.join(", ")));
    QCOMPARE(table->horizontalHeaderItem(6)->text(), QString("Severity"));
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    QVERIFY(table->horizontalHeader()->sectionViewportPosition(6) + table->columnWidth(6)
        <= table->viewport()->width());

    auto* kind = dialog.findChild<QComboBox*>("KindFilter1");
    auto* station = dialog.findChild<QComboBox*>("StationFilter1");
    QVERIFY(kind && station);
    QCOMPARE(station->count(), 3); // all, AKRON.TXT, COPY.TXT
    const auto shown = [table] {
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
            if (!table->isRowHidden(row))
                rows << table->item(row, 1)->text() + " " + table->item(row, 4)->text();
        rows.sort();
        return rows;
    };
    kind->setCurrentText("same position");
    QCOMPARE(shown(), QStringList({ "AKRON.TXT same position", "COPY.TXT same position" }));
    station->setCurrentText("COPY.TXT");
    QCOMPARE(shown(), QStringList({ "COPY.TXT same position" }));
    kind->setCurrentIndex(0);
    for (const QString& row : shown())
        QVERIFY2(row.startsWith("COPY.TXT "), qPrintable(row));
    station->setCurrentIndex(0);
    QCOMPARE(shown().size(), table->rowCount());
}
