// Runs from the window: the checks before, progress, the end-of-run box, closing during a run.
#include "tests/app/window_test.h"
#include "tests/app/window_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

/// Asks the window to close as soon as the first field's remaining time is painted.
class CloseAfterFirstField : public QObject {
public:
    // Keeps a reference to the form, not a copy, so the form must outlive this object.
    // closeDuringRun declares it after the window for that reason: locals are destroyed in reverse
    // order, so the filter goes before the form it points to.
    explicit CloseAfterFirstField(TForm1& form)
        : m_form(form)
    {
        // The filter goes on the label and not on the form, because Qt delivers a paint event to
        // the widget being painted. A filter on the form would not see the label's repaints.
        control(form, "Label10")->installEventFilter(this);
    }
    // Four conditions must hold together before the close is asked for: a paint event, an active
    // run, no earlier request, and a text in the label. Without the text condition the empty label
    // painted at the start of the run would trigger the close before a field was done.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The first estimate, painted once the first field is done (the run starts with an empty one).
        if (event->type() == QEvent::Paint && m_form.runActive() && !m_asked
            && !control<QLabel>(m_form, "Label10")->text().isEmpty()) {
            m_asked = true;
            // The close is posted instead of called, so it does not happen inside the paint event
            // being filtered. It runs when events are next processed, which during a run means
            // while BitBtn1's click is still on the stack.
            QTimer::singleShot(0, &m_form, &QWidget::close);
        }
        // False passes the event on, so the label still paints itself and the run looks the same
        // as without the filter.
        return false;
    }

private:
    TForm1& m_form;
    // Set at the first request. The label may be repainted several times before the posted close
    // is carried out, and this keeps those repaints from posting more closes.
    bool m_asked = false;
};

} // namespace

// Checks a list run from the click to the restored window. Three fields are ticked and two get
// files, so the counts in the box must add up to the three of its headline: 2 written and 1
// without a station.
void WindowRunTest::listRun()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    for (const char* name : { "Palmyra Bottom", "Dundee North 80", "Bad Axe Beet Ground" })
        tick(list(f), name);
    ModalAnswerer answerer;
    // The answer has to be queued before the click. The end box is modal and opens inside click(),
    // so nothing after that line would run until the box was answered.
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "3 fields were processed" }));
    QCOMPARE(answerer.informative,
        QStringList(
            { "Weather files written: 2 fields.\nNo station in range: 1 field (named in the details)." }));
    QCOMPARE(answerer.details, QStringList({ "Bad Axe Beet Ground: no weather station within 50 miles" }));
    QCOMPARE(answerer.icons, QList<int>({ QMessageBox::NoIcon }));
    // No station within 50 miles of Bad Axe: counted, no file.
    QCOMPARE(w.outputs(), (std::vector<std::string> { "Dundee North 80.wth", "Palmyra Bottom.wth" }));
    const std::string wth = w.home.dir().read("out/Palmyra Bottom.wth");
    const std::string mark = QLocale().decimalPoint().toStdString();
    // rfind with position 0 can match only at the very start, so this is a prefix test. The
    // heading takes the locale's decimal mark: 41.856 reads "41,856" where the mark is a comma.
    QVERIFY(wth.rfind("Palmyra Bottom, Lat(deg)=41" + mark + "856, Long(deg)=-83" + mark + "942", 0) == 0);
    // The file's own numbers keep "." under a decimal comma.
    const std::size_t line2 = wth.find("\r\n") + 2;
    // The 2 added above steps over CR LF to the second line. The twelve characters are "41.86"
    // (5), a tab (1) and "-83.94" (6), so this also pins the rounding of 41.856 and -83.942 to two
    // decimals.
    QCOMPARE(wth.substr(line2, 12), std::string("41.86\t-83.94"));
    // The window is restored.
    QVERIFY(control(f, "BitBtn1")->isEnabled());
    QVERIFY(control(f, "BitBtn5")->isHidden());
    QVERIFY(control(f, "ProgressBar1")->isHidden());
    QVERIFY(control(f, "Label11")->isHidden());
    QVERIFY(control(f, "Label10")->isHidden());
    QVERIFY(!f.runActive());
    QVERIFY(w.close());
}

