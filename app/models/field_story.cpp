// A field's story from what a run recorded, and the panel that tells it.
#include "app/models/field_story.h"

#include "core/number_forms.h"
#include "engine/field/day_table.h"
#include "engine/stations/estimated_columns.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace sorrelby {

namespace {

// Gathers what a run recorded about one field into plain text and numbers, then shows them.
// fieldStory builds the story from a FieldOutcome, opening the station files again for their
// periods and adding expected errors when a validation report is given. The FieldStoryWidget
// constructor builds empty tables and labels once; setStory fills them and may be called again
// with another story. FieldStoryDialog puts one such widget into a scroll area.
QString text(const std::string& s) { return QString::fromStdString(s); }

/// First and last day of a station's file, read now: the run keeps no more than the shared period.
std::string stationPeriod(const stationRec& station)
{
    try {
        StationReader reader(station.path());
        const std::int32_t first = readFirstDate(reader);
        const auto last = lastRecordDay(station.path());
        return dateText(first) + " to " + (last ? dateText(*last) : std::string("?"));
    } catch (const std::exception& error) {
        // The error's text takes the place of the period, so one unreadable file does not cost the
        // rest of the story.
        return error.what();
    }
}

std::vector<StoryStation> storyStations(
    const std::vector<stationRec>& stations, const std::vector<EstimatedColumns>& estimated = {})
{
    std::vector<StoryStation> told;
    // Without stations there is nothing to weigh, so the weights are not asked for.
    if (stations.empty())
        return told;
    // The weights the files were made with.
    std::vector<double> raw(stations.size()), weights(stations.size());
    inverseDistanceWeights(stations, int(stations.size()), raw, weights);
    // estimated may be shorter than stations: the rain gauges pass none, and their label text then
    // stays empty.
    for (std::size_t i = 0; i < stations.size(); ++i)
        told.push_back({ stations[i].fileName, stations[i].distance, weights[i], stationPeriod(stations[i]),
            i < estimated.size() ? estimatedLabels(estimated[i]) : std::string() });
    return told;
}

std::string countText(std::int64_t count, const char* one, const char* many)
{
    // Only a count of exactly 1 takes the singular: "1 rainfall value", but "2 rainfall values".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The result points into rows, so the caller must keep that vector alive and unchanged while using
// it. Null means no row has this network, column and band.
const ValidationSummaryRow* summaryRow(
    const std::vector<ValidationSummaryRow>& rows, ValidationNetwork network, int column, int band)
{
    for (const auto& row : rows)
        if (row.network == network && row.column == column && row.band == band)
            return &row;
    return nullptr;
}

QTableWidget* makeTable(const QStringList& headings, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headings.size()), parent);
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setStretchLastSection(true);
    // fitHeight makes the table tall enough for its rows, so a vertical bar is not needed.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return table;
}

void setRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        // Columns 1 and 2 hold distance and weight in the station tables, and the error and its
        // unit in the table of expected errors.
        if (column > 0 && column < 3)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the item and deletes the one that was in the cell, so
        // filling a table again does not pile up items.
        table->setItem(row, column, item);
    }
}

/// As wide as its columns and as high as its rows, so that the panel needs no scrolling inside its
/// tables and a narrow panel scrolls as a whole instead of cutting rows off.
void fitHeight(QTableWidget* table)
{
    // The column widths must be final by now, which is why the callers resize the columns to their
    // contents first.
    int width = 2 * table->frameWidth();
    for (int column = 0; column < table->columnCount(); ++column)
        width += table->columnWidth(column);
    table->setMinimumWidth(width);
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    // A horizontal bar in view would cover part of the last row, so its height is added.
    if (table->horizontalScrollBar()->isVisible())
        height += table->horizontalScrollBar()->height();
    table->setFixedHeight(height);
}

void fillStations(QTableWidget* table, const std::vector<StoryStation>& stations)
{
    table->setRowCount(int(stations.size()));
    for (int row = 0; row < int(stations.size()); ++row) {
        const StoryStation& s = stations[row];
        QStringList cells
            = { text(s.name), text(fixedForm(s.distance, 1)), text(fixedForm(s.weight, 4)), text(s.period) };
        // Serves both station tables: the weather stations' table has five columns and the rain
        // gauges' four, so the column count tells whether the estimated columns are shown.
        if (table->columnCount() > 4)
            cells << (s.estimated.empty() ? QString("none") : text(s.estimated));
        setRow(table, row, cells);
    }
    // The cells must be filled before the columns are measured, and the columns measured before
    // fitHeight adds them up.
    table->resizeColumnsToContents();
    fitHeight(table);
    // With no stations the table is hidden whole, headings included.
    table->setVisible(!stations.empty());
}

} // namespace

