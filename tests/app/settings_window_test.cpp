// Settings.stg and the folders, through the window's start and close.
#include "tests/app/window_test.h"
#include "tests/app/window_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

// Opens and closes the window in a home folder made for the test, and checks what it takes from
// the settings file and what it writes back. A typical test makes folders and a settings file,
// opens the window, looks at its boxes or size, closes it and reads the file again. That order
// matters: the file is applied during the start and written during the close. settings() takes
// just the lines a test cares about, counted from 1, while linesOf returns lines counted from 0.
void SettingsWindowTest::folders()
{
    Window w;
    w.open();
    const auto& folders = w.form->folders();
    const std::string home = w.home.dir().path().string();
    QCOMPARE(folders.startFolder, home + "/");
    QCOMPARE(folders.manualFile, home + "/User instruction.pdf");
    QCOMPARE(folders.documentsFolder, w.home.documentsFolder());
    QCOMPARE(folders.settingsFolder, w.home.settingsFolder());
    // The folder's path already ends in a slash, so file names are appended to it directly.
    QCOMPARE(folders.settingsFile, w.home.settingsFolder() + "Settings.stg");
    QCOMPARE(folders.tempFile, w.home.settingsFolder() + "temp.~");
    QVERIFY(w.close());
}

void SettingsWindowTest::firstStart()
{
    Window w;
    // The test's home must not bring the settings folder with it, or the check after open would
    // not show that the start creates it.
    QVERIFY(!std::filesystem::exists(w.home.settingsFolder()));
    w.open();
    QVERIFY(std::filesystem::is_directory(w.home.settingsFolder()));
    TForm1& f = *w.form;
    // Without a file the defaults apply: distance 50, rainfall option off, model option on. In a
    // file cut short the absent model option reads as 0 and is off instead.
    QCOMPARE(edit(f, "Edit1")->text(), QString("50"));
    QVERIFY(f.listMode());
    QCOMPARE(edit(f, "Edit4")->text(), QString());
    QVERIFY(!f.rainfallOption());
    QVERIFY(f.modelOption());
    w.show();
    const QSize outer = f.frameGeometry().size();
    // Plays the part of a work file left by the session, which the close has to delete.
    w.home.dir().write(".local/share/Sorrelby/temp.~", "work");
    QVERIFY(w.close());
    QCOMPARE(linesOf(w.home.readSettings()),
        linesOf(crlf({ std::to_string(outer.width()), std::to_string(outer.height()), "50", "", "", "0", "",
            "", "1", "0", "0", "0", "0" })));
    QVERIFY(!w.home.dir().exists(".local/share/Sorrelby/temp.~"));
}

void SettingsWindowTest::distanceLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("75") << "75"
                        << "75";
    QTest::newRow("075") << "075"
                         << "75";
    QTest::newRow("after a blank") << " 75"
                                   << "75";
    // An empty box is saved as an empty line; the next start finds no number there and shows the
    // default.
    QTest::newRow("empty box at close") << ""
                                        << "50";
    QTest::newRow("text in the box") << "far"
                                     << "50";
    // 7.5 is not cut to 7: the line holds no whole number, so the default takes its place.
    QTest::newRow("decimal") << "7.5"
                             << "50";
}

void SettingsWindowTest::distanceLine()
{
    // Whatever line 3 holds, the lines after it still apply.
    QFETCH(QString, line);
    QFETCH(QString, shown);
    Window w;
    const std::string weather = w.home.dir().makeFolder("weather");
    const std::string out = w.home.dir().makeFolder("out");
    // Rainfall option 1 and model option 0 are the opposite of what a start without a file gives,
    // so a line that was not applied cannot pass as a default.
    w.home.writeSettings(
        settings({ { 3, line.toStdString() }, { 5, weather }, { 6, "1" }, { 8, out }, { 9, "0" } }));
    w.open();
    TForm1& f = *w.form;
    QCOMPARE(edit(f, "Edit1")->text(), shown);
    QCOMPARE(edit(f, "Edit4")->text().toStdString(), weather);
    QVERIFY(f.rainfallOption());
    QCOMPARE(edit(f, "Edit6")->text().toStdString(), out);
    QVERIFY(!f.modelOption());
    // The box is written back as it stands.
    edit(f, "Edit1")->setText(line);
    QVERIFY(w.close());
    // The box's text is saved, not the parsed number: 075 is written back as 075, although the
    // start showed 75.
    QCOMPARE(QString::fromStdString(linesOf(w.home.readSettings()).at(2)), line);
}

