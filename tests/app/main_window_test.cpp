// The main window's look and keys: controls at design, fonts, focus, modes, icon, manual, resizing.
#include "tests/app/window_test.h"
#include "tests/app/window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

// Checks the main window from outside, through its controls' object names, against tables of
// expected values. A test opens a Window, takes the form from it, drives it by clicks, keys or
// direct calls, and mostly ends by checking that it closes. Some tests never show the window,
// since geometry, text, palette and enabled state can be read without it; those on focus,
// shortcuts and resizing show it first. The application's palette and the program's folder outlast
// a single window, so the tests that change them put them back.
void MainWindowTest::controlsAtDesign()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    QCOMPARE(f.windowTitle(), QString("Sorrelby"));

    // One control as it stands before any resize or choice: place and size in pixels, caption or
    // content, and its two states.
    struct Row {
        const char* name;
        QRect geometry;
        const char* text; // null: no text to compare
        bool enabled;
        bool hidden;
    };
    // The window starts in list mode, so the latitude and longitude controls are disabled. BitBtn7
    // and Edit5 are disabled while CheckBox1 is unticked. The Abort button, the progress bar and
    // the time labels are hidden.
    const Row rows[] = {
        { "Label1", { 20, 6, 505, 15 },
            "To interpolate weather data for a selected field using data of three nearest weather stations",
            true, false },
        { "Label3", { 20, 46, 39, 15 }, "Step 1: ", true, false },
        { "Label4", { 65, 46, 283, 15 }, "Maximum field-to-station distance for interpolation", true, false },
        { "Edit1", { 368, 42, 41, 22 }, "50", true, false },
        { "Label5", { 414, 46, 30, 15 }, "miles", true, false },
        { "Label7", { 20, 75, 39, 15 }, "Step 2: ", true, false },
        { "RadioButton2", { 65, 76, 118, 17 }, "For a list of fields", true, false },
        { "BitBtn4", { 190, 75, 212, 25 }, "Select field list file (in Excel)", true, false },
        { "Edit2", { 407, 75, 423, 22 }, "", true, false },
        { "RadioButton1", { 65, 106, 114, 17 }, "For a single field", true, false },
        { "Label15", { 203, 109, 43, 15 }, "Latitude", false, false },
        { "Edit7", { 252, 105, 54, 22 }, "40", false, false },
        { "Label16", { 192, 130, 53, 15 }, "Longitude", false, false },
        { "Edit8", { 252, 128, 54, 22 }, "-100", false, false },
        { "Label17", { 315, 109, 504, 28 },
            "(Both in decimal degree. Longitude must be a negative value for western hemisphere, while "
            "latitude must be a negative value for southern hemisphere) ",
            false, false },
        { "Label8", { 20, 169, 39, 15 }, "Step 3: ", true, false },
        { "Label2", { 65, 170, 124, 15 }, "Select fields of interest", true, false },
        { "Edit3", { 200, 169, 25, 21 }, "", true, false },
        { "BitBtn2", { 650, 164, 81, 20 }, "Check all", true, false },
        { "BitBtn3", { 744, 164, 81, 20 }, "Uncheck all", true, false },
        { "CheckListBox1", { 65, 185, 760, 95 }, nullptr, true, false },
        { "Label9", { 13, 303, 46, 15 }, "Step 4a: ", true, false },
        { "BitBtn6", { 65, 301, 212, 25 }, "Select folder of source weather files", true, false },
        { "Edit4", { 286, 304, 539, 22 }, "", true, false },
        { "CheckBox1", { 65, 341, 60, 17 }, "optional ", true, false },
        { "Label12", { 13, 357, 46, 15 }, "Step 4b: ", true, false },
        { "BitBtn7", { 65, 357, 212, 25 }, "Select folder of source rainfall files", false, false },
        { "Edit5", { 286, 358, 539, 22 }, "", false, false },
        { "Label13", { 20, 412, 39, 15 }, "Step 5: ", true, false },
        { "BitBtn8", { 65, 412, 212, 25 }, "Select folder of output files", true, false },
        { "Edit6", { 286, 412, 539, 22 }, "", true, false },
        { "CheckBox2", { 67, 478, 166, 17 }, "Output for Pellory/Wendrel models ", true, false },
        { "Label14", { 20, 495, 39, 15 }, "Step 6: ", true, false },
        { "BitBtn1", { 65, 495, 212, 25 }, "Process...", true, false },
        { "BitBtn5", { 284, 495, 48, 18 }, "Abort", true, true },
        { "ProgressBar1", { 284, 511, 48, 11 }, nullptr, true, true },
        { "Label11", { 335, 508, 100, 14 }, "Time left (mm:ss): ", true, true },
        { "Label10", { 437, 508, 42, 14 }, "", true, true },
        { "Label6", { 67, 528, 375, 14 },
            "For multiple fields, output weather files are named after field names.", true, false },
        { "Label18", { 67, 544, 424, 14 },
            "For a single field, the output file is named after latitude and longitude values.", true,
            false },
    };
    for (const Row& row : rows) {
        QWidget* c = control(f, row.name);
        const QString where = row.name;
        if (where == "Label17") // grown to its two lines where the font needs more than 28 pixels
            QVERIFY(c->geometry()
                == QRect(row.geometry.topLeft(), QSize(504, std::max(28, c->heightForWidth(504)))));
        else if (where == "CheckBox2") // grown to its caption
            QVERIFY(c->geometry()
                == QRect(row.geometry.topLeft(), QSize(std::max(166, c->sizeHint().width()), 17)));
        else
            QVERIFY2(c->geometry() == row.geometry, qPrintable(where));
        // The control's name is the failure message, since the line number would be the same for
        // every row.
        QVERIFY2(c->isEnabled() == row.enabled, qPrintable(where));
        // isHidden() reads the control's own state. isVisible() would also depend on whether the
        // window itself is on screen.
        QVERIFY2(c->isHidden() == row.hidden, qPrintable(where));
        // Null skips the comparison, as for the check list and the progress bar. An empty string
        // is different: it demands an empty text, as for Edit2.
        if (!row.text)
            continue;
        // The three kinds of control share no text() in a common base class. QAbstractButton
        // covers push buttons, radio buttons and check boxes alike.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(c))
            text = label->text();
        else if (auto* line = qobject_cast<QLineEdit*>(c))
            text = line->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(c))
            text = button->text();
        QCOMPARE(text, QString::fromUtf8(row.text));
    }
    QVERIFY(control<QRadioButton>(f, "RadioButton2")->isChecked());
    QVERIFY(!control<QRadioButton>(f, "RadioButton1")->isChecked());
    QVERIFY(!control<QCheckBox>(f, "CheckBox1")->isChecked());
    QVERIFY(control<QCheckBox>(f, "CheckBox2")->isChecked());
    // Edit2 and Edit3 only display what the program puts there, while a folder may also be typed
    // into Edit4.
    QVERIFY(edit(f, "Edit2")->isReadOnly());
    QVERIFY(edit(f, "Edit3")->isReadOnly());
    QVERIFY(!edit(f, "Edit4")->isReadOnly());
    QCOMPARE(edit(f, "Edit1")->alignment(), Qt::AlignCenter);
    QVERIFY(control<QLabel>(f, "Label17")->wordWrap());
    // Tests the one flag, because a label's alignment also holds a vertical part. Edit1 above is
    // compared whole.
    QVERIFY(control<QLabel>(f, "Label3")->alignment() & Qt::AlignRight);
    QCOMPARE(list(f)->count(), 0);
    // The resize test relies on the same seven columns when it works out the grid's width.
    QCOMPARE(list(f)->columns(), 7);

    // One Tools menu: opening a field list, the station check and the run report, the three
    // exports, off, the validation, the import and the last run's results, and Quit, each group
    // after a separator; then the Help menu with its two items. Every menu and item has its own
    // Alt letter.
    const auto menus = f.menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), QString("&Tools"));
    QCOMPARE(menus[0]->menu()->objectName(), QString("Tools1"));
    const auto tools = menus[0]->menu()->actions();
    // The count includes four separators, so there are eleven items. A wrong count ends the test
    // here, before the indexes below could run past the end.
    QCOMPARE(tools.size(), 15);
    QCOMPARE(tools[0]->objectName(), QString("OpenFieldList1"));
    QCOMPARE(tools[0]->text(), QString("&Open field list..."));
    QCOMPARE(tools[0]->shortcut(), QKeySequence("Ctrl+O"));
    QVERIFY(tools[1]->isSeparator());
    QCOMPARE(tools[2]->text(), QString("&Check station folders..."));
    QCOMPARE(tools[3]->text(), QString("Write a run &report"));
    QVERIFY(tools[4]->isSeparator());
    QCOMPARE(tools[5]->objectName(), QString("ExportDSSAT1"));
    QCOMPARE(tools[5]->text(), QString("Export &DSSAT weather file (.WTH)"));
    QCOMPARE(tools[6]->objectName(), QString("ExportAPSIM1"));
    QCOMPARE(tools[6]->text(), QString("Export &APSIM weather file (.met)"));
    QCOMPARE(tools[7]->objectName(), QString("ExportCSV1"));
    // The Alt letter is S because C belongs to "Check station folders" and V to "Validate station
    // network".
    QCOMPARE(tools[7]->text(), QString("Export C&SV file (.csv)"));
    // These four are switches that start off; the other items act at once when chosen.
    for (QAction* toggle : { tools[3], tools[5], tools[6], tools[7] })
        QVERIFY(toggle->isCheckable() && !toggle->isChecked());
    QVERIFY(tools[8]->isSeparator());
    QCOMPARE(tools[9]->objectName(), QString("ValidateStationNetwork1"));
    QCOMPARE(tools[9]->text(), QString("&Validate station network..."));
    QCOMPARE(tools[10]->objectName(), QString("ImportStationRecords1"));
    QCOMPARE(tools[10]->text(), QString("&Import station records..."));
    QCOMPARE(tools[11]->objectName(), QString("MapOfFieldsAndStations1"));
    QCOMPARE(tools[11]->text(), QString("&Map of fields and stations"));
    QCOMPARE(tools[12]->objectName(), QString("ResultsOfTheLastRun1"));
    QCOMPARE(tools[12]->text(), QString("Results of the &last run"));
    // No run has been made in this window, so there are no results to show.
    QVERIFY(!tools[12]->isEnabled());
    QVERIFY(tools[13]->isSeparator());
    QCOMPARE(tools[14]->objectName(), QString("Quit1"));
    QCOMPARE(tools[14]->text(), QString("&Quit"));
    QCOMPARE(tools[14]->shortcut(), QKeySequence("Ctrl+Q"));
    // Searches the whole form, so a second menu of the same name would be found even outside the
    // menu bar.
    QCOMPARE(f.findChildren<QMenu*>("Tools1").size(), 1);
    QCOMPARE(menus[1]->text(), QString("&Help"));
    const auto items = menus[1]->menu()->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->objectName(), QString("usermanual1"));
    QCOMPARE(items[0]->text(), QString("&User instruction"));
    QCOMPARE(items[0]->shortcut(), QKeySequence("F1"));
    QCOMPARE(items[1]->objectName(), QString("AboutSorrelby1"));
    QCOMPARE(items[1]->text(), QString("&About Sorrelby"));
    QVERIFY(w.close());
}

