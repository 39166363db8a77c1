// The main window's wiring: its controls, menus and events, handing each task to the room it belongs to.
#include "app/main_window/Unit1.h"

#include "app/main_window/Unit2.h"
#include "app/main_window/fonts.h"
#include "app/main_window/settings_file.h"
#include "app/main_window/tools_menu.h"
#include "app/main_window/window_look.h"
#include "app/models/csv_check_list_source.h"
#include "app/models/field_list_loading.h"
#include "app/tool_windows/check_dialog.h"
#include "app/tool_windows/folder_dialog.h"
#include "app/tool_windows/import_dialog.h"
#include "app/tool_windows/map_launch.h"
#include "app/tool_windows/map_window.h"
#include "app/tool_windows/results_window.h"
#include "app/tool_windows/validate_dialog.h"
#include "core/input_rules.h"
#include "run/csv_field_list.h"
#include "run/field_source.h"
#include "run/processing_run.h"
#include "run/run_report.h"
#include "run/run_request_from_boxes.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <optional>

using namespace sorrelby;

namespace {

const QSize designClientSize(846, 572);
/// The run report's name in the output folder when Tools, "Write a run report" is checked.
constexpr const char* runReportFileName = "Sorrelby run report.csv";
const QSize designFormSize(862, 630); // outer size at design, borders and menu included

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    createToolsMenu();
    applyDesignLook();

    ElasticForm1 = new ElasticForm(ui->ClientArea, designClientSize, designFormSize, this);
    connect(ElasticForm1, &ElasticForm::afterResize, this, &TForm1::ElasticForm1AfterResize);
    connectControls();

    setWindowIcon(QIcon(":/sorrelby/sorrelby.png"));
    // Drops land on the window, which decides: a workbook anywhere, a folder on a folder box.
    setAcceptDrops(true);
    for (QLineEdit* box : { ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6 })
        box->setAcceptDrops(false);

    connectToolsMenu();
    ui->usermanual1->setShortcut(QKeySequence(Qt::Key_F1));

    FormCreate();
    placeAtStart();
    ui->CheckListBox1->setFocus();
}

void TForm1::connectControls()
{
    connect(ui->RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1Click();
    });
    connect(ui->RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click();
    });
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    // A click on an item's box changes its mark; a click elsewhere in the list counts too.
    connect(ui->CheckListBox1, &QListWidget::itemChanged, this, &TForm1::CheckListBox1Click);
    connect(ui->CheckListBox1, &QListWidget::clicked, this, &TForm1::CheckListBox1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TForm1::BitBtn8Click);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(ui->usermanual1, &QAction::triggered, this, &TForm1::usermanual1Click);
    connect(ui->AboutSorrelby1, &QAction::triggered, this, &TForm1::AboutSorrelby1Click);
}

TForm1::~TForm1()
{
    if (Form2)
        delete Form2.data();
}

TForm2* TForm1::aboutWindow() const { return Form2; }

void TForm1::applyDesignLook()
{
    setFont(tahomaFont(11));
    ui->ClientArea->setAutoFillBackground(true);
    setMinimumSize(designClientSize / 2);
    applyDesignFonts(*ui);

    // Text boxes in the menu colour (the window's own background), the two coordinates in the
    // button-face colour while they are disabled.
    const QColor menuColour = palette().color(QPalette::Window);
    for (QWidget* w :
        std::initializer_list<QWidget*> { ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6 })
        setBackground(w, menuColour);
    setBackground(ui->Edit7, palette().color(QPalette::Button));
    setBackground(ui->Edit8, palette().color(QPalette::Button));

    // Two captions need more room in the fonts found here than at design: the hint grows to its
    // two lines, the model option's box to its caption. Nothing lies below or beside either.
    ui->Label17->resize(ui->Label17->width(),
        std::max(ui->Label17->height(), ui->Label17->heightForWidth(ui->Label17->width())));
    ui->CheckBox2->resize(
        std::max(ui->CheckBox2->width(), ui->CheckBox2->sizeHint().width()), ui->CheckBox2->height());

    ui->CheckListBox1->setColumns(7);
    ui->CheckListBox1->setItemHeight(14);

    ui->BitBtn2->setIcon(checkGlyph(true));
    ui->BitBtn3->setIcon(checkGlyph(false));
    ui->BitBtn2->setDefault(true);
    // A focused button takes Enter itself; from any other control Enter reaches keyPressEvent.
    for (QPushButton* b : ui->ClientArea->findChildren<QPushButton*>())
        b->setAutoDefault(true);

    ui->ProgressBar1->setAlignment(Qt::AlignCenter);
    ui->ProgressBar1->setTextVisible(true);
    // The field in progress, right of the time left; shown only during a run.
    Label19 = new QLabel(ui->ClientArea);
    Label19->setObjectName("Label19");
    Label19->setGeometry(485, 508, 340, 14);
    Label19->setFont(calibriFont(12));
    Label19->setTextFormat(Qt::PlainText);
    Label19->hide();
    applyTextColours();

    ui->BitBtn5->hide();
    ui->ProgressBar1->hide();
    ui->Label11->hide();
    ui->Label10->hide();
}

