// Tools, "Check station folders...": the check's findings as a table that filters, sorts and saves.
#include "app/tool_windows/check_dialog.h"

#include "engine/field/run_context.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels and the column count given to the table in
// createControls.
enum Column { folderColumn, stationColumn, lineColumn, dateColumn, checkColumn, valueColumn, severityColumn };

/// The first entry of each filter, which lets every finding through.
const QString allKinds = "All kinds";
const QString allStations = "All stations";

/// A cell that sorts by the key it holds under Qt::UserRole (numbers, dates) rather than its text.
class KeyedItem : public QTableWidgetItem {
public:
    KeyedItem(const QString& text, const QVariant& key)
        : QTableWidgetItem(text)
    {
        setData(Qt::UserRole, key);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        return data(Qt::UserRole).toLongLong() < other.data(Qt::UserRole).toLongLong();
    }
};

QString text(const std::string& s) { return QString::fromStdString(s); }

/// Thrown from the progress call to leave the check between two files.
struct CheckCancelled { };

} // namespace

TCheckDialog::TCheckDialog(const QString& weatherFolder, const QString& rainfallFolder, QWidget* parent)
    : WorkDialog(parent)
{
    setWindowTitle("Check station folders");
    setObjectName("CheckDialog1");
    // The order matters: layOut places the controls made here and adds the Close button, and
    // connectControls needs them all. Connecting last also keeps the first filter entries from
    // calling applyFilters.
    createControls(weatherFolder, rainfallFolder);
    layOut();
    resize(900, 560);
    connectControls();
}

void TCheckDialog::createControls(const QString& weatherFolder, const QString& rainfallFolder)
{
    m_weather = new QLineEdit(weatherFolder, this);
    m_weather->setObjectName("WeatherFolder1");
    m_rainfall = new QLineEdit(rainfallFolder, this);
    m_rainfall->setObjectName("RainfallFolder1");
    m_checkButton = new QPushButton("Check", this);
    m_checkButton->setObjectName("CheckButton1");
    m_cancelButton = new QPushButton("Cancel", this);
    m_cancelButton->setObjectName("CancelButton1");
    // Cancel can be pressed only while a check runs; CheckButtonClick switches it on and off.
    m_cancelButton->setEnabled(false);
    m_saveButton = new QPushButton("Save as CSV", this);
    m_saveButton->setObjectName("SaveButton1");
    m_saveButton->setEnabled(false);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("CheckProgress1");
    m_progress->hide();
    m_summary = new QLabel(this);
    m_summary->setObjectName("CheckSummary1");
    m_kindFilter = new QComboBox(this);
    m_kindFilter->setObjectName("KindFilter1");
    m_stationFilter = new QComboBox(this);
    m_stationFilter->setObjectName("StationFilter1");
    // Entry 0 of each filter must be the one for everything, since applyFilters goes by the index
    // and not by the words.
    m_kindFilter->addItem(allKinds);
    m_stationFilter->addItem(allStations);
    m_table = new QTableWidget(0, 7, this);
    m_table->setObjectName("FindingsTable1");
    m_table->setHorizontalHeaderLabels({ "Folder", "Station", "Line", "Date", "Check", "Value", "Severity" });
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
}

void TCheckDialog::layOut()
{
    auto* folders = new QFormLayout;
    folders->addRow("Weather station folder:", m_weather);
    folders->addRow("Rainfall station folder:", m_rainfall);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checkButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_progress, 1);
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    m_closeButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folders);
    layout->addLayout(buttons);
    layout->addWidget(m_summary);
    auto* filters = new QHBoxLayout;
    auto* kindLabel = new QLabel("&Kind:", this);
    // The buddy lets Alt+K, and Alt+T for the station, move the focus to the box beside the label.
    kindLabel->setBuddy(m_kindFilter);
    auto* stationLabel = new QLabel("S&tation:", this);
    stationLabel->setBuddy(m_stationFilter);
    filters->addWidget(kindLabel);
    filters->addWidget(m_kindFilter);
    filters->addWidget(stationLabel);
    filters->addWidget(m_stationFilter);
    filters->addStretch();
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_closeButtons);
}

void TCheckDialog::connectControls()
{
    connect(m_checkButton, &QPushButton::clicked, this, &TCheckDialog::CheckButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &TCheckDialog::cancel);
    connect(m_saveButton, &QPushButton::clicked, this, &TCheckDialog::SaveButtonClick);
    connect(m_closeButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_kindFilter, &QComboBox::currentIndexChanged, this, &TCheckDialog::applyFilters);
    connect(m_stationFilter, &QComboBox::currentIndexChanged, this, &TCheckDialog::applyFilters);
}

