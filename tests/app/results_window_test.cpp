// The results of the last run: the window, its plot and a field's story.
#include "tests/app/results_window_test.h"

#include "app/main_window/Unit1.h"
#include "app/main_window/check_list_box.h"
#include "app/models/field_story.h"
#include "app/tool_windows/field_plot_view.h"
#include "app/tool_windows/field_stations_panel.h"
#include "app/tool_windows/map_window.h"
#include "app/tool_windows/results_window.h"
#include "core/dates.h"
#include "engine/stations/estimated_columns.h"
#include "tests/app/app_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace sorrelby;

namespace {

/// The main window over two of the samples' stations and the samples' field list, its run over
/// three fields (one without a station in range) ended with "Show results".
struct ResultsRun {
    // Declared first because the initialisers of weather and out make their folders in it, and
    // because members are destroyed in reverse order: the form is gone before the home it works
    // in.
    TempHome home;
    std::unique_ptr<TForm1> form;
    std::string weather = home.dir().makeFolder("weather");
    std::string out = home.dir().makeFolder("out");
    std::vector<std::vector<std::string>> reportRows; ///< the run report's rows, split at commas

    /// The window over the samples, the three fields ticked, before the run.
    void prepare()
    {
        // The names are joined to the folder with no separator between, so this needs the path
        // from makeFolder to end in one.
        for (const char* station : { "TOLEDO.TXT", "DETROIT.TXT" })
            std::filesystem::copy_file(sampleFile(std::string("weather/") + station), weather + station);
        // The window is built here and not with the struct, so that a test can call prepare()
        // alone and work on the open window before run().
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->findChild<QLineEdit*>("Edit4")->setText(QString::fromStdString(weather));
        form->findChild<QLineEdit*>("Edit6")->setText(QString::fromStdString(out));
        form->findChild<QCheckBox*>("CheckBox2")->setChecked(false);
        // The list must be loaded before the loop below, which takes the first match of each name:
        // on an empty list there would be no first item to tick.
        form->openFieldListBook(QString::fromStdString(sampleFile("fields.xlsx")));
        auto* list = form->findChild<CheckListBox*>("CheckListBox1");
        // Ticked in another order than the one the results are expected in, so the rows' order
        // cannot come from the ticking.
        for (const char* name : { "Palmyra Bottom", "Dundee North 80", "Bad Axe Beet Ground" })
            list->findItems(name, Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        // Has the run write the report that run() reads back and the tests take their expected
        // values from.
        form->findChild<QAction*>("RunReport1")->setChecked(true);
        // The counterpart of the check in showResultsAfterARun, where the same action must be
        // enabled once a run has ended.
        QVERIFY(!form->findChild<QAction*>("ResultsOfTheLastRun1")->isEnabled());
    }

    // Presses the run button, answers the closing message with "Show results" and reads the report
    // into reportRows. It returns void because a failing QVERIFY or QCOMPARE leaves the function
    // with a bare return.
    void run()
    {
        // A test that has called prepare() keeps its window and whatever it changed there; the
        // others get a fresh one.
        if (!form)
            prepare();
        // Must be armed before the click on the run button: the message comes up while that click
        // is still being handled, so an answer set afterwards would come too late.
        ModalAnswerer answerer;
        QString said;
        answerer.then([&said](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY(box);
            said = box->text();
            auto* show = box->findChild<QPushButton*>("ShowResults");
            QVERIFY(show);
            // Posted rather than clicked at once, so that this callback has returned before the
            // box closes. With the button as context, the click is dropped if the button is
            // destroyed first.
            QTimer::singleShot(0, show, &QAbstractButton::click);
        });
        form->findChild<QPushButton*>("BitBtn1")->click();
        // Comes before the check of the text, since without a message box the callback would not
        // have run and said would still be empty.
        QCOMPARE(answerer.pending(), 0);
        // The field without a station in range counts as processed too: three fields, though two
        // files are written.
        QCOMPARE(said, QString("3 fields were processed"));

        // The sample fields' names and files hold no comma.
        const std::string report = home.dir().read("out/Sorrelby run report.csv");
        // mid(1) leaves out the heading line, and SkipEmptyParts drops the empty piece that a line
        // break at the end of the report would add as a further row.
        for (const QString& line : QString::fromStdString(report).split("\r\n", Qt::SkipEmptyParts).mid(1)) {
            std::vector<std::string> cells;
            // Empty cells are kept here, unlike the empty lines above, so that the column numbers
            // hold for a field with fewer stations.
            for (const QString& cell : line.split(','))
                cells.push_back(cell.toStdString());
            reportRows.push_back(cells);
        }
    }
    // Finds a field's row by its name in cell 0. The reference points into reportRows, so it must
    // not be kept across another run(), which appends rows.
    const std::vector<std::string>& reportRow(const std::string& field) const
    {
        for (const auto& row : reportRows)
            if (row[0] == field)
                return row;
        // Static, so that the returned reference outlives the call. Its 40 empty cells cover the
        // highest column read, 25, so an unknown field fails a comparison instead of reading past
        // the end of a row.
        static const std::vector<std::string> none(40);
        return none;
    }
};

// The texts of a column from top to bottom as the table is sorted now. A row needs an item in that
// column even where the text is empty, since item() gives null for a cell without one.
QStringList column(QTableWidget* table, int c)
{
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        cells << table->item(row, c)->text();
    return cells;
}

// findItems looks through the cells of all columns, but with an exact match "Palmyra Bottom" does
// not hit the file cell "Palmyra Bottom.txt". The row is taken from the item found, so this works
// however the table is sorted.
void selectField(ResultsWindow& results, const QString& name)
{
    const auto found = results.table()->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    results.table()->selectRow(found.first()->row());
}

// The columns of the run report that tell a field's stations and its period.
constexpr int firstStationColumn = 5;
// Three cells from here on: the first day (23), the last day written (24) and the number of days
// (25).
constexpr int firstDayColumn = 23;

} // namespace

// One run serves the whole walk through the window, as the steps build on each other. The expected
// stations, distances and dates are taken from the run's own report, so the window is held to what
// was written and not to fixed numbers.
void ResultsWindowTest::showResultsAfterARun()
{
    ResultsRun r;
    r.run();
    ResultsWindow* results = r.form->resultsWindow();
    QVERIFY(results && results->isVisible());
    QVERIFY(r.form->findChild<QAction*>("ResultsOfTheLastRun1")->isEnabled());
    QTableWidget* table = results->table();
    // The first field with a file is plotted from the start.
    QVERIFY(results->selectedField());
    // "Bad Axe Beet Ground" is the top row but has no file, so the selection starts at the second
    // row.
    QCOMPARE(results->selectedField()->fieldName, std::string("Dundee North 80"));
    QCOMPARE(results->plot()->data().title, std::string("Dundee North 80.txt"));

    // The selected row reads at 4.5:1 whatever the theme's selection colour.
    auto luminance = [](const QColor& c) {
        // Turns a colour channel from 0 to 1 into linear light, which the weighted sum below
        // needs: a channel of 0.5 gives about 0.214, not 0.5.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double back = luminance(table->palette().color(QPalette::Active, QPalette::Highlight));
    const double text = luminance(table->palette().color(QPalette::Active, QPalette::HighlightedText));
    // The lighter colour goes above the line, so dark on light and light on dark count alike.
    // White on black gives 1.05 / 0.05 = 21; white text needs a background luminance of about
    // 0.183 or less to reach 4.5.
    QVERIFY((std::max(back, text) + 0.05) / (std::min(back, text) + 0.05) >= 4.5);

    // A row per field in the run's order, as the report has them.
    QCOMPARE(column(table, ResultsWindow::fieldColumn),
        QStringList({ "Bad Axe Beet Ground", "Dundee North 80", "Palmyra Bottom" }));
    QCOMPARE(column(table, ResultsWindow::statusColumn),
        QStringList({ "no station in range", "written", "written" }));
    QCOMPARE(column(table, ResultsWindow::fileColumn),
        QStringList({ "", "Dundee North 80.txt", "Palmyra Bottom.txt" }));
    const auto& palmyra = r.reportRow("Palmyra Bottom");
    QString stations;
    // Builds the text of the stations cell, in the form "A.TXT 3.0 mi, B.TXT 4.5 mi". A station
    // takes three report cells, so the names are at 5, 8 and 11 with the miles one further; the
    // first empty name ends the list. Later checks count " mi" in this text to get the number of
    // stations.
    for (int i = 0; i < 3 && !palmyra[firstStationColumn + 3 * i].empty(); ++i)
        stations += QString(i ? ", " : "") + QString::fromStdString(palmyra[firstStationColumn + 3 * i]) + " "
            + QString::fromStdString(palmyra[firstStationColumn + 3 * i + 1]) + " mi";
    // Row 2 is Palmyra Bottom while the table is still in the run's order, so this check has to
    // come before the clicks on the headings.
    QCOMPARE(table->item(2, ResultsWindow::stationsColumn)->text(), stations);
    QCOMPARE(table->item(2, ResultsWindow::periodColumn)->text(),
        QString::fromStdString(palmyra[firstDayColumn] + " to " + palmyra[firstDayColumn + 1] + " ("
            + palmyra[firstDayColumn + 2] + " days)"));

    // A click on a heading sorts by it, a second click the other way; the field without a station
    // sorts before those with one by stations and by period.
    QHeaderView* header = table->horizontalHeader();
    // The list holds the values expected at the top in ascending order and may be shorter than the
    // table: by stations and by period, just the place of the field without a station is fixed.
    struct Sort {
        int column;
        QStringList ascending;
    };
    const Sort sorts[] = {
        { ResultsWindow::fieldColumn, { "Bad Axe Beet Ground", "Dundee North 80", "Palmyra Bottom" } },
        { ResultsWindow::statusColumn, { "no station in range", "written", "written" } },
        { ResultsWindow::stationsColumn, { "Bad Axe Beet Ground" } },
        { ResultsWindow::periodColumn, { "Bad Axe Beet Ground" } },
    };
    for (const Sort& sort : sorts) {
        // The two "written" rows tie when sorted by status, so there the status texts themselves
        // are compared. For the other columns the field names show the order.
        const int nameOrStatus
            = sort.column == ResultsWindow::statusColumn ? sort.column : ResultsWindow::fieldColumn;
        for (int click = 0; click < 2; ++click) {
            // The click goes to the viewport, which is the widget that takes a header's mouse
            // events. It lands 4 pixels inside the section, halfway down the heading.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(sort.column) + 4, header->height() / 2));
            QCOMPARE(header->sortIndicatorSection(), sort.column);
            QStringList seen = column(table, nameOrStatus);
            // The direction is read from the header, so the first click may sort either way. A
            // descending "Palmyra, Dundee, Bad Axe" is turned round and compared with the same
            // ascending list.
            if (header->sortIndicatorOrder() == Qt::DescendingOrder)
                std::reverse(seen.begin(), seen.end());
            QCOMPARE(seen.mid(0, sort.ascending.size()), sort.ascending);
        }
    }

    // The selected field's file is plotted, with its stations' temperatures on request.
    selectField(*results, "Palmyra Bottom");
    // Used for the checks up to the ticking of the stations box; after that the plot is asked for
    // its data again.
    const FieldPlotData& plotted = results->plot()->data();
    QCOMPARE(plotted.title, std::string("Palmyra Bottom.txt"));
    // The plot has a day for each day the report counts. Both sides are made qlonglong because
    // QCOMPARE wants the same type on either side.
    QCOMPARE(
        qlonglong(plotted.days.size()), QString::fromStdString(palmyra[firstDayColumn + 2]).toLongLong());
    QCOMPARE(QString::fromStdString(dateText(plotted.days.front().dayNumber)),
        QString::fromStdString(palmyra[firstDayColumn]));
    QVERIFY(plotted.stations.empty());
    results->stationsBox()->setChecked(true);
    QCOMPARE(results->plot()->data().stations.size(), std::size_t(stations.count(" mi")));
    QCOMPARE(results->plot()->data().stations.front().name, palmyra[firstStationColumn]);
    // Selected with the stations box still ticked: a field without a file must empty the plot of
    // the field before it and leave nothing to open.
    selectField(*results, "Bad Axe Beet Ground");
    QVERIFY(results->plot()->data().days.empty());
    QVERIFY(!results->openFileButton()->isEnabled());

    // Open file and Open folder hand the file and the folder to the desktop.
    selectField(*results, "Palmyra Bottom");
    // Must exist before the two clicks, whose paths it collects in the order they come: the file
    // first, then the folder.
    UrlRecorder urls;
    results->openFileButton()->click();
    results->openFolderButton()->click();
    QCOMPARE(urls.paths.size(), 2);
    // cleanPath drops a separator at the end and doubled ones, so the paths are compared by the
    // place they name and not by their spelling.
    QCOMPARE(QDir::cleanPath(urls.paths[0]),
        QDir::cleanPath(QString::fromStdString(r.out + "Palmyra Bottom.txt")));
    QCOMPARE(QDir::cleanPath(urls.paths[1]), QDir::cleanPath(QString::fromStdString(r.out)));

    // The story: the stations, their distances and weights and the period the report has.
    QPointer<FieldStoryDialog> story = results->showStory();
    // The QPointer turns null when the dialog is destroyed, so it is tested before it is used.
    QVERIFY(story && story->isVisible());
    QTableWidget* storyStations = story->story()->stationTable();
    QCOMPARE(storyStations->rowCount(), int(stations.count(" mi")));
    for (int i = 0; i < storyStations->rowCount(); ++i) {
        // The first three cells of a story row are the station's three cells in the report: for
        // the second station, row 1, they are cells 8, 9 and 10.
        for (int cell = 0; cell < 3; ++cell)
            QCOMPARE(storyStations->item(i, cell)->text().toStdString(),
                palmyra[firstStationColumn + 3 * i + cell]);
        // The report's station cells hold no date to compare with, so just the start of the text
        // is checked: January 1 of whatever year.
        QVERIFY2(storyStations->item(i, 3)->text().startsWith("1/1/"),
            qPrintable(storyStations->item(i, 3)->text()));
    }
    QCOMPARE(story->story()->periodLabel()->text(),
        QString::fromStdString("Common first day " + palmyra[firstDayColumn] + ", last day written "
            + palmyra[firstDayColumn + 1] + ": " + palmyra[firstDayColumn + 2] + " days."));
    QCOMPARE(story->story()->warningList()->item(0)->text(), QString("None."));
    // No validation has been kept in this window, so there are no errors to quote.
    // storyQuotesAValidationOfTheSameFolders covers the other case.
    QVERIFY(story->story()->errorTable()->isHidden());
    story->close();

    // The menu opens the same results again; a double click opens the story.
    results->close();
    // The window is fetched from the form again after this, so the test does not depend on the
    // closed one still existing.
    r.form->findChild<QAction*>("ResultsOfTheLastRun1")->trigger();
    QVERIFY(r.form->resultsWindow() && r.form->resultsWindow()->isVisible());
    QCOMPARE(r.form->resultsWindow()->table()->rowCount(), 3);
    r.form->resultsWindow()->close();
    // close() returns false when a window refuses to close, so this also shows that nothing left
    // over from the test holds the form open.
    QVERIFY(r.form->close());
}

void ResultsWindowTest::storyQuotesAValidationOfTheSameFolders_data()
{
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QStringList>("errors");
    // Tmax 2.5 and Tmin 1 off at one station, in every band: the field's band is found.
    QTest::newRow("same weather folder")
        << true << QStringList({ "Tmax 2.50 °C", "Tmin 1.00 °C", "RH no station %" });
    // An empty list stands for a hidden error table.
    QTest::newRow("another weather folder") << false << QStringList();
}

// Runs the fields, hands the form a validation made by hand and reads the story's error table. The
// validation must be kept before the story is opened, which is where it is quoted.
void ResultsWindowTest::storyQuotesAValidationOfTheSameFolders()
{
    QFETCH(bool, sameFolder);
    QFETCH(QStringList, errors);
    ResultsRun r;
    r.run();
    ValidationReport validation;
    // The distance of the field's nearest station comes from the samples. With the same errors at
    // all four distances, the expected figures do not depend on which band that is.
    for (double miles : { 5.0, 15.0, 30.0, 60.0 }) {
        StationValidation station;
        station.fileName = "S.TXT";
        station.validated = true;
        station.nearestMiles = miles;
        // One pair of values per column, so the mean is the plain difference: 10 against 12.5
        // gives 2.50. The pair 3 and 2 differs the other way and still reads 1.00, without a sign.
        // The columns given no pair read "no station".
        station.columns[0].add(10, 12.5);
        station.columns[1].add(3, 2);
        validation.stations.push_back(station);
    }
    ValidationInputs inputs;
    inputs.weatherFolder = sameFolder ? r.weather : r.home.dir().makeFolder("elsewhere");
    r.form->keepValidation(validation, inputs);
    ResultsWindow* results = r.form->resultsWindow();
    QVERIFY(results);
    selectField(*results, "Palmyra Bottom");
    QPointer<FieldStoryDialog> story = results->showStory();
    QVERIFY(story);
    QTableWidget* table = story->story()->errorTable();
    QCOMPARE(table->isHidden(), errors.isEmpty());
    // Cell 6, the miles of the first station in the report, which is taken as the nearest.
    const double nearest = std::stod(r.reportRow("Palmyra Bottom")[firstStationColumn + 1]);
    for (int row = 0; row < errors.size(); ++row) {
        QCOMPARE(table->item(row, 0)->text() + " " + table->item(row, 1)->text() + " "
                + table->item(row, 2)->text(),
            errors[row]);
        // Worked out with the engine's own band function, so the test holds no band limits of its
        // own.
        QCOMPARE(table->item(row, 3)->text(), QString(distanceBandNames[distanceBand(nearest)]));
    }
    story->close();
    results->close();
    QVERIFY(r.form->close());
}

// Builds the window from results made by hand, with no main window and no run, so that the
// estimated columns and the missing days can be chosen here.
void ResultsWindowTest::missingRainfallAndEstimatedColumnsAreShown()
{
    // A field made from an imported station, whose rainfall is missing on 3 days and whose RH and
    // wind were estimated, and a station beside it that estimated its wind only.
    auto results = std::make_shared<RunResults>();
    FieldOutcome field;
    field.fieldName = "Lone";
    // No files stand behind these paths: the texts checked below must come out without them.
    field.record.stations = { { "I1.TXT", "/nowhere/", 1 }, { "M.TXT", "/nowhere/", 2 } };
    // Runs parallel to the stations above: the first entry belongs to I1.TXT, the second to M.TXT.
    // A star after a name marks the column as estimated.
    field.record.estimated
        = { estimatedColumnsOf("Tmax Tmin RH* WndSpd*"), estimatedColumnsOf("Tmax Tmin RH WndSpd*") };
    field.record.rainfallMissing = 3;
    field.record.outputFile = "/nowhere/Lone.txt";
    results->fields.push_back(field);
    ResultsWindow window(results, {});
    // RH was estimated at one station of the two and so carries a count; WndSpd was estimated at
    // both and stands alone. The tooltip tells the same station by station.
    QCOMPARE(window.table()->item(0, ResultsWindow::estimatedColumn)->text(),
        QString("RH (1 of 2 stations), WndSpd"));
    QCOMPARE(window.table()->item(0, ResultsWindow::estimatedColumn)->toolTip(),
        QString("I1.TXT: RH, WndSpd\nM.TXT: WndSpd"));
    QCOMPARE(window.table()->item(0, ResultsWindow::warningsColumn)->text(),
        QString("1: 3 days without rainfall"));

    window.table()->selectRow(0);
    QPointer<FieldStoryDialog> story = window.showStory();
    QVERIFY(story);
    // The same warning as in the table, here without the "1: " before it.
    QCOMPARE(story->story()->warningList()->item(0)->text(), QString("3 days without rainfall"));
    QTableWidget* stations = story->story()->stationTable();
    QCOMPARE(stations->horizontalHeaderItem(4)->text(), QString("Estimated columns (*)"));
    QCOMPARE(stations->item(0, 4)->text(), QString("RH, WndSpd"));
    QCOMPARE(stations->item(1, 4)->text(), QString("WndSpd"));
    story->close();
}

void ResultsWindowTest::plotZooms()
{
    // A year of days: the wheel narrows the dates about the pointer, a drag zooms to the dates it
    // spans, a double click shows them all again.
    FieldPlotData data;
    // Day numbers rise by one a day, so first + 364 is December 31, 2001, the last day of the
    // data.
    const std::int32_t first = dayNumber(2001, 1, 1);
    for (std::int32_t day = first; day < first + 365; ++day)
        data.days.push_back({ day, 20.0 + (day - first) % 10, 5.0, double((day - first) % 3) });
    FieldPlotView view;
    view.resize(900, 500);
    view.setData(data);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // An empty range means that all days are shown; the end of the test comes back to this state.
    QVERIFY(!view.range());

    // The layout with all days shown. It is kept to turn dates into pixels, which is right just
    // while the view is not zoomed.
    const FieldPlotLayout whole = view.layout();
    const QPointF at(whole.xOf(first + 100), whole.temperatureArea().center().y());
    // An angle of 120 is one notch of a common mouse wheel. sendEvent delivers the event before it
    // returns, so the range can be read on the next line.
    QWheelEvent wheel(at, view.mapToGlobal(at), {}, { 0, 120 }, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    QVERIFY(view.range());
    QVERIFY2(view.range()->first <= first + 100 && view.range()->last >= first + 100,
        "the day under the pointer stays");
    // 365 * 0.85 is 310.25, so one notch must take away roughly 15 percent of the dates or more.
    // The pointer is well inside the year, so both ends have to move in.
    QVERIFY(view.range()->last - view.range()->first < 365 * 0.85);
    QVERIFY(view.range()->first > first && view.range()->last < first + 364);

    // Needed before the drag: its pixels come from the layout of the whole year and would mean
    // other dates in a zoomed view.
    view.resetZoom();
    // February 1 and 28. A day is less than 2.5 pixels wide here (900 / 365), and the cut to a
    // whole pixel must still land on the same day.
    const int from = int(whole.xOf(first + 31));
    const int to = int(whole.xOf(first + 58));
    const int y = int(whole.temperatureArea().center().y());
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(from, y));
    // A move between press and release makes this a drag and not a click in one place.
    QTest::mouseMove(&view, QPoint((from + to) / 2, y));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(to, y));
    QVERIFY(view.range());
    QCOMPARE(view.range()->first, first + 31);
    QCOMPARE(view.range()->last, first + 58);

    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(from, y));
    QVERIFY(!view.range());
}

