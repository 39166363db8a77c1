// Beside the map: the selected field and the stations a run would use for it.
#pragma once

#include "plots/field_map.h"

#include <QWidget>

class QLabel;
class QTableWidget;

/// Beside the map: the selected field, the stations a run would use for it (name, distance,
/// weight), the rain gauges whose rainfall it would take, and why it is marked.
class TFieldStationsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFieldStationsPanel(QWidget* parent = nullptr);

    /// Shows the scene's selected field, or asks for one when none is selected.
    void showField(const sorrelby::FieldMapScene& scene);

private:
    QLabel* m_title;
    QLabel* m_note;
    QTableWidget* m_stations;
    QLabel* m_gaugeTitle;
    QTableWidget* m_gauges;
};
