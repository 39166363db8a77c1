// The processing run: a request in, what it shows to its observer out.
#pragma once

#include "core/errors.h"
#include "engine/field/model_exports.h"
#include "run/run_observer.h"
#include "run/run_report.h"
#include "run/run_request.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

class FieldSource;
struct FieldResult;
struct FieldWork;
struct runContext;

/// The fixed texts a run shows.
inline constexpr const char* noWeatherFilesMessage = "No Tessaly weather files available";
inline constexpr const char* noCoopFilesMessage = "No COOP weather files available";
inline constexpr const char* singleFieldDoneMessage = "It is done";
/// "<count> fields were processed", the same wording for 0 and 1.
std::string fieldsProcessedMessage(int count);

/// True when both texts name one existing folder, whatever way they spell it (device and inode).
bool isSameFolder(const std::string& first, const std::string& second);

/// The remaining-time value text of an estimate in minutes: minutes, ":" and two-digit seconds, the
/// seconds rounded with halves to even; seconds that round to 60 carry into the minutes ("1:00").
std::string timeLeftText(double minutes);

/// The processing run that "Process..." starts: the request's fields, shown to an observer.
class ProcessingRun {
public:
    using Clock = std::chrono::steady_clock;

    ProcessingRun(RunRequest request, RunObserver& observer);

    /// The whole run, from listing the station files to the end message. In single-field mode the
    /// field's error is thrown after the observer is restored, without an end message: the front end
    /// shows what() as an error.
    void run();
    /// "Abort": asks the run to stop before the next field.
    void requestStop() { m_stopRequested = true; }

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
    /// The run-wide values of the request; false when the run ends at once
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
    /// Takes back the earliest item looked up: what the observer sees of it, once it has seen the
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

    RunRequest m_request;
    RunObserver& m_observer;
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