// Reads a small field file as the results window's plot would show it, draws it and looks at
// single pixels just above the date axis.
void ResultsWindowTest::plotMarksMissingRainfall()
{
    // A field's file whose second day has the archives' 999.0: a mark on the date axis, no bar.
    TempDir dir;
    // Precip is the last cell but one: 4.0 on May 1, 999.0 on May 2 and 0.0 on May 3, so there is
    // a bar, a missing value and a dry day to tell apart.
    const std::string path = dir.write("North.txt",
        crlf({ "North, Lat(deg)=40, Long(deg)=-83, Elev(m)=250, interpolated from 2 stations: A.TXT, "
               "3.0miles; "
               "B.TXT, 4.5miles; ",
            "Month Day Year DOY   Tmax   Tmin     RH WndSpd Soil_T  solar Precip    ETr", "units",
            "5\t1\t2001\t20.0\t8.0\t60\t2.0\t12.000\t20.000\t4.0\t5.0",
            "5\t2\t2001\t21.0\t9.0\t60\t2.0\t12.000\t20.000\t999.0\t5.0",
            "5\t3\t2001\t22.0\t9.5\t60\t2.0\t12.000\t20.000\t0.0\t5.0" }));
    FieldPlotView view;
    view.resize(900, 500);
    view.setData(readFieldPlot(path));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grab().toImage();
    const FieldPlotLayout layout = view.layout();
    const int axis = int(layout.precipitationArea().bottom());
    // The colour above a day of May, the given number of pixels up from the axis; y grows
    // downwards, hence axis - up. The grabbed image can have more pixels than the view: at 1800
    // for a width of 900, x 300 is read at 600.
    auto colourAt = [&](int day, int up) {
        return image.pixelColor(int(layout.xOf(dayNumber(2001, 5, day)) * image.width() / view.width()),
            (axis - up) * image.height() / view.height());
    };
    // These two must match the colours the view draws with, or the checks below compare with
    // nothing on the plot.
    const QColor mark(215, 100, 0);
    const QColor bar(40, 120, 170);
    QCOMPARE(colourAt(2, 2), mark);
    // Taken as an amount, 999.0 would give a bar reaching well above 12 pixels.
    QVERIFY(colourAt(2, 12) != bar);
    // No rain is a value and not a gap, so the dry day gets no mark.
    QVERIFY(colourAt(3, 2) != mark);
    QCOMPARE(colourAt(1, 2), bar);
}

