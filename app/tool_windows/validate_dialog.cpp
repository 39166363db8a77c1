// Tools, "Validate station network...": the leave-one-out validation, its tables, plots and report.
#include "app/tool_windows/validate_dialog.h"

#include "app/tool_windows/folder_dialog.h"
#include "core/input_rules.h"
#include "core/number_forms.h"
#include "plots/validation_plots.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace sorrelby {

namespace {

// Runs the leave-one-out validation on the dialog's inputs, shows its scores in two tables and two
// plots, and saves them as a report. The work is done inside validate() on the window's own
// thread: validateStations calls back as it goes, and the callback moves the progress bar, lets
// waiting events through and says whether to go on. Since clicks are handled in the middle of that
// call, setRunning locks the inputs meanwhile. m_report, m_inputs and m_haveReport are set
// together once the call returns, and saveReport relies on them rather than on the fields on
// screen.
QString number(double value, int decimals)
{
    // A score that is not a number shows as a dash, so it cannot be mistaken for a 0.
    return std::isnan(value) ? QString("-") : QString::fromStdString(fixedForm(value, decimals));
}

/// Sets a row of cells, the numbers (from column `firstNumber` on) aligned right.
void setRow(QTableWidget* table, int row, const QStringList& cells, int firstNumber)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c >= firstNumber)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, c, item);
    }
}

} // namespace

QRect PlotView::drawnRect() const
{
    if (m_image.isNull())
        return {};
    // The image keeps its proportions and is centred in what is left: 1200x1000 in a tab of
    // 600x600 becomes 600x500, with 50 pixels free above and below. Without an image the rectangle
    // is empty.
    QRect rect(QPoint(), m_image.size().scaled(contentsRect().size(), Qt::KeepAspectRatio));
    rect.moveCenter(contentsRect().center());
    return rect;
}

void PlotView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaling happens at each paint from the full image, so repeated resizing does not wear it
    // down.
    painter.drawImage(drawnRect(), m_image);
}

ValidateDialog::ValidateDialog(
    QWidget* parent, const QString& weatherFolder, const QString& rainfallFolder, const QString& distance)
    : WorkDialog(parent)
{
    setWindowTitle("Validate station network");
    setObjectName("ValidateDialog");

    auto* intro
        = new QLabel("Each station is left out in turn, interpolated from the others at its own position "
                     "exactly as a run makes a field's file, and compared with its own record.");
    intro->setWordWrap(true);
    // These three helpers create the widgets that the layouts and connections below use, so they
    // must run first. The widgets are made without a parent and get one when their layout is
    // installed on the dialog.
    QFormLayout* form = createInputForm(weatherFolder, rainfallFolder, distance);
    QHBoxLayout* progressRow = createProgressRow();
    createTabs();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(progressRow);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    connect(m_validateButton, &QPushButton::clicked, this, &ValidateDialog::validate);
    connect(m_cancelButton, &QPushButton::clicked, this, &ValidateDialog::cancel);
    connect(m_saveButton, &QPushButton::clicked, this, &ValidateDialog::saveReportClick);
    connect(m_closeButton, &QPushButton::clicked, this, &ValidateDialog::reject);
    // Puts the controls into their idle state, which needs all of them to exist; saving stays off
    // until m_haveReport is set.
    setRunning(false);
    resize(980, 760);
}

QFormLayout* ValidateDialog::createInputForm(
    const QString& weatherFolder, const QString& rainfallFolder, const QString& distance)
{
    m_weather = new QLineEdit(weatherFolder);
    m_rainfall = new QLineEdit(rainfallFolder);
    m_rainfall->setPlaceholderText("none: the weather stations only");
    m_distance = new QLineEdit(distance);
    m_distance->setMaximumWidth(80);
    auto folderRow = [this](QLineEdit* edit, const QString& title) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        auto* browse = new QPushButton("Browse...");
        // edit and title are captured by value because the parameters of folderRow are gone by the
        // time the button is clicked.
        connect(browse, &QPushButton::clicked, this, [this, edit, title] {
            FolderDialog dialog(this, title, edit->text());
            // A cancelled dialog or an empty choice leaves the typed folder as it was.
            if (dialog.exec() == QDialog::Accepted && !dialog.folder().isEmpty())
                edit->setText(QDir::toNativeSeparators(dialog.folder()));
        });
        row->addWidget(browse);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow("Weather station folder:", folderRow(m_weather, "Folder of the weather station files"));
    form->addRow("Rain gauge folder (optional):", folderRow(m_rainfall, "Folder of the rain gauge files"));
    form->addRow("Distance limit (miles):", m_distance);
    return form;
}

