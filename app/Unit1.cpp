#include "app/Unit1.h"

#include "app/Unit2.h"
#include "app/check_dialog.h"
#include "app/folder_dialog.h"
#include "app/fonts.h"
#include "app/import_dialog.h"
#include "app/map_window.h"
#include "app/results_window.h"
#include "app/settings_file.h"
#include "app/validate_dialog.h"
#include "core/input_rules.h"
#include "engine/field/run_context.h"
#include "engine/field/station_selection.h"
#include "engine/stations/station_file.h"
#include "run/csv_field_list.h"
#include "run/field_source.h"
#include "run/processing_run.h"
#include "run/run_report.h"
#include "run/run_request_from_boxes.h"
#include "ui_Unit1.h"

#include <QAbstractButton>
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
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cmath>
#include <optional>
#include <unordered_map>

using namespace sorrelby;

namespace {

const QSize designClientSize(846, 572);
/// The run report's name in the output folder when Tools, "Write a run report" is checked.
constexpr const char* runReportFileName = "Sorrelby run report.csv";
const QSize designFormSize(862, 630); // outer size at design, borders and menu included
const QColor blue(0, 0, 255);
const QColor red(255, 0, 0);

/// WCAG relative luminance of a colour.
double luminance(const QColor& colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The colour itself on a light background; on a dark one the colour lightened toward white until it
/// reaches 4.5:1 against it.
QColor readableOn(const QColor& colour, const QColor& background)
{
    QColor result = colour;
    if (luminance(background) >= 0.18) // lighter than mid grey: the window's own colours
        return result;
    for (int step = 1; step <= 20 && contrast(result, background) < 4.5; ++step) {
        const double t = step / 20.0;
        result = QColor::fromRgbF(float(colour.redF() + (1 - colour.redF()) * t),
            float(colour.greenF() + (1 - colour.greenF()) * t),
            float(colour.blueF() + (1 - colour.blueF()) * t));
    }
    return result;
}

/// Text colour of a control while it is enabled; disabled, it greys as usual. Kept readable on the
/// control's own background.
void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
    const QColor background = QApplication::palette().color(button ? QPalette::Button : QPalette::Window);
    const QColor shown = readableOn(colour, background);
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, shown);
        palette.setColor(group, QPalette::ButtonText, shown);
        palette.setColor(group, QPalette::Text, shown);
    }
    widget->setPalette(palette);
}

/// Background of an edit box, enabled or not.
void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::Base, colour);
    widget->setPalette(palette);
}

/// A CSV field list as the sorted check list shows it: the k-th item of a name stands for the k-th row
/// that holds it, so that a name given twice is still refused on its later row.
class CheckListCsvSource : public FieldSource {
public:
    CheckListCsvSource(std::shared_ptr<CsvFieldList> list, TForm1& window)
        : m_list(std::move(list))
    {
        std::unordered_map<std::string, std::vector<int>> rows;
        const auto& names = m_list->names();
        for (std::size_t row = 0; row < names.size(); ++row)
            rows[names[row]].push_back(int(row));
        std::unordered_map<std::string, std::size_t> seen;
        for (int i = 0; i < window.itemCount(); ++i) {
            const std::string name = window.itemText(i);
            const auto found = rows.find(name);
            const std::size_t k = seen[name]++;
            m_rows.push_back(found != rows.end() && k < found->second.size() ? found->second[k] : -1);
        }
    }

    std::optional<int> findFieldRow(int index, const std::string& fieldName) override
    {
        const int row = index >= 0 && std::size_t(index) < m_rows.size() ? m_rows[std::size_t(index)] : -1;
        return m_list->findFieldRow(row, fieldName);
    }
    std::pair<double, double> readFieldCoordinates(int row) override
    {
        return m_list->readFieldCoordinates(row);
    }

private:
    std::shared_ptr<CsvFieldList> m_list; // kept for the run, whatever list is loaded meanwhile
    std::vector<int> m_rows; // row of each check list item, or -1
};

/// True for a name that says workbook; other files are told by their first bytes.
bool workbookName(const QString& path)
{
    return path.endsWith(".xls", Qt::CaseInsensitive) || path.endsWith(".xlsx", Qt::CaseInsensitive);
}