// The report is one more file in the output folder and covers both ticked fields, including the
// one that got no weather file. The option is off in a new home, so it is switched on before the
// click.
void WindowRunTest::runReportInTheOutputFolder()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    for (const char* name : { "Palmyra Bottom", "Bad Axe Beet Ground" })
        tick(list(f), name);
    f.findChild<QAction*>("RunReport1")->setChecked(true);
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "2 fields were processed" }));
    QCOMPARE(w.outputs(), (std::vector<std::string> { "Palmyra Bottom.wth", "Sorrelby run report.csv" }));
    const std::string report = w.home.dir().read("out/Sorrelby run report.csv");
    // The leading CR LF ties the match to the start of a row and the trailing comma ends the last
    // compared column. Columns after it may hold anything. Coordinates are expected with "." here
    // whatever the locale, unlike the heading of a weather file.
    QVERIFY2(report.find("\r\nBad Axe Beet Ground,43.82,-82.94,no station in range,") != std::string::npos,
        report.c_str());
    QVERIFY2(report.find("\r\nPalmyra Bottom,41.856,-83.942,written,Palmyra Bottom.wth,TOLEDO.TXT,")
            != std::string::npos,
        report.c_str());
    QVERIFY(w.close());
}

void WindowRunTest::listRunWithFailure()
{
    // A field whose file cannot be written is counted and reported in the details.
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // A folder that already has the output file's name makes the write fail even for a user with
    // full rights, which removing write permission would not do.
    w.home.dir().makeFolder("out/Saline Creek.txt");
    for (const char* name : { "Saline Creek", "Palmyra Bottom" })
        tick(list(f), name);
    // With this box off the run writes .txt files, not .wth files. The blocking folder is named
    // "Saline Creek.txt" to match, and with the box on it would block nothing.
    control<QCheckBox>(f, "CheckBox2")->setChecked(false);
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "2 fields were processed" }));
    const QStringList reported = answerer.details.first().split('\n');
    // Just one line: the field that was written is not listed among the details, so a reader of
    // the box sees only the field that needs attention.
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported[0].startsWith("Saline Creek: "), qPrintable(reported[0]));
    QVERIFY2(reported[0].contains("Saline Creek.txt"), qPrintable(reported[0]));
    QVERIFY(w.home.dir().exists("out/Palmyra Bottom.txt"));
    QVERIFY(w.close());
}

void WindowRunTest::endOfRunBox()
{
    // One field failed, one had no station in range, one was written: the summary, the details on
    // one line each in a pane wide enough, and a button that opens the output folder.
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    w.home.dir().makeFolder("out/Saline Creek.txt");
    for (const char* name : { "Saline Creek", "Palmyra Bottom", "Bad Axe Beet Ground" })
        tick(list(f), name);
    control<QCheckBox>(f, "CheckBox2")->setChecked(false);
    UrlRecorder urls;
    ModalAnswerer answerer;
    QStringList seen;
    // Runs while the end box is open, that is inside the click on BitBtn1 further down. A failed
    // check in here leaves this function only, so the test goes on after the click and has to
    // notice it there.
    answerer.then([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        QVERIFY(box);
        seen << box->text() << box->informativeText();
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QAbstractButton* open = nullptr;
        QAbstractButton* details = nullptr;
        // The text is tested before the role, so the folder button is recognised even if its role
        // is ActionRole as well. What remains with that role is the button that unfolds the
        // details.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == "Open output folder")
                open = b;
            else if (box->buttonRole(b) == QMessageBox::ActionRole)
                details = b; // "Show Details..."
        }
        QVERIFY(open && details);
        open->click();
        QVERIFY(box->isVisible()); // the box stays for its details
        details->click();
        QTest::qWait(20);
        auto* pane = box->findChild<QTextEdit*>();
        QVERIFY(pane && pane->isVisible());
        int longest = 0;
        // The pane must be at least as wide as its widest line measured in the pane's own font, or
        // a reason would wrap or need scrolling sideways. The viewport is measured, since frame
        // and scroll bar take room from the pane itself.
        for (const QString& line : box->detailedText().split('\n'))
            longest = std::max(longest, pane->fontMetrics().horizontalAdvance(line));
        QVERIFY2(pane->viewport()->width() >= longest,
            qPrintable(QString("%1 < %2").arg(pane->viewport()->width()).arg(longest)));
        seen << box->detailedText();
        // Posted, so OK is pressed once this function has returned to the box's own event loop.
        // The box then ends and the click on BitBtn1 can return.
        QTimer::singleShot(0, box->button(QMessageBox::Ok), &QAbstractButton::click);
    });
    control<QPushButton>(f, "BitBtn1")->click();
    // Text, informative text and details make three entries. Fewer mean that the function above
    // stopped at a failed check, and the indexes below would then reach past the end.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0], QString("3 fields were processed"));
    QCOMPARE(seen[1],
        QString("Weather files written: 1 field.\nFailed: 1 field (reasons in the details).\n"
                "No station in range: 1 field (named in the details)."));
    const QStringList details = seen[2].split('\n');
    QCOMPARE(details.size(), 2);
    QVERIFY2(details[0].startsWith("Saline Creek: "), qPrintable(details[0]));
    QCOMPARE(details[1], QString("Bad Axe Beet Ground: no weather station within 50 miles"));
    QCOMPARE(urls.paths, QStringList({ QString::fromStdString(w.out) }));
    QVERIFY(w.close());
}

