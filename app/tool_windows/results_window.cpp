// Tools, "Results of the last run": the fields as a table, the plot of the selected one.
#include "app/tool_windows/results_window.h"

#include "app/tool_windows/field_plot_view.h"
#include "core/dates.h"
#include "core/number_forms.h"
#include "engine/stations/estimated_columns.h"
#include "engine/stations/station_file.h"
#include "run/processing_run.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace sorrelby {

namespace {

// Shows the last run as a sortable table with the selected field's file plotted below, and opens
// that field's story on request. The constructor builds and connects the controls before it fills
// the table and selects a row, so that first selection already drives the plot. Sorting moves
// rows, so each row's first cell carries the field's place in m_results, and selectedField()
// resolves the selection through it. Plot files are read anew whenever the selection or the
// stations box changes.
QString text(const std::string& s) { return QString::fromStdString(s); }

/// A cell that sorts by a key of its own (a date, a count) where its text would sort wrongly.
class KeyedItem : public QTableWidgetItem {
public:
    KeyedItem(const QString& text, QVariant key)
        : QTableWidgetItem(text)
    {
        // An invalid key, passed as {}, marks a cell that sorts by its text alone.
        setData(Qt::UserRole, key);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(Qt::UserRole);
        const QVariant theirs = other.data(Qt::UserRole);
        // Keys decide only when both cells have one and they differ; equal keys fall through to
        // the text. Warning counts show the need: as text "10: ..." would come before "9: ...",
        // while the keys 9 and 10 sort as numbers.
        if (mine.isValid() && theirs.isValid() && mine != theirs)
            return QVariant::compare(mine, theirs) == QPartialOrdering::Less;
        return QString::localeAwareCompare(text(), other.text()) < 0;
    }
};

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye finds it. The weights add up to 1, so black gives 0 and white 1; a mid grey of
// 0.5 gives only about 0.21.
double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. The ratio runs
// from 1 for equal luminances to 1.05 / 0.05 = 21 for black and white.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// A selection colour that some themes (Fusion's) make too light for its white text is darkened
/// (lightened under dark text) until the selected row reads at 4.5:1.
void legibleSelection(QWidget* widget)
{
    QPalette palette = widget->palette();
    // Both groups are adjusted, so the selected row stays readable when the window loses the
    // focus.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        QColor back = palette.color(group, QPalette::Highlight);
        const QColor text = palette.color(group, QPalette::HighlightedText);
        const bool lightText = luminance(text) > 0.5;
        // Each step changes the brightness by a factor of 1.15. The limit of 20 steps ends the
        // loop where the ratio cannot be reached: a pure black, for instance, stays black however
        // often it is made lighter.
        for (int step = 0; step < 20 && contrast(back, text) < 4.5; ++step)
            back = lightText ? back.darker(115) : back.lighter(115);
        palette.setColor(group, QPalette::Highlight, back);
    }
    widget->setPalette(palette);
}

/// The role of the first cell that holds the field's place in the results.
constexpr int fieldIndexRole = Qt::UserRole + 1;

} // namespace

StoryValidation storyValidation(const RunResults& results, const SessionValidation* validation)
{
    // Without a validation, or with one of another weather folder, the story gets an empty
    // StoryValidation.
    if (!validation || !isSameFolder(results.weatherFolder, validation->weatherFolder))
        return {};
    // The result points into the caller's validation, which must therefore live as long as the
    // result is used. The second value is true only when both the run and the validation had a
    // rainfall folder and it is the same one.
    return { &validation->report,
        results.rainfallFolder && validation->rainfallFolder
            && isSameFolder(*results.rainfallFolder, *validation->rainfallFolder) };
}

ResultsWindow::ResultsWindow(
    std::shared_ptr<const RunResults> results, ValidationSource validation, QWidget* parent)
    : QDialog(parent)
    , m_results(std::move(results))
    , m_validation(std::move(validation))
{
    setObjectName("ResultsWindow");
    setWindowTitle("Results of the last run");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    createTable(splitter);
    createPlotPane(splitter);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    QDialogButtonBox* buttons = createButtons();
    layout->addWidget(buttons);
    connectControls(buttons);

    fillTable();
    resize(1240, 720);
    // This comes last because selecting a row emits itemSelectionChanged, and plotSelected needs
    // the filled cells and the plot pane.
    selectFirstFile();
}

void ResultsWindow::createTable(QSplitter* splitter)
{
    // The count and order of the headings must match the Column enum, by which fillRow places its
    // cells.
    m_table = new QTableWidget(0, 7, splitter);
    m_table->setObjectName("ResultsTable");
    m_table->setHorizontalHeaderLabels(
        { "Field", "Status", "File", "Stations", "Period", "Estimated (*)", "Warnings" });
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    legibleSelection(m_table);
}