void TForm1::applyTextColours() { sorrelby::applyTextColours(*ui, Label19); }

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A theme switched from light to dark (or back) while the window is open.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyTextColours();
}

// ---- start and close -------------------------------------------------------------------------

void TForm1::FormCreate()
{
    // Each step needs the one before; an error ends the sequence with what is set so far.
    try {
        findStartFolder(m_folders);
        findDocumentsFolder(m_folders);
        findSettingsFolder(m_folders);
        if (QFileInfo(QString::fromStdString(m_folders.settingsFile)).isFile())
            applySettingsFile();
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
}

void TForm1::applySettingsFile()
{
    const SettingsValues values = readSettingsFile(m_folders.settingsFile);
    // Both or neither: half a size is no size the window had.
    if (values.width && values.height)
        ElasticForm1->setDesignFormSize(*values.width, *values.height);
    if (values.distance)
        ui->Edit1->setText(QString::number(*values.distance));
    const QString workbook = QString::fromStdString(values.workbookPath);
    if (QFileInfo(workbook).isFile())
        openFieldListBook(workbook);
    const QString weather = QString::fromStdString(values.weatherFolder);
    if (QFileInfo(weather).isDir())
        ui->Edit4->setText(weather);
    if (values.rainfallOption)
        ui->CheckBox1->setChecked(*values.rainfallOption == 1);
    const QString rainfall = QString::fromStdString(values.rainfallFolder);
    if (QFileInfo(rainfall).isDir())
        ui->Edit5->setText(rainfall);
    const QString output = QString::fromStdString(values.outputFolder);
    if (QFileInfo(output).isDir())
        ui->Edit6->setText(output);
    if (values.modelOption)
        ui->CheckBox2->setChecked(*values.modelOption == 1);
    if (values.runReport)
        RunReport1->setChecked(*values.runReport == 1);
    if (values.dssatExport)
        ExportDSSAT1->setChecked(*values.dssatExport == 1);
    if (values.apsimExport)
        ExportAPSIM1->setChecked(*values.apsimExport == 1);
    if (values.csvExport)
        ExportCSV1->setChecked(*values.csvExport == 1);
}

void TForm1::placeAtStart()
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize menu(0, menuBar()->sizeHint().height());
    const QRect available = screen() ? screen()->availableGeometry() : QRect(QPoint(), designFormSize);
    // Without a size saved at the last close the client area opens at its design size.
    const QSize outer = ElasticForm1->startFormSize(designClientSize + menu + frameSize, available.size());
    resize(outer - frameSize);
    move(available.x() + (available.width() - outer.width()) / 2,
        available.y() + (available.height() - outer.height()) / 2);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The window manager's frame is known only once the window is on screen.
    QTimer::singleShot(0, this, [this] {
        if (!m_placedWithFrame && windowHandle() && !windowHandle()->frameMargins().isNull()) {
            m_placedWithFrame = true;
            placeAtStart();
        }
    });
}