void WindowRunTest::nothingWrittenIsAWarning()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    tick(list(f), "Bad Axe Beet Ground");
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "1 fields were processed" }));
    QCOMPARE(answerer.icons, QList<int>({ QMessageBox::Warning }));
    QCOMPARE(answerer.informative,
        QStringList(
            { "No weather file was written.\nNo station in range: 1 field (named in the details)." }));
    QVERIFY(w.close());
}

void WindowRunTest::noRainGaugeInRangeWithTheCsvExport()
{
    // The only rain gauge lies far from Palmyra Bottom: the field keeps its interpolated file, gets
    // its CSV file from it and has its own line in the end message.
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    const std::string rain = w.home.dir().makeFolder("rain");
    // The latitude alone puts the gauge out of range: 41.856 - 30 is almost 12 degrees, at about
    // 69 miles a degree more than 800 miles, against a limit of 50.
    w.home.dir().write("rain/FAR.TXT",
        crlf({ "Far gauge Lat= 30.0 Long= 90.0 Elev= 10", "Month Day Year Precip", "in", "1 1 1990 0.00" }));
    control<QCheckBox>(f, "CheckBox1")->setChecked(true);
    edit(f, "Edit5")->setText(QString::fromStdString(rain));
    // trigger() inverts a checkable item, so it switches the export on only because a new home
    // starts with it off.
    f.findChild<QAction*>("ExportCSV1")->trigger();
    tick(list(f), "Palmyra Bottom");
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "1 fields were processed" }));
    QCOMPARE(answerer.informative,
        QStringList({ "Weather files written: 1 field.\nNo rain gauge within 50 miles: 1 field (interpolated "
                      "file only, no model file; exports made from it, with its interpolated rainfall)." }));
    QCOMPARE(answerer.icons, QList<int>({ QMessageBox::NoIcon }));
    // No .wth file appears although the model option is on from the start: without a gauge in
    // range the model file is left out, while the interpolated .txt and the export made from it
    // stay.
    QCOMPARE(w.outputs(), (std::vector<std::string> { "Palmyra Bottom.csv", "Palmyra Bottom.txt" }));
    const std::string csv = w.home.dir().read("out/Palmyra Bottom.csv");
    QVERIFY2(csv.rfind("date,Tmax_C,Tmin_C,RH_pct,WndSpd_m_s,Soil_T_C,solar_MJ_m2,Precip_mm,"
                       "ETr_mm\r\n1990-01-01,",
                 0)
            == 0,
        csv.substr(0, 200).c_str());
    QVERIFY(w.close());
}