void ResultsWindow::createPlotPane(QSplitter* splitter)
{
    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* plotBar = new QHBoxLayout;
    m_stations = new QCheckBox("Show the stations' temperatures", lower);
    m_stations->setObjectName("ShowStations");
    m_resetZoom = new QPushButton("Reset zoom", lower);
    m_resetZoom->setObjectName("ResetZoom");
    plotBar->addWidget(m_stations);
    plotBar->addStretch(1);
    plotBar->addWidget(m_resetZoom);
    lowerLayout->addLayout(plotBar);
    m_plot = new FieldPlotView(lower);
    m_plot->setObjectName("ResultsPlot");
    lowerLayout->addWidget(m_plot, 1);
    m_plotNote = new QLabel(lower);
    m_plotNote->setWordWrap(true);
    m_plotNote->hide();
    lowerLayout->addWidget(m_plotNote);
}

QDialogButtonBox* ResultsWindow::createButtons()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Buttons of the action role leave the dialog open; only Close leads to rejected.
    m_openFile = buttons->addButton("&Open file", QDialogButtonBox::ActionRole);
    m_openFile->setObjectName("OpenFile");
    m_openFolder = buttons->addButton("Open &folder", QDialogButtonBox::ActionRole);
    m_openFolder->setObjectName("OpenFolder");
    m_storyButton = buttons->addButton("Field's &story...", QDialogButtonBox::ActionRole);
    m_storyButton->setObjectName("ShowStory");
    return buttons;
}

void ResultsWindow::connectControls(QDialogButtonBox* buttons)
{
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_openFile, &QPushButton::clicked, this, &ResultsWindow::openFileClick);
    connect(m_openFolder, &QPushButton::clicked, this, &ResultsWindow::openFolderClick);
    connect(m_storyButton, &QPushButton::clicked, this, &ResultsWindow::showStory);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { showStory(); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &ResultsWindow::plotSelected);
    connect(m_stations, &QCheckBox::toggled, this, &ResultsWindow::plotSelected);
    connect(m_resetZoom, &QPushButton::clicked, m_plot, &FieldPlotView::resetZoom);
}

void ResultsWindow::selectFirstFile()
{
    // The first field with a file, so that the plot shows something from the start.
    int first = 0;
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (!m_results->fields[row].record.outputFile.empty()) {
            first = row;
            break;
        }
    // If no field has a file, the first row is selected all the same. An empty table emits no
    // selection change, so plotSelected is called directly to disable the buttons and set the
    // message.
    if (m_table->rowCount() > 0)
        m_table->selectRow(first);
    else
        plotSelected();
}

void ResultsWindow::fillTable()
{
    const auto& fields = m_results->fields;
    int written = 0;
    for (const auto& f : fields)
        written += !f.record.outputFile.empty();
    m_summary->setText(QString("%1 fields in the last run, %2 with a file, in %3.")
                           .arg(fields.size())
                           .arg(written)
                           .arg(text(m_results->outputFolder)));
    // With sorting on, setting a cell in the sorted column could move its row at once, and the
    // remaining cells would land in another field's row.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(int(fields.size()));
    for (int row = 0; row < int(fields.size()); ++row)
        fillRow(row, fields[row]);
    // The run's order until a heading is clicked.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
    // Long station lists are capped at 420 pixels; the warnings column is left out because it
    // stretches over the remaining width.
    for (int column = 0; column < warningsColumn; ++column)
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), 420));
}