bool TForm1::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // The frame can arrive well after the window is shown (the window manager reparents it then). Until
    // it has, the window was sized as if it had none, and the outer size saved at close would grow by the
    // frame with every session: place it once more, with the frame, as soon as it is known.
    if (m_shown && !m_placedWithFrame && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && windowHandle() && !windowHandle()->frameMargins().isNull()) {
        m_placedWithFrame = true;
        QTimer::singleShot(0, this, &TForm1::placeAtStart);
    }
    return handled;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (runActive()) {
        // The run finishes its current field, stops, and closes the window on its way out.
        m_closeRequested = true;
        m_run->requestStop();
        event->ignore();
        return;
    }
    if (Form2)
        Form2->close();
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    m_fieldListBook.close();
    if (!m_folders.settingsFile.empty()) {
        SettingsLines lines;
        lines.width = frameGeometry().width();
        lines.height = frameGeometry().height();
        lines.distanceText = ui->Edit1->text().toStdString();
        lines.workbookPath = ui->Edit2->text().toStdString();
        lines.weatherFolder = ui->Edit4->text().toStdString();
        lines.rainfallOption = ui->CheckBox1->isChecked();
        lines.rainfallFolder = ui->Edit5->text().toStdString();
        lines.outputFolder = ui->Edit6->text().toStdString();
        lines.modelOption = ui->CheckBox2->isChecked();
        lines.runReport = RunReport1->isChecked();
        lines.dssatExport = ExportDSSAT1->isChecked();
        lines.apsimExport = ExportAPSIM1->isChecked();
        lines.csvExport = ExportCSV1->isChecked();
        try {
            writeSettingsFile(m_folders.settingsFile, lines);
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
        }
    }
    if (!m_folders.tempFile.empty())
        QFile::remove(QString::fromStdString(m_folders.tempFile));
}

void TForm1::createToolsMenu()
{
    const ToolsMenu tools = sorrelby::createToolsMenu(ui->MainMenu1, ui->Help1, runReportFileName);
    OpenFieldList1 = tools.openFieldList;
    CheckStationFolders1 = tools.checkStationFolders;
    RunReport1 = tools.runReport;
    ExportDSSAT1 = tools.exportDssat;
    ExportAPSIM1 = tools.exportApsim;
    ExportCSV1 = tools.exportCsv;
    ValidateStationNetwork1 = tools.validateStationNetwork;
    ImportStationRecords1 = tools.importStationRecords;
    MapOfFieldsAndStations1 = tools.mapOfFieldsAndStations;
    ResultsOfTheLastRun1 = tools.resultsOfTheLastRun;
    Quit1 = tools.quit;
}

void TForm1::connectToolsMenu()
{
    // "Open field list..." is live while "Select field list file (in Excel)" is.
    connect(OpenFieldList1, &QAction::triggered, this, [this] {
        if (ui->BitBtn4->isEnabled())
            BitBtn4Click();
    });
    connect(CheckStationFolders1, &QAction::triggered, this, &TForm1::CheckStationFolders1Click);
    connect(ValidateStationNetwork1, &QAction::triggered, this, &TForm1::ValidateStationNetwork1Click);
    connect(ImportStationRecords1, &QAction::triggered, this, &TForm1::ImportStationRecords1Click);
    connect(MapOfFieldsAndStations1, &QAction::triggered, this, &TForm1::MapOfFieldsAndStations1Click);
    connect(ResultsOfTheLastRun1, &QAction::triggered, this, &TForm1::ResultsOfTheLastRun1Click);
    connect(Quit1, &QAction::triggered, this, &QWidget::close);
}

void TForm1::CheckStationFolders1Click()
{
    TCheckDialog dialog(ui->Edit4->text(), ui->CheckBox1->isChecked() ? ui->Edit5->text() : QString(), this);
    dialog.exec();
}

void TForm1::ValidateStationNetwork1Click()
{
    if (runActive())
        return;
    auto* dialog = new ValidateDialog(this, ui->Edit4->text(),
        ui->CheckBox1->isChecked() ? ui->Edit5->text() : QString(), ui->Edit1->text());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A field's story quotes the errors the validation found.
    connect(dialog, &ValidateDialog::validated, this,
        [this, dialog] { keepValidation(dialog->report(), dialog->inputs()); });
    dialog->open();
}

void TForm1::ImportStationRecords1Click()
{
    // A run reads the station folders the import writes into.
    if (runActive())
        return;
    TImportDialog dialog(ui->Edit2->text(), ui->Edit1->text(), ui->Edit4->text(),
        ui->CheckBox1->isChecked() ? ui->Edit5->text() : QString(), this);
    connect(&dialog, &TImportDialog::useFolders, this, &TForm1::useImportedFolders);
    dialog.exec();
}

void TForm1::ResultsOfTheLastRun1Click()
{
    if (!m_lastResults)
        return;
    // One window, always of the last run.
    if (m_resultsWindow)
        m_resultsWindow->close();
    m_resultsWindow = new ResultsWindow(
        m_lastResults, [this] { return m_lastValidation; }, this);
    m_resultsWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_resultsWindow->show();
    m_resultsWindow->raise();
    m_resultsWindow->activateWindow();
}