std::vector<std::string> fieldWarnings(const FieldRecord& r)
{
    std::vector<std::string> warnings = dateMismatchWarnings(r);
    // Each of these is optional; one that does not apply adds no text. They follow the date
    // mismatches and come before the counts of zeroed values.
    for (auto cut :
        { recordCutWarning(r), keptBadLineWarning(r), rainfallCutWarning(r), rainfallMissingWarning(r) })
        if (cut)
            warnings.push_back(*cut);
    if (r.precipitationZeroed > 0)
        warnings.push_back(countText(r.precipitationZeroed, "precipitation value", "precipitation values")
            + " of the stations above 300 mm counted as 0");
    if (r.rainfallZeroed > 0)
        warnings.push_back(countText(r.rainfallZeroed, "rainfall value", "rainfall values")
            + " of the rain gauges above 300 mm counted as 0");
    return warnings;
}

std::string estimatedColumnsText(const FieldRecord& record)
{
    const std::size_t stations = record.estimated.size();
    std::string text;
    // Goes column by column and counts the stations that mark it. With two stations, RH marked by
    // both gives "RH"; marked by one it gives "RH (1 of 2 stations)". Without stations no column
    // is counted and the text stays empty.
    for (int k = 0; k < dayValueCount; ++k) {
        std::size_t marked = 0;
        for (EstimatedColumns columns : record.estimated)
            marked += isEstimated(columns, k) ? 1 : 0;
        if (marked == 0)
            continue;
        text.append(text.empty() ? "" : ", ").append(dayValues[k].label);
        if (marked < stations)
            text += " (" + std::to_string(marked) + " of " + std::to_string(stations) + " stations)";
    }
    return text;
}

FieldStory fieldStory(const FieldOutcome& outcome, StoryValidation validation)
{
    const FieldRecord& r = outcome.record;
    FieldStory story;
    story.fieldName = outcome.fieldName;
    story.status = fieldStatusText(outcome.status);
    if (!r.outputFile.empty())
        story.file = std::filesystem::path(r.outputFile).filename().string();
    // Opens each station's file to read its period, so building a story costs disk reads and tells
    // of the files as they are now, not as they were during the run.
    story.stations = storyStations(r.stations, r.estimated);
    story.rainGauges = storyStations(r.rainfallStations);
    // With no days the dates stay empty and days stays 0, which setStory tests before it quotes
    // them.
    if (r.days > 0) {
        story.firstDay = dateText(r.firstDay);
        story.lastDay = dateText(r.lastDay);
        story.days = r.days;
    }
    // A failed field's error leads the list; for other statuses the error text is not added.
    if (!outcome.error.empty() && outcome.status == FieldStatus::failed)
        story.warnings.push_back(outcome.error);
    for (auto& warning : fieldWarnings(r))
        story.warnings.push_back(std::move(warning));

    if (validation.report && !r.stations.empty()) {
        // The validation's error for stations whose nearest neighbour lay as far as this field's.
        const auto rows = validation.report->summary();
        // front() is taken as the nearest station, so the list must keep its nearest-first order.
        // The test for an empty list above makes the call valid.
        const int band = distanceBand(r.stations.front().distance);
        // The rain gauges' errors are quoted only when the validation used the same gauges, the
        // run did replace the rainfall and at least one gauge is recorded; the last also makes
        // front() valid below.
        const bool gauges = validation.rainGauges && r.rainfallReplaced && !r.rainfallStations.empty();
        for (int column = 0; column < validationColumnCount; ++column) {
            ExpectedError error;
            error.column = validationColumnNames[column];
            error.unit = validationColumnUnits[column];
            // Starts afresh for each column: only precipitation may switch to the rain gauges'
            // network and to the nearest gauge's band, so it can show another band than the other
            // columns.
            int rowBand = band;
            ValidationNetwork network = ValidationNetwork::weather;
            if (column == precipitationColumn && gauges) {
                network = ValidationNetwork::rainfall;
                rowBand = distanceBand(r.rainfallStations.front().distance);
                error.rainGauges = true;
            }
            error.band = distanceBandNames[rowBand];
            // A missing row, or one that counted no station, leaves the error unset, and the table
            // then says "no station" instead of a misleading 0.
            if (const auto* row = summaryRow(rows, network, column, rowBand); row && row->stats.count() > 0)
                error.meanAbsoluteError = row->stats.meanAbsoluteError();
            story.expectedErrors.push_back(error);
        }
    }
    return story;
}

