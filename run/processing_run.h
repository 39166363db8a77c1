#pragma once

#include "core/errors.h"
#include "engine/field/model_exports.h"
#include "run/run_report.h"
#include "run/run_window.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

class fieldListBook;
class FieldSource;
struct FieldResult;
struct FieldWork;
struct runContext;

/// A run's numbers as the command line parsed them, taken instead of the window's texts.
struct RunNumbers {
    int distanceInMiles = 50;
    double latitude = 0; ///< of the one field, in single-field mode
    double longitude = 0;
    std::string fieldName; ///< of the one field: its coordinates as typed, "<latitude>, <longitude>"
};

/// What a run needs besides its window.
struct RunEnvironment {
    std::string settingsFolder; ///< ends with "/"; the run's work folder is made in it
    /// A folder of this run alone for its work files ("temp.~", "temp2.~" and the field's content
    /// between steps), ending with "/"; when empty, the run makes one in settingsFolder and removes
    /// it at its end, so that two runs never share a work file.
    std::string workFolder;
    std::string decimalMark = "."; ///< the user's regional decimal mark
    const fieldListBook* book = nullptr;
    /// The clock of the remaining-time estimate; tests inject their own.
    std::function<std::chrono::steady_clock::time_point()> now
        = [] { return std::chrono::steady_clock::now(); };
    /// List mode lookups from another source than `book` (the command line's CSV list); when set,
    /// it is used instead of the workbook.
    FieldSource* fields = nullptr;
    /// Told after every field the run counts (done so far, its name, its failure or null); optional.
    std::function<void(int done, const std::string& fieldName, const FieldFailure* failure)> fieldProcessed;
    /// Told how each ticked field ended (the run report); optional.
    std::function<void(const FieldOutcome& outcome)> fieldReported;
    /// The crop-model files each field gets besides its own (none by default).
    ExportOptions exports;
    /// How many fields of a list run may be processed at once. More than 1 only where the window's
    /// options cannot change during the run (the command line): the options are then read once,
    /// and the window still sees every field in display order, as in a run in turn.
    int fieldWorkers = 1;
    /// A resumed list run: true when a located field's files are already complete in the output
    /// folder, so it is left as it is and reported "already done". Must not throw; optional.
    std::function<bool(const std::string& fieldName)> alreadyDone;
    /// The distance and the one field's place as numbers; when empty, the run reads the window's
    /// texts (distanceText, latitudeText, longitudeText) as BitBtn1Click does, and converts them.
    std::optional<RunNumbers> numbers;
};

/// A distance or coordinate text that the run cannot convert to a number.
class RunInputError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// The fixed texts a run shows.
inline constexpr const char* noWeatherFilesMessage = "No Tessaly weather files available";
inline constexpr const char* noCoopFilesMessage = "No COOP weather files available";
inline constexpr const char* singleFieldDoneMessage = "It is done";
/// "<count> fields were processed", the same wording for 0 and 1.
std::string fieldsProcessedMessage(int count);

/// The distance text as a whole decimal number (sign and digits, 32-bit); throws RunInputError.
int readWholeNumber(const std::string& text);
/// A coordinate text as a decimal number with the given decimal mark; throws RunInputError.
double readDecimalNumber(const std::string& text, const std::string& decimalMark);

/// True when both texts name one existing folder, whatever way they spell it (device and inode).
bool isSameFolder(const std::string& first, const std::string& second);

/// The remaining-time value text of an estimate in minutes: minutes, ":" and two-digit seconds, the
/// seconds rounded with halves to even; seconds that round to 60 carry into the minutes ("1:00").
std::string timeLeftText(double minutes);

/// The processing run that "Process..." starts, over a runWindow.
class ProcessingRun {
public:
    using Clock = std::chrono::steady_clock;

    ProcessingRun(runWindow& window, RunEnvironment environment);

    /// The whole run, from reading the inputs to the end message. A distance or coordinate text that
    /// is no number (RunInputError) and, in single-field mode, the field's error are thrown after the
    /// window is restored, without an end message: the window shows what() as an error.
    void BitBtn1Click();
    /// "Abort": asks the run to stop before the next field.
    void BitBtn5Click() { m_stopRequested = true; }

