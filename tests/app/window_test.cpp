/*
 * Drives the main window and its dialogs through their controls, then checks what they show, which
 * files a run writes and which settings stay behind. A Window pairs a temporary home with a form,
 * and the home has to be filled before open(), because the form reads its settings while it is
 * built. Closing the form writes them, so a second open() in the same home sees what the first
 * session left. Modal boxes block the call that opens them, so their answers are queued on a
 * ModalAnswerer first and the results are read after the call returns.
 */
#include "tests/app/window_test.h"

#include "app/tool_windows/check_dialog.h"

#include "app/main_window/Unit1.h"
#include "app/main_window/Unit2.h"
#include "app/main_window/check_list_box.h"
#include "app/tool_windows/map_window.h"
#include "run/field_source.h"
#include "tests/app/app_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

using sorrelby::CheckListBox;

namespace {

// The size of the central widget, without menu bar and frame, at which the controls stand at their
// design positions. The resize test divides the new size by this one to get its scale factors.
const QSize designClient(846, 572);

// Finds a descendant by object name and type together, so a control of the right name but another
// class counts as missing too. A miss ends the whole test program through qFatal, which is why
// callers use the result without a null check.
template <class T = QWidget> T* control(QWidget& form, const char* name)
{
    T* widget = form.findChild<T*>(name);
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

QLineEdit* edit(QWidget& form, const char* name) { return control<QLineEdit>(form, name); }
CheckListBox* list(QWidget& form) { return control<CheckListBox>(form, "CheckListBox1"); }

/// A window in its own temporary home, made after the home's settings are written.
struct Window {
    // Declared before the form, so it is built first and destroyed last. The form can then write
    // its settings and remove its work file while the folder still exists.
    TempHome home;
    std::unique_ptr<TForm1> form;

    // May be called again in the same home to play a restart. The new form is built before the old
    // one is destroyed, and references to the old form are dead afterwards.
    void open() { form = std::make_unique<TForm1>(); }
    void show()
    {
        form->show();
        // A failed check here leaves show() and not the test that called it. Waiting for exposure
        // matters because sizes, layout and focus are settled only once the window is really on
        // the screen.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    /// Closes the window as the user would; true when it closed.
    bool close() { return form->close(); }
    // Gives a name its full path in the home folder. failedLoadKeepsList uses it for a file that
    // must not exist.
    std::string path(const std::string& name) const { return home.dir().file(name); }
};

// The tests count on this workbook's contents: 28 fields, "1207" first after sorting, and two
// names that contain "Webberville".
std::string sampleWorkbook() { return sampleFile("fields.xlsx"); }

QStringList itemTexts(CheckListBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->item(i)->text();
    return texts;
}

// Returns the ticked names in the order of the list, not in the order of ticking, so expected
// lists must be written in sorted order.
QStringList checkedTexts(CheckListBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        if (box->isChecked(i))
            texts << box->item(i)->text();
    return texts;
}

// Sets the mark on the item itself, without a mouse click. Tests that look at the count in Edit3
// call CheckListBox1Click afterwards. Where a name occurs twice, the first one is ticked.
void tick(CheckListBox* box, const QString& name)
{
    const auto found = box->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    found.first()->setCheckState(Qt::Checked);
}

/// Settings.stg lines as the window writes them, with these changes.
std::string settings(std::map<int, std::string> changes)
{
    // The nine lines are width, height, distance, field list, weather folder, rainfall option,
    // rainfall folder, output folder and model option. Keys in changes count from 1, so { 3, "60"
    // } replaces lines[2]; a key outside 1 to 9 would write beyond the vector.
    std::vector<std::string> lines = { "862", "630", "50", "", "", "0", "", "", "1" };
    for (const auto& [line, text] : changes)
        lines[line - 1] = text;
    return crlf(lines);
}

// Splits at CR LF only. A closing CR LF adds no empty last line, and a text without one gets a
// mark on its last line: "50\r\n0" gives "50" and "0<no CR LF>". A comparison therefore also
// catches a missing line end.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// lround takes halves away from zero, so 65 at a scale of 1.5 is 97.5 and gives 98. Expected
// positions must be rounded this way, or they would be off by one pixel at such values.
int scaled(int value, double scale) { return int(std::lround(value * scale)); }

} // namespace

// ---- MainWindowTest ---------------------------------------------------------------------------

void MainWindowTest::controlsAtDesign()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    QCOMPARE(f.windowTitle(), QString("Sorrelby"));

    struct Row {
        const char* name;
        QRect geometry;
        const char* text; // null: no text to compare
        bool enabled;
        // isHidden() tells whether the control itself was hidden. The window is not shown in this
        // test, so isVisible() would be false for every control and tell nothing.
        bool hidden;
    };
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
    // The home is new, so no saved size or text has changed the design state. Two controls may be
    // larger than their row says, because their text needs more room in some fonts; the others
    // must match to the pixel.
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
        QVERIFY2(c->isEnabled() == row.enabled, qPrintable(where));
        QVERIFY2(c->isHidden() == row.hidden, qPrintable(where));
        // Rows with a null text are skipped: the check list and the progress bar have no caption
        // to compare. An empty string is different, it demands that the control is really empty.
        if (!row.text)
            continue;
        // Labels, edit boxes and buttons share no common text() in QWidget, so the class is tried
        // in turn. QAbstractButton covers push buttons, radio buttons and check boxes together.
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
    QVERIFY(edit(f, "Edit2")->isReadOnly());
    QVERIFY(edit(f, "Edit3")->isReadOnly());
    QVERIFY(!edit(f, "Edit4")->isReadOnly());
    QCOMPARE(edit(f, "Edit1")->alignment(), Qt::AlignCenter);
    QVERIFY(control<QLabel>(f, "Label17")->wordWrap());
    QVERIFY(control<QLabel>(f, "Label3")->alignment() & Qt::AlignRight);
    QCOMPARE(list(f)->count(), 0);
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
    // Separators are actions too and take up an index: four of them, at 1, 4, 8 and 13, and eleven
    // items make fifteen. A new menu item moves the indexes of those behind it in the checks
    // below.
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
    QCOMPARE(tools[7]->text(), QString("Export C&SV file (.csv)"));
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
    // There has been no run in this session, so there are no results to show yet.
    QVERIFY(!tools[12]->isEnabled());
    QVERIFY(tools[13]->isSeparator());
    QCOMPARE(tools[14]->objectName(), QString("Quit1"));
    QCOMPARE(tools[14]->text(), QString("&Quit"));
    QCOMPARE(tools[14]->shortcut(), QKeySequence("Ctrl+Q"));
    // Searches the whole window for menus of this name, so a second Tools menu would be found even
    // if it were not in the menu bar.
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
    // calibri is whether the font asks for Calibri. CheckBox2 is the one row here that must not.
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
        // families() lists what was asked for, while QFontInfo further down tells which face was
        // found. Both are checked, since a request alone would also pass on a machine that
        // silently uses some other font.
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
    QCOMPARE(f.font().pixelSize(), 11);
    QVERIFY(f.font().families().contains("Tahoma"));

    // The colours are read from the Active group by name. The window is not shown and so is not
    // active, and asking for the current group could give the colour of another state.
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
    // The tab order as it should be, which is not the order on the screen: it starts at the check
    // list and goes to the Process button next.
    const QStringList order = { "CheckListBox1", "BitBtn1", "BitBtn2", "BitBtn3", "Edit1", "BitBtn4", "Edit2",
        "Edit3", "BitBtn5", "CheckBox1", "BitBtn6", "BitBtn7", "Edit4", "Edit5", "BitBtn8", "Edit6",
        "RadioButton1", "RadioButton2", "Edit7", "Edit8", "CheckBox2" };
    QStringList chain;
    QWidget* start = list(f);
    QWidget* at = start;
    // The focus chain is a ring, so the walk ends when it is back at the check list. Widgets not
    // named in order, such as labels and inner parts, are passed over and may stand anywhere
    // between.
    do {
        if (order.contains(at->objectName()))
            chain << at->objectName();
        at = at->nextInFocusChain();
    } while (at != start);
    QCOMPARE(chain, order);

    w.show();
    // Read after show(), since the starting focus is part of what the user meets when the window
    // opens. The default button checked below is the one enterChecksAll relies on.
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
    f.CheckListBox1Click();
    QCOMPARE(edit(f, "Edit3")->text(), QString("2"));
    edit(f, "Edit3")->setText("stale"); // the switch must not recount

    const char* single[] = { "Edit7", "Edit8", "Label15", "Label16", "Label17" };
    const char* listControls[]
        = { "BitBtn4", "Edit2", "Label8", "Label2", "CheckListBox1", "BitBtn2", "BitBtn3" };
    // Both colours come from the form's own palette, so the checks hold under whatever theme the
    // tests run with.
    const QColor window = f.palette().color(QPalette::Base);
    const QColor buttonFace = f.palette().color(QPalette::Button);

    // Two rounds, because a fault in switching back shows only when the window leaves list mode a
    // second time.
    for (int round = 0; round < 2; ++round) {
        control<QRadioButton>(f, "RadioButton1")->click();
        QVERIFY(!f.listMode());
        for (const char* name : single)
            QVERIFY2(control(f, name)->isEnabled(), name);
        for (const char* name : listControls)
            QVERIFY2(!control(f, name)->isEnabled(), name);
        // An enabled coordinate box has the background of an edit field, a disabled one that of a
        // button face, so the mode can be seen from the colour as well.
        QCOMPARE(edit(f, "Edit7")->palette().color(QPalette::Base), window);

        control<QRadioButton>(f, "RadioButton2")->click();
        QVERIFY(f.listMode());
        for (const char* name : single)
            QVERIFY2(!control(f, name)->isEnabled(), name);
        for (const char* name : listControls)
            QVERIFY2(control(f, name)->isEnabled(), name);
        QCOMPARE(edit(f, "Edit8")->palette().color(QPalette::Base), buttonFace);
    }
    // The list, its ticks, the count and the coordinates all come through four switches unchanged.
    // Only the enabled state and the colours may follow the mode.
    QCOMPARE(list(f)->count(), 28);
    QCOMPARE(checkedTexts(list(f)), QStringList({ "1207", "Saline Creek" }));
    QCOMPARE(edit(f, "Edit3")->text(), QString("stale"));
    QCOMPARE(edit(f, "Edit7")->text(), QString("40"));
    QCOMPARE(edit(f, "Edit8")->text(), QString("-100"));
    QVERIFY(w.close());
}

void MainWindowTest::checkAllOnEmptyList()
{
    Window w;
    w.open();
    control<QPushButton>(*w.form, "BitBtn2")->click();
    QCOMPARE(edit(*w.form, "Edit3")->text(), QString("0"));
    // Cleared so that the "0" below can only come from the second button. Without this the text
    // left by the first click would let the check pass.
    edit(*w.form, "Edit3")->clear();
    control<QPushButton>(*w.form, "BitBtn3")->click();
    QCOMPARE(edit(*w.form, "Edit3")->text(), QString("0"));
    QVERIFY(w.close());
}

void MainWindowTest::loadEmptiesCount()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(sampleWorkbook()));
    // Empty and not "0": loading a list makes the count blank, while a click in the list or on one
    // of the two buttons writes a number.
    QCOMPARE(edit(f, "Edit3")->text(), QString());
    QCOMPARE(list(f)->count(), 28);
    // Sorted as the command line sorts a workbook's names, so both run a list in one order.
    std::vector<std::string> names;
    for (const QString& text : itemTexts(list(f)))
        names.push_back(text.toStdString());
    std::vector<std::string> sorted = names;
    // Sorts a copy with the program's own function and compares. The test thus follows the rule
    // for sorting and does not hold a second version of it.
    sorrelby::sortAsCheckList(sorted);
    QVERIFY(names == sorted);
    QCOMPARE(itemTexts(list(f)).first(), QString("1207"));
    // filter() keeps the names that contain the text, so this shows that two similar names both
    // stay in the list and neither is dropped as a duplicate.
    QCOMPARE(itemTexts(list(f)).filter("Webberville").size(), 2);

    control<QPushButton>(f, "BitBtn2")->click();
    QCOMPARE(edit(f, "Edit3")->text(), QString("28"));
    // A second load replaces every item, all unchecked, and empties the count again.
    f.openFieldListBook(QString::fromStdString(sampleFile("fields.xls")));
    QCOMPARE(list(f)->count(), 28);
    QCOMPARE(checkedTexts(list(f)), QStringList());
    QCOMPARE(edit(f, "Edit3")->text(), QString());
    QVERIFY(w.close());
}