FieldStoryWidget::FieldStoryWidget(QWidget* parent)
    : QWidget(parent)
{
    // The order of the addWidget calls below is the order of the sections on the panel.
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName("StoryHeading");
    m_heading->setWordWrap(true);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_heading);

    layout->addWidget(new QLabel("<b>Weather stations</b>", this));
    m_stations = makeTable(
        { "Station", "Distance (miles)", "Weight", "Period of its file", "Estimated columns (*)" }, this);
    m_stations->setObjectName("StoryStations");
    layout->addWidget(m_stations);
    m_period = new QLabel(this);
    m_period->setObjectName("StoryPeriod");
    m_period->setWordWrap(true);
    layout->addWidget(m_period);

    layout->addWidget(new QLabel("<b>Rain gauges</b>", this));
    m_rainGaugeNote = new QLabel(this);
    m_rainGaugeNote->setWordWrap(true);
    layout->addWidget(m_rainGaugeNote);
    m_rainGauges = makeTable({ "Rain gauge", "Distance (miles)", "Weight", "Period of its file" }, this);
    m_rainGauges->setObjectName("StoryRainGauges");
    layout->addWidget(m_rainGauges);

    layout->addWidget(new QLabel("<b>Warnings</b>", this));
    m_warnings = new QListWidget(this);
    m_warnings->setObjectName("StoryWarnings");
    m_warnings->setWordWrap(true);
    // The list grows with its warnings up to the maximum height of 120 pixels, then scrolls by
    // itself.
    m_warnings->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_warnings->setMaximumHeight(120);
    layout->addWidget(m_warnings);

    layout->addWidget(new QLabel("<b>Expected error</b>", this));
    m_errorNote = new QLabel(this);
    m_errorNote->setWordWrap(true);
    layout->addWidget(m_errorNote);
    m_errors = makeTable({ "Column", "Mean absolute error", "Unit", "Distance band (miles)" }, this);
    m_errors->setObjectName("StoryErrors");
    layout->addWidget(m_errors);
    // Takes up spare height so that the sections stay together at the top.
    layout->addStretch(1);
}

void FieldStoryWidget::setStory(const FieldStory& story)
{
    // The heading is rich text, so names are escaped: a "<" in a field name would otherwise start
    // a tag. The three texts go in with one arg call, so a "%2" inside a name is not taken for a
    // place to fill.
    m_heading->setText(QString("<b>%1</b>: %2%3")
                           .arg(text(story.fieldName).toHtmlEscaped(), text(story.status).toHtmlEscaped(),
                               story.file.empty() ? QString(", no file")
                                                  : QString(", ") + text(story.file).toHtmlEscaped()));
    fillStations(m_stations, story.stations);
    // No stations is tested first because it also means no days, and it deserves its own
    // explanation.
    if (story.stations.empty())
        m_period->setText("No weather station within the distance: no file was made.");
    else if (story.days > 0)
        m_period->setText(QString("Common first day %1, last day written %2: %3 days.")
                              .arg(text(story.firstDay), text(story.lastDay))
                              .arg(story.days));
    else
        m_period->setText("No day was written.");

    fillStations(m_rainGauges, story.rainGauges);
    m_rainGaugeNote->setText(story.rainGauges.empty()
            ? "None: the rainfall is that of the weather stations."
            : "The rainfall was taken from these stations, COOP gauges among them.");
    m_rainGaugeNote->setVisible(story.rainGauges.empty());

    // Cleared first, or the warnings of the story shown before would stay.
    m_warnings->clear();
    for (const auto& warning : story.warnings)
        m_warnings->addItem(text(warning));
    if (story.warnings.empty())
        m_warnings->addItem("None.");

    m_errors->setRowCount(int(story.expectedErrors.size()));
    for (int row = 0; row < int(story.expectedErrors.size()); ++row) {
        const ExpectedError& e = story.expectedErrors[row];
        // Two decimals: 1.234 shows as 1.23.
        setRow(m_errors, row,
            { text(e.column),
                e.meanAbsoluteError ? QString::number(*e.meanAbsoluteError, 'f', 2) : QString("no station"),
                text(e.unit), text(e.band) + (e.rainGauges ? " (rain gauges)" : "") });
    }
    m_errors->resizeColumnsToContents();
    fitHeight(m_errors);
    m_errors->setVisible(!story.expectedErrors.empty());
    m_errorNote->setText(story.expectedErrors.empty()
            ? "Validate the station network of the same folders (Tools) to see the error expected here."
            : "What the validation of the same folders found, each station left out in turn, for stations "
              "whose nearest neighbour lay as far as this field's nearest station.");
}

FieldStoryDialog::FieldStoryDialog(const FieldStory& story, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("Story of " + text(story.fieldName));
    setObjectName("FieldStoryDialog");
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    // Lets the panel follow the dialog's width. The tables' minimum widths stop it from shrinking
    // further, and the area scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_story = new FieldStoryWidget(scroll);
    m_story->setStory(story);
    scroll->setWidget(m_story);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 640);
}

} // namespace sorrelby