void ResultsWindowTest::mapShowsTheStoryOfARunField_data()
{
    QTest::addColumn<bool>("runFirst");
    QTest::addColumn<bool>("mapDuringRun");
    QTest::addColumn<int>("addedMiles");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("story");
    QTest::newRow("no run") << false << false << 0 << "Palmyra Bottom" << false;
    QTest::newRow("a run covering the field") << true << false << 0 << "Palmyra Bottom" << true;
    // Here the map is already open when the run ends, so it has to take up the new results without
    // being opened again.
    QTest::newRow("a run ending with the map open") << false << true << 0 << "Palmyra Bottom" << true;
    // "Saline Creek" is in the field list, but prepare() does not tick it.
    QTest::newRow("a field the run left out") << true << false << 0 << "Saline Creek" << false;
    QTest::newRow("a run with another distance") << true << false << 5 << "Palmyra Bottom" << false;
}

// The order matters: choose the field, open the map if it is to be open during the run, run,
// change the distance, and open the map if it is not open yet.
void ResultsWindowTest::mapShowsTheStoryOfARunField()
{
    QFETCH(bool, runFirst);
    QFETCH(bool, mapDuringRun);
    QFETCH(int, addedMiles);
    QFETCH(QString, field);
    QFETCH(bool, story);
    ResultsRun r;
    r.prepare();
    TForm1& f = *r.form;
    auto openMap = [&f] {
        f.findChild<QAction*>("MapOfFieldsAndStations1")->trigger();
        return f.findChild<TMapWindow*>("MapWindow1");
    };
    auto* list = f.findChild<CheckListBox*>("CheckListBox1");
    // The list's current item decides which field the map selects, ticked or not; the check after
    // the map is open confirms it.
    list->setCurrentItem(list->findItems(field, Qt::MatchExactly).first());
    QPointer<TMapWindow> map = mapDuringRun ? openMap() : nullptr;
    if (runFirst || mapDuringRun)
        r.run();
    // Closed so that the story in the map cannot depend on the results window being open. Without
    // a run there is no such window.
    if (auto* results = f.resultsWindow())
        results->close();
    // Typed after the run, so the run's distance no longer matches the box: a run at 50 miles
    // would face a box that says 55.
    if (addedMiles) {
        auto* distance = f.findChild<QLineEdit*>("Edit1");
        distance->setText(QString::number(distance->text().toInt() + addedMiles));
    }
    if (!map)
        map = openMap();
    QVERIFY(map);
    QCOMPARE(map->scene().fields[*map->scene().selected].name, field.toStdString());

    TMapFieldPanel* panel = map->fieldPanel();
    // Either the story shows, or the stations panel with its note, never both. isVisibleTo asks
    // whether a part would show if the panel did, so the answer does not depend on the panel
    // itself being on screen.
    QCOMPARE(panel->showsStory(), story);
    QCOMPARE(panel->story()->isVisibleTo(panel), story);
    QCOMPARE(panel->stationsPanel()->isVisibleTo(panel), !story);
    QCOMPARE(panel->notRunLabel()->isVisibleTo(panel), !story);
    if (story) {
        // The run's stations as its report has them.
        const auto& row = r.reportRow(field.toStdString());
        QTableWidget* stations = panel->story()->stationTable();
        // Without this an empty table would pass, as the loop below would compare nothing.
        QVERIFY(stations->rowCount() > 0);
        for (int i = 0; i < stations->rowCount(); ++i)
            for (int cell = 0; cell < 3; ++cell)
                QCOMPARE(
                    stations->item(i, cell)->text().toStdString(), row[firstStationColumn + 3 * i + cell]);
        QVERIFY(panel->story()->headingLabel()->text().contains(field));
    } else {
        QCOMPARE(panel->notRunLabel()->text(),
            QString("This field has not been run with these folders and this distance: the stations below "
                    "are those a run would use."));
        // The stations the map itself has chosen for the selected field, one row for each.
        auto* stations = panel->findChild<QTableWidget*>("StationsTable1");
        QCOMPARE(stations->rowCount(), int(map->scene().choice.stations.size()));
    }
    map->close();
    QVERIFY(f.close());
}