void WindowRunTest::checksBeforeTheRun()
{
    struct CheckCase {
        const char* name;
        // A step that spoils one thing in a window otherwise ready to run. It gets the window as
        // an argument because the window of a case does not exist yet when the table is built.
        std::function<void(RunWindow&)> setUp;
        QString message; // "{dir}" stands for the test's home folder
    };
    // Returns a function that holds copies of its arguments, so it can be stored in the table and
    // called later. "{dir}" is filled in at that call, when the case's own home folder is known.
    const auto setText = [](const char* box, QString text) {
        return [box, text](RunWindow& w) {
            edit(*w.form, box)
                ->setText(
                    QString(text).replace("{dir}", QString::fromStdString(w.home.dir().path().string())));
        };
    };
    // The table writes coordinates with "." and they are typed with the locale's mark: "83.6"
    // becomes "83,6" under a decimal comma. That is why the expected text of that case is put
    // together with mark, while "95" and "-181" need none.
    const auto single = [](QString latitude, QString longitude) {
        return [latitude, longitude](RunWindow& w) {
            control<QRadioButton>(*w.form, "RadioButton1")->click();
            edit(*w.form, "Edit7")->setText(QString(latitude).replace('.', QLocale().decimalPoint()));
            edit(*w.form, "Edit8")->setText(QString(longitude).replace('.', QLocale().decimalPoint()));
        };
    };
    const QString mark = QLocale().decimalPoint();
    const CheckCase cases[] = {
        { "distance 0", setText("Edit1", "0"),
            "Step 1, \"Maximum field-to-station distance for interpolation\": the distance must be a whole "
            "number of "
            "miles above 0, not \"0\"." },
        { "negative distance", setText("Edit1", "-5"),
            "Step 1, \"Maximum field-to-station distance for interpolation\": the distance must be a whole "
            "number of "
            "miles above 0, not \"-5\"." },
        { "missing weather folder", setText("Edit4", "{dir}/gone"),
            "Step 4a, \"Select folder of source weather files\": the folder \"{dir}/gone\" does not exist." },
        { "weather folder without station files", setText("Edit4", "{dir}/out"),
            "No Tessaly weather files available\n\nStep 4a, \"Select folder of source weather files\": the "
            "folder "
            "\"{dir}/out\" holds no station files (*.TXT)." },
        { "latitude beyond the pole", single("95", "-83.6"),
            "Step 2, \"For a single field\", Latitude: \"95\" is not between -90 and 90." },
        { "longitude beyond 180", single("41.9", "-181"),
            "Step 2, \"For a single field\", Longitude: \"-181\" is not between -180 and 180." },
        { "western field typed east", single("41.9", "83.6"),
            "Step 2, \"For a single field\", Longitude: \"83" + mark
                + "6\" lies east of Greenwich, but every "
                  "station of the weather folder lies west of it and none within 50 miles. Longitude must be "
                  "a negative "
                  "value for western hemisphere: did you mean \"-83"
                + mark + "6\"?" },
        { "missing rainfall folder",
            [](RunWindow& w) {
                control<QCheckBox>(*w.form, "CheckBox1")->setChecked(true);
                edit(*w.form, "Edit5")
                    ->setText(QString::fromStdString(w.home.dir().path().string()) + "/rain");
            },
            "Step 4b, \"Select folder of source rainfall files\": the folder \"{dir}/rain\" does not "
            "exist." },
        { "no field ticked", [](RunWindow& w) { control<QPushButton>(*w.form, "BitBtn3")->click(); },
            "Step 3, \"Select fields of interest\": no field is ticked: tick the fields to process first." },
        { "missing output folder", setText("Edit6", "{dir}/out/new"),
            "Step 5, \"Select folder of output files\": the folder \"{dir}/out/new\" does not exist." },
    };
    for (const auto& c : cases) {
        RunWindow w;
        w.prepare();
        TForm1& f = *w.form;
        // Ticked before the case's step, so the other checks can pass and only the spoiled one
        // reports. The case "no field ticked" depends on this order too: its step takes the tick
        // away again.
        tick(list(f), "Palmyra Bottom");
        c.setUp(w);
        ModalAnswerer answerer;
        answerer.pressInMessageBox();
        control<QPushButton>(f, "BitBtn1")->click();
        const QString expected
            = QString(c.message).replace("{dir}", QString::fromStdString(w.home.dir().path().string()));
        // The whole list is compared, so exactly one message may appear. A second box, from a
        // later check or from a run that started anyway, would fail the case.
        QVERIFY2(answerer.texts == QStringList({ expected }),
            qPrintable(QString(c.name) + ": " + answerer.texts.join(" | ")));
        QCOMPARE(answerer.icons, QList<int>({ QMessageBox::Warning }));
        // The run did not start: nothing shown, nothing written.
        QVERIFY(control(f, "Label11")->isHidden());
        QVERIFY(control(f, "BitBtn1")->isEnabled());
        QCOMPARE(w.outputs(), std::vector<std::string> {});
        QVERIFY(w.close());
    }
}