void MainWindowTest::failedLoadKeepsList()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    // One ticked field and its count of 1 are the state to be kept. With nothing ticked, a list
    // that was emptied and loaded again would look the same.
    tick(list(f), "Norwalk Hill");
    f.CheckListBox1Click();
    // A CSV list without the name,latitude,longitude header, a workbook that is none, a missing
    // file: each is refused, and the path box goes on naming the list still shown.
    const std::string badCsv = w.home.dir().write("fields.csv", "Field,Lat,Lon\r\nA,40,-83\r\n");
    const std::string notAWorkbook = w.home.dir().write("fields.xlsx", "not a workbook");
    for (const std::string& refused : { badCsv, notAWorkbook, w.path("missing.xlsx") }) {
        // Made anew in each round, so texts and details hold only this round's message and first()
        // is the right one.
        ModalAnswerer answerer;
        answerer.pressInMessageBox();
        f.openFieldListBook(QString::fromStdString(refused));
        QCOMPARE(answerer.texts, QStringList({ "Sorry, Can't open field list file." }));
        // The box's text is the same for the three files, so the name of the refused one has to be
        // found in the details.
        QVERIFY2(answerer.details.first().contains(QFileInfo(QString::fromStdString(refused)).fileName()),
            qPrintable(answerer.details.first()));
        QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(sampleWorkbook()));
        QCOMPARE(edit(f, "Edit3")->text(), QString("1"));
        QCOMPARE(list(f)->count(), 28);
        QCOMPARE(checkedTexts(list(f)), QStringList({ "Norwalk Hill" }));
    }
    QVERIFY(w.close());
}

void MainWindowTest::clickOnItemBoxRecounts()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    CheckListBox* box = list(f);
    QListWidgetItem* item = box->item(3);

    // The list offers no call for the place of an item's check box, so it is asked from the style.
    // The option must describe the item as it is drawn, with check mark, text and font, or the
    // style would calculate another rectangle.
    QStyleOptionViewItem option;
    option.initFrom(box);
    option.rect = box->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.font = box->font();
    const QRect indicator = box->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, box);

    // Sent to the viewport, because that is the child which receives the mouse in a scrolling
    // view. The item rectangles are in its coordinates too.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator.center());
    QCOMPARE(item->checkState(), Qt::Checked);
    QCOMPARE(edit(f, "Edit3")->text(), QString("1"));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator.center());
    QCOMPARE(item->checkState(), Qt::Unchecked);
    QCOMPARE(edit(f, "Edit3")->text(), QString("0"));

    // A click on a name selects it without changing its mark, and counts.
    edit(f, "Edit3")->clear();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(5)).center());
    QCOMPARE(box->item(5)->checkState(), Qt::Unchecked);
    QCOMPARE(edit(f, "Edit3")->text(), QString("0"));
    QVERIFY(w.close());
}

void MainWindowTest::enterChecksAll()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));

    // From an edit box, the check list or a check box: "Check all".
    for (const char* name : { "Edit1", "Edit4", "CheckListBox1", "CheckBox2" }) {
        // Brings the count back to 0 in each round, so a 28 left over from the round before cannot
        // pass for the effect of Enter.
        control<QPushButton>(f, "BitBtn3")->click();
        QCOMPARE(edit(f, "Edit3")->text(), QString("0"));
        control(f, name)->setFocus();
        QTest::keyClick(control(f, name), Qt::Key_Return);
        QVERIFY2(edit(f, "Edit3")->text() == "28", name);
    }
    // A focused button takes Enter itself.
    control(f, "BitBtn3")->setFocus();
    // The loop leaves 28 ticked, so a result of 0 shows that Enter pressed "Uncheck all" itself.
    // Had the default button been pressed, the count would have stayed at 28.
    QTest::keyClick(control(f, "BitBtn3"), Qt::Key_Return);
    QCOMPARE(edit(f, "Edit3")->text(), QString("0"));

    // In single-field mode "Check all" is disabled: Enter does nothing.
    control<QRadioButton>(f, "RadioButton1")->click();
    QTest::keyClick(edit(f, "Edit7"), Qt::Key_Return);
    // The list was empty of ticks before the key was pressed, so an unwanted "Check all" would
    // show both in the ticks and in the count.
    QCOMPARE(checkedTexts(list(f)), QStringList());
    QCOMPARE(edit(f, "Edit3")->text(), QString("0"));
    QVERIFY(w.close());
}

void MainWindowTest::checkListColumns()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    CheckListBox* box = list(f);
    // Whole-number division drops the remainder, so seven columns together are no wider than the
    // viewport. Rounding up would bring the horizontal scroll bar for a list that fits.
    QCOMPARE(box->gridSize().width(), box->viewport()->width() / 7);
    QCOMPARE(box->gridSize().height(), 14);
    // Down the first column, then on to the second, as many rows in each as the height holds.
    const QRect first = box->visualItemRect(box->item(0));
    // Counts the items that share the left edge of item 0, starting from 1 because item 0 is the
    // first of them. The loop also checks that the rows lie 14 pixels apart without gaps.
    int perColumn = 1;
    while (box->visualItemRect(box->item(perColumn)).left() == first.left()) {
        QCOMPARE(box->visualItemRect(box->item(perColumn)).top(), first.top() + 14 * perColumn);
        ++perColumn;
    }
    // The rows must fit, with less than two rows' height to spare. In a viewport 93 pixels high, 6
    // rows pass (84 fit, 8 would need 112) and so do 5 (7 would need 98), but 4 fail, since 6
    // would have fitted.
    QVERIFY2(perColumn * 14 <= box->viewport()->height() && (perColumn + 2) * 14 > box->viewport()->height(),
        qPrintable(QString::number(perColumn)));
    const QRect next = box->visualItemRect(box->item(perColumn));
    QCOMPARE(next.left(), first.left() + box->gridSize().width());
    QCOMPARE(next.top(), first.top());
    QCOMPARE(box->horizontalScrollBar()->maximum(), 0);

    // More names than seven columns hold: the list scrolls sideways.
    QStringList many;
    // The number is filled up with zeros to three digits, giving "Field 000" to "Field 199", so
    // the names have the same length and sort in the order of their numbers.
    for (int i = 0; i < 200; ++i)
        many << QString("Field %1").arg(i, 3, 10, QChar('0'));
    box->setNames(many);
    // Retried, because the view may work out its scroll range only when events are processed after
    // setNames.
    QTRY_VERIFY(box->horizontalScrollBar()->maximum() > 0);
    QVERIFY(!box->verticalScrollBar()->isVisible());
    QVERIFY(w.close());
}

void MainWindowTest::longNamesElidedWithTooltip()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    CheckListBox* box = list(f);
    box->setNames({ "Short", "Bad Axe Beet Ground, the north-east corner by the creek" });
    const auto found
        = box->findItems("Bad Axe Beet Ground, the north-east corner by the creek", Qt::MatchExactly);
    // Found by the full text, so the item still holds the whole name. The cut is made in drawing
    // only, and a run would use the complete name.
    QCOMPARE(found.size(), 1);
    // The name is wider than its column: it is drawn cut with "…", and its tooltip holds all of it.
    QVERIFY(box->fontMetrics().horizontalAdvance(found[0]->text()) > box->visualItemRect(found[0]).width());
    QCOMPARE(box->textElideMode(), Qt::ElideRight);
    // Checked for the short name as well: every item carries its name as tooltip, whether it is
    // cut or not.
    for (int i = 0; i < box->count(); ++i)
        QCOMPARE(box->item(i)->toolTip(), box->item(i)->text());
    QVERIFY(w.close());
}