QHBoxLayout* ValidateDialog::createProgressRow()
{
    m_validateButton = new QPushButton("Validate");
    m_cancelButton = new QPushButton("Cancel");
    m_saveButton = new QPushButton("Save report...");
    m_closeButton = new QPushButton("Close");
    m_progress = new QProgressBar;
    m_status = new QLabel;
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_validateButton);
    progressRow->addWidget(m_cancelButton);
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_status, 2);
    return progressRow;
}

void ValidateDialog::createTabs()
{
    m_tabs = new QTabWidget;
    m_table = new QTableWidget;
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_tabs->addTab(m_table, "Summary");
    m_stationTable = new QTableWidget;
    m_stationTable->setObjectName("StationTable1");
    m_stationTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stationTable->verticalHeader()->hide();
    m_tabs->addTab(m_stationTable, "Stations");
    m_scatter = new PlotView;
    m_scatter->setObjectName("ScatterPlot1");
    m_tabs->addTab(m_scatter, "Observed against interpolated");
    m_maeDistance = new PlotView;
    m_maeDistance->setObjectName("MaeDistancePlot1");
    m_tabs->addTab(m_maeDistance, "Error against distance");
}

QString ValidateDialog::folderText(const QLineEdit* edit) const
{
    // Undoes the native separators that the browse button writes and drops stray blanks, so a
    // field holding only blanks counts as empty.
    return QDir::fromNativeSeparators(edit->text().trimmed());
}

void ValidateDialog::setRunning(bool running)
{
    m_running = running;
    m_validateButton->setEnabled(!running);
    m_cancelButton->setEnabled(running);
    // Saving depends on m_haveReport as well. A failed validation does not clear it, so a report
    // made earlier can still be saved.
    m_saveButton->setEnabled(!running && m_haveReport);
    m_weather->setEnabled(!running);
    m_rainfall->setEnabled(!running);
    m_distance->setEnabled(!running);
    m_progress->setVisible(running);
}

void ValidateDialog::validate()
{
    // The work below processes events, so this slot could be entered again before the first call
    // has ended.
    if (m_running)
        return;
    const auto miles = readDistance(m_distance->text().trimmed().toStdString());
    // A limit below 0 is no count of miles at all; 0 is one that no station can meet.
    if (miles.fault == InputFault::notANumber || (!miles && miles.value < 0)) {
        QMessageBox::warning(this, windowTitle(), "The distance limit must be a whole number of miles.");
        return;
    }
    if (!miles) {
        QMessageBox::warning(this, windowTitle(), "The distance limit must be more than 0 miles.");
        return;
    }
    ValidationInputs inputs;
    inputs.weatherFolder = folderText(m_weather).toStdString();
    // An empty field leaves rainfallFolder unset, which means the weather stations only, not a
    // folder with an empty name.
    if (!folderText(m_rainfall).isEmpty())
        inputs.rainfallFolder = folderText(m_rainfall).toStdString();
    inputs.maxDistance = miles.value;

    // An earlier cancellation must be cleared before Cancel is enabled again, or the callback
    // would end the new validation at its first call.
    m_cancelRequested = false;
    m_progress->setValue(0);
    m_status->setText("Reading the station headers...");
    setRunning(true);
    // Lets the status text and the disabled controls appear before the headers are read, since no
    // callback may come for a while.
    QApplication::processEvents();
    try {
        m_report = validateStations(inputs, [this](int done, int total, const std::string& station) {
            m_progress->setMaximum(total);
            // done counts the stations finished and the name is the one being worked on, hence
            // done + 1 in the text: with 4 of 20 done it reads "5 of 20". A call without a name
            // moves only the bar.
            m_progress->setValue(done);
            if (!station.empty())
                m_status->setText(
                    QString("%1 (%2 of %3)").arg(QString::fromStdString(station)).arg(done + 1).arg(total));
            // A click on Cancel can be noticed only here, as the work keeps the event loop
            // waiting; the next line then passes the wish on to validateStations by returning
            // false.
            QApplication::processEvents();
            return !m_cancelRequested;
        });
        // Reached only when nothing was thrown. After an exception the previous report and the
        // inputs it was made from are still in place and still match. A cancelled validation
        // counts as a report too, with the stations done so far.
        m_haveReport = true;
        m_inputs = inputs;
    } catch (const std::exception& error) {
        // The controls are released before the message box, which runs an event loop of its own.
        setRunning(false);
        m_status->setText("Not validated.");
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(error.what()));
        closeIfAsked();
        return;
    }
    setRunning(false);
    // A partial report is shown and can be saved, but it is not announced as a validation.
    if (!m_report.cancelled)
        emit validated();
    int validated = 0;
    // The report also lists stations that could not be validated, so they are counted here and not
    // taken from the size of the list.
    for (const auto& station : m_report.stations)
        validated += station.validated ? 1 : 0;
    QString done = QString("%1 of %2 stations validated").arg(validated).arg(m_report.stations.size());
    m_status->setText(m_report.cancelled ? "Cancelled: " + done + " so far." : done + ".");
    showReport();
    closeIfAsked();
}

