// Tools, "Results of the last run": what the session's last run and validation left.
#pragma once

#include "app/models/field_story.h"
#include "run/run_report.h"
#include "run/validation.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace sorrelby {

class FieldPlotView;

/// What the last run of the session left: each field as its report row has it, and its folders.
struct RunResults {
    std::vector<FieldOutcome> fields; ///< in the order they ended
    std::string outputFolder;
    std::string weatherFolder;
    std::optional<std::string> rainfallFolder; ///< when the run took rainfall from rain gauges
    int distance = 0; ///< the distance limit in miles
};

/// The session's last validation of a station network, with the folders it read.
struct SessionValidation {
    ValidationReport report;
    std::string weatherFolder;
    std::optional<std::string> rainfallFolder;
};

/// The validation a field of these results may quote: one of the same weather folder, and its rain
/// gauges when it read the run's rainfall folder too; none otherwise.
StoryValidation storyValidation(const RunResults& results, const SessionValidation* validation);

/// Tools -> "Results of the last run": a row per field (status, file, stations, period, the columns
/// its stations estimated, warnings),
/// sortable by any column; the selected field's file plotted below.
class ResultsWindow : public QDialog {
    Q_OBJECT
public:
    /// The session's validation is asked for when a story opens, so that one made meanwhile counts.
    using ValidationSource = std::function<std::shared_ptr<const SessionValidation>()>;

    ResultsWindow(
        std::shared_ptr<const RunResults> results, ValidationSource validation, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    FieldPlotView* plot() const { return m_plot; }
    QCheckBox* stationsBox() const { return m_stations; }
    QPushButton* openFileButton() const { return m_openFile; }
    QPushButton* openFolderButton() const { return m_openFolder; }
    QPushButton* storyButton() const { return m_storyButton; }
    /// The field of the selected row, or null.
    const FieldOutcome* selectedField() const;

    /// The table's columns.
    enum Column {
        fieldColumn,
        statusColumn,
        fileColumn,
        stationsColumn,
        periodColumn,
        estimatedColumn,
        warningsColumn
    };

public slots:
    void openFileClick();
    void openFolderClick();
    /// Opens the selected field's story beside the window and returns it (null without a selection).
    FieldStoryDialog* showStory();

private:
    void createTable(QSplitter* splitter);
    void createPlotPane(QSplitter* splitter);
    QDialogButtonBox* createButtons();
    void connectControls(QDialogButtonBox* buttons);
    void selectFirstFile();
    void fillTable();
    /// One field's row of cells, each with the key it sorts by.
    void fillRow(int row, const FieldOutcome& f);
    void plotSelected();

    std::shared_ptr<const RunResults> m_results;
    ValidationSource m_validation;
    QLabel* m_summary;
    QTableWidget* m_table;
    QPushButton* m_openFile;
    QPushButton* m_openFolder;
    QPushButton* m_storyButton;
    QCheckBox* m_stations;
    QPushButton* m_resetZoom;
    FieldPlotView* m_plot;
    QLabel* m_plotNote;
};

} // namespace sorrelby