void MainWindowTest::darkPaletteContrast()
{
    // Relative luminance of an sRGB colour: each channel is turned back to linear light and
    // weighted, green most and blue least. Because of the small weight for blue, pure blue is a
    // dark colour on a dark ground.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The ratio runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05).
    // The lighter one goes on top, so the order of the arguments does not matter.
    auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // Kept so that the application's palette can be put back at the end. It belongs to the whole
    // program, and later tests compare colours too.
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (auto role : { QPalette::Window, QPalette::Button, QPalette::Base })
        dark.setColor(role, QColor(0x2b, 0x2b, 0x2b));
    for (auto role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        dark.setColor(role, QColor(0xee, 0xee, 0xee));

    for (const bool isDark : { false, true }) {
        // Set before the window is made, so the window is built under this palette. Light comes
        // first and must give the plain blue.
        QApplication::setPalette(isDark ? dark : light);
        Window w;
        w.open();
        TForm1& f = *w.form;
        for (const char* name : { "Label3", "Label7", "Label8", "Label9", "Label12", "Label13", "Label14" }) {
            const QColor text = control(f, name)->palette().color(QPalette::Active, QPalette::WindowText);
            // Pure blue on the dark ground 2b2b2b reaches a ratio of about 1.65, far below the 4.5
            // asked for here, so the labels need a lighter blue there.
            if (isDark)
                QVERIFY2(contrast(text, dark.color(QPalette::Window)) >= 4.5, name);
            else
                QCOMPARE(text, QColor(0, 0, 255));
        }
        const QColor caption = control(f, "BitBtn1")->palette().color(QPalette::Active, QPalette::ButtonText);
        if (isDark) {
            QVERIFY(contrast(caption, dark.color(QPalette::Button)) >= 4.5);
            QVERIFY(caption.blue() > caption.red()); // still a blue
        } else {
            QCOMPARE(caption, QColor(0, 0, 255));
        }
        QVERIFY(w.close());
    }
    QApplication::setPalette(light);
}

void MainWindowTest::dropsOnTheWindow()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    const std::string folder = w.home.dir().makeFolder("dropped");
    // Plays a whole drag: the enter event, then the drop at the middle of the named control. The
    // drop is sent even if the entry was refused, so both handlers run; true means that both
    // accepted.
    const auto drop = [&](const std::string& path, const char* onto) {
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(QString::fromStdString(path)) });
        QWidget* target = control(f, onto);
        // The events go to the form, so the control's middle is converted to the form's
        // coordinates. The form has to find out from this point which box was hit.
        const QPoint at = target->mapTo(&f, target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    // A workbook anywhere on the window loads as the file dialog's choice would.
    QVERIFY(drop(sampleWorkbook(), "CheckListBox1"));
    QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(sampleWorkbook()));
    QVERIFY(list(f)->count() > 0);
    // A folder sets the folder box it lands on, and no other.
    QString trimmed = QString::fromStdString(folder);
    // The path made for the folder may end in a slash, and the boxes are expected to show it
    // without one. The root folder does not occur here, so cutting one character is enough.
    if (trimmed.endsWith('/'))
        trimmed.chop(1);
    QVERIFY(drop(folder, "Edit6"));
    QCOMPARE(edit(f, "Edit6")->text(), trimmed);
    // Still empty after a drop on Edit6. This has to be checked before the next drop, which fills
    // Edit4 on purpose.
    QCOMPARE(edit(f, "Edit4")->text(), QString());
    QVERIFY(drop(folder, "Edit4"));
    QCOMPARE(edit(f, "Edit4")->text(), trimmed);
    // The rainfall box is disabled while its option is off; a folder off any box changes nothing.
    QVERIFY(!drop(folder, "Edit5"));
    QCOMPARE(edit(f, "Edit5")->text(), QString());
    QVERIFY(!drop(folder, "Label1"));
    QVERIFY(w.close());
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
    // A manual already lying beside the test program would spoil both halves: the message would
    // not come, and the removal at the end would delete it.
    QVERIFY(!QFileInfo::exists(beside));
    {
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
        // The block closes the file before the menu item is triggered, because QFile closes in its
        // destructor. The contents are then on the disk when the program looks for them.
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    // Takes the request to open the file, so the test can read the path and no viewer has to
    // start.
    UrlRecorder urls;
    menuItem->trigger();
    // Removed before the comparison, so a failing check does not leave the file for the next run,
    // which would then stop at the check for a clean start.
    QFile::remove(beside);
    QCOMPARE(urls.paths, QStringList({ beside }));
    QVERIFY(w.close());
}

void MainWindowTest::windowIcon()
{
    Window w;
    w.open();
    QVERIFY(!w.form->windowIcon().isNull());
    QVERIFY(w.close());
}

void MainWindowTest::fieldListDialog()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    ModalAnswerer answerer;
    QString title, folder;
    QStringList filters;
    // Runs while the dialog is open, so it can read title, folder and filters from it. The values
    // are copied out because the dialog is over when BitBtn4Click returns.
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        // Posted and not called, so the dialog is in its own event loop when the rejection
        // arrives. Rejecting it changes nothing: Edit2 is still empty below.
        QTimer::singleShot(0, dialog, &QDialog::reject);
    });
    f.BitBtn4Click();
    QCOMPARE(title, QString(" Select file for the list of fields"));
    QCOMPARE(folder, QString::fromStdString(w.home.documentsFolder()));
    QCOMPARE(filters, QStringList({ "Field lists (*.xlsx *.xls *.csv)", "All files (*)" }));
    QCOMPARE(edit(f, "Edit2")->text(), QString());

    // A chosen file is loaded, and the next dialog opens in its folder, also after a refused file.
    const QString lists = QString::fromStdString(w.home.dir().makeFolder("lists"));
    const std::string csv
        = w.home.dir().write("lists/fields.csv", "name,latitude,longitude\nOak,41.9,-83.6\n");
    const std::string refused = w.home.dir().write("fields.xls", "no workbook");
    // The refused file stands last on purpose. After the loop Edit2 and the list must still belong
    // to the CSV file, while the folder of the refused one is nevertheless remembered.
    for (const std::string& chosen : { sampleWorkbook(), csv, refused }) {
        // Each round opens the dialog twice. The first one takes the file, and the second is only
        // looked at for its starting folder and then cancelled.
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->selectFile(QString::fromStdString(chosen));
            QTimer::singleShot(0, dialog, &QDialog::accept);
        });
        // Only the refused file brings up a message. An answer queued for the others would stay
        // unused and be taken by the next dialog.
        if (chosen == refused)
            answerer.pressInMessageBox();
        f.BitBtn4Click();
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            folder = dialog->directory().absolutePath();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        f.BitBtn4Click();
        // The three files lie in three different folders, so a folder kept from the round before
        // would not pass.
        QCOMPARE(folder, QFileInfo(QString::fromStdString(chosen)).absolutePath());
    }
    QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(csv));
    QCOMPARE(itemTexts(list(f)), QStringList({ "Oak" }));
    QVERIFY(w.close());
}

void MainWindowTest::folderPickers()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    ModalAnswerer answerer;

    // Cancelled: the box keeps what was typed; the picker started in the documents folder anyway.
    edit(f, "Edit4")->setText("/typed/by/hand");
    QString folder;
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        folder = dialog->directory().absolutePath();
        QTimer::singleShot(0, dialog, &QDialog::reject);
    });
    f.BitBtn6Click();
    QCOMPARE(folder, QString::fromStdString(w.home.documentsFolder()));
    QCOMPARE(edit(f, "Edit4")->text(), QString("/typed/by/hand"));

    // A new folder's name: the picker asks, creates it with its parents, and the box takes it.
    const QString created = QString::fromStdString(w.home.documentsFolder() + "/out/2024");
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->selectFile(created);
        QTimer::singleShot(0, dialog, &QDialog::accept);
    });
    // Queued behind the function for the dialog, because answers are used in the order they were
    // given: first the picker, then the question whether to create the folder.
    answerer.pressInMessageBox(QMessageBox::Yes);
    f.BitBtn8Click();
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts[0].contains("does not exist"), qPrintable(answerer.texts[0]));
    QVERIFY(QFileInfo(created).isDir());
    QCOMPARE(edit(f, "Edit6")->text(), created);

    // An existing folder replaces a different path in the box.
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->selectFile(created);
        QTimer::singleShot(0, dialog, &QDialog::accept);
    });
    f.BitBtn6Click();
    QCOMPARE(edit(f, "Edit4")->text(), created);
    // Nothing is left in the queue, so every dialog the test expected did open. A picker that was
    // not shown would leave its answer behind.
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(w.close());
}

void MainWindowTest::rainfallOption()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    // click() switches the box as a user would, from off to on here. The folder button and its
    // edit box must follow together, both ways.
    control<QCheckBox>(f, "CheckBox1")->click();
    QVERIFY(control(f, "BitBtn7")->isEnabled());
    QVERIFY(control(f, "Edit5")->isEnabled());
    control<QCheckBox>(f, "CheckBox1")->click();
    QVERIFY(!control(f, "BitBtn7")->isEnabled());
    QVERIFY(!control(f, "Edit5")->isEnabled());
    QVERIFY(w.close());
}