void ValidateDialog::showReport()
{
    fillSummaryTable();
    fillStationTable();
    // Drawn at the size they are saved at, then scaled to the tab.
    const QSize size(1200, 1000);
    m_scatter->setImage(scatterPlot(m_report, size));
    m_maeDistance->setImage(maeDistancePlot(m_report, size));
}

void ValidateDialog::fillSummaryTable()
{
    const auto rows = m_report.summary();
    // MAE, bias and RMSE are in the column's unit; r and the wet/dry agreement have none.
    const QStringList headers
        = { "Network", "Column", "Unit", "Miles", "Stations", "Days", "MAE", "Bias", "RMSE", "r", "Wet/dry" };
    // clear() removes the headings along with the cells, so they are set again each time.
    m_table->clear();
    m_table->setColumnCount(headers.size());
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& row = rows[r];
        const ErrorStats& s = row.stats;
        // The order of the cells must follow the headings, as the code below reaches them by
        // number: 4 is Stations, 6 is MAE. A band below 0 stands for all distances together.
        QStringList cells = { networkName(row.network), validationColumnNames[row.column],
            QString::fromUtf8(validationColumnUnits[row.column]),
            row.band < 0 ? "all" : distanceBandNames[row.band], QString::number(row.stations),
            QString::number(s.count()), number(s.meanAbsoluteError(), 2), number(s.bias(), 2),
            number(s.rootMeanSquareError(), 2), number(s.correlation(), 3),
            row.column == precipitationColumn ? number(s.wetDryAgreement(), 3) : QString() };
        // A column no station measured has no scores: an estimate scored against itself reads as perfect.
        const QString leftOut = QString::fromStdString(estimatedLeftOutText(row.estimated));
        if (row.stations == 0 && row.estimated > 0) {
            // The explanation takes the place of the MAE, and the scores to its right are blanked.
            cells[6] = leftOut;
            for (int c = 7; c < cells.size(); ++c)
                cells[c].clear();
        }
        // The cells must be in the table before the tooltips and the station text below can be set
        // on them.
        setRow(m_table, r, cells, 4);
        if (row.estimated > 0)
            for (int c = 4; c < cells.size(); ++c)
                m_table->item(r, c)->setToolTip(leftOut);
        // With 12 stations measured and 3 estimated the cell reads "12 (+3 estimated, left out)".
        // Only the text is replaced, so the alignment and tooltip stay.
        if (row.stations > 0 && row.estimated > 0)
            m_table->item(r, 4)->setText(
                QString("%1 (+%2 estimated, left out)").arg(row.stations).arg(row.estimated));
    }
    m_table->resizeColumnsToContents();
}