ResultsWindow* TForm1::resultsWindow() const { return m_resultsWindow; }

void TForm1::keepValidation(const ValidationReport& report, const ValidationInputs& inputs)
{
    auto kept = std::make_shared<SessionValidation>();
    kept->report = report;
    kept->weatherFolder = inputs.weatherFolder;
    kept->rainfallFolder = inputs.rainfallFolder;
    m_lastValidation = std::move(kept);
    // A story on view may now quote it.
    if (m_mapWindow)
        m_mapWindow->setRunResults(m_lastResults, [this] { return m_lastValidation; });
}

void TForm1::useImportedFolders(const QString& weather, const QString& rainfall)
{
    ui->Edit4->setText(weather);
    if (!rainfall.isEmpty())
        ui->Edit5->setText(rainfall);
    ui->CheckBox1->setChecked(!rainfall.isEmpty());
}

void TForm1::showError(const QString& text)
{
    QApplication::beep();
    QMessageBox::critical(isVisible() ? this : nullptr, "Sorrelby", text);
}

// ---- the two modes and the check list ---------------------------------------------------------

void TForm1::RadioButton1Click() { showMode(false); }

void TForm1::RadioButton2Click() { showMode(true); }

void TForm1::showMode(bool list)
{
    // The coordinate boxes, greyed in list mode, also take the button colour then.
    const QColor coordinateBack = palette().color(list ? QPalette::Button : QPalette::Base);
    ui->Edit7->setEnabled(!list);
    ui->Edit8->setEnabled(!list);
    setBackground(ui->Edit7, coordinateBack);
    setBackground(ui->Edit8, coordinateBack);
    for (QWidget* w : std::initializer_list<QWidget*> { ui->Label15, ui->Label16, ui->Label17 })
        w->setEnabled(!list);
    for (QWidget* w : std::initializer_list<QWidget*> {
             ui->BitBtn4, ui->Edit2, ui->Label8, ui->Label2, ui->CheckListBox1, ui->BitBtn2, ui->BitBtn3 })
        w->setEnabled(list);
    if (OpenFieldList1)
        OpenFieldList1->setEnabled(list);
}

void TForm1::CheckListBox1Click() { ui->Edit3->setText(QString::number(ui->CheckListBox1->checkedCount())); }

void TForm1::BitBtn2Click()
{
    {
        const QSignalBlocker quiet(ui->CheckListBox1);
        for (int i = 0; i < ui->CheckListBox1->count(); ++i)
            ui->CheckListBox1->setChecked(i, true);
    }
    CheckListBox1Click();
}