// The sizes cover growth by exactly 1.5 both ways, shrinking, and one case that grows in width
// (1.30) while it shrinks in height (0.70). The last gives factors that are not round, where
// errors in rounding show.
void MainWindowTest::replacingAfterResize_data()
{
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
    // The wanted size is that of the central widget, while resize() sets the whole window without
    // its frame. The height of the menu bar is therefore added.
    f.resize(client.width(), client.height() + f.menuBar()->height());
    QTRY_COMPARE(area->size(), client);
    // Lets events that are already waiting run, so the controls have been placed for the new size
    // before they are measured.
    QTest::qWait(0);

    // The edge is x plus width, one pixel beyond the last one drawn. QRect::right() would give one
    // less, and the gaps below would be off by one.
    auto right = [&](const char* name) { return control(f, name)->x() + control(f, name)->width(); };
    auto bottom = [&](const char* name) { return control(f, name)->y() + control(f, name)->height(); };
    // These controls are placed by their neighbours after the scaling. The gaps of 5, 3 and 1
    // pixels are fixed and do not grow with the window, so a box stays close to its label at any
    // size.
    QCOMPARE(control(f, "Edit1")->x(), right("Label4") + 5);
    QCOMPARE(control(f, "Label5")->x(), right("Edit1") + 3);
    QCOMPARE(control(f, "Edit2")->x(), right("BitBtn4") + 5);
    QCOMPARE(control(f, "Edit3")->x(), right("Label2") + 5);
    QCOMPARE(control(f, "Label10")->x(), right("Label11") + 3);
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
    // Rectangles at the design size, equal to those in controlsAtDesign; both tables have to be
    // changed together. Edit1 has its place next to Label4, so only BitBtn1's x is checked, after
    // the loop.
    const Row rows[] = {
        { "BitBtn1", { 65, 495, 212, 25 }, 13 },
        { "CheckListBox1", { 65, 185, 760, 95 }, 12 },
        { "Label4", { 65, 46, 283, 15 }, 13 },
        { "Edit1", { 368, 42, 41, 22 }, 12 },
        { "BitBtn3", { 744, 164, 81, 20 }, 11 },
    };
    for (const Row& row : rows) {
        const QWidget* c = control(f, row.name);
        QVERIFY2(c->y() == scaled(row.design.y(), sy), row.name);
        // Both edges are scaled and rounded and the height is their difference. For BitBtn1 at 1.5
        // the edges are 743 and 780, so it is 37 high, while 25 times 1.5 rounded directly would
        // be 38. Scaling edges keeps neighbours from overlapping or drifting apart.
        QVERIFY2(c->height() == scaled(row.design.y() + row.design.height(), sy) - scaled(row.design.y(), sy),
            row.name);
        QVERIFY2(c->width() == scaled(row.design.x() + row.design.width(), sx) - scaled(row.design.x(), sx),
            row.name);
        // The smaller factor decides, so text fits in both directions. At 1100 by 400 that is
        // about 0.70, and a font of 13 pixels becomes 9. The lower limit of 1 is there because Qt
        // takes no pixel size of 0.
        QVERIFY2(c->font().pixelSize() == std::max(1, scaled(row.font, std::min(sx, sy))), row.name);
    }
    QCOMPARE(control(f, "BitBtn1")->x(), scaled(65, sx));
    QCOMPARE(list(f)->gridSize().width(), list(f)->viewport()->width() / 7);
    QVERIFY(w.close());
}

// ---- SettingsWindowTest -------------------------------------------------------------------------

void SettingsWindowTest::folders()
{
    Window w;
    w.open();
    const auto& folders = w.form->folders();
    const std::string home = w.home.dir().path().string();
    // startFolder and settingsFolder end in a slash, so file names are appended to them directly,
    // as the checks below do. documentsFolder has none. Code that joins paths must know which one
    // it holds.
    QCOMPARE(folders.startFolder, home + "/");
    QCOMPARE(folders.manualFile, home + "/User instruction.pdf");
    QCOMPARE(folders.documentsFolder, w.home.documentsFolder());
    QCOMPARE(folders.settingsFolder, w.home.settingsFolder());
    QCOMPARE(folders.settingsFile, w.home.settingsFolder() + "Settings.stg");
    QCOMPARE(folders.tempFile, w.home.settingsFolder() + "temp.~");
    QVERIFY(w.close());
}

void SettingsWindowTest::firstStart()
{
    Window w;
    // Makes sure this really is a first start. The folder must appear through open() alone, before
    // anything is saved.
    QVERIFY(!std::filesystem::exists(w.home.settingsFolder()));
    w.open();
    QVERIFY(std::filesystem::is_directory(w.home.settingsFolder()));
    TForm1& f = *w.form;
    QCOMPARE(edit(f, "Edit1")->text(), QString("50"));
    QVERIFY(f.listMode());
    QCOMPARE(edit(f, "Edit4")->text(), QString());
    QVERIFY(!f.rainfallOption());
    QVERIFY(f.modelOption());
    w.show();
    // Measured while the window is on the screen, since the settings hold the outer size with the
    // frame, and that depends on the system the test runs on.
    const QSize outer = f.frameGeometry().size();
    w.home.dir().write(".local/share/Sorrelby/temp.~", "work");
    QVERIFY(w.close());
    // Thirteen lines: the size, distance 50, no field list and no weather folder, rainfall off,
    // two empty folders, model option on, and the four Tools toggles off. Both sides are split
    // into lines so that a difference is reported by line.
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
    // The text is read as a number and shown as that number, so the leading zero is lost. The
    // blank in the next row is ignored in the same way.
    QTest::newRow("075") << "075"
                         << "75";
    QTest::newRow("after a blank") << " 75"
                                   << "75";
    QTest::newRow("empty box at close") << ""
                                        << "50";
    QTest::newRow("text in the box") << "far"
                                     << "50";
    // Not a whole number, so it is replaced by the 50 of a first start. It is not cut to 7.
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
    // The lines after the third hold values that differ from a first start: rainfall on and model
    // option off. If reading stopped at a bad distance, these would fall back and show it.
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
    QCOMPARE(QString::fromStdString(linesOf(w.home.readSettings()).at(2)), line);
}

void SettingsWindowTest::restoresEverything()
{
    Window w;
    const std::string weather = w.home.dir().makeFolder("weather");
    const std::string rain = w.home.dir().makeFolder("rain");
    const std::string out = w.home.dir().makeFolder("out");
    w.home.writeSettings(settings(
        { { 3, "60" }, { 4, sampleWorkbook() }, { 5, weather }, { 6, "1" }, { 7, rain }, { 8, out } }));
    w.open();
    TForm1& f = *w.form;
    QCOMPARE(edit(f, "Edit1")->text(), QString("60"));
    QCOMPARE(edit(f, "Edit2")->text().toStdString(), sampleWorkbook());
    QCOMPARE(list(f)->count(), 28);
    // A list loaded at start behaves like one loaded by hand: nothing is ticked and the count is
    // blank.
    QCOMPARE(edit(f, "Edit3")->text(), QString());
    QCOMPARE(edit(f, "Edit4")->text().toStdString(), weather);
    QVERIFY(control<QCheckBox>(f, "CheckBox1")->isChecked());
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
    // Starts from the nine usual lines and adds the four that belong to the Tools menu: run
    // report, DSSAT, APSIM and CSV, in this order.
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
    // Each trigger inverts its item, so the saved 1, 0, 1 must turn into 0, 1, 0. Lines that were
    // swapped between two exports would not give this pattern when read back.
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
    const std::string gone = w.home.dir().file("moved away");
    // The field list and the three folders name things that do not exist. No answer is queued, as
    // these paths are expected to be dropped without a message, unlike a file that exists and
    // cannot be read.
    w.home.writeSettings(
        settings({ { 4, w.home.dir().file("gone.xlsx") }, { 5, gone }, { 7, gone }, { 8, gone } }));
    w.open();
    TForm1& f = *w.form;
    for (const char* name : { "Edit2", "Edit4", "Edit5", "Edit6" })
        QVERIFY2(edit(f, name)->text().isEmpty(), name);
    QVERIFY(w.close());
    const auto lines = linesOf(w.home.readSettings());
    // Settings lines are numbered from 1 and the vector from 0. The close writes these four as
    // empty lines and not as missing ones, so the lines behind them keep their places.
    for (int line : { 4, 5, 7, 8 })
        QVERIFY(lines.at(line - 1).empty());
}

void SettingsWindowTest::rainfallFolderRestoredWhileOff()
{
    Window w;
    const std::string rain = w.home.dir().makeFolder("rain");
    // The option is off but a folder is saved. It is kept and shown in the disabled box, so it is
    // there again when the user switches the option on.
    w.home.writeSettings(settings({ { 6, "0" }, { 7, rain } }));
    w.open();
    TForm1& f = *w.form;
    QCOMPARE(edit(f, "Edit5")->text().toStdString(), rain);
    QVERIFY(!edit(f, "Edit5")->isEnabled());
    QVERIFY(!control(f, "BitBtn7")->isEnabled());
    QVERIFY(w.close());
}

void SettingsWindowTest::fileCutShort()
{
    Window w;
    // The file ends after the size, so the distance and the rest are missing altogether. That is a
    // different case from an empty line.
    w.home.writeSettings(crlf({ "0", "0" }));
    w.open();
    TForm1& f = *w.form;
    // A missing line gives "0", where an empty third line gives 50 in distanceLine. The options
    // count as off, the model option too, although it is on at a first start.
    QCOMPARE(edit(f, "Edit1")->text(), QString("0"));
    QVERIFY(!f.rainfallOption());
    QVERIFY(!f.modelOption());
    // A design size of 0 leaves the window at its design size.
    w.show();
    QCOMPARE(f.centralWidget()->size(), designClient);
    QCOMPARE(control(f, "BitBtn1")->geometry(), QRect(65, 495, 212, 25));
    QVERIFY(w.close());
}