// Hides rows without touching m_check, so a saved CSV holds the findings of every kind and station
// whatever the filters show.
void TCheckDialog::applyFilters()
{
    // An empty string stands for no filter. The first entry is told by its index, so a station
    // that happened to bear the same words would still filter.
    const QString kind = m_kindFilter->currentIndex() > 0 ? m_kindFilter->currentText() : QString();
    const QString station = m_stationFilter->currentIndex() > 0 ? m_stationFilter->currentText() : QString();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // A finding must pass both filters. Each row needs its check and station cells set, since
        // item() returns null for a cell without one.
        const bool shown = (kind.isEmpty() || m_table->item(row, checkColumn)->text() == kind)
            && (station.isEmpty() || m_table->item(row, stationColumn)->text() == station);
        m_table->setRowHidden(row, !shown);
    }
}

void TCheckDialog::CheckButtonClick()
{
    // The progress call handles events while a check is under way, so this slot can be entered
    // again from inside itself.
    if (m_running)
        return;
    // The old findings go first, so that a check that fails or is cancelled leaves none of them in
    // the table, the filters or result().
    m_check = {};
    m_table->setRowCount(0);
    fillFilters();
    m_saveButton->setEnabled(false);
    m_checkButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    // The folder boxes stay locked during the check because fillTable reads the rainfall box again
    // to tell which folder a finding came from.
    m_weather->setEnabled(false);
    m_rainfall->setEnabled(false);
    m_progress->setValue(0);
    m_progress->show();
    m_running = true;
    m_cancelRequested = false;
    std::optional<std::string> rainfall;
    // A box of blanks counts as empty: rainfall stays without a value and no rainfall folder is
    // checked.
    if (!m_rainfall->text().trimmed().isEmpty())
        rainfall = m_rainfall->text().toStdString();
    // Notes the same folders as the check gets, for saveAs to hand on with the findings.
    m_checked = {};
    m_checked.stationFolder("weather folder", m_weather->text().toStdString());
    if (rainfall)
        m_checked.stationFolder("rainfall folder", *rainfall);
    // Kept outside the try block so that the cancel message can still tell how far the check came,
    // for example 3 of 40.
    std::size_t filesDone = 0;
    std::size_t filesInAll = 0;
    try {
        // The window's events are handled between files, so that Cancel and Close are seen there.
        m_check = sorrelby::checkStationFolders(
            m_weather->text().toStdString(), rainfall, [&](std::size_t done, std::size_t total) {
                filesDone = done;
                filesInAll = total;
                // The maximum is set first, since QProgressBar ignores a value above it: with the
                // default of 100, file 150 of 200 would not show.
                m_progress->setMaximum(static_cast<int>(total));
                m_progress->setValue(static_cast<int>(done));
                QApplication::processEvents();
                // A cancel seen after the last file is ignored, as by then no file is left to
                // skip.
                if (m_cancelRequested && done < total)
                    throw CheckCancelled {};
            });
        m_summary->setText(QString("%1 station files, %2 errors, %3 warnings")
                               .arg(m_check.stations.size())
                               .arg(m_check.errors())
                               .arg(m_check.warnings()));
        // Needs m_check filled. Save is enabled after it, so an exception on the way leaves the
        // button off.
        fillTable();
        m_saveButton->setEnabled(true);
    } catch (const CheckCancelled&) {
        // CheckCancelled does not derive from std::exception, so it needs this handler of its own.
        // Save stays off here as well.
        m_check = {};
        m_summary->setText(QString("Cancelled after %1 of %2 station files.").arg(filesDone).arg(filesInAll));
    } catch (const std::exception& error) {
        m_summary->setText(text(error.what()));
    }
    // A finished, a cancelled and a failed check all come through here, so the controls are usable
    // again after each.
    m_running = false;
    m_progress->hide();
    m_cancelButton->setEnabled(false);
    m_weather->setEnabled(true);
    m_rainfall->setEnabled(true);
    m_checkButton->setEnabled(true);
    // Comes last, once m_running is false and the controls are back.
    closeIfAsked();
}