void WindowRunTest::singleFieldRun()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    control<QRadioButton>(f, "RadioButton1")->click();
    edit(f, "Edit7")->setText("41.9");
    edit(f, "Edit8")->setText("-83.7");
    // The boxes take numbers with the locale's decimal mark, so the texts are retyped where that
    // is not a point. The file name below is then read from the boxes: "41.9, -83.7.wth" or "41,9,
    // -83,7.wth".
    if (QLocale().decimalPoint() != ".") {
        edit(f, "Edit7")->setText(QString("41") + QLocale().decimalPoint() + "9");
        edit(f, "Edit8")->setText(QString("-83") + QLocale().decimalPoint() + "7");
    }
    const std::string name
        = edit(f, "Edit7")->text().toStdString() + ", " + edit(f, "Edit8")->text().toStdString();
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "It is done" }));
    QCOMPARE(w.outputs(), std::vector<std::string> { name + ".wth" });
    QVERIFY(w.close());
}

void WindowRunTest::badDistance()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    edit(f, "Edit1")->setText("fifty");
    tick(list(f), "Palmyra Bottom");
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts.size(), 1);
    // Looks for the typed text in its quotation marks and leaves the rest of the sentence open;
    // the full wording for a bad distance is compared in checksBeforeTheRun.
    QVERIFY2(answerer.texts[0].contains("\"fifty\""), qPrintable(answerer.texts[0]));
    QVERIFY(control(f, "Label11")->isHidden());
    QVERIFY(control(f, "BitBtn1")->isEnabled());
    QCOMPARE(w.outputs(), std::vector<std::string> {});
    QVERIFY(w.close());
}

void WindowRunTest::refusedFolders_data()
{
    // The boxes' texts: "weather" and "out" stand for the prepared folders, "" for an empty box.
    QTest::addColumn<QString>("weather");
    QTest::addColumn<bool>("rainfall");
    QTest::addColumn<QString>("rainfallBox");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    const QString weatherStep = "Step 4a, \"Select folder of source weather files\"";
    const QString rainfallStep = "Step 4b, \"Select folder of source rainfall files\"";
    const QString outputStep = "Step 5, \"Select folder of output files\"";
    QTest::newRow("empty weather box") << "" << false << ""
                                       << "out" << weatherStep + ": the box is empty: choose a folder first.";
    QTest::newRow("empty output box") << "weather" << false << ""
                                      << "" << outputStep + ": the box is empty: choose a folder first.";
    QTest::newRow("empty rainfall box, option on")
        << "weather" << true << ""
        << "out" << rainfallStep + ": the box is empty: choose a folder first.";
    // "weather/../weather" leads to the weather folder by another spelling. Comparing the two
    // texts would miss it, so this row passes only if the window compares the folders themselves.
    // The "out/." of the next row does the same for the rainfall folder.
    QTest::newRow("output folder is the weather folder") << "weather" << false << ""
                                                         << "weather/../weather"
                                                         << outputStep + ": the folder is the folder of "
            + weatherStep + ", so its station files could be replaced. Choose another output folder.";
    QTest::newRow("output folder is the rainfall folder") << "weather" << true << "out"
                                                          << "out/."
                                                          << outputStep + ": the folder is the folder of "
            + rainfallStep + ", so its station files could be replaced. Choose another output folder.";
}

void WindowRunTest::refusedFolders()
{
    QFETCH(QString, weather);
    QFETCH(bool, rainfall);
    QFETCH(QString, rainfallBox);
    QFETCH(QString, output);
    QFETCH(QString, message);
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // An empty text stays empty. With the home folder put in front it would name an existing
    // folder, and the rows for empty boxes would test something else.
    auto folder = [&](const QString& text) {
        return text.isEmpty() ? text : QString::fromStdString(w.home.dir().folder()) + text;
    };
    control<QCheckBox>(f, "CheckBox1")->setChecked(rainfall);
    edit(f, "Edit4")->setText(folder(weather));
    edit(f, "Edit5")->setText(folder(rainfallBox));
    edit(f, "Edit6")->setText(folder(output));
    // Written after the window is prepared and before the click. It has the name of a station
    // file, so a run into this folder could replace or add to it; the folder must still list this
    // one entry afterwards.
    w.home.dir().write("out/TOLEDO.TXT", "kept");
    tick(list(f), "Palmyra Bottom");
    // Listed while the window is open and before the click, so a file the refused run left in the
    // settings folder would show as a difference.
    const auto settings = w.home.dir().list(".local/share/Sorrelby");
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ message }));
    // Nothing was run: no file written, the window as it was.
    QCOMPARE(w.outputs(), std::vector<std::string> { "TOLEDO.TXT" });
    QCOMPARE(w.home.dir().list("weather"), (std::vector<std::string> { "DETROIT.TXT", "TOLEDO.TXT" }));
    QCOMPARE(w.home.dir().list(".local/share/Sorrelby"), settings);
    QVERIFY(control(f, "Label11")->isHidden());
    QVERIFY(control(f, "BitBtn1")->isEnabled());
    QVERIFY(w.close());
}