void SettingsWindowTest::windowSize_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    // Names the expected outcome, because the sizes of the design window's frame and of the screen
    // are known only when the test runs.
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
    // Positive but too small to be used, so it is treated like 0.
    QTest::newRow("tiny") << "20"
                          << "15"
                          << "design";
    // One bad number is enough: the good height of 520 is not used either, and the window opens at
    // its design size.
    QTest::newRow("width not a number") << "wide"
                                        << "520"
                                        << "design";
    QTest::newRow("height empty") << "700"
                                  << ""
                                  << "design";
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
    // Saved and screen sizes are compared with the frame, because the settings hold the outer
    // size. The design size belongs to the central widget, so that one is compared without frame
    // and menu bar.
    if (opened == "saved")
        QCOMPARE(f.frameGeometry().size(), QSize(width.toInt(), height.toInt()));
    else if (opened == "screen")
        QCOMPARE(f.frameGeometry().size(), f.screen()->availableGeometry().size());
    else
        QCOMPARE(f.centralWidget()->size(), designClient);
    // Whatever the size, the re-placing has run over the scaled layout.
    QVERIFY(f.centralWidget()->width() > 0);
    QCOMPARE(control(f, "Edit1")->x(), control(f, "Label4")->x() + control(f, "Label4")->width() + 5);
    QVERIFY(w.close());
}

void SettingsWindowTest::sizeSteadyOverRestarts()
{
    // Each close writes the size the next start opens at: ten sessions, one size.
    Window w;
    w.open();
    w.show();
    // What the frame adds to the window. resize() sets the size without it, so it is subtracted to
    // get an outer size of exactly 700 by 520.
    const QSize frame = w.form->frameGeometry().size() - w.form->size();
    w.form->resize(QSize(700, 520) - frame);
    QTRY_COMPARE(w.form->frameGeometry().size(), QSize(700, 520));
    QVERIFY(w.close());
    // open() puts a new form in the place of the closed one and reads the same settings file. If
    // size and frame were mixed up, each session would change the size by the frame, and ten
    // sessions make even one pixel add up.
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

    w.open();
    w.show();
    // Read through w.form, since open() has destroyed the form that f refers to.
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
    // Set up before open(), because the message comes while the form is being built and the call
    // would not return without an answer.
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    w.open();
    QCOMPARE(answerer.texts, QStringList({ "Sorry, Can't open field list file." }));
    // No list is shown, so the path box names none.
    QCOMPARE(edit(*w.form, "Edit2")->text(), QString());
    // The output folder stands behind the field list in the file, so its text shows that reading
    // went on after the message.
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
    w.home.dir().write(".local/share/Sorrelby/temp.~", "work");
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    QVERIFY(w.close());
    // One message and no more: the failed write is reported once, and the window does not ask
    // again or stay open because of it.
    QCOMPARE(answerer.texts.size(), 1);
    QCOMPARE(answerer.texts[0],
        QString("cannot write \"%1\": Is a directory").arg(QString::fromStdString(w.home.settingsFile())));
    // The close goes on after the failed write and still removes the work file.
    QVERIFY(!w.form->isVisible());
    QVERIFY(!w.home.dir().exists(".local/share/Sorrelby/temp.~"));
}

// ---- AboutWindowTest ----------------------------------------------------------------------------

namespace {

QStringList memoLines(QWidget* about, const char* name)
{
    return control<QTextEdit>(*about, name)->toPlainText().split('\n');
}

} // namespace

void AboutWindowTest::content()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.AboutSorrelby1Click();
    TForm2* about = f.aboutWindow();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->windowTitle(), QString("About Sorrelby"));
    // Equal minimum and maximum sizes fix the window at 473 by 411, so the user cannot resize it.
    QCOMPARE(about->minimumSize(), QSize(473, 411));
    QCOMPARE(about->maximumSize(), QSize(473, 411));
    QVERIFY(about->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(about->cursor().shape(), Qt::PointingHandCursor);
    // A difference of one pixel is allowed, since the centre of a window with an odd or even size
    // is rounded.
    QVERIFY(std::abs(about->frameGeometry().center().x() - f.frameGeometry().center().x()) <= 1);
    QVERIFY(std::abs(about->frameGeometry().center().y() - f.frameGeometry().center().y()) <= 1);

    const QStringList memo1 = memoLines(about, "Memo1");
    QCOMPARE(memo1.size(), 8);
    QCOMPARE(memo1[0], QString("Sorrelby"));
    // The two literals are joined by the compiler, so SORRELBY_VERSION must be defined as a string
    // literal and not as a number.
    QCOMPARE(memo1[2], QString("Version " SORRELBY_VERSION));
    QCOMPARE(memo1[4], QString("The Sorrelby developers"));
    const QStringList memo2 = memoLines(about, "Memo2");
    QCOMPARE(memo2.size(), 6);
    QCOMPARE(memo2[0], QString("For further informtaion, contact:"));
    const QStringList memo3 = memoLines(about, "Memo3");
    QCOMPARE(memo3.size(), 5);
    QCOMPARE(memo3[0], QString("Disclaimer:"));
    for (const char* name : { "Memo1", "Memo2", "Memo3" }) {
        const auto* memo = control<QTextEdit>(*about, name);
        QVERIFY2(memo->isReadOnly(), name);
        // Every line on view without scrolling.
        QVERIFY2(memo->document()->size().height() <= memo->viewport()->height(), name);
    }
    QCOMPARE(control<QTextEdit>(*about, "Memo3")->font().pixelSize(), 12);
    QCOMPARE(control<QTextEdit>(*about, "Memo1")->font().pixelSize(), 13);

    const QPixmap logo = control<QLabel>(*about, "Image1")->pixmap();
    QCOMPARE(logo.size(), QSize(125, 52));

    // The focus starts on "OK"; then Memo1, Memo3, Memo2.
    QCOMPARE(about->focusWidget(), control(*about, "Button1"));
    QStringList chain;
    QWidget* at = control(*about, "Button1");
    // Notes where it stands, then goes on to the next widget whose name starts with "Memo", past
    // unnamed inner widgets and the image. The fourth pass moves on once more, but that result is
    // not used.
    for (int i = 0; i < 4; ++i) {
        chain << at->objectName();
        do
            at = at->nextInFocusChain();
        while (at->objectName().isEmpty() || at->objectName() == "Image1" || at->objectName() == "TForm2"
            || !at->objectName().startsWith("Memo"));
    }
    QCOMPARE(chain, QStringList({ "Button1", "Memo1", "Memo3", "Memo2" }));
    control<QPushButton>(*about, "Button1")->click();
    QVERIFY(w.close());
}

void AboutWindowTest::closingEnablesMainWindow_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("OK") << "OK";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close button") << "close";
}

void AboutWindowTest::closingEnablesMainWindow()
{
    QFETCH(QString, way);
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.AboutSorrelby1Click();
    // A QPointer turns null when its window is deleted, which is what the test waits for below. A
    // plain pointer would be left dangling.
    QPointer<TForm2> about = f.aboutWindow();
    QVERIFY(about && about->isVisible());
    // The main window is disabled while the About window is open, which keeps it from being used
    // until that is closed. The About window itself must stay enabled.
    QVERIFY(!f.isEnabled());
    QVERIFY(about->isEnabled());
    if (way == "OK")
        QTest::mouseClick(control(*about, "Button1"), Qt::LeftButton);
    else if (way == "Esc")
        QTest::keyClick(control(*about, "Memo2"), Qt::Key_Escape);
    else
        about->close();
    QVERIFY(f.isEnabled());
    // The main window is usable at once, but the About window may be deleted only when events are
    // processed, so this check is retried.
    QTRY_VERIFY(!about);
    QVERIFY(!f.aboutWindow());
    QVERIFY(w.close());
}

void AboutWindowTest::noMinimiseOrMaximise()
{
    Window w;
    w.open();
    w.show();
    w.form->AboutSorrelby1Click();
    TForm2* about = w.form->aboutWindow();
    QVERIFY(about);
    const Qt::WindowFlags flags = about->windowFlags();
    // Without this hint Qt is free to add the usual title bar buttons, and leaving out the two
    // below would have no reliable effect.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(about->minimumSize(), about->maximumSize());
    about->close();
    QVERIFY(w.close());
}

void AboutWindowTest::freshWindowPerUse()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.AboutSorrelby1Click();
    QPointer<TForm2> first = f.aboutWindow();
    control<QPushButton>(*first, "Button1")->click();
    // The first window has to be gone before the second is asked for. Otherwise the test could not
    // tell a new window from the old one shown again.
    QTRY_VERIFY(!first);
    f.AboutSorrelby1Click();
    QPointer<TForm2> second = f.aboutWindow();
    QVERIFY(second && second->isVisible());
    QVERIFY(!f.isEnabled());
    // Closing the main window closes the About window with it.
    QVERIFY(w.close());
    QTRY_VERIFY(!second);
}

void AboutWindowTest::noCaretInMemos()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.AboutSorrelby1Click();
    TForm2* about = f.aboutWindow();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    for (const char* name : { "Memo1", "Memo2", "Memo3" }) {
        auto* memo = control<QTextEdit>(*about, name);
        // A click and an arrow key are the two usual ways to bring a caret into a text. The width
        // must stay 0 after both, and the memo must still be read-only.
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QVERIFY2(memo->cursorWidth() == 0, name);
        QTest::keyClick(memo, Qt::Key_Right);
        QVERIFY2(memo->cursorWidth() == 0, name);
        QVERIFY2(memo->isReadOnly(), name);
    }
    control<QPushButton>(*about, "Button1")->click();
    QVERIFY(w.close());
}

// ---- WindowRunTest ------------------------------------------------------------------------------

namespace {

/// A window set for a list run over two sample stations near Toledo and Detroit.
struct RunWindow : Window {
    // The two folders as the helper returned them. They are empty until prepare() has run, so
    // tests read them only after it.
    std::string weather, out;

