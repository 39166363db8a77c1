// Beside the map: the selected field and the stations a run would use for it.
#include "app/tool_windows/field_stations_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace sorrelby;

namespace {

// Makes an empty table for stations or gauges alike. The three columns must stay in the order in
// which fill lays out its cells.
QTableWidget* stationTable(QWidget* parent, const QString& name)
{
    auto* table = new QTableWidget(0, 3, parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels({ "Station", "Miles", "Weight" });
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The table asks for the height its rows need, so a short list leaves no empty frame below it.
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    return table;
}

// Writes one row per chosen station, in the order given. A choice holds an index into stations,
// which is not checked here, so both lists must come from the same scene.
void fill(
    QTableWidget* table, const std::vector<ChosenStation>& chosen, const std::vector<MapStation>& stations)
{
    // Rows left from a longer earlier list are dropped here.
    table->setRowCount(static_cast<int>(chosen.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const ChosenStation& c = chosen[static_cast<std::size_t>(row)];
        // A distance of 12.34 shows as "12.3" and a weight of 0.5 as "0.5000". The fixed decimals,
        // with the right alignment below, keep the points under each other.
        const QString cells[3] = { QString::fromStdString(stations[c.station].name),
            QString::number(c.distance, 'f', 1), QString::number(c.weight, 'f', 4) };
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one that was in this cell before.
            table->setItem(row, column, item);
        }
    }
}

} // namespace

TFieldStationsPanel::TFieldStationsPanel(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_note(new QLabel(this))
    , m_stations(stationTable(this, "StationsTable1"))
    , m_gaugeTitle(new QLabel("Rain gauges whose rainfall the run takes", this))
    , m_gauges(stationTable(this, "GaugesTable1"))
{
    m_title->setObjectName("FieldTitle1");
    m_note->setObjectName("FieldNote1");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setWordWrap(true);
    m_note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_note);
    layout->addWidget(m_stations);
    layout->addWidget(m_gaugeTitle);
    layout->addWidget(m_gauges);
    layout->addStretch(1);
    // A default scene puts the panel in its state without a field. It must come after the labels
    // and tables are made and laid out.
    showField({});
}

// Sets the panel from the scene alone, so it can be called again after any change of field,
// distance or stations.
void TFieldStationsPanel::showField(const FieldMapScene& scene)
{
    if (!scene.selected) {
        m_title->setText("No field selected");
        m_note->setText("Click a field on the map, or pick one in the field list, to see the stations a "
                        "run would use for it.");
        // The rows of the field shown before would otherwise stay under the new title.
        m_stations->setRowCount(0);
        m_gauges->setRowCount(0);
        m_gaugeTitle->hide();
        m_gauges->hide();
        return;
    }
    // The selected index must lie within scene.fields; it is not checked.
    const MapField& field = scene.fields[*scene.selected];
    // Eight significant digits: a latitude of 41.123456789 shows as 41.123457.
    m_title->setText(QString("%1 (%2, %3)")
                         .arg(QString::fromStdString(field.name))
                         .arg(field.latitude, 0, 'g', 8)
                         .arg(field.longitude, 0, 'g', 8));
    // The marks may be fewer than the fields; a field without one gets the plain note.
    const FieldMark mark
        = *scene.selected < scene.marks.size() ? scene.marks[*scene.selected] : FieldMark::none;
    QString note = mark == FieldMark::noStation
        ? QString("No station within %1 miles: a run makes no file for this field.").arg(scene.maxDistance)
        : "Stations a run uses, nearest first, with their inverse-distance-squared weights:";
    // The warning goes before the note on the weights, as both hold for such a field.
    if (mark == FieldMark::extrapolated)
        note = "The field lies outside the triangle of its three stations: its values are extrapolated.\n\n"
            + note;
    m_note->setText(note);
    fill(m_stations, scene.choice.stations, scene.stations);
    // Without stations the note says why, and an empty table with headers would add nothing.
    m_stations->setVisible(!scene.choice.stations.empty());
    fill(m_gauges, scene.choice.gauges, scene.stations);
    // The gauge part needs both the rainfall option and at least one station, since a field
    // without stations gets no file.
    const bool gauges = scene.rainfall && !scene.choice.stations.empty();
    m_gaugeTitle->setVisible(gauges);
    // With rainfall on but no gauge chosen, the title alone remains and explains it; the table
    // below shows only when it has rows.
    m_gaugeTitle->setText(scene.choice.gauges.empty()
            ? "No COOP rain gauge among the three nearest rainfall stations: the field keeps its "
              "interpolated rainfall."
            : "Rain gauges whose rainfall the run takes:");
    m_gaugeTitle->setWordWrap(true);
    m_gauges->setVisible(gauges && !scene.choice.gauges.empty());
}