void ValidateDialog::fillStationTable()
{
    // The rows of validation-stations.csv: one per station and column, one for a station not
    // validated, with the reason in its last cell.
    const QStringList stationHeaders
        = { "Network", "Station", "Latitude", "Longitude", "Validated", "Nearest (miles)", "Stations used",
              "Column", "Unit", "Days", "MAE", "Bias", "RMSE", "r", "Wet/dry", "Note" };
    m_stationTable->clear();
    m_stationTable->setColumnCount(stationHeaders.size());
    m_stationTable->setHorizontalHeaderLabels(stationHeaders);
    // The number of rows is not known beforehand, so the table is emptied and addRow appends them
    // one at a time.
    m_stationTable->setRowCount(0);
    for (const auto& station : m_report.stations) {
        const QStringList start = { networkName(station.network), QString::fromStdString(station.fileName),
            QString::fromStdString(generalForm(station.latitude)),
            QString::fromStdString(generalForm(station.longitude)), station.validated ? "yes" : "no" };
        const QString note = QString::fromStdString(station.reason);
        auto addRow = [&](const QStringList& cells) {
            const int row = m_stationTable->rowCount();
            m_stationTable->insertRow(row);
            setRow(m_stationTable, row, cells, 2);
            m_stationTable->item(row, 1)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // setRow aligns everything from column 2 on to the right; Validated, Column, Unit and
            // Note hold text and are set back to the left.
            for (int c : { 4, 7, 8, 15 })
                if (auto* item = m_stationTable->item(row, c))
                    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // The note can be longer than its column, so the tooltip repeats it in full.
            if (!cells.last().isEmpty())
                m_stationTable->item(row, 15)->setToolTip(cells.last());
        };
        if (!station.validated) {
            // The 5 cells of start, 10 blanks and the note fill the 16 columns, which puts the
            // reason under Note.
            addRow(start + QStringList { "", "", "", "", "", "", "", "", "", "", note });
            continue;
        }
        for (int c = 0; c < validationColumnCount; ++c) {
            // A rain gauge gets a single row, for precipitation; a weather station gets one for
            // each validation column.
            if (station.network == ValidationNetwork::rainfall && c != precipitationColumn)
                continue;
            const ErrorStats& s = station.columns[c];
            // For a column the station estimated, the note says so in place of the plain reason.
            const QString columnNote
                = station.estimated[c] ? QString::fromStdString(estimatedColumnNote(station.reason)) : note;
            addRow(start
                + QStringList { number(station.nearestMiles, 1), QString::number(station.stationsUsed),
                    validationColumnNames[c], QString::fromUtf8(validationColumnUnits[c]),
                    QString::number(s.count()), number(s.meanAbsoluteError(), 2), number(s.bias(), 2),
                    number(s.rootMeanSquareError(), 2), number(s.correlation(), 3),
                    c == precipitationColumn ? number(s.wetDryAgreement(), 3) : QString(), columnNote });
        }
    }
    m_stationTable->resizeColumnsToContents();
}

void ValidateDialog::saveReportClick()
{
    // The dialog opens on the weather folder as now typed, only as a starting point; the folder
    // chosen there is the one used.
    FolderDialog dialog(this, "Folder for the validation report", folderText(m_weather));
    if (dialog.exec() == QDialog::Accepted && !dialog.folder().isEmpty())
        saveReport(dialog.folder());
}

bool ValidateDialog::saveReport(const QString& folder)
{
    // Also guards calls that do not come through the button, which is disabled without a report.
    if (!m_haveReport)
        return false;
    try {
        // The report replaces none of the station files its validation read.
        OutputInputs read;
        // The folders come from m_inputs, as the fields on screen may have been edited since the
        // validation ran.
        read.stationFolder("weather folder", m_inputs.weatherFolder);
        if (m_inputs.rainfallFolder)
            read.stationFolder("rainfall folder", *m_inputs.rainfallFolder);
        // The check comes before both writers, so when it throws, nothing of the report has been
        // written.
        checkValidationReport("", folder.toStdString(), read);
        writeValidationCsv(m_report, folder.toStdString());
        writeValidationPlots(m_report, folder.toStdString());
    } catch (const std::exception& error) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(error.what()));
        // The failure is shown here and reported as false; the status line keeps its earlier text.
        return false;
    }
    m_status->setText("Report saved in " + QDir::toNativeSeparators(folder) + ".");
    return true;
}

} // namespace sorrelby