    // Makes the folders, then opens the window and types their paths, so the test does not depend
    // on the settings being read correctly. The field list is loaded last, with nothing ticked;
    // each test ticks its own fields.
    void prepare()
    {
        weather = home.dir().makeFolder("weather");
        out = home.dir().makeFolder("out");
        for (const char* station : { "TOLEDO.TXT", "DETROIT.TXT" })
            std::filesystem::copy_file(sampleFile(std::string("weather/") + station), weather + station);
        open();
        show();
        edit(*form, "Edit4")->setText(QString::fromStdString(weather));
        edit(*form, "Edit6")->setText(QString::fromStdString(out));
        form->openFieldListBook(QString::fromStdString(sampleWorkbook()));
    }
    // Names the entries of the output folder, not their contents. The tests compare the whole list
    // in alphabetical order, so an extra file is noticed as well as a missing one.
    std::vector<std::string> outputs() const { return home.dir().list("out"); }
};

} // namespace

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
    // A reference, so the changes made by clicks are seen through it. It is valid only while the
    // map window exists.
    const auto& scene = map->scene();
    // Three files lie in the folder now, but NORTH.TXT has latitude 95 and does not count. The
    // hint text below must mention it, so that the user knows why it is missing.
    QCOMPARE(scene.stations.size(), 2u);
    QVERIFY(map->findChild<QLabel*>("MapHint1")
                ->text()
                .contains("1 station file is left out, as a run leaves it out"));
    QCOMPARE(int(scene.fields.size()), list(f)->count());
    // Gives the number of fields when the name is not found, one past the last index. That is why
    // the result is compared with size() before it is used.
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
    // Asks the map's own hit test first. If the click below then fails, the fault lies in handling
    // the mouse and not in the projection. It also shows that no other field covers this one.
    QCOMPARE(sorrelby::fieldAt(scene, canvas->view(), at), palmyra);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(list(f)->currentItem()->text(), QString("Palmyra Bottom"));
    QCOMPARE(scene.selected, palmyra);
    auto* stations = map->findChild<QTableWidget*>("StationsTable1");
    QCOMPARE(stations->rowCount(), int(scene.choice.stations.size()));
    QVERIFY(stations->rowCount() > 0);
    // Each entry of the choice holds an index into scene.stations and a distance, so the name
    // takes two steps to look up. The first row of the table must be the first station of the
    // choice.
    QCOMPARE(stations->item(0, 0)->text(),
        QString::fromStdString(scene.stations[scene.choice.stations[0].station].name));
    QCOMPARE(stations->item(0, 1)->text(), QString::number(scene.choice.stations[0].distance, 'f', 1));

    // + zooms about the middle, an arrow moves the map a tenth of its width, Home fits it again.
    const sorrelby::MapProjection fitted = canvas->view();
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    const sorrelby::GeoPoint centre = fitted.unproject(middle);
    QTest::keyClick(canvas, Qt::Key_Plus);
    // One press enlarges by a quarter. The place that was in the middle must stay there, which is
    // checked with a small tolerance because projecting there and back rounds.
    QCOMPARE(canvas->view().pixelsPerMile(), fitted.pixelsPerMile() * 1.25);
    QVERIFY(std::abs(canvas->view().project(centre).x() - middle.x()) < 1e-6);
    QTest::keyClick(canvas, Qt::Key_Left);
    // The left arrow looks further west, so the contents move right by a tenth of the width: on a
    // canvas 600 wide the former centre goes from 300 to 360.
    QVERIFY(std::abs(canvas->view().project(centre).x() - middle.x() - canvas->width() * 0.1) < 1e-6);
    QTest::keyClick(canvas, Qt::Key_Home);
    QCOMPARE(canvas->view().pixelsPerMile(), fitted.pixelsPerMile());
    QCOMPARE(canvas->view().project(centre), middle);

    const auto items = list(f)->findItems("1207", Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    // Now the other direction: selecting in the list must reach the map. Together with the click
    // above this shows that the two follow each other.
    list(f)->setCurrentItem(items[0]);
    QCOMPARE(scene.selected, fieldIndex("1207"));
    map->close();
    QVERIFY(w.close());
}

void WindowRunTest::listRun()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // Ticked in no particular order. The run goes by the list, and the third name lies too far
    // from both stations on purpose.
    for (const char* name : { "Palmyra Bottom", "Dundee North 80", "Bad Axe Beet Ground" })
        tick(list(f), name);
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "3 fields were processed" }));
    // The fields with a file and those without are counted on separate lines. Only the line for
    // the missing ones points to the details, where the field is named.
    QCOMPARE(answerer.informative,
        QStringList(
            { "Weather files written: 2 fields.\nNo station in range: 1 field (named in the details)." }));
    QCOMPARE(answerer.details, QStringList({ "Bad Axe Beet Ground: no weather station within 50 miles" }));
    QCOMPARE(answerer.icons, QList<int>({ QMessageBox::NoIcon }));
    // No station within 50 miles of Bad Axe: counted, no file.
    QCOMPARE(w.outputs(), (std::vector<std::string> { "Dundee North 80.wth", "Palmyra Bottom.wth" }));
    const std::string wth = w.home.dir().read("out/Palmyra Bottom.wth");
    const std::string mark = QLocale().decimalPoint().toStdString();
    // Comparing at position 0 demands that the file starts with the field's name. The mark is
    // taken from the locale, so the test also holds where numbers are written with a comma.
    QVERIFY(wth.rfind("Palmyra Bottom, Lat(deg)=41" + mark + "856, Long(deg)=-83" + mark + "942", 0) == 0);
    // The file's own numbers keep "." under a decimal comma.
    const std::size_t line2 = wth.find("\r\n") + 2;
    QCOMPARE(wth.substr(line2, 12), std::string("41.86\t-83.94"));
    // The window is restored.
    QVERIFY(control(f, "BitBtn1")->isEnabled());
    // The Abort button, the bar and the time labels are there only during a run. isHidden() is
    // right for them, as it asks about the controls themselves.
    QVERIFY(control(f, "BitBtn5")->isHidden());
    QVERIFY(control(f, "ProgressBar1")->isHidden());
    QVERIFY(control(f, "Label11")->isHidden());
    QVERIFY(control(f, "Label10")->isHidden());
    QVERIFY(!f.runActive());
    QVERIFY(w.close());
}

// Two ways to stop: Cancel keeps the dialog open, Close stops the check first and then closes it.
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
    // Counted from the folder, so the expected text follows the samples when stations are added.
    // More than two are needed, or stopping after the first would leave too little to skip.
    const int files = static_cast<int>(QDir(weather).entryList({ "*.TXT" }, QDir::Files).size());
    QVERIFY(files > 2);
    TCheckDialog dialog(weather, QString());
    dialog.show();
    // Posted before the check is started. It fires when the running check lets events through, so
    // this function works inside the click on CheckButton1 below.
    QTimer::singleShot(0, &dialog, [&dialog, close] {
        QVERIFY(dialog.running());
        if (close)
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
        else
            dialog.findChild<QPushButton*>("CancelButton1")->click();
        // Still visible right after Close was pressed: the dialog may not go away while the check
        // is using it, so the wish is kept until the file in hand is done.
        QVERIFY(dialog.isVisible());
    });
    dialog.findChild<QPushButton*>("CheckButton1")->click();
    QVERIFY(!dialog.running());
    QCOMPARE(dialog.findChild<QLabel*>("CheckSummary1")->text(),
        QString("Cancelled after 1 of %1 station files.").arg(files));
    // The file that was finished is not kept either. Half a result could be taken for a complete
    // check, so result and table are empty and saving stays disabled.
    QVERIFY(dialog.result().stations.empty());
    QCOMPARE(dialog.findChild<QTableWidget*>("FindingsTable1")->rowCount(), 0);
    QVERIFY(!dialog.findChild<QPushButton*>("SaveButton1")->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton*>("CancelButton1")->isEnabled());
    QVERIFY(dialog.findChild<QPushButton*>("CheckButton1")->isEnabled());
    QCOMPARE(dialog.isVisible(), !close);
}

void WindowRunTest::listRunWithFailure()
{
    // A field whose file cannot be written is counted and reported in the details.
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // The run wants to write a file of this name and finds a folder. This is a failure of one
    // field only, and the next one must still be written.
    w.home.dir().makeFolder("out/Saline Creek.txt");
    for (const char* name : { "Saline Creek", "Palmyra Bottom" })
        tick(list(f), name);
    control<QCheckBox>(f, "CheckBox2")->setChecked(false);
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "2 fields were processed" }));
    // The details have one line for each field that went wrong, each starting with the field's
    // name. The reason must also name the file that could not be written.
    const QStringList reported = answerer.details.first().split('\n');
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
    // Collects what the box shows while it is open, since the box is gone when the click returns.
    QStringList seen;
    answerer.then([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        QVERIFY(box);
        seen << box->text() << box->informativeText();
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QAbstractButton* open = nullptr;
        QAbstractButton* details = nullptr;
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
        // A short wait lets the box lay itself out with the pane unfolded. Measured at once, the
        // pane could still have its old width.
        QTest::qWait(20);
        auto* pane = box->findChild<QTextEdit*>();
        QVERIFY(pane && pane->isVisible());
        int longest = 0;
        for (const QString& line : box->detailedText().split('\n'))
            longest = std::max(longest, pane->fontMetrics().horizontalAdvance(line));
        QVERIFY2(pane->viewport()->width() >= longest,
            qPrintable(QString("%1 < %2").arg(pane->viewport()->width()).arg(longest)));
        seen << box->detailedText();
        QTimer::singleShot(0, box->button(QMessageBox::Ok), &QAbstractButton::click);
    });
    control<QPushButton>(f, "BitBtn1")->click();
    // The checks inside the function do not end the test when they fail, so the number of texts
    // collected tells whether it ran to its end.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0], QString("3 fields were processed"));
    QCOMPARE(seen[1],
        QString("Weather files written: 1 field.\nFailed: 1 field (reasons in the details).\n"
                "No station in range: 1 field (named in the details)."));
    const QStringList details = seen[2].split('\n');
    QCOMPARE(details.size(), 2);
    QVERIFY2(details[0].startsWith("Saline Creek: "), qPrintable(details[0]));
    QCOMPARE(details[1], QString("Bad Axe Beet Ground: no weather station within 50 miles"));
    // Exactly one request, for the output folder. Opening it did not close the box, as checked
    // above.
    QCOMPARE(urls.paths, QStringList({ QString::fromStdString(w.out) }));
    QVERIFY(w.close());
}