void SettingsWindowTest::restoresEverything()
{
    Window w;
    // The folders have to exist before the start, since a saved path that is gone is dropped, as
    // missingFolderIsForgotten shows.
    const std::string weather = w.home.dir().makeFolder("weather");
    const std::string rain = w.home.dir().makeFolder("rain");
    const std::string out = w.home.dir().makeFolder("out");
    w.home.writeSettings(settings(
        { { 3, "60" }, { 4, sampleWorkbook() }, { 5, weather }, { 6, "1" }, { 7, rain }, { 8, out } }));
    w.open();
    TForm1& f = *w.form;
    QCOMPARE(edit(f, "Edit1")->text(), QString("60"));
    QCOMPARE(edit(f, "Edit2")->text().toStdString(), sampleWorkbook());
    // The saved workbook is opened during the start and not just named in its box, so the list
    // already has its 28 entries.
    QCOMPARE(list(f)->count(), 28);
    QCOMPARE(edit(f, "Edit3")->text(), QString());
    QCOMPARE(edit(f, "Edit4")->text().toStdString(), weather);
    QVERIFY(control<QCheckBox>(f, "CheckBox1")->isChecked());
    // These two follow the rainfall option, which is on here; rainfallFolderRestoredWhileOff
    // checks them with the option off.
    QVERIFY(control(f, "BitBtn7")->isEnabled());
    QVERIFY(control(f, "Edit5")->isEnabled());
    QCOMPARE(edit(f, "Edit5")->text().toStdString(), rain);
    QCOMPARE(edit(f, "Edit6")->text().toStdString(), out);
    QVERIFY(f.modelOption());
    QVERIFY(w.close());
    const auto lines = linesOf(w.home.readSettings());
    // A file of nine lines is read as it stands; the close adds the Tools menu's four lines, off.
    QCOMPARE(lines.size(), std::size_t(13));
    QCOMPARE(lines[9], std::string("0"));
    QCOMPARE(lines[10], std::string("0"));
    QCOMPARE(lines[11], std::string("0"));
    QCOMPARE(lines[12], std::string("0"));
    QCOMPARE(lines[2], std::string("60"));
    QCOMPARE(lines[3], sampleWorkbook());
    QCOMPARE(lines[4], weather);
    QCOMPARE(lines[5], std::string("1"));
    QCOMPARE(lines[6], rain);
    QCOMPARE(lines[7], out);
    QCOMPARE(lines[8], std::string("1"));
    QCOMPARE(lines[9], std::string("0"));
}

void SettingsWindowTest::exportTogglesKept()
{
    Window w;
    std::vector<std::string> lines = linesOf(settings({}));
    lines.push_back("0"); // the run report
    lines.push_back("1");
    lines.push_back("0");
    lines.push_back("1"); // the CSV file
    w.home.writeSettings(crlf(lines));
    w.open();
    auto* dssat = w.form->findChild<QAction*>("ExportDSSAT1");
    auto* apsim = w.form->findChild<QAction*>("ExportAPSIM1");
    auto* csv = w.form->findChild<QAction*>("ExportCSV1");
    QVERIFY(dssat->isChecked());
    QVERIFY(!apsim->isChecked());
    QVERIFY(csv->isChecked());
    // Each trigger flips its action, so 1, 0, 1 in the file becomes 0, 1, 0 at the close, and both
    // directions are covered.
    dssat->trigger();
    apsim->trigger();
    csv->trigger();
    QVERIFY(w.close());
    lines = linesOf(w.home.readSettings());
    QCOMPARE(lines.size(), std::size_t(13));
    QCOMPARE(lines[10], std::string("0"));
    QCOMPARE(lines[11], std::string("1"));
    QCOMPARE(lines[12], std::string("0"));
}

