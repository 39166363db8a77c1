// Tools, "Import station records...": the import's inputs, its run and its report as a table.
#include "app/tool_windows/import_dialog.h"

#include "core/dates.h"
#include "core/errors.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Gathers the choices for an import, runs it on the window's own thread and reports one table row
// per station. The constructor makes the widgets, lays them out and only then connects them. On
// Import, job() turns the boxes' texts into an ImportJob or throws. ImportButtonClick() then runs
// that job, keeps the result in m_outcome and has fillTable() show it. During the run the progress
// callback handles window events and passes m_cancelRequested back to the import. The order of
// these columns must match the header labels given to the table.
enum Column {
    stationColumn,
    kindColumn,
    firstColumn,
    lastColumn,
    droppedColumn,
    filledColumn,
    estimatedColumn,
    unfilledColumn,
    cutColumn,
    fileColumn,
    columnsInAll
};

QString text(const std::string& s) { return QString::fromStdString(s); }

// The zero padding gives dates such as 1987-03-09, so the table's sorting by text also puts the
// days in order of time.
QString isoDate(std::int32_t day)
{
    int year = 0, month = 0, dayOfMonth = 0;
    sorrelby::civilFromDays(day, year, month, dayOfMonth);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, dayOfMonth);
    return date;
}

/// The sources as the box lists them, separated by ";".
std::vector<std::string> sourceList(const QString& line)
{
    // Blank parts are dropped, so "a.csv; ;b.csv" gives two sources and a box holding only
    // separators gives none, which job() refuses.
    std::vector<std::string> sources;
    for (const QString& part : line.split(';', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            sources.push_back(part.trimmed().toStdString());
    return sources;
}

/// A number typed into a box, "." as its decimal mark whatever the locale; throws naming the box.
double number(const QLineEdit* box, const char* what, double low, double high)
{
    bool ok = false;
    const double value = box->text().trimmed().toDouble(&ok);
    if (!ok || !(value >= low && value <= high))
        throw sorrelby::SorrelbyError(std::string(what) + " must be a number from " + std::to_string(int(low))
            + " to " + std::to_string(int(high)) + ", not \"" + box->text().toStdString() + "\"");
    return value;
}

} // namespace

TImportDialog::TImportDialog(const QString& fieldList, const QString& distance, const QString& weatherFolder,
    const QString& rainfallFolder, QWidget* parent)
    : WorkDialog(parent)
    , m_fieldList(fieldList)
{
    setWindowTitle("Import station records");
    setObjectName("ImportDialog1");
    // Made in the order the Tab key visits them.
    createSourceBoxes();
    createSelectionBoxes(fieldList, distance);
    createFoldersAndResults(weatherFolder, rainfallFolder);
    // Needs every widget made above. It also makes the Close button, which therefore comes last in
    // the Tab order.
    layOut();
    resize(900, 620);
    // Called by hand because nothing is connected yet: the signals sent while the boxes were
    // filled reached no slot, and the stations box must match the first source from the start.
    sourceKindChanged();
    connectControls();
}

void TImportDialog::createSourceBoxes()
{
    // The second text of each item is what job() hands to the import and what is compared with
    // "ghcn". The labels can be reworded freely; these keys cannot.
    m_kind = new QComboBox(this);
    m_kind->setObjectName("SourceKind1");
    m_kind->addItem("GHCN-Daily (.dly or by-station .csv files, ghcnd_all.tar.gz)", "ghcn");
    m_kind->addItem("GSOD (yearly CSV files or archives)", "gsod");
    m_kind->addItem("Daymet (single-pixel CSV files)", "daymet");
    m_kind->addItem("NASA POWER (daily point CSV files)", "power");
    m_sources = new QLineEdit(this);
    m_sources->setObjectName("Sources1");
    m_sources->setToolTip("Files, folders or .tar/.tar.gz archives, separated by \";\"");
    m_filesButton = new QPushButton("Files...", this);
    m_folderButton = new QPushButton("Folder...", this);
    m_stations = new QLineEdit(this);
    m_stations->setObjectName("StationsFile1");
    m_stationsButton = new QPushButton("...", this);
}

void TImportDialog::createSelectionBoxes(const QString& fieldList, const QString& distance)
{
    m_nearFields = new QRadioButton(this);
    m_nearFields->setObjectName("NearFields1");
    // The list's name is taken once, here, as m_fieldList is in the constructor: a list loaded in
    // the main window later does not reach a dialog already open.
    m_nearFields->setText(fieldList.isEmpty()
            ? QString("The fields of the list of Step 1 (no list is loaded)")
            : QString("The fields of %1 within the distance, and the stations that fill theirs")
                  .arg(QFileInfo(fieldList).fileName()));
    m_point = new QRadioButton("Around a point:", this);
    m_point->setObjectName("NearPoint1");
    m_box = new QRadioButton("Inside latitudes and longitudes (S,W,N,E):", this);
    m_box->setObjectName("InBox1");
    // The group lets just one of the three be checked. job() relies on this: it asks for the box,
    // then the point, and takes anything else as the fields of the list.
    auto* selection = new QButtonGroup(this);
    for (QRadioButton* button : { m_nearFields, m_point, m_box })
        selection->addButton(button);
    m_nearFields->setChecked(true);
    m_latitude = new QLineEdit(this);
    m_latitude->setObjectName("Latitude1");
    m_latitude->setPlaceholderText("latitude");
    m_longitude = new QLineEdit(this);
    m_longitude->setObjectName("Longitude1");
    m_longitude->setPlaceholderText("longitude");
    m_distance = new QLineEdit(distance, this);
    m_distance->setObjectName("Distance1");
    m_boxEdges = new QLineEdit(this);
    m_boxEdges->setObjectName("BoxEdges1");
    m_boxEdges->setPlaceholderText("south,west,north,east");
}

void TImportDialog::createFoldersAndResults(const QString& weatherFolder, const QString& rainfallFolder)
{
    m_weather = new QLineEdit(weatherFolder, this);
    m_weather->setObjectName("WeatherFolder1");
    m_rainfall = new QLineEdit(rainfallFolder, this);
    m_rainfall->setObjectName("RainfallFolder1");
    m_rainfall->setToolTip("For stations with rainfall only; left empty, they get no file");

    m_importButton = new QPushButton("&Import", this);
    m_importButton->setObjectName("ImportButton1");
    m_cancelButton = new QPushButton("Cancel", this);
    m_cancelButton->setObjectName("CancelButton1");
    // Cancel is enabled only while an import runs, and the button for the folders only after one
    // that wrote a file.
    m_cancelButton->setEnabled(false);
    m_useFoldersButton = new QPushButton("&Use these folders in Steps 4a and 4b", this);
    m_useFoldersButton->setObjectName("UseFolders1");
    m_useFoldersButton->setEnabled(false);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ImportProgress1");
    m_progress->setRange(0, 0); // the number of files an archive holds is known only at its end
    m_progress->hide();
    m_summary = new QLabel(this);
    m_summary->setObjectName("ImportSummary1");
    m_summary->setWordWrap(true);
    m_table = new QTableWidget(0, columnsInAll, this);
    m_table->setObjectName("ImportTable1");
    // One label per value of Column, in the same order; a new column needs its place in both.
    m_table->setHorizontalHeaderLabels({ "Station", "Kind", "First day", "Last day", "Dropped", "Filled",
        "Estimated", "Unfilled", "Days cut", "File or problem" });
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
}

void TImportDialog::layOut()
{
    auto* form = new QFormLayout;
    form->addRow("Source:", m_kind);
    auto* sources = new QHBoxLayout;
    sources->addWidget(m_sources, 1);
    sources->addWidget(m_filesButton);
    sources->addWidget(m_folderButton);
    form->addRow("Files, folder or archive:", sources);
    auto* stations = new QHBoxLayout;
    stations->addWidget(m_stations, 1);
    stations->addWidget(m_stationsButton);
    form->addRow("GHCN stations file:", stations);
    auto* point = new QHBoxLayout;
    point->addWidget(m_point);
    point->addWidget(m_latitude);
    point->addWidget(m_longitude);
    auto* box = new QHBoxLayout;
    box->addWidget(m_box);
    box->addWidget(m_boxEdges, 1);
    form->addRow("Stations:", m_nearFields);
    form->addRow(QString(), point);
    form->addRow(QString(), box);
    form->addRow("Distance (miles):", m_distance);
    form->addRow("Weather station folder:", m_weather);
    form->addRow("Rainfall station folder:", m_rainfall);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_importButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_progress, 1);
    // While the progress bar is hidden, this stretch takes up the free space and keeps the last
    // button at the right edge.
    buttons->addStretch();
    buttons->addWidget(m_useFoldersButton);
    m_closeButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_closeButtons);
}