void ResultsWindow::fillRow(int row, const FieldOutcome& f)
{
    const FieldRecord& r = f.record;
    auto* name = new KeyedItem(text(f.fieldName), {});
    // The row equals the field's index at this moment. The number travels with the cell when the
    // table is sorted, which is how selectedField() finds the field again.
    name->setData(fieldIndexRole, row);
    m_table->setItem(row, fieldColumn, name);
    auto* status = new KeyedItem(fieldStatusText(f.status), {});
    if (!f.error.empty())
        status->setToolTip(text(f.error));
    m_table->setItem(row, statusColumn, status);
    const std::string file
        = r.outputFile.empty() ? std::string() : std::filesystem::path(r.outputFile).filename().string();
    m_table->setItem(row, fileColumn, new KeyedItem(text(file), {}));
    QStringList stations;
    for (const auto& s : r.stations)
        stations << text(s.fileName) + " " + text(fixedForm(s.distance, 1)) + " mi";
    // The cell shows the stations on one line and the tooltip one to a line; the column sorts by
    // how many there are.
    auto* stationItem = new KeyedItem(stations.join(", "), qlonglong(r.stations.size()));
    stationItem->setToolTip(stations.join('\n'));
    m_table->setItem(row, stationsColumn, stationItem);
    const QString period = r.days > 0
        ? text(dateText(r.firstDay)) + " to " + text(dateText(r.lastDay)) + QString(" (%1 days)").arg(r.days)
        : QString();
    // The key orders periods by first day, then by length. With day number 1000 and 365 days it is
    // 100000365; a period of 1 day starting on day 1001 gives 100100001 and follows it. This holds
    // while a period has fewer than 100000 days. A field without days gets -1.
    m_table->setItem(row, periodColumn,
        new KeyedItem(period,
            r.days > 0 ? QVariant(
                qlonglong(dayNumber(r.firstDay.year, r.firstDay.month, r.firstDay.day)) * 100000 + r.days)
                       : QVariant(qlonglong(-1))));
    auto* estimated = new KeyedItem(text(estimatedColumnsText(r)), {});
    QStringList byStation;
    // Both sizes bound the loop, since estimated may have fewer entries than stations; a station
    // with nothing estimated is left out of the tooltip.
    for (std::size_t i = 0; i < r.stations.size() && i < r.estimated.size(); ++i)
        if (r.estimated[i] != 0)
            byStation << text(r.stations[i].fileName + ": " + estimatedLabels(r.estimated[i]));
    estimated->setToolTip(byStation.join('\n'));
    m_table->setItem(row, estimatedColumn, estimated);
    const auto warnings = fieldWarnings(f.record);
    QStringList texts;
    for (const auto& w : warnings)
        texts << text(w);
    // Two warnings read "2: first; second". With none the cell is blank, but its key is still 0,
    // so it sorts as a count.
    auto* warningItem = new KeyedItem(
        warnings.empty() ? QString() : QString("%1: %2").arg(warnings.size()).arg(texts.join("; ")),
        qlonglong(warnings.size()));
    warningItem->setToolTip(texts.join('\n'));
    m_table->setItem(row, warningsColumn, warningItem);
}

const FieldOutcome* ResultsWindow::selectedField() const
{
    const auto rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    // The displayed row is not the field's index once a heading was clicked: field 5 may stand in
    // row 0, and its first cell still says 5. The pointer returned leads into m_results, which
    // this window keeps alive.
    const int index = m_table->item(rows.first().row(), fieldColumn)->data(fieldIndexRole).toInt();
    return &m_results->fields[index];
}

void ResultsWindow::plotSelected()
{
    const FieldOutcome* field = selectedField();
    // The buttons and the note are set before the early returns below, so each of these leaves
    // them right for the new selection.
    m_openFile->setEnabled(field && !field->record.outputFile.empty());
    m_storyButton->setEnabled(field);
    m_plotNote->hide();
    if (!field) {
        m_plot->setMessage("Select a field to plot its file.");
        return;
    }
    if (field->record.outputFile.empty()) {
        m_plot->setMessage(text(field->fieldName) + " has no file to plot.");
        return;
    }
    FieldPlotData data;
    data.title = std::filesystem::path(field->record.outputFile).filename().string();
    try {
        data.days = readPlotDays(field->record.outputFile);
    } catch (const std::exception& error) {
        // Without the field's own file there is nothing to compare the stations with, so its
        // message replaces the whole plot.
        m_plot->setMessage(text(error.what()));
        return;
    }
    QStringList unread;
    if (m_stations->isChecked())
        for (const auto& station : field->record.stations) {
            // Each station is read in a try of its own: one unreadable file is named in the note
            // below, and the others are still plotted.
            try {
                data.stations.push_back({ station.fileName, readPlotDays(station.path()) });
            } catch (const std::exception& error) {
                unread << text(error.what());
            }
        }
    m_plot->setData(std::move(data));
    if (!unread.isEmpty()) {
        m_plotNote->setText("Not shown: " + unread.join("; "));
        m_plotNote->show();
    }
}

void ResultsWindow::openFileClick()
{
    // The checks are repeated here because this is a public slot, which can be called whatever
    // state the button is in.
    if (const FieldOutcome* field = selectedField(); field && !field->record.outputFile.empty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(text(field->record.outputFile)));
}

void ResultsWindow::openFolderClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(text(m_results->outputFolder)));
}

FieldStoryDialog* ResultsWindow::showStory()
{
    const FieldOutcome* field = selectedField();
    if (!field)
        return nullptr;
    // The source may be an empty function, which counts as no validation. The shared pointer is
    // held in a local so that the report stays alive while fieldStory reads it.
    const auto validation = m_validation ? m_validation() : nullptr;
    auto* dialog
        = new FieldStoryDialog(fieldStory(*field, storyValidation(*m_results, validation.get())), this);
    // The dialog is not modal and deletes itself when closed, so a caller may use the returned
    // pointer only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

} // namespace sorrelby