void TForm1::BitBtn3Click()
{
    {
        const QSignalBlocker quiet(ui->CheckListBox1);
        for (int i = 0; i < ui->CheckListBox1->count(); ++i)
            ui->CheckListBox1->setChecked(i, false);
    }
    CheckListBox1Click();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Enter from a control that is not a button (a focused button takes it itself): "Check all",
    // the window's default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (ui->BitBtn2->isEnabled())
            ui->BitBtn2->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- the field list file and the folders ------------------------------------------------------

std::string TForm1::decimalMark() const { return QLocale().decimalPoint().toStdString(); }

QString TForm1::fieldListFolder() const
{
    if (!m_lastListFolder.isEmpty() && QFileInfo(m_lastListFolder).isDir())
        return m_lastListFolder;
    // The list restored at start-up says where the user keeps lists.
    const QFileInfo shown(ui->Edit2->text());
    if (!ui->Edit2->text().isEmpty() && shown.absoluteDir().exists())
        return shown.absolutePath();
    return QString::fromStdString(m_folders.documentsFolder);
}

void TForm1::BitBtn4Click()
{
    QFileDialog dialog(this, " Select file for the list of fields", fieldListFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({ "Field lists (*.xlsx *.xls *.csv)", "All files (*)" });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    m_lastListFolder = QFileInfo(path).absolutePath();
    openFieldListBook(path);
}

void TForm1::openFieldListBook(const QString& path)
{
    const FieldListLoading loading
        = loadFieldList(path.toStdString(), decimalMark(), m_fieldListBook, m_csvList);
    if (loading.outcome == FieldListLoading::Outcome::loaded) {
        QStringList names;
        for (const std::string& name : loading.names)
            names << QString::fromStdString(name);
        ui->CheckListBox1->setNames(names);
        ui->Edit2->setText(path);
        ui->Edit3->clear();
        return;
    }
    // The list kept stays with its path; an emptied one leaves no path naming a list not shown.
    if (loading.outcome == FieldListLoading::Outcome::emptied) {
        ui->CheckListBox1->clear();
        ui->Edit2->clear();
    }
    QApplication::beep();
    QMessageBox box(QMessageBox::NoIcon, "Sorrelby", "Sorry, Can't open field list file.", QMessageBox::Ok,
        isVisible() ? this : nullptr);
    box.setDetailedText(QString::fromUtf8(loading.reason.c_str()));
    box.exec();
}

std::vector<std::string> TForm1::checkListItems() const
{
    std::vector<std::string> names;
    for (int i = 0; i < ui->CheckListBox1->count(); ++i)
        names.push_back(ui->CheckListBox1->item(i)->text().toStdString());
    return names;
}

void TForm1::pickFolder(QLineEdit* target, const QString& title)
{
    FolderDialog dialog(this, title, QString::fromStdString(m_folders.documentsFolder));
    if (dialog.exec() == QDialog::Accepted && !dialog.folder().isEmpty())
        target->setText(QDir::toNativeSeparators(dialog.folder()));
}

void TForm1::BitBtn6Click() { pickFolder(ui->Edit4, ui->BitBtn6->text()); }
void TForm1::BitBtn7Click() { pickFolder(ui->Edit5, ui->BitBtn7->text()); }
void TForm1::BitBtn8Click() { pickFolder(ui->Edit6, ui->BitBtn8->text()); }

void TForm1::CheckBox1Click()
{
    const bool on = ui->CheckBox1->isChecked();
    ui->BitBtn7->setEnabled(on);
    ui->Edit5->setEnabled(on);
}

QLineEdit* TForm1::folderBoxAt(const QPoint& position) const
{
    for (QWidget* w = childAt(position); w; w = w->parentWidget())
        for (QLineEdit* box : { ui->Edit4, ui->Edit5, ui->Edit6 })
            if (w == box)
                return box;
    return nullptr;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().size() == 1
        && event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = event->mimeData()->urls().value(0).toLocalFile();
    const QFileInfo info(path);
    if (path.isEmpty())
        return;
    if (info.isDir()) {
        // A folder sets the folder box it was dropped on, as its picker would.
        QLineEdit* box = folderBoxAt(event->position().toPoint());
        if (!box || !box->isEnabled())
            return;
        box->setText(QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath())));
    } else if (info.isFile()) {
        // A file is a field list, loaded as "Select field list file (in Excel)" would.
        if (!ui->BitBtn4->isEnabled())
            return;
        openFieldListBook(info.absoluteFilePath());
    } else {
        return;
    }
    event->acceptProposedAction();
}

// ---- the run ----------------------------------------------------------------------------------

bool TForm1::runActive() const { return m_run != nullptr; }

PreRunBoxes TForm1::preRunBoxes() const
{
    PreRunBoxes boxes;
    boxes.distance = ui->Edit1->text();
    boxes.listMode = ui->RadioButton2->isChecked();
    boxes.listCount = ui->CheckListBox1->count();
    boxes.checkedCount = ui->CheckListBox1->checkedCount();
    boxes.latitude = ui->Edit7->text();
    boxes.longitude = ui->Edit8->text();
    boxes.weatherFolder = ui->Edit4->text();
    boxes.rainfallOption = ui->CheckBox1->isChecked();
    boxes.rainfallFolder = ui->Edit5->text();
    boxes.outputFolder = ui->Edit6->text();
    boxes.decimalMark = decimalMark();
    return boxes;
}

PreRunCaptions TForm1::preRunCaptions() const
{
    PreRunCaptions captions;
    captions.distance = stepBox(ui->Label3->text(), ui->Label4->text());
    captions.list = stepBox(ui->Label8->text(), ui->Label2->text());
    captions.weatherFolder = stepBox(ui->Label9->text(), ui->BitBtn6->text());
    captions.rainfallFolder = stepBox(ui->Label12->text(), ui->BitBtn7->text());
    captions.outputFolder = stepBox(ui->Label13->text(), ui->BitBtn8->text());
    captions.field = "Step 2, \"" + ui->RadioButton1->text() + "\", ";
    captions.latitude = ui->Label15->text();
    captions.longitude = ui->Label16->text();
    return captions;
}