    bool active() const { return m_active; }
    /// Fields abandoned by an error in the last run, in the order met (in single-field mode, the field
    /// whose error ended the run).
    const std::vector<FieldFailure>& failures() const { return m_summary.failures; }
    /// What became of the fields of the last run, as its end message shows it.
    const RunSummary& summary() const { return m_summary; }
    /// Fields of the last run written with paired lines of different dates, in the order met.
    const std::vector<FieldWarning>& warnings() const { return m_summary.warnings; }
    int processedCount() const { return m_processedCount; }
    /// Ticked items counted at the start of the last run.
    int checkedCount() const { return m_checkedCount; }
    bool stopRequested() const { return m_stopRequested; }
    /// True when the last run stopped because its output folder was gone.
    bool outputFolderGone() const { return m_outputFolderGone; }
    /// True when the last single-field run found no weather station within the distance, so the
    /// field got no file.
    bool noStationInRange() const { return m_noStationInRange; }

    /// Updates the remaining-time display from the fields done so far; the value shown never goes up.
    void trackTime(int total, int remaining, Clock::time_point start, Clock::time_point now);

private:
    /// The run-wide values from the window and the environment; false when the run ends at once
    /// (no weather file), after saying so.
    bool fillRunContext(runContext& context);
    /// The count of ticked items, the progress bar and the clock at the start of the fields.
    void startProgress();
    void runList(runContext& context);
    /// Item i of a list run in turn (taken: the ticked items reached so far); false when the run
    /// stops there.
    bool runListItem(const runContext& context, FieldSource& source, FieldWork& work, int i, int& taken);
    struct ListAhead;
    void runListAtOnce(runContext& context, FieldSource& source);
    /// Looks up the next item of a list run at once, and gives its field to the pool.
    void lookUpNext(const runContext& context, ListAhead& list);
    /// Takes back the earliest item looked up: what the window sees of it, once it has seen the
    /// fields before it.
    void takeBack(const runContext& context, ListAhead& list);
    void runSingleField(const runContext& context);
    void endRun(runContext& context, bool withMessage);
    /// Counts a field that processField finished: written, or ended early for want of a station.
    void countFinishedField(const runContext& context, const FieldResult& field);
    void fieldEnded(
        const runContext& context, const FieldResult& field, bool located, const FieldFailure* failure);
    /// A ticked item the list does not hold, for the run report.
    void reportNotFound(const std::string& fieldName);
    /// Adds to the summary what the field's steps warned of.
    void addFieldWarnings(const FieldResult& field);
    /// Records a list field's failure and returns it.
    FieldFailure fieldFailed(const FieldResult& field, const char* reason);
    /// After a failed list field: when the output folder is gone, says so in its reason and marks
    /// the run to stop. Returns whether it did.
    bool stopWhenOutputFolderGone(const runContext& context, FieldFailure& failure);
    /// Adds to the summary the station files left out that the run has not told yet.
    void noteStationsLeftOut(const runContext& context);
    /// What every ended field of a list gets after its report row: its warnings, its count, the time
    /// left, the progress.
    void listFieldEnded(
        const runContext& context, const FieldResult& field, bool located, const FieldFailure* failure);
    /// A located field whose files a former run completed: reported and counted, not processed.
    void listFieldAlreadyDone(const runContext& context, const FieldResult& field);
    /// The count, the time left and the progress of a list field that ended.
    void countListField(const std::string& fieldName, const FieldFailure* failure);

    runWindow& m_window;
    RunEnvironment m_environment;
    bool m_stopRequested = false;
    bool m_noStationInRange = false;
    bool m_outputFolderGone = false;
    bool m_active = false;
    int m_processedCount = 0;
    RunSummary m_summary;
    int m_fieldSerial = 0; ///< counts the list's fields as they begin, for telling their warnings apart
    std::size_t m_weatherLeftOutTold = 0; ///< the headers' leftOut entries already in m_summary
    std::size_t m_rainfallLeftOutTold = 0;
    int m_checkedCount = 0;
    int m_remainingCount = 0;
    Clock::time_point m_startTime;
    double m_bestEstimate = 100000.0;
};

} // namespace sorrelby
