// A field's story: the stations, period, rain gauges, warnings and expected errors of its file.
#pragma once

#include "run/run_report.h"
#include "run/validation.h"

#include <QDialog>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QTableWidget;

namespace sorrelby {

/// A station a field's file was made from, as the story tells it.
struct StoryStation {
    std::string name;
    double distance = 0; ///< miles
    double weight = 0; ///< its inverse-distance-squared weight, the weights of the field summing to 1
    std::string period; ///< the first and last day of its file, or why they cannot be read
    std::string estimated; ///< the columns its file marks as estimated, "RH, WndSpd"; empty for none
};

/// The error a field's values may be expected to carry, from a validation of the same stations.
struct ExpectedError {
    std::string column; ///< "Tmax", ...
    std::string unit;
    std::optional<double> meanAbsoluteError; ///< none when the validation has no station in the band
    std::string band; ///< the distance band, "10-25" miles
    bool rainGauges = false; ///< taken from the rain gauges' validation
};

/// What went into one field of a run.
struct FieldStory {
    std::string fieldName;
    std::string status;
    std::string file; ///< the file's name, empty when none was written
    std::vector<StoryStation> stations; ///< nearest first
    std::vector<StoryStation> rainGauges;
    std::string firstDay; ///< the common first day and the last day written, empty without days
    std::string lastDay;
    std::int64_t days = 0;
    std::vector<std::string> warnings;
    std::vector<ExpectedError> expectedErrors; ///< empty without a validation of the same folders
};

/// A validation of this session that the story may quote.
struct StoryValidation {
    const ValidationReport* report = nullptr;
    bool rainGauges = false; ///< its rain gauges are those the run took rainfall from
};

/// What the run has to say about a field's file: dates paired across different days, a record
/// cut short, values above 300 mm counted as 0; one text each.
std::vector<std::string> fieldWarnings(const FieldRecord& record);

/// The columns the field's stations mark as estimated ("*" on their label line), each with how many
/// of them mark it when not all do: "RH, WndSpd (1 of 2 stations)"; empty when none does.
std::string estimatedColumnsText(const FieldRecord& record);

/// The story of a field from what the run recorded; reads the first and last day of each station.
FieldStory fieldStory(const FieldOutcome& outcome, StoryValidation validation = {});

/// A field's story as a panel: stations, period, rain gauges, warnings and expected errors.
class FieldStoryWidget : public QWidget {
    Q_OBJECT
public:
    explicit FieldStoryWidget(QWidget* parent = nullptr);
    void setStory(const FieldStory& story);

    QLabel* headingLabel() const { return m_heading; }
    /// Station, distance (miles), weight, period, estimated columns; a row per station.
    QTableWidget* stationTable() const { return m_stations; }
    QLabel* periodLabel() const { return m_period; }
    QTableWidget* rainGaugeTable() const { return m_rainGauges; }
    QListWidget* warningList() const { return m_warnings; }
    /// Column, expected error, unit, band; empty without a validation.
    QTableWidget* errorTable() const { return m_errors; }
    QLabel* errorNote() const { return m_errorNote; }

private:
    QLabel* m_heading;
    QTableWidget* m_stations;
    QLabel* m_period;
    QLabel* m_rainGaugeNote;
    QTableWidget* m_rainGauges;
    QListWidget* m_warnings;
    QLabel* m_errorNote;
    QTableWidget* m_errors;
};

/// The story of one field in a dialog of its own, from the results of a run.
class FieldStoryDialog : public QDialog {
    Q_OBJECT
public:
    FieldStoryDialog(const FieldStory& story, QWidget* parent = nullptr);
    FieldStoryWidget* story() const { return m_story; }

private:
    FieldStoryWidget* m_story;
};

} // namespace sorrelby