void MainWindowTest::fontsAndColours()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    // The pixel size is compared exactly. The calibri flag says whether Calibri is among the
    // families asked for, which is false for CheckBox2 alone.
    struct Row {
        const char* name;
        int pixels;
        bool calibri;
    };
    const Row rows[] = {
        { "Label3", 13, true },
        { "Label4", 13, true },
        { "RadioButton1", 13, true },
        { "BitBtn1", 13, true },
        { "BitBtn4", 13, true },
        { "Edit1", 12, true },
        { "CheckListBox1", 12, true },
        { "CheckBox1", 12, true },
        { "Label17", 12, true },
        { "Label6", 12, true },
        { "Label11", 12, true },
        { "BitBtn2", 11, true },
        { "BitBtn5", 11, true },
        { "Edit3", 11, true },
        { "CheckBox2", 11, false },
    };
    for (const Row& row : rows) {
        // This is the font asked for. Which face the system really supplies is known to QFontInfo,
        // asked below.
        const QFont font = control(f, row.name)->font();
        QVERIFY2(font.pixelSize() == row.pixels, row.name);
        QVERIFY2(font.families().contains("Calibri") == row.calibri, row.name);
        // Calibri resolves to its metric-compatible face where Calibri itself is missing.
        if (row.calibri)
            QVERIFY2(
                QFontInfo(font).family() == "Carlito" || QFontInfo(font).family() == "Calibri", row.name);
    }
    QVERIFY(control(f, "Label1")->font().bold());
    QVERIFY(control(f, "CheckBox1")->font().italic());
    QVERIFY(control(f, "BitBtn5")->font().bold());
    // The form's own font is Tahoma at 11 pixels; the controls that use Calibri set it for
    // themselves.
    QCOMPARE(f.font().pixelSize(), 11);
    QVERIFY(f.font().families().contains("Tahoma"));

    const QColor blue(0, 0, 255), red(255, 0, 0);
    for (const char* name : { "Label3", "Label7", "Label8", "Label9", "Label12", "Label13", "Label14" })
        QVERIFY2(control(f, name)->palette().color(QPalette::Active, QPalette::WindowText) == blue, name);
    QCOMPARE(control(f, "BitBtn1")->palette().color(QPalette::Active, QPalette::ButtonText), blue);
    QCOMPARE(control(f, "BitBtn5")->palette().color(QPalette::Active, QPalette::ButtonText), red);
    QCOMPARE(control(f, "Label11")->palette().color(QPalette::Active, QPalette::WindowText), red);
    QCOMPARE(control(f, "Label10")->palette().color(QPalette::Active, QPalette::WindowText), red);
    // A disabled step label greys like any other.
    QVERIFY(control(f, "Label8")->palette().color(QPalette::Disabled, QPalette::WindowText) != blue);
    QVERIFY(w.close());
}