void TCheckDialog::fillFilters()
{
    // Clearing and adding entries changes the current index, which would run applyFilters on
    // half-filled boxes. The blockers last to the end of the method, so a caller that wants the
    // filters applied must do it itself, as fillTable does.
    const QSignalBlocker quietKinds(m_kindFilter);
    const QSignalBlocker quietStations(m_stationFilter);
    m_kindFilter->clear();
    m_stationFilter->clear();
    m_kindFilter->addItem(allKinds);
    m_stationFilter->addItem(allStations);
    QStringList kinds, stations;
    for (const auto& f : m_check.findings) {
        kinds << QString::fromUtf8(f.check);
        stations << text(f.station);
    }
    // Findings of stations B, A and B give the entries "All stations", A, B.
    for (QStringList* names : { &kinds, &stations }) {
        names->sort();
        names->removeDuplicates();
    }
    m_kindFilter->addItems(kinds);
    m_stationFilter->addItems(stations);
}

void TCheckDialog::fillTable()
{
    // With sorting on, a row could move as soon as its cell in the sort column is set, and the
    // remaining cells would land in another finding's row.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(static_cast<int>(m_check.findings.size()));
    // The checked folders are named once, above the table: inside it a file goes by its name, and a
    // finding's folder by the box it came from.
    const QString rainfallFolder = m_rainfall->text().trimmed();
    const auto relative = [](QString value, const std::string& folder) {
        // Takes the folder out in two spellings, as stored and as Qt cleans it. With folder
        // "data//wx/", the text "data/wx/A.txt" does not hold the first but does hold the second,
        // and becomes "A.txt".
        return value.replace(text(folder), QString()).replace(QDir::cleanPath(text(folder)) + "/", QString());
    };
    int row = 0;
    for (const auto& f : m_check.findings) {
        // The Julian day serves as sort key: 12/31/1999 is 2451544 and 1/1/2000 is 2451545, though
        // as text the second would come first. A date that cannot be read gets 0 and sorts before
        // these.
        QDate date = QDate::fromString(text(f.date), "M/d/yyyy");
        // The box's text is given the ending separator before comparing, as the match is exact.
        // What does not match the rainfall folder is labelled weather.
        const bool rainfall = !rainfallFolder.isEmpty()
            && f.folder == sorrelby::folderWithSeparator(rainfallFolder.toStdString());
        auto* folder = new QTableWidgetItem(rainfall ? "rainfall" : "weather");
        folder->setToolTip(QDir::toNativeSeparators(QDir::cleanPath(text(f.folder))));
        // The table takes ownership of each item, and setRowCount(0) at the next check deletes
        // them.
        m_table->setItem(row, folderColumn, folder);
        m_table->setItem(row, stationColumn, new QTableWidgetItem(text(f.station)));
        // A finding without a line number shows a blank cell, while its key still takes part in
        // the sort.
        m_table->setItem(row, lineColumn,
            new KeyedItem(f.line > 0 ? QString::number(f.line) : QString(), qlonglong(f.line)));
        m_table->setItem(
            row, dateColumn, new KeyedItem(text(f.date), date.isValid() ? date.toJulianDay() : 0));
        m_table->setItem(row, checkColumn, new QTableWidgetItem(QString::fromUtf8(f.check)));
        auto* value = new QTableWidgetItem(relative(text(f.value), f.folder));
        // Holds the whole value for when the cell is too narrow to show it.
        value->setToolTip(value->text());
        m_table->setItem(row, valueColumn, value);
        m_table->setItem(row, severityColumn, new QTableWidgetItem(sorrelby::severityText(f.severity)));
        ++row;
    }
    // This sorts at once by the header's current column, so from here on a row number no longer
    // stands for an index into the findings.
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
    // The values take what room is left, so that the severity after them is never scrolled away.
    m_table->horizontalHeader()->setSectionResizeMode(valueColumn, QHeaderView::Stretch);
    // A long value loses its middle and keeps both ends in sight.
    m_table->setTextElideMode(Qt::ElideMiddle);
    // Rebuilding the filters sets both back to their first entry, so the new table starts with its
    // rows showing.
    fillFilters();
    applyFilters();
}

void TCheckDialog::SaveButtonClick()
{
    QString path = QFileDialog::getSaveFileName(this, "Save the findings", QString(), "CSV files (*.csv)");
    // The path is empty when the user leaves the dialog without choosing.
    if (!path.isEmpty())
        saveAs(path);
}

// Turns an exception from the writer into a message box and a false, so none of the std::exception
// kind gets out of the slot. SaveButtonClick can drop the result because the user has been told by
// then.
bool TCheckDialog::saveAs(const QString& path)
{
    try {
        sorrelby::writeFindingsCsv(m_check, path.toStdString(), m_checked);
    } catch (const std::exception& error) {
        QApplication::beep();
        QMessageBox::critical(this, "Sorrelby", text(error.what()));
        return false;
    }
    return true;
}