MapFields TForm1::mapFields() const
{
    if (!ui->RadioButton2->isChecked())
        return typedFieldForMap(
            ui->Edit7->text().toStdString(), ui->Edit8->text().toStdString(), decimalMark());
    const std::vector<std::string> items = checkListItems();
    if (m_csvList) {
        CsvCheckListSource csv(m_csvList, items);
        return listFieldsForMap(csv, items);
    }
    WorkbookFieldSource workbook(m_fieldListBook, decimalMark());
    return listFieldsForMap(workbook, items);
}

void TForm1::MapOfFieldsAndStations1Click()
{
    const PreRunBoxes boxes = preRunBoxes();
    if (const QString problem = mapProblem(boxes, preRunCaptions()); !problem.isEmpty())
        return showError(problem);
    MapLaunch launch;
    launch.weatherFolder = boxes.weatherFolder;
    launch.rainfallFolder = boxes.rainfallOption ? boxes.rainfallFolder : QString();
    launch.distance = readDistance(boxes.distance.toStdString()).value;
    // The fields as a run would find them; one whose row or coordinates cannot be read is left off.
    launch.fields = mapFields();
    launch.typedField = !boxes.listMode;
    launch.results = m_lastResults;
    launch.validation = [this] { return m_lastValidation; };
    if (m_mapWindow)
        m_mapWindow->close();
    try {
        m_mapWindow = openMapWindow(std::move(launch), ui->CheckListBox1, this);
    } catch (const std::exception& error) {
        return showError(QString::fromStdString(error.what()));
    }
    m_mapWindow->show();
}

QString TForm1::checkBeforeRun()
{
    const PreRunBoxes boxes = preRunBoxes();
    return preRunProblem(boxes, preRunCaptions());
}

std::variant<RunRequest, BoxFault> TForm1::runRequest(std::unique_ptr<FieldSource>& source)
{
    RunBoxes boxes;
    boxes.distance = distanceText();
    boxes.weatherFolder = weatherFolderText();
    boxes.rainfallFolder = rainfallFolderText();
    boxes.outputFolder = outputFolderText();
    boxes.latitude = latitudeText();
    boxes.longitude = longitudeText();
    boxes.listMode = listMode();
    boxes.decimalMark = decimalMark();
    auto judged = requestFromBoxes(boxes);
    auto* request = std::get_if<RunRequest>(&judged);
    if (!request)
        return judged;
    // Read as the run reaches them: the boxes and ticks may change between fields.
    request->rainfallOption = [this] { return rainfallOption(); };
    request->modelOption = [this] { return modelOption(); };
    request->listMode = [this] { return listMode(); };
    request->exports.dssat = ExportDSSAT1->isChecked();
    request->exports.apsim = ExportAPSIM1->isChecked();
    request->exports.csv = ExportCSV1->isChecked();
    request->settingsFolder = m_folders.settingsFolder;
    if (m_csvList)
        source = std::make_unique<CsvCheckListSource>(m_csvList, checkListItems());
    else
        source = std::make_unique<WorkbookFieldSource>(m_fieldListBook, decimalMark());
    request->list.count = itemCount();
    request->list.name = [this](int index) { return itemText(index); };
    request->list.chosen = [this](int index) { return itemChecked(index); };
    request->list.source = source.get();
    return judged;
}

void TForm1::BitBtn1Click()
{
    if (m_run)
        return;
    if (const QString problem = checkBeforeRun(); !problem.isEmpty()) {
        QApplication::beep();
        QMessageBox::warning(this, "Sorrelby", problem);
        return;
    }
    std::optional<RunReport> report;
    if (RunReport1->isChecked()) {
        try {
            report.emplace(ui->Edit6->text().toStdString() + "/" + runReportFileName);
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
            return;
        }
    }
    std::unique_ptr<FieldSource> source;
    auto judged = runRequest(source);
    if (const auto* fault = std::get_if<BoxFault>(&judged))
        return showError(QString::fromStdString(fault->message));
    // The results window shows what the report would hold, whether or not one is written.
    m_runResults = std::make_shared<RunResults>();
    m_runResults->outputFolder = ui->Edit6->text().toStdString();
    m_runResults->weatherFolder = ui->Edit4->text().toStdString();
    if (rainfallOption())
        m_runResults->rainfallFolder = ui->Edit5->text().toStdString();
    // The map tells a field's story only for a run of its own distance.
    m_runResults->distance = std::get<RunRequest>(judged).maxDistance;
    m_runReport = report ? &*report : nullptr;
    ProcessingRun run(std::move(std::get<RunRequest>(judged)), *this);
    m_run = &run;
    try {
        run.run();
        if (report)
            report->commit();
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
        try {
            // A field's own error ends a single-field run: its row still says so.
            if (report && !run.failures().empty())
                report->commit();
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
        }
    }
    m_run = nullptr;
    m_runReport = nullptr;
    runEnded();
}