void WindowRunTest::nothingWrittenIsAWarning()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // The only ticked field has no station in range, so nothing is written at all. That is what
    // turns the box into a warning; with one file written, as in listRun, it has no icon.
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
    w.home.dir().write("rain/FAR.TXT",
        crlf({ "Far gauge Lat= 30.0 Long= 90.0 Elev= 10", "Month Day Year Precip", "in", "1 1 1990 0.00" }));
    // Setting the option also enables Edit5, which gets the folder with the one distant gauge.
    // Both are needed for rainfall to be looked for there.
    control<QCheckBox>(f, "CheckBox1")->setChecked(true);
    edit(f, "Edit5")->setText(QString::fromStdString(rain));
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
    QCOMPARE(w.outputs(), (std::vector<std::string> { "Palmyra Bottom.csv", "Palmyra Bottom.txt" }));
    const std::string csv = w.home.dir().read("out/Palmyra Bottom.csv");
    // The comparison runs over the header and into the first data row, so the order of the
    // columns, the CR LF and the form of the date are fixed together. The decimals after it are
    // left open.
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
        std::function<void(RunWindow&)> setUp;
        QString message; // "{dir}" stands for the test's home folder
    };
    // The inner function keeps its own copy of the text and works on a copy of that, so a case
    // could be run again with "{dir}" still in place.
    const auto setText = [](const char* box, QString text) {
        return [box, text](RunWindow& w) {
            edit(*w.form, box)
                ->setText(
                    QString(text).replace("{dir}", QString::fromStdString(w.home.dir().path().string())));
        };
    };
    // Switches to single-field mode before typing, because the two boxes are disabled in list
    // mode. The ticked field then plays no part.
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
        // A new window and home for each case, so the damage done by one does not reach the next.
        RunWindow w;
        w.prepare();
        TForm1& f = *w.form;
        tick(list(f), "Palmyra Bottom");
        // The step comes after the preparation, which would otherwise type the good paths over the
        // bad ones.
        c.setUp(w);
        ModalAnswerer answerer;
        answerer.pressInMessageBox();
        control<QPushButton>(f, "BitBtn1")->click();
        const QString expected
            = QString(c.message).replace("{dir}", QString::fromStdString(w.home.dir().path().string()));
        QVERIFY2(answerer.texts == QStringList({ expected }),
            qPrintable(QString(c.name) + ": " + answerer.texts.join(" | ")));
        // The icon tells a refused run from a finished one, for which this list would hold NoIcon
        // or the warning of a run without files.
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
    if (QLocale().decimalPoint() != ".") {
        edit(f, "Edit7")->setText(QString("41") + QLocale().decimalPoint() + "9");
        edit(f, "Edit8")->setText(QString("-83") + QLocale().decimalPoint() + "7");
    }
    // Made from what the boxes hold, since the file is named after the texts as typed, decimal
    // mark included.
    const std::string name
        = edit(f, "Edit7")->text().toStdString() + ", " + edit(f, "Edit8")->text().toStdString();
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    // A single field has its own end text, without a count.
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
    // A field is ticked so that the distance is the only thing wrong. Unlike a bad distance in the
    // settings file, a typed one is not replaced by 50 but refused.
    tick(list(f), "Palmyra Bottom");
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts.size(), 1);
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
    // The two paths differ as texts and lead to one folder. Writing there could replace the
    // station files, so the run must be refused however the path is spelled.
    QTest::newRow("output folder is the weather folder") << "weather" << false << ""
                                                         << "weather/../weather"
                                                         << outputStep + ": the folder is the folder of "
            + weatherStep + ", so its station files could be replaced. Choose another output folder.";
    // The option is on in this row because the rainfall folder matters only then; with it off,
    // Edit5 is disabled.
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
    // Turns the short names of the table into full paths. The name follows the home folder's path
    // directly, which therefore has to end in a separator.
    auto folder = [&](const QString& text) {
        return text.isEmpty() ? text : QString::fromStdString(w.home.dir().folder()) + text;
    };
    control<QCheckBox>(f, "CheckBox1")->setChecked(rainfall);
    edit(f, "Edit4")->setText(folder(weather));
    edit(f, "Edit5")->setText(folder(rainfallBox));
    edit(f, "Edit6")->setText(folder(output));
    w.home.dir().write("out/TOLEDO.TXT", "kept");
    tick(list(f), "Palmyra Bottom");
    const auto settings = w.home.dir().list(".local/share/Sorrelby");
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ message }));
    // Nothing was run: no file written, the window as it was.
    QCOMPARE(w.outputs(), std::vector<std::string> { "TOLEDO.TXT" });
    // The station files must still be there under their names, with nothing added, since one row
    // points the output at this very folder.
    QCOMPARE(w.home.dir().list("weather"), (std::vector<std::string> { "DETROIT.TXT", "TOLEDO.TXT" }));
    QCOMPARE(w.home.dir().list(".local/share/Sorrelby"), settings);
    QVERIFY(control(f, "Label11")->isHidden());
    QVERIFY(control(f, "BitBtn1")->isEnabled());
    QVERIFY(w.close());
}

namespace {

/// Asks the window to close as soon as the first field's remaining time is painted.
class CloseAfterFirstField : public QObject {
public:
    // Installed on the label that shows the remaining time, because its first text is the earliest
    // sign that one field is done. Nothing else in the window is watched.
    explicit CloseAfterFirstField(TForm1& form)
        : m_form(form)
    {
        control(form, "Label10")->installEventFilter(this);
    }
    // The flag is set before the close is posted, so a second paint in between finds it set. The
    // run is asked for as well, because the label may also be painted when none is going on.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The first estimate, painted once the first field is done (the run starts with an empty one).
        if (event->type() == QEvent::Paint && m_form.runActive() && !m_asked
            && !control<QLabel>(m_form, "Label10")->text().isEmpty()) {
            m_asked = true;
            QTimer::singleShot(0, &m_form, &QWidget::close);
        }
        return false;
    }

private:
    TForm1& m_form;
    bool m_asked = false;
};

} // namespace

void WindowRunTest::closeDuringRun()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    for (const char* name : { "Dundee North 80", "Palmyra Bottom", "Saline Creek" })
        tick(list(f), name);
    // Stands for a work file. The window must remove it on closing, even when that close cuts a
    // run short.
    w.home.dir().write(".local/share/Sorrelby/temp.~", "work");
    CloseAfterFirstField closer(f);
    ModalAnswerer answerer; // would answer an end message; none must come
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    // The close waited for the field in progress, stopped the run and closed the window normally.
    QVERIFY(!f.isVisible());
    QVERIFY(!f.runActive());
    QCOMPARE(answerer.texts, QStringList());
    // The field in hand is finished before the window closes, so its file is there. The other two
    // ticked fields come later in the list and have none.
    QCOMPARE(w.outputs(), std::vector<std::string> { "Dundee North 80.wth" });
    QVERIFY(w.home.dir().exists(".local/share/Sorrelby/Settings.stg"));
    QVERIFY(!w.home.dir().exists(".local/share/Sorrelby/temp.~"));
}

void SettingsWindowTest::runReportToggleKept()
{
    Window w;
    // Ten lines: the usual nine and the run report's. The three exports have no line and count as
    // off, and the close fills the file up to thirteen.
    w.home.writeSettings(settings({}) + crlf({ "1" }));
    w.open();
    QAction* toggle = w.form->findChild<QAction*>("RunReport1");
    QVERIFY(toggle);
    QVERIFY(toggle->isChecked());
    toggle->setChecked(false);
    QVERIFY(w.close());
    const auto lines = linesOf(w.home.readSettings());
    QCOMPARE(lines.size(), std::size_t(13));
    QCOMPARE(lines[9], std::string("0"));
}

void WindowRunTest::runReportInTheOutputFolder()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    for (const char* name : { "Palmyra Bottom", "Bad Axe Beet Ground" })
        tick(list(f), name);
    // setChecked states the wanted state, while trigger() would invert whatever is there.
    f.findChild<QAction*>("RunReport1")->setChecked(true);
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    QCOMPARE(answerer.texts, QStringList({ "2 fields were processed" }));
    QCOMPARE(w.outputs(), (std::vector<std::string> { "Palmyra Bottom.wth", "Sorrelby run report.csv" }));
    const std::string report = w.home.dir().read("out/Sorrelby run report.csv");
    // A field without a file still has its row, with the reason where the other has "written". The
    // first station file used is named right after the output file.
    QVERIFY2(report.find("\r\nBad Axe Beet Ground,43.82,-82.94,no station in range,") != std::string::npos,
        report.c_str());
    QVERIFY2(report.find("\r\nPalmyra Bottom,41.856,-83.942,written,Palmyra Bottom.wth,TOLEDO.TXT,")
            != std::string::npos,
        report.c_str());
    QVERIFY(w.close());
}