void SettingsWindowTest::missingFolderIsForgotten()
{
    Window w;
    // Only forms a path and creates nothing, so the folder named here does not exist.
    const std::string gone = w.home.dir().file("moved away");
    w.home.writeSettings(
        settings({ { 4, w.home.dir().file("gone.xlsx") }, { 5, gone }, { 7, gone }, { 8, gone } }));
    w.open();
    TForm1& f = *w.form;
    // The workbook and the three folders are treated alike: a path that is gone leaves its box
    // empty. The name is passed as the message, so a failure tells which box it was.
    for (const char* name : { "Edit2", "Edit4", "Edit5", "Edit6" })
        QVERIFY2(edit(f, name)->text().isEmpty(), name);
    QVERIFY(w.close());
    const auto lines = linesOf(w.home.readSettings());
    // The close writes the boxes as they stand, so the old paths are gone from the file too and
    // not just hidden for this session.
    for (int line : { 4, 5, 7, 8 })
        QVERIFY(lines.at(line - 1).empty());
}

void SettingsWindowTest::rainfallFolderRestoredWhileOff()
{
    Window w;
    const std::string rain = w.home.dir().makeFolder("rain");
    w.home.writeSettings(settings({ { 6, "0" }, { 7, rain } }));
    w.open();
    TForm1& f = *w.form;
    // The path is restored even with the option off; only the controls are disabled, so a saved
    // folder is not lost while it is unused.
    QCOMPARE(edit(f, "Edit5")->text().toStdString(), rain);
    QVERIFY(!edit(f, "Edit5")->isEnabled());
    QVERIFY(!control(f, "BitBtn7")->isEnabled());
    QVERIFY(w.close());
}

void SettingsWindowTest::fileCutShort()
{
    Window w;
    // Only width and height are present. The other numbers read as 0 and not as absent, so the
    // distance shows 0 instead of 50 and the model option is off instead of on.
    w.home.writeSettings(crlf({ "0", "0" }));
    w.open();
    TForm1& f = *w.form;
    QCOMPARE(edit(f, "Edit1")->text(), QString("0"));
    QVERIFY(!f.rainfallOption());
    QVERIFY(!f.modelOption());
    // A design size of 0 leaves the window at its design size.
    w.show();
    QCOMPARE(f.centralWidget()->size(), designClient);
    // The button's place at the design size, which would differ if the layout had been scaled by
    // the saved 0.
    QCOMPARE(control(f, "BitBtn1")->geometry(), QRect(65, 495, 212, 25));
    QVERIFY(w.close());
}

void SettingsWindowTest::windowSize_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("opened"); // "saved", "design" or "screen"
    QTest::newRow("saved") << "700"
                           << "520"
                           << "saved";
    QTest::newRow("zero") << "0"
                          << "0"
                          << "design";
    QTest::newRow("negative") << "-862"
                              << "-630"
                              << "design";
    // Positive numbers, but too small to open at, so they are treated like zero and negative
    // sizes.
    QTest::newRow("tiny") << "20"
                          << "15"
                          << "design";
    // One bad line spoils the pair: 520 alone would be a good height, yet the design size is used
    // for both.
    QTest::newRow("width not a number") << "wide"
                                        << "520"
                                        << "design";
    QTest::newRow("height empty") << "700"
                                  << ""
                                  << "design";
    // A size beyond the screen is brought down to the screen's available area, not replaced by the
    // design size.
    QTest::newRow("huge") << "100000"
                          << "100000"
                          << "screen";
}

void SettingsWindowTest::windowSize()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, opened);
    Window w;
    w.home.writeSettings(settings({ { 1, width.toStdString() }, { 2, height.toStdString() } }));
    w.open();
    w.show();
    TForm1& f = *w.form;
    // The saved and screen cases compare the outer size with the frame, the design case the area
    // inside the window.
    if (opened == "saved")
        QCOMPARE(f.frameGeometry().size(), QSize(width.toInt(), height.toInt()));
    else if (opened == "screen")
        QCOMPARE(f.frameGeometry().size(), f.screen()->availableGeometry().size());
    else
        QCOMPARE(f.centralWidget()->size(), designClient);
    // Whatever the size, the re-placing has run over the scaled layout.
    QVERIFY(f.centralWidget()->width() > 0);
    // The gap stays at 5 pixels at each size. If the box were merely scaled with the rest, the gap
    // would scale too.
    QCOMPARE(control(f, "Edit1")->x(), control(f, "Label4")->x() + control(f, "Label4")->width() + 5);
    QVERIFY(w.close());
}