void MainWindowTest::focusOrderAndStart()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    // The order in which Tab reaches these controls, starting from the check list. Radio buttons
    // and disabled controls are listed too, since the chain holds widgets whether or not they can
    // take the focus at the moment.
    const QStringList order = { "CheckListBox1", "BitBtn1", "BitBtn2", "BitBtn3", "Edit1", "BitBtn4", "Edit2",
        "Edit3", "BitBtn5", "CheckBox1", "BitBtn6", "BitBtn7", "Edit4", "Edit5", "BitBtn8", "Edit6",
        "RadioButton1", "RadioButton2", "Edit7", "Edit8", "CheckBox2" };
    QStringList chain;
    QWidget* start = list(f);
    QWidget* at = start;
    // The chain is a ring, so the walk ends on coming back to its start. The test has to stand at
    // the bottom: at the top it would be true at once and nothing would be collected.
    do {
        // The ring also runs through labels and inner widgets, which are passed over. A listed
        // control that is missing or out of place still shows in the comparison.
        if (order.contains(at->objectName()))
            chain << at->objectName();
        at = at->nextInFocusChain();
    } while (at != start);
    QCOMPARE(chain, order);

    w.show();
    // focusWidget() gives the form's own focus, even if another window is active. The cast gives
    // both sides the same type, which QCOMPARE requires.
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(list(f)));
    QVERIFY(control<QPushButton>(f, "BitBtn2")->isDefault());
    QVERIFY(w.close());
}

