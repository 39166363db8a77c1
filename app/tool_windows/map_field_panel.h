// Beside the map: the selected field's story or stations, and whether the last run matches the map.
#pragma once

#include "app/tool_windows/results_window.h"
#include "plots/field_map.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QScrollArea;
class TFieldStationsPanel;

namespace sorrelby {

/// The folders and distance a map was drawn from, to tell whether a run used the same.
struct MapInputs {
    std::string weatherFolder;
    std::optional<std::string> rainfallFolder; ///< when rainfall is taken from rain gauges
    int distance = 0; ///< miles
};

/// The run's outcome for `field` when the run read the same folders with the same distance and
/// covered a field of that name and place; null otherwise.
const FieldOutcome* runOutcomeFor(const RunResults& results, const MapInputs& inputs, const MapField& field);

} // namespace sorrelby

/// Beside the map: the selected field's story when the last run made it from the map's inputs,
/// otherwise the stations a run would use, under a line that says the field has not been run so.
class TMapFieldPanel : public QWidget {
    Q_OBJECT
public:
    TMapFieldPanel(sorrelby::MapInputs inputs, QWidget* parent = nullptr);

    /// The last run of the session and the validation its story may quote; a null run is none.
    void setRunResults(std::shared_ptr<const sorrelby::RunResults> results,
        sorrelby::ResultsWindow::ValidationSource validation);
    /// Shows the scene's selected field.
    void showField(const sorrelby::FieldMapScene& scene);

    bool showsStory() const;
    sorrelby::FieldStoryWidget* story() const { return m_story; }
    TFieldStationsPanel* stationsPanel() const { return m_stations; }
    QLabel* notRunLabel() const { return m_notRun; }

private:
    sorrelby::MapInputs m_inputs;
    std::shared_ptr<const sorrelby::RunResults> m_results;
    sorrelby::ResultsWindow::ValidationSource m_validation;
    QLabel* m_notRun;
    TFieldStationsPanel* m_stations;
    QScrollArea* m_storyScroll;
    sorrelby::FieldStoryWidget* m_story;
};