void SettingsWindowTest::sizeSteadyOverRestarts()
{
    // Each close writes the size the next start opens at: ten sessions, one size.
    Window w;
    w.open();
    w.show();
    // What the frame adds to the outer size, known once the window is shown. resize() sets the
    // size without the frame, so taking this off 700 by 520 makes the outer size come out at
    // exactly that.
    const QSize frame = w.form->frameGeometry().size() - w.form->size();
    w.form->resize(QSize(700, 520) - frame);
    // The window system may apply the new size later, so the comparison is repeated until it holds
    // or time runs out. A close before that could save the old size.
    QTRY_COMPARE(w.form->frameGeometry().size(), QSize(700, 520));
    QVERIFY(w.close());
    // Saving the inner size and restoring it as the outer one would change the window by its frame
    // at each start. Ten rounds make even a small drift show.
    for (int session = 0; session < 10; ++session) {
        w.open();
        w.show();
        QCOMPARE(w.form->frameGeometry().size(), QSize(700, 520));
        QVERIFY(w.close());
        const auto lines = linesOf(w.home.readSettings());
        QCOMPARE(lines.at(0), std::string("700"));
        QCOMPARE(lines.at(1), std::string("520"));
    }
}

void SettingsWindowTest::enlargedWindowWritesItsSize()
{
    // The outer size, frame included, is written, and the next start opens at it.
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    const QSize frame = f.frameGeometry().size() - f.size();
    f.resize(QSize(780, 580) - frame);
    QTRY_COMPARE(f.frameGeometry().size(), QSize(780, 580));
    QVERIFY(w.close());
    const auto lines = linesOf(w.home.readSettings());
    QCOMPARE(lines.at(0), std::string("780"));
    QCOMPARE(lines.at(1), std::string("580"));

    // The same home folder is used again, so this start reads the file the close has just written.
    w.open();
    w.show();
    QCOMPARE(w.form->frameGeometry().size(), QSize(780, 580));
    QVERIFY(w.close());
}

void SettingsWindowTest::noWorkbookAtSavedPath()
{
    // A saved path whose file exists but is no workbook: its message during start-up, then the rest.
    Window w;
    const std::string text = w.home.dir().write("fields.xlsx", "not a workbook");
    const std::string out = w.home.dir().makeFolder("out");
    w.home.writeSettings(settings({ { 4, text }, { 8, out } }));
    ModalAnswerer answerer;
    // Prepared before open, because the message box comes up inside the start and waits there for
    // an answer.
    answerer.pressInMessageBox();
    w.open();
    // The list is compared whole, so a second message about the same path would fail the test as
    // well.
    QCOMPARE(answerer.texts, QStringList({ "Sorry, Can't open field list file." }));
    // No list is shown, so the path box names none.
    QCOMPARE(edit(*w.form, "Edit2")->text(), QString());
    QCOMPARE(edit(*w.form, "Edit6")->text().toStdString(), out);
    QVERIFY(w.close());
}

void SettingsWindowTest::unwritableSettingsStillCloses()
{
    Window w;
    w.open();
    w.show();
    // The file's name taken by a folder: writing fails whoever runs the test.
    std::filesystem::create_directories(w.home.settingsFile());
    // This work file must be removed even though the settings cannot be written.
    w.home.dir().write(".local/share/Sorrelby/temp.~", "work");
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    // The failed write shows one message, answered by the answerer above, and the close still goes
    // through.
    QVERIFY(w.close());
    QCOMPARE(answerer.texts.size(), 1);
    QCOMPARE(answerer.texts[0],
        QString("cannot write \"%1\": Is a directory").arg(QString::fromStdString(w.home.settingsFile())));
    QVERIFY(!w.form->isVisible());
    QVERIFY(!w.home.dir().exists(".local/share/Sorrelby/temp.~"));
}

void SettingsWindowTest::runReportToggleKept()
{
    Window w;
    // Joins a tenth line, the run report, to the nine older ones; the three exports have no line
    // in this file.
    w.home.writeSettings(settings({}) + crlf({ "1" }));
    w.open();
    QAction* toggle = w.form->findChild<QAction*>("RunReport1");
    // Ends the test if the action is not found, before the pointer is used.
    QVERIFY(toggle);
    QVERIFY(toggle->isChecked());
    toggle->setChecked(false);
    QVERIFY(w.close());
    const auto lines = linesOf(w.home.readSettings());
    QCOMPARE(lines.size(), std::size_t(13));
    // The line was 1 at the start, so a 0 here shows that the close saves the action's state and
    // not the value it had read.
    QCOMPARE(lines[9], std::string("0"));
}