void MainWindowTest::modeSwitching()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    tick(list(f), "1207");
    tick(list(f), "Saline Creek");
    // Calls the click handler directly to bring the count in Edit3 up to date: two ticked fields
    // give "2".
    f.CheckListBox1Click();
    QCOMPARE(edit(f, "Edit3")->text(), QString("2"));
    edit(f, "Edit3")->setText("stale"); // the switch must not recount

    // The two sets are opposites: whichever mode is on, one is enabled and the other disabled.
    const char* single[] = { "Edit7", "Edit8", "Label15", "Label16", "Label17" };
    const char* listControls[]
        = { "BitBtn4", "Edit2", "Label8", "Label2", "CheckListBox1", "BitBtn2", "BitBtn3" };
    // Taken from the form as the two expected backgrounds: a coordinate line has the normal edit
    // colour in single mode and the button colour in list mode, so that it looks switched off.
    const QColor window = f.palette().color(QPalette::Base);
    const QColor buttonFace = f.palette().color(QPalette::Button);

    // The second round starts from the state the first one left, so a switch that works once but
    // doesn't restore everything is found.
    for (int round = 0; round < 2; ++round) {
        control<QRadioButton>(f, "RadioButton1")->click();
        QVERIFY(!f.listMode());
        for (const char* name : single)
            QVERIFY2(control(f, name)->isEnabled(), name);
        for (const char* name : listControls)
            QVERIFY2(!control(f, name)->isEnabled(), name);
        QCOMPARE(edit(f, "Edit7")->palette().color(QPalette::Base), window);

        control<QRadioButton>(f, "RadioButton2")->click();
        QVERIFY(f.listMode());
        for (const char* name : single)
            QVERIFY2(!control(f, name)->isEnabled(), name);
        for (const char* name : listControls)
            QVERIFY2(control(f, name)->isEnabled(), name);
        QCOMPARE(edit(f, "Edit8")->palette().color(QPalette::Base), buttonFace);
    }
    // Switching modes must not lose anything: the 28 fields of the workbook, the two ticks, the
    // text in Edit3 and the default coordinates are as before.
    QCOMPARE(list(f)->count(), 28);
    QCOMPARE(checkedTexts(list(f)), QStringList({ "1207", "Saline Creek" }));
    QCOMPARE(edit(f, "Edit3")->text(), QString("stale"));
    QCOMPARE(edit(f, "Edit7")->text(), QString("40"));
    QCOMPARE(edit(f, "Edit8")->text(), QString("-100"));
    QVERIFY(w.close());
}

