// Beside the map: the selected field's story when the last run made it, else its stations.
#include "app/tool_windows/map_field_panel.h"

#include "app/tool_windows/field_stations_panel.h"
#include "run/processing_run.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace sorrelby;

namespace sorrelby {

// Chooses what stands beside the map for the selected field. runOutcomeFor() looks for the field
// in the last run, and showField() shows its story if found, or else the stations panel. The
// pointer returned leads into results.fields, so it is valid only while those results live; the
// panel's shared pointer sees to that.
const FieldOutcome* runOutcomeFor(const RunResults& results, const MapInputs& inputs, const MapField& field)
{
    // Both sides must have a rainfall folder or both lack one; that test comes first, so neither
    // optional is read while empty.
    if (results.distance != inputs.distance || !isSameFolder(results.weatherFolder, inputs.weatherFolder)
        || results.rainfallFolder.has_value() != inputs.rainfallFolder.has_value()
        || (results.rainfallFolder && !isSameFolder(*results.rainfallFolder, *inputs.rainfallFolder)))
        return nullptr;
    // A list may hold two fields of one name; the place tells them apart.
    for (const FieldOutcome& outcome : results.fields)
        if (outcome.fieldName == field.name && (!outcome.latitude || *outcome.latitude == field.latitude)
            && (!outcome.longitude || *outcome.longitude == field.longitude))
            return &outcome;
    // An outcome without a latitude or longitude is not compared on it, so with neither its name
    // alone decides, and the first match wins.
    return nullptr;
}

} // namespace sorrelby

TMapFieldPanel::TMapFieldPanel(MapInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_notRun(new QLabel(this))
    , m_stations(new TFieldStationsPanel(this))
    , m_storyScroll(new QScrollArea(this))
    , m_story(new FieldStoryWidget(m_storyScroll))
{
    setObjectName("MapFieldPanel1");
    m_notRun->setObjectName("NotRunNote1");
    m_notRun->setWordWrap(true);
    m_notRun->setText("This field has not been run with these folders and this distance: the stations "
                      "below are those a run would use.");
    m_stations->setObjectName("FieldStationsPanel1");
    m_story->setObjectName("FieldStory1");
    m_storyScroll->setWidgetResizable(true);
    m_storyScroll->setFrameShape(QFrame::NoFrame);
    m_storyScroll->setWidget(m_story);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_notRun);
    layout->addWidget(m_stations, 1);
    layout->addWidget(m_storyScroll, 1);
    m_notRun->hide();
    m_storyScroll->hide();
}

void TMapFieldPanel::setRunResults(
    std::shared_ptr<const RunResults> results, ResultsWindow::ValidationSource validation)
{
    // Only stored: the panel changes at the next showField().
    m_results = std::move(results);
    m_validation = std::move(validation);
}

// Asks isHidden() because isVisible() would be false for as long as the window itself is not
// shown.
bool TMapFieldPanel::showsStory() const { return !m_storyScroll->isHidden(); }

void TMapFieldPanel::showField(const FieldMapScene& scene)
{
    const FieldOutcome* outcome = nullptr;
    // scene.selected is an index into scene.fields, and is empty when no field is selected.
    if (scene.selected && m_results)
        outcome = runOutcomeFor(*m_results, m_inputs, scene.fields[*scene.selected]);
    if (outcome) {
        // Asked for now, so that a validation made since the run counts.
        const auto validation = m_validation ? m_validation() : nullptr;
        m_story->setStory(fieldStory(*outcome, storyValidation(*m_results, validation.get())));
        // The panel widens to the story's tables rather than cut their columns.
        m_storyScroll->setMinimumWidth(
            m_story->minimumSizeHint().width() + m_storyScroll->verticalScrollBar()->sizeHint().width());
    } else {
        m_stations->showField(scene);
    }
    // Exactly one of the two is shown. The note needs a selected field, since without one there is
    // nothing to call not run.
    m_storyScroll->setVisible(outcome != nullptr);
    m_stations->setVisible(outcome == nullptr);
    m_notRun->setVisible(!outcome && scene.selected);
}