void TForm1::runEnded()
{
    // A single field's error ends the run without an end message: its results still stand.
    if (m_runResults && !m_runResults->fields.empty())
        m_lastResults = m_runResults;
    m_runResults.reset();
    ResultsOfTheLastRun1->setEnabled(m_lastResults != nullptr);
    if (m_mapWindow)
        m_mapWindow->setRunResults(m_lastResults, [this] { return m_lastValidation; });
    if (m_closeRequested) {
        m_closeRequested = false;
        close();
    }
}

void TForm1::BitBtn5Click()
{
    if (m_run)
        m_run->requestStop();
}

void TForm1::fieldReported(const FieldOutcome& outcome)
{
    if (m_runReport)
        m_runReport->add(outcome);
    if (m_runResults)
        m_runResults->fields.push_back(outcome);
}

std::string TForm1::distanceText() { return ui->Edit1->text().toStdString(); }
std::string TForm1::weatherFolderText() { return ui->Edit4->text().toStdString(); }
std::string TForm1::rainfallFolderText() { return ui->Edit5->text().toStdString(); }
std::string TForm1::outputFolderText() { return ui->Edit6->text().toStdString(); }
std::string TForm1::latitudeText() { return ui->Edit7->text().toStdString(); }
std::string TForm1::longitudeText() { return ui->Edit8->text().toStdString(); }
bool TForm1::rainfallOption() { return ui->CheckBox1->isChecked(); }
bool TForm1::modelOption() { return ui->CheckBox2->isChecked(); }
bool TForm1::listMode() { return ui->RadioButton2->isChecked(); }
int TForm1::itemCount() { return ui->CheckListBox1->count(); }

std::string TForm1::itemText(int index)
{
    // A workbook opened during the run may have shortened the list.
    const QListWidgetItem* item = ui->CheckListBox1->item(index);
    return item ? item->text().toStdString() : std::string();
}

bool TForm1::itemChecked(int index) { return ui->CheckListBox1->isChecked(index); }

void TForm1::showTimeLeft(bool visible)
{
    ui->Label11->setVisible(visible);
    ui->Label10->setVisible(visible);
}

void TForm1::setTimeLeft(const std::string& text)
{
    ui->Label10->setText(QString::fromStdString(text));
    ui->Label10->repaint();
}

void TForm1::repaint() { QMainWindow::repaint(); }
void TForm1::setProgressMaximum(int maximum) { ui->ProgressBar1->setRange(0, std::max(0, maximum)); }
void TForm1::setProgressPosition(int position) { ui->ProgressBar1->setValue(position); }
void TForm1::showProgress(bool visible)
{
    ui->ProgressBar1->setVisible(visible);
    // A run starts with no field named yet and leaves none named behind.
    ui->ProgressBar1->setFormat(QString());
    Label19->clear();
    Label19->setVisible(visible);
}

void TForm1::showField(const std::string& fieldName, int number, int count)
{
    ui->ProgressBar1->setFormat(QString("%1 of %2").arg(number).arg(count));
    Label19->setText(QString::fromStdString(fieldName));
    Label19->setToolTip(Label19->text());
    Label19->repaint();
}
void TForm1::showAbort(bool visible) { ui->BitBtn5->setVisible(visible); }
void TForm1::enableProcess(bool enabled) { ui->BitBtn1->setEnabled(enabled); }
void TForm1::processEvents() { QCoreApplication::processEvents(); }

void TForm1::beep()
{
    if (!m_closeRequested)
        QApplication::beep();
}

void TForm1::messageBox(const std::string& text, const std::string& details)
{
    if (m_closeRequested) // the user is closing the window: no end message to answer
        return;
    QMessageBox box(QMessageBox::NoIcon, "Sorrelby", QString::fromStdString(text), QMessageBox::Ok, this);
    if (!details.empty())
        box.setDetailedText(QString::fromStdString(details));
    box.exec();
}