void MainWindowTest::darkPaletteContrast()
{
    // Relative luminance, from 0 for black to 1 for white. Each channel is first turned from its
    // stored value into linear light, then weighted, with green counting most and blue least.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The lighter colour goes on top, so the order of the arguments doesn't matter and the result
    // is at least 1. Pure blue on the dark grey 2b2b2b gives (0.072 + 0.05) / (0.024 + 0.05),
    // about 1.6, far below the 4.5 asked for below. The dark window therefore needs a lighter
    // blue.
    auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    // Only the three background roles and the three text roles differ from the light palette; the
    // rest is shared.
    for (auto role : { QPalette::Window, QPalette::Button, QPalette::Base })
        dark.setColor(role, QColor(0x2b, 0x2b, 0x2b));
    for (auto role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        dark.setColor(role, QColor(0xee, 0xee, 0xee));

    for (const bool isDark : { false, true }) {
        // Set before the window is built, so that the form finds this palette when it chooses its
        // blues.
        QApplication::setPalette(isDark ? dark : light);
        Window w;
        w.open();
        TForm1& f = *w.form;
        for (const char* name : { "Label3", "Label7", "Label8", "Label9", "Label12", "Label13", "Label14" }) {
            const QColor text = control(f, name)->palette().color(QPalette::Active, QPalette::WindowText);
            if (isDark)
                QVERIFY2(contrast(text, dark.color(QPalette::Window)) >= 4.5, name);
            else
                QCOMPARE(text, QColor(0, 0, 255));
        }
        const QColor caption = control(f, "BitBtn1")->palette().color(QPalette::Active, QPalette::ButtonText);
        if (isDark) {
            QVERIFY(contrast(caption, dark.color(QPalette::Button)) >= 4.5);
            // A grey or white caption would pass the contrast check, but its blue and red are
            // equal and it would fail here.
            QVERIFY(caption.blue() > caption.red()); // still a blue
        } else {
            QCOMPARE(caption, QColor(0, 0, 255));
        }
        QVERIFY(w.close());
    }
    // The palette belongs to the application, so windows opened by later tests would otherwise be
    // dark.
    QApplication::setPalette(light);
}

void MainWindowTest::userManualBesideTheProgram()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    QAction* menuItem = f.findChild<QAction*>("usermanual1");
    QVERIFY(menuItem);
    // A manual in the working folder is not the one looked for.
    w.home.dir().write("User instruction.pdf", "%PDF-1.4");
    const QString beside = QCoreApplication::applicationDirPath() + "/User instruction.pdf";
    // The first half needs the manual to be absent; a copy already there would open instead of
    // giving the message.
    QVERIFY(!QFileInfo::exists(beside));
    {
        // The block ends the answerer's life before the manual is opened further down. Its answer
        // is queued before the trigger because the message box is modal.
        ModalAnswerer answerer;
        answerer.pressInMessageBox();
        menuItem->trigger();
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(
            answerer.texts[0].startsWith("The user manual \"User instruction.pdf\" was not found beside the "
                                         "program ("
                + QCoreApplication::applicationDirPath() + ")"),
            qPrintable(answerer.texts[0]));
    }
    {
        // Leaving the block closes the file, so its content is on disk before the menu item looks
        // for it.
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    // Has to exist before the trigger to catch the address that the menu item opens.
    UrlRecorder urls;
    menuItem->trigger();
    // Removed before the comparison, so a failure there doesn't leave the file behind. It would
    // upset the next run of this test and the F1 check in keyboardShortcuts().
    QFile::remove(beside);
    QCOMPARE(urls.paths, QStringList({ beside }));
    QVERIFY(w.close());
}

void MainWindowTest::windowIcon()
{
    Window w;
    w.open();
    // A null icon is what a missing or unreadable image would leave.
    QVERIFY(!w.form->windowIcon().isNull());
    QVERIFY(w.close());
}

void MainWindowTest::keyboardShortcuts()
{
    // Ctrl+O opens the field list dialog in list mode only, F1 the manual, Ctrl+Q closes the window.
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.activateWindow();
    // Shortcuts act in the active window, and activation may take a while, so the test waits for
    // it before sending keys. It does so again after each dialog, which takes the activation away.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    ModalAnswerer answerer;
    QString opened;
    answerer.then([&](QWidget* modal) {
        opened = modal->metaObject()->className();
        // Escape is sent from a timer, once the callback has returned and the dialog's own loop is
        // running.
        QTimer::singleShot(0, modal, [modal] { QTest::keyClick(modal, Qt::Key_Escape); });
    });
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    // The class name is kept as text because the dialog may be gone by now.
    QCOMPARE(opened, QString("QFileDialog"));
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    // In single mode the field list button is off, and the shortcut has to be off with it.
    control<QRadioButton>(f, "RadioButton1")->click();
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    // Gives a wrongly opened dialog time to appear before the next line looks for one.
    QTest::qWait(50);
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    // The manual is not beside the test program: the message says so.
    answerer.pressInMessageBox();
    QTest::keyClick(&f, Qt::Key_F1);
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts[0].startsWith("The user manual"), qPrintable(answerer.texts[0]));

    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    // The window may close a little after the key, so this check is repeated until it holds or
    // times out. The settings file is written in the course of closing, which is why it is looked
    // for last and no w.close() follows.
    QTRY_VERIFY(!f.isVisible());
    QVERIFY(QFileInfo::exists(QString::fromStdString(w.home.settingsFile())));
}