void WindowRunTest::closeDuringRun()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    for (const char* name : { "Dundee North 80", "Palmyra Bottom", "Saline Creek" })
        tick(list(f), name);
    w.home.dir().write(".local/share/Sorrelby/temp.~", "work");
    CloseAfterFirstField closer(f);
    ModalAnswerer answerer; // would answer an end message; none must come
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    // The close waited for the field in progress, stopped the run and closed the window normally.
    QVERIFY(!f.isVisible());
    QVERIFY(!f.runActive());
    QCOMPARE(answerer.texts, QStringList());
    // The list runs in its sorted order, so "Dundee North 80" comes first of the three ticked. Its
    // file is complete and the other two fields were not begun.
    QCOMPARE(w.outputs(), std::vector<std::string> { "Dundee North 80.wth" });
    QVERIFY(w.home.dir().exists(".local/share/Sorrelby/Settings.stg"));
    QVERIFY(!w.home.dir().exists(".local/share/Sorrelby/temp.~"));
}

void WindowRunTest::csvFieldListRun()
{
    // A CSV list shows sorted like a workbook's; its fields are made from their own rows, and a name
    // given twice is refused on its later row, as on the command line.
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // The header is row 1, so Zeta is row 2 and the two Alphas are rows 3 and 4. The message
    // counts rows like this, and Alpha.wth must show latitude 42 from row 3, not 41 from row 4.
    const std::string csv = w.home.dir().write("fields.csv",
        "name,latitude,longitude\r\nZeta,41.856,-83.942\r\nAlpha,42.1,-83.5\r\nAlpha,41.0,-84.0\r\n");
    f.openFieldListBook(QString::fromStdString(csv));
    QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(csv));
    QCOMPARE(itemTexts(list(f)), QStringList({ "Alpha", "Alpha", "Zeta" }));
    control<QPushButton>(f, "BitBtn2")->click();
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "3 fields were processed" }));
    QCOMPARE(answerer.details,
        QStringList({ "Alpha: \"" + QString::fromStdString(csv)
            + "\" row 4: the name \"Alpha\" is already the name of row 3" }));
    QCOMPARE(w.outputs(), (std::vector<std::string> { "Alpha.wth", "Zeta.wth" }));
    QVERIFY(w.home.dir().read("out/Zeta.wth").rfind("Zeta, Lat(deg)=41", 0) == 0);
    QVERIFY(w.home.dir().read("out/Alpha.wth").rfind("Alpha, Lat(deg)=42", 0) == 0);

    // A workbook loaded afterwards takes the list's place.
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    QCOMPARE(list(f)->count(), 28);
    QVERIFY(w.close());
}

void WindowRunTest::progressNamesTheField()
{
    // While a run goes on, the bar says which of the ticked fields is in progress and the label beside
    // the time left names it; unticked items between them are not counted.
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    for (const char* name : { "Palmyra Bottom", "Dundee North 80" })
        tick(list(f), name);
    auto* bar = control<QProgressBar>(f, "ProgressBar1");
    QLabel* field = f.findChild<QLabel*>("Label19");
    QVERIFY(field);
    QVERIFY(field->isHidden());
    QStringList seen;
    QTimer watch;
    // Called whenever the run lets events through. It notes a state only when it differs from the
    // last one, so the result does not depend on how often the timer fires, as long as it fires
    // once in each state.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!field->isVisible())
            return;
        const QString now = bar->text() + " | " + field->text();
        if (seen.isEmpty() || seen.last() != now)
            seen << now;
    });
    watch.start(0);
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    watch.stop();
    QCOMPARE(answerer.texts, QStringList({ "2 fields were processed" }));
    // The first entry is the moment when the label is shown and both texts are still empty. Then
    // the fields come in list order, Dundee before Palmyra, although they were ticked the other
    // way round.
    QCOMPARE(seen, QStringList({ " | ", "1 of 2 | Dundee North 80", "2 of 2 | Palmyra Bottom" }));
    QVERIFY(field->isHidden());
    QVERIFY(w.close());
}