/// Drawn glyphs of "Check all" and "Uncheck all".
QIcon glyph(bool check)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (check) {
        painter.setPen(QPen(QColor(0, 128, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({ QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4) }));
    } else {
        painter.setPen(QPen(QColor(160, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pixmap);
}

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

    setWindowIcon(QIcon(":/sorrelby/sorrelby.png"));
    // Drops land on the window, which decides: a workbook anywhere, a folder on a folder box.
    setAcceptDrops(true);
    for (QLineEdit* box : { ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6 })
        box->setAcceptDrops(false);

    // The validation joins the menu, after a separator; Quit ends it.
    sorrelby::installValidationTool(*this);
    QMenu* tools = findChild<QMenu*>("Tools1");
    ImportStationRecords1 = tools->addAction("&Import station records...");
    ImportStationRecords1->setObjectName("ImportStationRecords1");
    connect(ImportStationRecords1, &QAction::triggered, this, &TForm1::ImportStationRecords1Click);
    MapOfFieldsAndStations1 = tools->addAction("&Map of fields and stations");
    MapOfFieldsAndStations1->setObjectName("MapOfFieldsAndStations1");
    connect(MapOfFieldsAndStations1, &QAction::triggered, this, &TForm1::MapOfFieldsAndStations1Click);
    // Live once a run has ended.
    ResultsOfTheLastRun1 = tools->addAction("Results of the &last run");
    ResultsOfTheLastRun1->setObjectName("ResultsOfTheLastRun1");
    ResultsOfTheLastRun1->setEnabled(false);
    connect(ResultsOfTheLastRun1, &QAction::triggered, this, &TForm1::ResultsOfTheLastRun1Click);
    tools->addSeparator();
    Quit1 = tools->addAction("&Quit");
    Quit1->setObjectName("Quit1");
    Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(Quit1, &QAction::triggered, this, &QWidget::close);
    ui->usermanual1->setShortcut(QKeySequence(Qt::Key_F1));

    FormCreate();
    placeAtStart();
    ui->CheckListBox1->setFocus();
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

    const int large = 13, normal = 12, small = 11;
    for (QWidget* w : std::initializer_list<QWidget*> { ui->Label1, ui->Label3, ui->Label4, ui->Label5,
             ui->Label7, ui->Label15, ui->Label16, ui->Label8, ui->Label2, ui->Label9, ui->Label12,
             ui->Label13, ui->Label14, ui->RadioButton1, ui->RadioButton2, ui->BitBtn4, ui->BitBtn6,
             ui->BitBtn7, ui->BitBtn8, ui->BitBtn1 })
        w->setFont(calibriFont(large));
    for (QWidget* w :
        std::initializer_list<QWidget*> { ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7,
            ui->Edit8, ui->CheckListBox1, ui->Label17, ui->Label6, ui->Label18, ui->Label11, ui->Label10 })
        w->setFont(calibriFont(normal));
    // Small enough for "n of N" to fit inside the bar's 11 pixels.
    ui->ProgressBar1->setFont(calibriFont(9));
    for (QWidget* w : std::initializer_list<QWidget*> { ui->BitBtn2, ui->BitBtn3, ui->Edit3 })
        w->setFont(calibriFont(small));
    ui->Label1->setFont(calibriFont(large, true));
    ui->CheckBox1->setFont(calibriFont(normal, false, true));
    ui->BitBtn5->setFont(calibriFont(small, true));
    ui->CheckBox2->setFont(tahomaFont(11));

    applyTextColours();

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

    ui->BitBtn2->setIcon(glyph(true));
    ui->BitBtn3->setIcon(glyph(false));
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
    Label19->setFont(calibriFont(normal));
    Label19->setTextFormat(Qt::PlainText);
    setTextColour(Label19, red);
    Label19->hide();

    ui->BitBtn5->hide();
    ui->ProgressBar1->hide();
    ui->Label11->hide();
    ui->Label10->hide();
}

void TForm1::applyTextColours()
{
    for (QWidget* w : std::initializer_list<QWidget*> { ui->Label3, ui->Label7, ui->Label8, ui->Label9,
             ui->Label12, ui->Label13, ui->Label14, ui->BitBtn1 })
        setTextColour(w, blue);
    for (QWidget* w : std::initializer_list<QWidget*> { ui->BitBtn5, ui->Label11, ui->Label10 })
        setTextColour(w, red);
    if (Label19)
        setTextColour(Label19, red);
}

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
    // Before Help, as menus usually stand.
    auto* tools = new QMenu("&Tools", this);
    tools->setObjectName("Tools1");
    ui->MainMenu1->insertMenu(ui->Help1->menuAction(), tools);
    // The keyboard's way to "Select field list file (in Excel)", live while that button is.
    OpenFieldList1 = tools->addAction("&Open field list...");
    OpenFieldList1->setObjectName("OpenFieldList1");
    OpenFieldList1->setShortcut(QKeySequence::Open);
    connect(OpenFieldList1, &QAction::triggered, this, [this] {
        if (ui->BitBtn4->isEnabled())
            BitBtn4Click();
    });
    tools->addSeparator();
    CheckStationFolders1 = tools->addAction("&Check station folders...");
    CheckStationFolders1->setObjectName("CheckStationFolders1");
    connect(CheckStationFolders1, &QAction::triggered, this, &TForm1::CheckStationFolders1Click);
    RunReport1 = tools->addAction("Write a run &report");
    RunReport1->setObjectName("RunReport1");
    RunReport1->setCheckable(true);
    RunReport1->setToolTip(QString("Each run writes \"%1\" into the output folder").arg(runReportFileName));
    // The crop-model files a run writes besides the fields' own.
    tools->addSeparator();
    ExportDSSAT1 = tools->addAction("Export &DSSAT weather file (.WTH)");
    ExportDSSAT1->setObjectName("ExportDSSAT1");
    ExportDSSAT1->setCheckable(true);
    ExportAPSIM1 = tools->addAction("Export &APSIM weather file (.met)");
    ExportAPSIM1->setObjectName("ExportAPSIM1");
    ExportAPSIM1->setCheckable(true);
    ExportCSV1 = tools->addAction("Export C&SV file (.csv)");
    ExportCSV1->setObjectName("ExportCSV1");
    ExportCSV1->setCheckable(true);
    ExportCSV1->setToolTip("Every value of each day under an ISO date, with a header row naming each "
                           "column and its unit, for R or pandas");
}

void TForm1::CheckStationFolders1Click()
{
    TCheckDialog dialog(ui->Edit4->text(), ui->CheckBox1->isChecked() ? ui->Edit5->text() : QString(), this);
    dialog.exec();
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
    auto fail = [this](const char* reason) {
        QApplication::beep();
        QMessageBox box(QMessageBox::NoIcon, "Sorrelby", "Sorry, Can't open field list file.",
            QMessageBox::Ok, isVisible() ? this : nullptr);
        box.setDetailedText(QString::fromUtf8(reason));
        box.exec();
    };
    // Read as the command line reads lists: a workbook by its name or its first bytes, else CSV.
    const std::string file = path.toStdString();
    if (!workbookName(path) && !looksLikeWorkbook(file)) {
        std::shared_ptr<CsvFieldList> csv;
        try {
            csv = std::make_shared<CsvFieldList>(file);
        } catch (const std::exception& e) {
            fail(e.what()); // the list shown and its path stay as they were
            return;
        }
        m_csvList = std::move(csv);
        m_fieldListBook.close();
        QStringList names;
        for (const std::string& name : m_csvList->names())
            names << QString::fromStdString(name);
        ui->CheckListBox1->setNames(names);
        ui->Edit2->setText(path);
        ui->Edit3->clear();
        return;
    }
    try {
        m_fieldListBook.open(file);
    } catch (const std::exception& e) {
        fail(e.what()); // the workbook before stays open, with its list and path
        return;
    }
    m_csvList.reset();
    ui->CheckListBox1->clear();
    try {
        QStringList names;
        for (const std::string& name : m_fieldListBook.fieldNames(decimalMark()))
            names << QString::fromStdString(name);
        ui->CheckListBox1->setNames(names);
    } catch (const std::exception& e) {
        // The list is gone with it: no path names a list that is not shown.
        m_fieldListBook.close();
        ui->Edit2->clear();
        fail(e.what());
        return;
    }
    ui->Edit2->setText(path);
    ui->Edit3->clear();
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

namespace {

/// "Step 4a, "Select folder of source weather files"": how a message names a box.
QString stepBox(const QLabel* step, const QString& caption)
{
    return step->text().trimmed().chopped(1) + ", \"" + caption + "\"";
}

/// True when every readable station of folder lies west of Greenwich and none lies within
/// maxDistance of the field: a western field typed with a positive longitude.
bool stationsOnlyWestAndFar(const std::string& folder, double latitude, double longitude, int maxDistance)
{
    std::vector<std::string> files;
    try {
        files = listStationFiles(folder);
    } catch (const std::exception&) {
        return false;
    }
    bool any = false;
    for (const std::string& file : files) {
        const auto position = readStationPosition(folder + file, LongitudeSearch::acrossLines);
        if (!position)
            continue;
        any = true;
        if (position->longitude >= 0)
            return false;
        try {
            if (!(distanceInMile(latitude, longitude, position->latitude, position->longitude) > maxDistance))
                return false;
        } catch (const std::exception&) {
        }
    }
    return any;
}

} // namespace

void TForm1::MapOfFieldsAndStations1Click()
{
    const auto quoted = [](const QString& text) { return "\"" + text + "\""; };
    const auto read = readDistance(distanceText());
    const int distance = read.fault == InputFault::notANumber ? 0 : read.value;
    if (distance <= 0)
        return showError(stepBox(ui->Label3, ui->Label4->text())
            + ": the distance must be a whole number of miles above 0, not " + quoted(ui->Edit1->text())
            + ".");
    const QString weatherBox = stepBox(ui->Label9, ui->BitBtn6->text());
    if (ui->Edit4->text().isEmpty())
        return showError(weatherBox + ": the box is empty: choose a folder first.");
    if (rainfallOption() && ui->Edit5->text().isEmpty())
        return showError(
            stepBox(ui->Label12, ui->BitBtn7->text()) + ": the box is empty: choose a folder first.");

    // The fields as a run would find them; one whose row or coordinates cannot be read is left off.
    std::vector<MapField> fields;
    std::vector<int> items;
    if (listMode()) {
        std::optional<WorkbookFieldSource> workbook;
        std::optional<CheckListCsvSource> csv;
        FieldSource& source = m_csvList ? static_cast<FieldSource&>(csv.emplace(m_csvList, *this))
                                        : workbook.emplace(m_fieldListBook, decimalMark());
        for (int i = 0; i < itemCount(); ++i) {
            try {
                const std::string name = itemText(i);
                if (auto row = source.findFieldRow(i, name)) {
                    const auto [latitude, longitude] = source.readFieldCoordinates(*row);
                    fields.push_back({ name, latitude, longitude });
                    items.push_back(i);
                }
            } catch (const std::exception&) {
            }
        }
    } else {
        double latitude = 0;
        double longitude = 0;
        if (parseDecimalText(latitudeText(), decimalMark(), latitude)
            && parseDecimalText(longitudeText(), decimalMark(), longitude)) {
            fields.push_back({ latitudeText() + ", " + longitudeText(), latitude, longitude });
            items.push_back(-1);
        }
    }

    if (m_mapWindow)
        m_mapWindow->close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_mapWindow = new TMapWindow(ui->Edit4->text(), rainfallOption() ? ui->Edit5->text() : QString(),
            distance, std::move(fields), std::move(items), this);
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        return showError(QString::fromStdString(error.what()));
    }
    QApplication::restoreOverrideCursor();
    // A click on the map selects the field in the list, and a field picked in the list on the map.
    connect(m_mapWindow, &TMapWindow::itemClicked, this, [this](int item) {
        if (item >= 0 && item < ui->CheckListBox1->count())
            ui->CheckListBox1->setCurrentRow(item);
    });
    connect(ui->CheckListBox1, &QListWidget::currentRowChanged, m_mapWindow, &TMapWindow::selectItem);
    m_mapWindow->setRunResults(m_lastResults, [this] { return m_lastValidation; });
    // The map opens on the field the list is on, or on the typed field.
    if (!listMode())
        m_mapWindow->selectField(0);
    else
        m_mapWindow->selectItem(ui->CheckListBox1->currentRow());
    m_mapWindow->show();
}

QString TForm1::checkBeforeRun()
{
    const auto quoted = [](const QString& text) { return "\"" + text + "\""; };

    // A text that does not convert is left to the run, which reports it with its own message.
    const auto distance = readDistance(distanceText());
    if (distance.fault == InputFault::notANumber)
        return {};
    if (!distance)
        return stepBox(ui->Label3, ui->Label4->text())
            + ": the distance must be a whole number of miles above 0, not " + quoted(ui->Edit1->text())
            + ".";
    // A run over no field would end at once with nothing to show for it.
    if (listMode() && ui->CheckListBox1->checkedCount() == 0)
        return stepBox(ui->Label8, ui->Label2->text())
            + (ui->CheckListBox1->count() == 0 ? ": the list is empty: load a field list in Step 2 first."
                                               : ": no field is ticked: tick the fields to process first.");

    const QString weather = ui->Edit4->text();
    const QString weatherBox = stepBox(ui->Label9, ui->BitBtn6->text());
    const QString rainfallBox = stepBox(ui->Label12, ui->BitBtn7->text());
    const QString output = ui->Edit6->text();
    const QString outputBox = stepBox(ui->Label13, ui->BitBtn8->text());
    // An empty box would stand for the file-system root.
    for (const auto& [box, name, used] :
        { std::tuple { ui->Edit4, weatherBox, true }, std::tuple { ui->Edit5, rainfallBox, rainfallOption() },
            std::tuple { ui->Edit6, outputBox, true } })
        if (used && box->text().isEmpty())
            return name + ": the box is empty: choose a folder first.";
    if (!QFileInfo(weather).isDir())
        return weatherBox + ": the folder " + quoted(weather) + " does not exist.";
    std::vector<std::string> stations;
    try {
        stations = listStationFiles(folderWithSeparator(weather.toStdString()));
    } catch (const std::exception&) {
    }
    if (stations.empty())
        return QString(noWeatherFilesMessage) + "\n\n" + weatherBox + ": the folder " + quoted(weather)
            + " holds no station files (*.TXT).";

    if (!listMode()) {
        const QString fieldBox = "Step 2, \"" + ui->RadioButton1->text() + "\", ";
        const auto latitude = readLatitude(latitudeText(), decimalMark());
        if (latitude.fault == InputFault::outOfRange)
            return fieldBox + ui->Label15->text() + ": " + quoted(ui->Edit7->text())
                + " is not between -90 and 90.";
        const auto longitude = readLongitude(longitudeText(), decimalMark());
        if (longitude.fault == InputFault::outOfRange)
            return fieldBox + ui->Label16->text() + ": " + quoted(ui->Edit8->text())
                + " is not between -180 and 180.";
        try {
            if (latitude && longitude && longitude.value > 0
                && stationsOnlyWestAndFar(folderWithSeparator(weather.toStdString()), latitude.value,
                    longitude.value, distance.value))
                return fieldBox + ui->Label16->text() + ": " + quoted(ui->Edit8->text())
                    + " lies east of Greenwich, but every station of the weather folder lies west of it"
                    + " and none within " + QString::number(distance.value)
                    + " miles. Longitude must be a negative value for western hemisphere: did you mean "
                    + quoted("-" + ui->Edit8->text().trimmed().remove('+')) + "?";
        } catch (const std::exception&) {
        }
    }

    if (rainfallOption()) {
        const QString rainfall = ui->Edit5->text();
        if (!QFileInfo(rainfall).isDir())
            return rainfallBox + ": the folder " + quoted(rainfall) + " does not exist.";
    }

    const QFileInfo outputInfo(output);
    if (!outputInfo.isDir())
        return outputBox + ": the folder " + quoted(output) + " does not exist.";
    if (!outputInfo.isWritable())
        return outputBox + ": the folder " + quoted(output) + " cannot be written to.";
    // Files named like station files would replace them.
    const auto sameAs
        = [&](const QString& input) { return isSameFolder(output.toStdString(), input.toStdString()); };
    if (sameAs(weather))
        return outputBox + ": the folder is the folder of " + weatherBox
            + ", so its station files could be replaced. Choose another output folder.";
    if (rainfallOption() && sameAs(ui->Edit5->text()))
        return outputBox + ": the folder is the folder of " + rainfallBox
            + ", so its station files could be replaced. Choose another output folder.";
    return {};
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
        source = std::make_unique<CheckListCsvSource>(m_csvList, *this);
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