void MainWindowTest::replacingAfterResize_data()
{
    // The size of the area below the menu bar. The rows cover the design size, growth, shrinking,
    // and shapes where width and height change by different factors.
    QTest::addColumn<QSize>("client");
    QTest::newRow("design") << designClient;
    QTest::newRow("larger") << QSize(1269, 858);
    QTest::newRow("smaller") << QSize(600, 430);
    QTest::newRow("wide and low") << QSize(1100, 400);
    QTest::newRow("odd") << QSize(777, 555);
}

void MainWindowTest::replacingAfterResize()
{
    QFETCH(QSize, client);
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    QWidget* area = f.centralWidget();
    // The form's height includes the menu bar, so that is added to leave the wanted size for the
    // central area.
    f.resize(client.width(), client.height() + f.menuBar()->height());
    QTRY_COMPARE(area->size(), client);
    // Lets events still queued after the resize run, so that the controls are read in their final
    // places.
    QTest::qWait(0);

    // The edge is x plus width, the first pixel after the control. QRect::right() would give one
    // less.
    auto right = [&](const char* name) { return control(f, name)->x() + control(f, name)->width(); };
    auto bottom = [&](const char* name) { return control(f, name)->y() + control(f, name)->height(); };
    // These controls follow their neighbour at a fixed gap that doesn't grow with the window. With
    // Label4 at its design place it ends at 65 + 283 = 348, so Edit1 belongs at 353 and not at the
    // 368 it has before a resize.
    QCOMPARE(control(f, "Edit1")->x(), right("Label4") + 5);
    QCOMPARE(control(f, "Label5")->x(), right("Edit1") + 3);
    QCOMPARE(control(f, "Edit2")->x(), right("BitBtn4") + 5);
    QCOMPARE(control(f, "Edit3")->x(), right("Label2") + 5);
    QCOMPARE(control(f, "Label10")->x(), right("Label11") + 3);
    // The edit lines stand one pixel above their button's lower edge at any of the sizes, whatever
    // their heights.
    QCOMPARE(bottom("Edit2"), bottom("BitBtn4") - 1);
    QCOMPARE(bottom("Edit4"), bottom("BitBtn6") - 1);
    QCOMPARE(bottom("Edit5"), bottom("BitBtn7") - 1);
    QCOMPARE(bottom("Edit6"), bottom("BitBtn8") - 1);

    // Everything else follows the window's size in proportion, fonts as far as both directions allow.
    const double sx = double(client.width()) / designClient.width();
    const double sy = double(client.height()) / designClient.height();
    struct Row {
        const char* name;
        QRect design;
        int font;
    };
    const Row rows[] = {
        { "BitBtn1", { 65, 495, 212, 25 }, 13 },
        { "CheckListBox1", { 65, 185, 760, 95 }, 12 },
        { "Label4", { 65, 46, 283, 15 }, 13 },
        { "Edit1", { 368, 42, 41, 22 }, 12 },
        { "BitBtn3", { 744, 164, 81, 20 }, 11 },
    };
    // The x position is left out of the loop because Edit1 takes its place from Label4 and not
    // from the scale.
    for (const Row& row : rows) {
        const QWidget* c = control(f, row.name);
        QVERIFY2(c->y() == scaled(row.design.y(), sy), row.name);
        // Both edges are scaled and the size is what lies between them. Scaling the height by
        // itself could round differently and be a pixel off.
        QVERIFY2(c->height() == scaled(row.design.y() + row.design.height(), sy) - scaled(row.design.y(), sy),
            row.name);
        QVERIFY2(c->width() == scaled(row.design.x() + row.design.width(), sx) - scaled(row.design.x(), sx),
            row.name);
        // The smaller factor decides, so text still fits in the tighter direction. With 1.3 across
        // and 0.7 down, a 13-pixel font gets 9.1, so 9 pixels. The lower limit of 1 is there
        // because a pixel size of 0 isn't valid.
        QVERIFY2(c->font().pixelSize() == std::max(1, scaled(row.font, std::min(sx, sy))), row.name);
    }
    QCOMPARE(control(f, "BitBtn1")->x(), scaled(65, sx));
    // Whole-number division rounds down, so seven columns fit: a viewport of 758 gives cells of
    // 108 and leaves 2 pixels over. Rounding up would make them wider than the list.
    QCOMPARE(list(f)->gridSize().width(), list(f)->viewport()->width() / 7);
    QVERIFY(w.close());
}