void TImportDialog::connectControls()
{
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TImportDialog::sourceKindChanged);
    connect(m_filesButton, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(this, "Files or archives to import");
        // The chosen files replace what was typed, joined by the same ";" that sourceList() splits
        // at. A cancelled picker returns an empty list and leaves the box alone.
        if (!files.isEmpty())
            m_sources->setText(files.join(';'));
    });
    connect(m_folderButton, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, "Folder to import");
        if (!folder.isEmpty())
            m_sources->setText(folder);
    });
    connect(m_stationsButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, "GHCN stations file", QString(), "GHCN stations (ghcnd-stations.txt);;All files (*)");
        if (!file.isEmpty())
            m_stations->setText(file);
    });
    connect(m_importButton, &QPushButton::clicked, this, &TImportDialog::ImportButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &TImportDialog::cancel);
    connect(m_useFoldersButton, &QPushButton::clicked, this, &TImportDialog::UseFoldersButtonClick);
    connect(m_closeButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TImportDialog::sourceKindChanged()
{
    // Disabling the box does not clear it, so a stations file typed earlier is back when the user
    // returns to GHCN; job() reads it for that source only.
    const bool ghcn = m_kind->currentData().toString() == "ghcn";
    m_stations->setEnabled(ghcn);
    m_stationsButton->setEnabled(ghcn);
}

// Checks run from the top of the form down and the first failure throws, so the user is told of
// one problem at a time. Nothing in the dialog is changed.
sorrelby::ImportJob TImportDialog::job() const
{
    using sorrelby::SorrelbyError;
    sorrelby::ImportJob job;
    job.from = m_kind->currentData().toString().toStdString();
    job.sources = sourceList(m_sources->text());
    if (job.sources.empty())
        throw SorrelbyError("Choose the files, folder or archive to import.");
    if (job.from == "ghcn") {
        job.stations = m_stations->text().trimmed().toStdString();
        if (job.stations.empty())
            throw SorrelbyError(
                "GHCN-Daily needs its stations file, ghcnd-stations.txt, for the stations' positions.");
    }
    // A folder that does not exist yet is made by the import.
    job.weather = m_weather->text().trimmed().toStdString();
    // Only a path that exists and is something else, such as a file, is refused here, along with
    // an empty box.
    const QFileInfo weather(m_weather->text().trimmed());
    if (job.weather.empty() || (weather.exists() && !weather.isDir()))
        throw SorrelbyError("The weather station folder \"" + job.weather + "\" is not a folder.");
    // A blank box leaves job.rainfall unset rather than set to an empty path.
    if (!m_rainfall->text().trimmed().isEmpty()) {
        job.rainfall = m_rainfall->text().trimmed().toStdString();
        const QFileInfo rainfall(m_rainfall->text().trimmed());
        if (rainfall.exists() && !rainfall.isDir())
            throw SorrelbyError("The rainfall station folder \"" + *job.rainfall + "\" is not a folder.");
    }
    job.replaceHint = "move it away or import into another folder";
    if (m_box->isChecked()) {
        const QStringList parts = m_boxEdges->text().split(',');
        std::array<double, 4> edges {};
        bool good = parts.size() == 4;
        for (int i = 0; good && i < 4; ++i) {
            const double limit = i % 2 == 0 ? 90 : 180;
            edges[static_cast<std::size_t>(i)] = parts[i].trimmed().toDouble(&good);
            good = good && edges[static_cast<std::size_t>(i)] >= -limit
                && edges[static_cast<std::size_t>(i)] <= limit;
        }
        // Only south and north are compared; west may be the larger number, so "40,170,45,-170" is
        // accepted.
        if (!good || edges[0] > edges[2])
            throw SorrelbyError("Give the box as south,west,north,east in degrees, south not above north.");
        job.selection.box = edges;
        // Returns before the distance is read, so whatever stands in that box cannot stop an
        // import by latitudes and longitudes.
        return job;
    }
    // number() lets its lower limit through, so 0 passes here and needs the test that follows.
    job.selection.distance = number(m_distance, "The distance", 0, 1e6);
    if (!(job.selection.distance > 0))
        throw SorrelbyError("The distance must be above 0 miles.");
    if (m_point->isChecked()) {
        job.selection.latitude = number(m_latitude, "The latitude", -90, 90);
        job.selection.longitude = number(m_longitude, "The longitude", -180, 180);
        return job;
    }
    if (m_fieldList.isEmpty())
        throw SorrelbyError("No field list is loaded: open one in Step 1, or choose a point or a box.");
    job.nearList = m_fieldList.toStdString();
    // May throw as the checks above do; job() is called inside a try block, so the message ends up
    // in the summary.
    job.selection.fields = sorrelby::fieldPositions(m_fieldList.toStdString());
    // As the command line's --near: the stations a run can use, and those that fill their gaps.
    job.selection.fieldReach = job.selection.distance + job.fillDistance;
    return job;
}

void TImportDialog::ImportButtonClick()
{
    // The progress callback handles events in the middle of an import, so this public slot could
    // be entered again before the first call has returned.
    if (m_running)
        return;
    // The last import's results go before the choices are checked, so that a refused choice does
    // not leave old rows or an enabled folders button beside its message.
    m_outcome = {};
    m_table->setRowCount(0);
    m_useFoldersButton->setEnabled(false);
    sorrelby::ImportJob import;
    try {
        import = job();
    } catch (const std::exception& error) {
        m_summary->setText(text(error.what()));
        return;
    }
    m_importButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    m_progress->show();
    m_running = true;
    m_cancelRequested = false;
    long steps = 0;
    sorrelby::ImportProgress progress;
    // The window's events are handled between files and stations, so that Cancel and Close are seen there.
    progress.step = [&](const std::string& step) {
        ++steps;
        m_summary->setText(QString("%1: %2").arg(steps).arg(text(step)));
        // Events come before the answer, so a click on Cancel handled here already counts for this
        // step. Returning false asks the import to stop.
        QApplication::processEvents();
        return !m_cancelRequested;
    };
    try {
        m_outcome = sorrelby::importStations(import, progress);
        long written = 0;
        // A station without a file was not written; one written file is enough to offer the
        // folders, even after a cancelled import.
        for (const auto& station : m_outcome.stations)
            written += station.file.empty() ? 0 : 1;
        QString summary = text(sorrelby::importSummary(m_outcome.stations));
        // Tested before the empty case, so that cancelling ahead of the first station is not
        // reported as a selection that matched nothing.
        if (m_outcome.cancelled)
            summary = "Cancelled; the files written before are kept. " + summary;
        else if (m_outcome.stations.empty())
            summary = "No station was selected from the sources.";
        m_summary->setText(summary);
        fillTable();
        m_useFoldersButton->setEnabled(written > 0);
    } catch (const std::exception& error) {
        m_summary->setText(text(error.what()));
    }
    // Reached after success and failure alike, since the catch block does not return. The state
    // and the buttons are put back before closeIfAsked() is called.
    m_running = false;
    m_progress->hide();
    m_cancelButton->setEnabled(false);
    m_importButton->setEnabled(true);
    closeIfAsked();
}

void TImportDialog::UseFoldersButtonClick()
{
    emit useFolders(m_weather->text().trimmed(), m_rainfall->text().trimmed());
    // Each import offers its folders once: the button stays off until another one writes a file.
    m_useFoldersButton->setEnabled(false);
}

void TImportDialog::fillTable()
{
    // With sorting on, setting a cell in the sorted column could move its row at once, and the
    // remaining cells of that station would land in another row.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(static_cast<int>(m_outcome.stations.size()));
    int row = 0;
    for (const auto& station : m_outcome.stations) {
        auto set = [&](int column, const QString& value) {
            m_table->setItem(row, column, new QTableWidgetItem(value));
        };
        auto count = [&](int column, long value) {
            auto* item = new QTableWidgetItem;
            item->setData(Qt::DisplayRole, qlonglong(value)); // sorts as a number
            m_table->setItem(row, column, item);
        };
        set(stationColumn, text(station.id));
        // No file means the station failed: its problem takes the file's place, with the source as
        // tooltip. The columns between get empty cells, which relies on fileColumn coming last in
        // the enum.
        if (station.file.empty()) {
            for (int column = kindColumn; column < fileColumn; ++column)
                set(column, QString());
            set(fileColumn, text(station.problem));
            m_table->item(row, fileColumn)->setToolTip(text(station.source));
        } else {
            long dropped = 0, filled = 0, estimated = 0, unfilled = 0, cut = 0;
            // Sums all the station's counts into one row. An entry with 2 dropped, 1 multiDay, 3
            // interpolated and 4 fromNeighbours adds 3 to Dropped and 7 to Filled.
            for (const auto& c : station.counts) {
                dropped += c.dropped + c.multiDay;
                filled += c.interpolated + c.fromNeighbours;
                estimated += c.estimated;
                unfilled += c.unfilled;
            }
            // Both ends of a cut belong to it, hence the 1: days 10 to 12 are three days.
            for (const auto& [first, last] : station.cut)
                cut += last - first + 1;
            set(kindColumn, station.kind == sorrelby::StationKind::weather ? "weather" : "rain");
            set(firstColumn, isoDate(station.firstDay));
            set(lastColumn, isoDate(station.lastDay));
            count(droppedColumn, dropped);
            count(filledColumn, filled);
            count(estimatedColumn, estimated);
            count(unfilledColumn, unfilled);
            count(cutColumn, cut);
            set(fileColumn, QFileInfo(text(station.file)).fileName());
            m_table->item(row, fileColumn)->setToolTip(QDir::toNativeSeparators(text(station.file)));
        }
        ++row;
    }
    m_table->setSortingEnabled(true);
    // Fits every column first; the last one is then stretched over the width left, as its problem
    // texts can be long.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(fileColumn, QHeaderView::Stretch);
}