void WindowRunTest::checkStationFoldersDialog()
{
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // A repeated day in Toledo's file.
    std::string toledo = w.home.dir().read("weather/TOLEDO.TXT");
    // The search includes the CR LF before the day, so it finds the start of a line and not the
    // same digits within one. The 2 then steps over CR LF to the first character of the line.
    const std::size_t line = toledo.find("\r\n    1   5 1990") + 2;
    // Copies the line together with its own CR LF: the length runs from its start to 2 past its
    // end. Inserted at the same place, it gives two equal lines one after the other.
    toledo.insert(line, toledo.substr(line, toledo.find("\r\n", line) + 2 - line));
    w.home.dir().write("weather/TOLEDO.TXT", toledo);

    QPointer<TCheckDialog> seen;
    ModalAnswerer answerer;
    answerer.then([&](QWidget* modal) {
        seen = qobject_cast<TCheckDialog*>(modal);
        QVERIFY(seen);
        // Closed however the checks below end, so that a failure cannot leave the dialog waiting.
        auto closeAtEnd = qScopeGuard([&] { seen->reject(); });
        // The dialog takes its weather folder from the main window. The rainfall box is empty
        // because that option was not set.
        QCOMPARE(seen->findChild<QLineEdit*>("WeatherFolder1")->text().toStdString(), w.weather);
        QVERIFY(seen->findChild<QLineEdit*>("RainfallFolder1")->text().isEmpty());
        QVERIFY(!seen->findChild<QPushButton*>("SaveButton1")->isEnabled());
        seen->findChild<QPushButton*>("CheckButton1")->click();
        auto* table = seen->findChild<QTableWidget*>("FindingsTable1");
        QCOMPARE(table->rowCount(), int(seen->result().findings.size()));
        QVERIFY(seen->findChild<QPushButton*>("SaveButton1")->isEnabled());
        // Lines sort as numbers, not as texts ("8" before "390").
        table->sortItems(2, Qt::AscendingOrder);
        // Compares neighbours as numbers. Sorting by text would put "390" before "8" and fail
        // here.
        for (int row = 1; row < table->rowCount(); ++row)
            QVERIFY(table->item(row - 1, 2)->text().toInt() <= table->item(row, 2)->text().toInt());
        // Sorting by the kind of finding brings the inserted fault to the first row, as the checks
        // on row 0 expect. The rows keep their cells together, so file, line and date belong to
        // it.
        table->sortItems(4, Qt::AscendingOrder);
        QCOMPARE(table->item(0, 4)->text(), QString("repeated day"));
        QCOMPARE(table->item(0, 1)->text(), QString("TOLEDO.TXT"));
        QCOMPARE(table->item(0, 2)->text(), QString("9"));
        QCOMPARE(table->item(0, 3)->text(), QString("1/5/1990"));
        // Calls the saving directly with a path, so no file dialog opens inside the one being
        // tested.
        QVERIFY(seen->saveAs(QString::fromStdString(w.home.dir().file("findings.csv"))));
    });
    f.findChild<QAction*>("CheckStationFolders1")->trigger();
    QCOMPARE(answerer.pending(), 0);
    const std::string csv = w.home.dir().read("findings.csv");
    QVERIFY2(csv.find(",TOLEDO.TXT,9,1/5/1990,repeated day,1/5/1990 again,warning\r\n") != std::string::npos,
        csv.c_str());
    QVERIFY(w.close());
}

void MainWindowTest::keyboardShortcuts()
{
    // Ctrl+O opens the field list dialog in list mode only, F1 the manual, Ctrl+Q closes the window.
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    // Shortcuts work in the active window only. It is made active again after each dialog, because
    // closing one need not give it back at once.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    ModalAnswerer answerer;
    QString opened;
    answerer.then([&](QWidget* modal) {
        opened = modal->metaObject()->className();
        // The key goes to the dialog once its own loop is running. The class name was noted
        // before, as the dialog may be gone afterwards.
        QTimer::singleShot(0, modal, [modal] { QTest::keyClick(modal, Qt::Key_Escape); });
    });
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(opened, QString("QFileDialog"));
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    // Single-field mode disables the choice of a list, and the shortcut must follow the button. No
    // answer is queued here, since nothing should open.
    control<QRadioButton>(f, "RadioButton1")->click();
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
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
    // Retried until the window is gone. The settings file is the sign that Ctrl+Q took the normal
    // way of closing and did not just end the program.
    QTRY_VERIFY(!f.isVisible());
    QVERIFY(QFileInfo::exists(QString::fromStdString(w.home.settingsFile())));
}

void WindowRunTest::escapeClosesEveryDialog()
{
    // Each window the user can open from the main window, the end of a run's message among them.
    struct EscapeCase {
        const char* name;
        // Opens the window in question and returns when it is closed, because the dialogs are
        // modal. What should happen meanwhile must be prepared before the call.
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
        // A dialog may be deleted when it closes, so the pointer has to turn null by itself. The
        // check below accepts both: gone, or still there but hidden.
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
        // Keeps a failing case from blocking the whole program: the modal call would not return,
        // so no check after it would run. It closes the window by other means and notes that it
        // had to.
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
        // Started before the window is opened, because c.open does not return until it is closed.
        // Three seconds leave Escape enough time on a slow machine.
        rescue.start(3000);
        c.open(*w.form);
        // Shows that a window did open. Without this, a case whose window did not appear would
        // count as closed by Escape.
        QVERIFY2(opened, c.name);
        QVERIFY2(!rescued, c.name);
        QVERIFY2(!seen || !seen->isVisible(), c.name);
        QVERIFY(w.close());
    }
}

void WindowRunTest::csvFieldListRun()
{
    // A CSV list shows sorted like a workbook's; its fields are made from their own rows, and a name
    // given twice is refused on its later row, as on the command line.
    RunWindow w;
    w.prepare();
    TForm1& f = *w.form;
    // Rows count from the header, so the second Alpha is row 4. Its coordinates differ from those
    // of row 3, which lets the latitude in Alpha.wth tell which of the two was used.
    const std::string csv = w.home.dir().write("fields.csv",
        "name,latitude,longitude\r\nZeta,41.856,-83.942\r\nAlpha,42.1,-83.5\r\nAlpha,41.0,-84.0\r\n");
    f.openFieldListBook(QString::fromStdString(csv));
    QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(csv));
    QCOMPARE(itemTexts(list(f)), QStringList({ "Alpha", "Alpha", "Zeta" }));
    // Ticks both Alphas, so the later one is really tried. It counts among the three processed
    // fields and is then named in the details.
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
    // Nothing is noted while the label is not visible, so states before and after the run do not
    // get in. The text is built from bar and label together, because they must change to the next
    // field at the same time.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!field->isVisible())
            return;
        const QString now = bar->text() + " | " + field->text();
        if (seen.isEmpty() || seen.last() != now)
            seen << now;
    });
    // An interval of 0 fires as often as events are processed. During the run that happens only
    // when the run lets them through, which is what makes the texts visible to a user as well.
    watch.start(0);
    ModalAnswerer answerer;
    answerer.pressInMessageBox();
    control<QPushButton>(f, "BitBtn1")->click();
    watch.stop();
    QCOMPARE(answerer.texts, QStringList({ "2 fields were processed" }));
    // "1 of 2" counts ticked fields. The list has 28, so a count over all of them would show other
    // numbers.
    QCOMPARE(seen, QStringList({ " | ", "1 of 2 | Dundee North 80", "2 of 2 | Palmyra Bottom" }));
    QVERIFY(field->isHidden());
    QVERIFY(w.close());
}

void WindowRunTest::checkDialogColumnsAndFilters()
{
    // Two stations with findings of two kinds, one with a long value: the severity stays in view,
    // the filters show one kind or one station, and files go by their names in the checked folder.
    TempDir dir;
    const std::string weather = dir.makeFolder("weather");
    std::vector<std::string> lines = { "Akron Lat= 41.0 Long= 81.4 Elev= 300", "labels", "units" };
    // Only the first value changes with the day, from 1 to 12, and the others stay the same. This
    // is what gives the "stuck value" findings, while the dates run on without a gap.
    for (int day = 1; day <= 12; ++day)
        lines.push_back("1 " + std::to_string(day) + " 1990 " + std::to_string(day) + " 5 1 80 2 1 9 0 1");
    dir.write("weather/AKRON.TXT", crlf(lines));
    // The name in the heading changes but the coordinates do not, so the two files must be found
    // at the same position.
    lines[0] = "Copy of Akron Lat= 41.0 Long= 81.4 Elev= 300";
    // Four hundred digits in one value make a very long text in the findings. It would push the
    // last column out of view if the columns simply took the width of their contents.
    lines.push_back("1 13 1990 13 5 1 80 2 1 9 0 1 " + std::string(400, '7'));
    dir.write("weather/COPY.TXT", crlf(lines));
    TCheckDialog dialog(QString::fromStdString(weather), QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QPushButton*>("CheckButton1")->click();
    auto* table = dialog.findChild<QTableWidget*>("FindingsTable1");
    // At least one finding of the same position for each file and one stuck value. The exact
    // number is left open, as it depends on the columns checked.
    QVERIFY(table->rowCount() >= 3);
    QStringList kinds;
    for (int row = 0; row < table->rowCount(); ++row) {
        QCOMPARE(table->item(row, 0)->text(), QString("weather"));
        // The cell shows the short name of the folder and the tooltip its full path, so nothing is
        // lost by shortening.
        QCOMPARE(table->item(row, 0)->toolTip(), QDir::cleanPath(QString::fromStdString(weather)));
        QVERIFY2(!table->item(row, 5)->text().contains(QString::fromStdString(weather)),
            qPrintable(table->item(row, 5)->text()));
        kinds << table->item(row, 4)->text();
    }
    QVERIFY2(kinds.contains("same position") && kinds.contains("stuck value"), qPrintable(kinds.join(", ")));
    QCOMPARE(table->horizontalHeaderItem(6)->text(), QString("Severity"));
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    // The right edge of the severity column must lie within the visible part. The scroll range of
    // 0 above shows that there is nothing to the side of it.
    QVERIFY(table->horizontalHeader()->sectionViewportPosition(6) + table->columnWidth(6)
        <= table->viewport()->width());

    auto* kind = dialog.findChild<QComboBox*>("KindFilter1");
    auto* station = dialog.findChild<QComboBox*>("StationFilter1");
    QVERIFY(kind && station);
    QCOMPARE(station->count(), 3); // all, AKRON.TXT, COPY.TXT
    // Lists the visible rows by file and kind. Filters hide rows and do not remove them, so
    // rowCount() stays the same; the result is sorted to be independent of the table's order.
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
    // The two filters work together: a row must match both. With the kind still set, one of the
    // two rows remains.
    station->setCurrentText("COPY.TXT");
    QCOMPARE(shown(), QStringList({ "COPY.TXT same position" }));
    // Entry 0 stands for no restriction. The station filter stays in force, so the rows that come
    // back must still belong to COPY.TXT.
    kind->setCurrentIndex(0);
    for (const QString& row : shown())
        QVERIFY2(row.startsWith("COPY.TXT "), qPrintable(row));
    station->setCurrentIndex(0);
    // With both filters open again every row is visible, so hiding left nothing behind.
    QCOMPARE(shown().size(), table->rowCount());
}