void TForm1::endMessage(const std::string& text, const RunSummary& summary)
{
    if (m_closeRequested)
        return;
    QMessageBox box(summary.nothingWritten() ? QMessageBox::Warning : QMessageBox::NoIcon, "Sorrelby",
        QString::fromStdString(text), QMessageBox::Ok, this);
    QStringList lines;
    for (const std::string& line : summaryLines(summary))
        lines << QString::fromStdString(line);
    box.setInformativeText(lines.join('\n'));
    const QString details = QString::fromStdString(summaryDetails(summary));
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        widenDetails(box);
    }
    // Opens the folder and leaves the box up, so that the details can still be read beside it.
    QPushButton* open = box.addButton("Open output folder", QMessageBox::ActionRole);
    open->disconnect();
    const QString folder = ui->Edit6->text();
    connect(open, &QPushButton::clicked, &box,
        [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    QPushButton* show = nullptr;
    if (m_runResults && !m_runResults->fields.empty()) {
        m_lastResults = m_runResults;
        show = box.addButton("Show results", QMessageBox::AcceptRole);
        show->setObjectName("ShowResults");
    }
    box.setDefaultButton(QMessageBox::Ok);
    // With a second button Escape would find no button of its own.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (show && box.clickedButton() == show)
        ResultsOfTheLastRun1Click();
}

void TForm1::widenDetails(QMessageBox& box)
{
    // A reason names files and folders: one line each, as wide as the longest needs within the screen.
    auto* pane = box.findChild<QTextEdit*>();
    if (!pane)
        return;
    pane->setLineWrapMode(QTextEdit::NoWrap);
    const QFontMetrics metrics(pane->font());
    int longest = 0;
    for (const QString& line : box.detailedText().split('\n'))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    // A message box grows no wider than its screen less 480 pixels, at most 1000 (the whole screen
    // up to 1024 pixels): longer lines scroll sideways rather than wrap.
    const int screenWidth = screen() ? screen()->availableGeometry().width() : 1280;
    const int room = (screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000)) - 60;
    const int frame = 2 * pane->frameWidth() + int(pane->document()->documentMargin() * 2)
        + pane->verticalScrollBar()->sizeHint().width() + 4;
    pane->setMinimumWidth(std::min(room, std::max(400, longest + frame)));
}

// ---- Help ---------------------------------------------------------------------------------------

void TForm1::usermanual1Click()
{
    // Beside the program (a build, or an unpacked copy), else where the package installs it; the
    // folder the program happened to be started in says nothing about where the manual is.
    const QString program = QCoreApplication::applicationDirPath();
    const QStringList folders = { program, QDir::cleanPath(program + "/" + SORRELBY_DOC_FROM_BIN) };
    for (const QString& folder : folders) {
        const QString file = QDir(folder).filePath("User instruction.pdf");
        if (!QFileInfo(file).isFile())
            continue;
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            return;
        QApplication::beep();
        QMessageBox::warning(this, "Sorrelby",
            "The user manual \"" + file + "\" could not be opened: no program to show PDF files was found.");
        return;
    }
    QApplication::beep();
    QMessageBox::warning(this, "Sorrelby",
        "The user manual \"User instruction.pdf\" was not found beside the program (" + folders[0]
            + ") nor in " + folders[1] + ".");
}

void TForm1::AboutSorrelby1Click()
{
    Form2 = new TForm2(this);
    Form2->show();
    setEnabled(false);
}

// ---- re-placing after a resize ------------------------------------------------------------------

void TForm1::ElasticForm1AfterResize()
{
    auto right = [](const QWidget* w) { return w->x() + w->width(); };
    auto moveLeft = [](QWidget* w, int left) { w->move(left, w->y()); };
    auto moveTop = [](QWidget* w, int top) { w->move(w->x(), top); };
    moveLeft(ui->Edit1, right(ui->Label4) + 5);
    moveLeft(ui->Label5, right(ui->Edit1) + 3);
    moveLeft(ui->Edit2, right(ui->BitBtn4) + 5);
    moveLeft(ui->Edit3, right(ui->Label2) + 5);
    moveLeft(ui->Label10, right(ui->Label11) + 3);
    moveTop(ui->Edit2, ui->BitBtn4->y() + ui->BitBtn4->height() - ui->Edit2->height() - 1);
    moveTop(ui->Edit4, ui->BitBtn6->y() + ui->BitBtn6->height() - ui->Edit4->height() - 1);
    moveTop(ui->Edit5, ui->BitBtn7->y() + ui->BitBtn7->height() - ui->Edit5->height() - 1);
    moveTop(ui->Edit6, ui->BitBtn8->y() + ui->BitBtn8->height() - ui->Edit6->height() - 1);
}
