// The processing run: a request in, what it shows to its observer out.
#include "run/processing_run.h"

#include "core/folder_form.h"
#include "core/number_forms.h"
#include "engine/field/field_work.h"
#include "engine/field/process_field.h"
#include "engine/field/run_context.h"
#include "engine/files/output_policy.h"
#include "engine/files/work_folder.h"
#include "engine/stations/station_file.h"
#include "run/field_pool.h"
#include "run/field_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace sorrelby {

namespace {

/// Sets a flag for the time of a scope, whatever way the scope is left.
class ActiveScope {
public:
    explicit ActiveScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~ActiveScope() { m_flag = false; }

private:
    bool& m_flag;
};

/// The lookups of a list run without a source: no field list is open.
class NoFieldList : public FieldSource {
public:
    std::optional<int> findFieldRow(int, const std::string&) override
    {
        throw SorrelbyError("no field list workbook is open");
    }
    std::pair<double, double> readFieldCoordinates(int) override
    {
        throw SorrelbyError("no field list workbook is open");
    }
};

/// True when the output folder is no longer there: every later field would fail as well.
bool folderGone(const std::string& folder)
{
    struct stat info { };
    if (::stat(folder.c_str(), &info) == 0)
        return !S_ISDIR(info.st_mode);
    return errno == ENOENT || errno == ENOTDIR;
}

/// The file name of the weather file a failed field completed before its error, which stays; a
/// file without a day line is no weather file to count.
std::string keptFileOf(const FieldResult& field)
{
    if (field.record.outputFile.empty() || field.record.days == 0)
        return {};
    return std::filesystem::path(field.record.outputFile).filename().string();
}

/// processField; after an error, result holds what the field made before it.
void processOneField(const runContext& context, FieldWork& work, FieldResult& result)
{
    work.startField(result.fieldName, result.latitude, result.longitude);
    try {
        result = processField(context, work);
    } catch (...) {
        result = resultOf(work);
        throw;
    }
}

/// How a field ended, for the run report.
FieldOutcome outcomeOf(const FieldResult& field, bool located, const FieldFailure* failure)
{
    FieldOutcome outcome;
    outcome.fieldName = field.fieldName;
    if (located) {
        outcome.latitude = field.latitude;
        outcome.longitude = field.longitude;
    }
    outcome.record = field.record;
    if (failure) {
        outcome.status = FieldStatus::failed;
        outcome.error = failure->reason;
    } else if (field.record.stations.empty()) {
        outcome.status = FieldStatus::noStationInRange;
    } else if (field.record.cut) {
        outcome.status = FieldStatus::cutShort;
        outcome.error = field.record.cut->reason;
    } else if (field.record.rainfallCut) {
        outcome.status = FieldStatus::cutShort;
        outcome.error = field.record.rainfallCut->reason;
    } else if (field.rainfallDecision == RainfallOutcome::noCoopStation) {
        outcome.status = FieldStatus::noRainGaugeInRange;
    } else if (field.record.rainfallSelected && !field.record.rainfallReplaced) {
        outcome.status = FieldStatus::noCloserCoopGauge;
    }
    return outcome;
}

} // namespace

std::string fieldsProcessedMessage(int count) { return std::to_string(count) + " fields were processed"; }

bool isSameFolder(const std::string& first, const std::string& second)
{
    struct stat a { };
    struct stat b { };
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && S_ISDIR(a.st_mode)
        && sameFile(a, b);
}

std::string timeLeftText(double minutes)
{
    double wholeMinutes = std::trunc(minutes);
    double seconds = std::nearbyint((minutes - wholeMinutes) * 60); // halves to even
    if (seconds >= 60) { // 59.5 seconds and more: show the next minute rather than "m:60"
        wholeMinutes += 1;
        seconds = 0;
    }
    auto m = static_cast<long long>(wholeMinutes);
    auto s = static_cast<long long>(seconds);
    return std::to_string(m) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

ProcessingRun::ProcessingRun(RunRequest request, RunObserver& observer)
    : m_request(std::move(request))
    , m_observer(observer)
{
}

void ProcessingRun::trackTime(int total, int remaining, Clock::time_point start, Clock::time_point now)
{
    int done = total - remaining;
    if (done <= 0)
        return;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    double estimate = static_cast<double>(elapsed) / 1000 / done * remaining / 60;
    // More fields than were ticked at the start (ticks added during the run): nothing known is left.
    if (estimate < 0)
        estimate = 0;
    if (!(estimate < m_bestEstimate))
        return;
    m_observer.setTimeLeft(timeLeftText(estimate));
    m_observer.repaint();
    m_bestEstimate = estimate;
}

void ProcessingRun::run()
{
    if (m_active)
        return; // a click that arrives among a run's events: runs never overlap
    ActiveScope active(m_active);
    m_summary = {};
    m_outputFolderGone = false;
    m_fieldSerial = 0;
    m_weatherLeftOutTold = 0;
    m_rainfallLeftOutTold = 0;
    m_processedCount = 0;
    m_noStationInRange = false;

    m_observer.showTimeLeft(true);
    m_observer.setTimeLeft("");

    runContext context;
    if (!fillRunContext(context))
        return;
    // The caller's folder for this run, or one of the run's own in the settings folder.
    std::optional<WorkFolder> ownWork;
    try {
        if (m_request.workFolder.empty())
            ownWork.emplace(m_request.settingsFolder, "run-");
    } catch (...) {
        m_observer.showTimeLeft(false);
        throw;
    }
    context.settingsFolder = ownWork ? ownWork->folder() : m_request.workFolder;
    startProgress();

    try {
        if (m_request.typedField)
            runSingleField(context);
        else
            runList(context);
    } catch (...) {
        endRun(context, false);
        throw;
    }
    endRun(context, true);
}

bool ProcessingRun::fillRunContext(runContext& context)
{
    context.maxDistance = m_request.maxDistance;
    context.weatherFolder = folderWithSeparator(m_request.weatherFolder);
    context.outputFolder = folderWithSeparator(m_request.outputFolder);
    context.decimalMark = m_request.decimalMark;
    context.exports = m_request.exports;

    // A folder that cannot be listed has no station files; its reason goes with the message.
    std::string listingError;
    try {
        context.weatherFiles = listStationFiles(context.weatherFolder);
    } catch (const std::exception& error) {
        listingError = error.what();
    }
    if (context.weatherFiles.empty()) {
        m_observer.showTimeLeft(false);
        m_observer.beep();
        m_observer.messageBox(noWeatherFilesMessage, listingError);
        return false;
    }

    if (m_request.rainfallOption()) {
        context.rainfallFolder = folderWithSeparator(m_request.rainfallFolder);
        listingError.clear();
        try {
            context.rainfallFiles = listStationFiles(context.rainfallFolder);
        } catch (const std::exception& error) {
            listingError = error.what();
        }
        if (context.rainfallFiles.empty()) {
            m_observer.beep();
            m_observer.messageBox(noCoopFilesMessage, listingError);
        }
    }
    // Read for every field as its step is reached, so a change between fields is seen.
    context.rainfallOption = m_request.rainfallOption;
    context.modelOption = m_request.modelOption;
    return true;
}

void ProcessingRun::startProgress()
{
    const ListedFields& list = m_request.list;
    const int items = list.count;
    m_checkedCount = 0;
    for (int i = 0; i < items; ++i)
        if (list.chosen(i))
            ++m_checkedCount;

    m_observer.setProgressMaximum(items);
    m_observer.setProgressPosition(0);
    m_observer.showProgress(true);
    m_observer.showAbort(true);
    m_observer.enableProcess(false);

    m_startTime = m_request.now();
    m_processedCount = 0;
    m_bestEstimate = 100000.0;
    m_stopRequested = false;
}

void ProcessingRun::runList(runContext& context)
{
    NoFieldList none;
    FieldSource* source = m_request.list.source ? m_request.list.source : &none;
    if (m_request.fieldWorkers > 1) {
        runListAtOnce(context, *source);
        return;
    }

    ReadAheadHelper readAhead;
    FieldWork work;
    work.workFolder = context.settingsFolder;
    work.readAhead = &readAhead;
    // The bound is taken once; items are read one by one as the loop reaches them.
    const int items = m_request.list.count;
    int taken = 0; // ticked items reached so far
    for (int i = 0; i < items; ++i)
        if (!runListItem(context, *source, work, i, taken))
            break;
    freeRunArrays(work);
}

/// A list run's fields processed at once: the items looked up and not yet taken back, in display
/// order, and the pool their fields went to.
bool ProcessingRun::runListItem(
    const runContext& context, FieldSource& source, FieldWork& work, int i, int& taken)
{
    std::optional<FieldFailure> failure;
    bool located = false;
    bool done = false;
    FieldResult field;
    ++m_fieldSerial;
    try {
        m_observer.processEvents();
        if (m_stopRequested) {
            // Said only when ticked fields were left undone.
            m_summary.stopped = m_processedCount < m_checkedCount;
            return false;
        }
        m_observer.setProgressPosition(i);
        if (!m_request.list.chosen(i))
            return true;
        field.fieldName = m_request.list.name(i);
        // Marks ticked during the run can take the count past the one at its start.
        ++taken;
        m_observer.showField(field.fieldName, taken, std::max(taken, m_checkedCount));
        auto row = source.findFieldRow(i, field.fieldName);
        if (!row) {
            reportNotFound(field.fieldName);
            return true;
        }
        std::tie(field.latitude, field.longitude) = source.readFieldCoordinates(*row);
        located = true;
        done = m_request.alreadyDone && m_request.alreadyDone(field.fieldName);
        if (!done) {
            processOneField(context, work, field);
            refuseRecordWithoutDays(field.record);
            countFinishedField(context, field);
        }
    } catch (const std::exception& error) {
        failure = fieldFailed(field, error.what());
        stopWhenOutputFolderGone(context, *failure);
    }
    if (done)
        listFieldAlreadyDone(context, field);
    else
        listFieldEnded(context, field, located, failure ? &*failure : nullptr);
    return !m_outputFolderGone;
}

struct ProcessingRun::ListAhead {
    enum class Kind { unchecked, notFound, failed, given, alreadyDone };
    struct Item {
        int index = 0;
        Kind what = Kind::unchecked;
        std::string fieldName;
        double latitude = 0; ///< of a field already done, which the pool never sees
        double longitude = 0;
        std::exception_ptr error; ///< what looking it up threw, thrown again as it is taken
    };
    static constexpr std::size_t itemsAhead = 256; // unchecked or missing items, cheap to hold

    FieldSource& source;
    int items = 0;
    std::optional<FieldPool> pool;
    std::deque<Item> ahead;
    bool stopping = false;
    int next = 0;
    int reached = 0; // ticked items taken back so far
};

void ProcessingRun::runListAtOnce(runContext& context, FieldSource& source)
{
    // The fields are looked up in display order as they are given to the pool, and everything the
    // observer sees of them happens as they are taken back, in the same order: the same calls as in
    // runList, with the same counting. A stop noticed before an item ends the run after the fields
    // given before it, as a run in turn ends after the field in progress.
    const bool rainfall = m_request.rainfallOption();
    const bool model = m_request.modelOption();
    context.rainfallOption = [rainfall] { return rainfall; };
    context.modelOption = [model] { return model; };

    ListAhead list { source, m_request.list.count, {}, {}, false, 0, 0 };
    for (;;) {
        while (!list.stopping && list.next < list.items && list.ahead.size() < ListAhead::itemsAhead
            && (!list.pool || list.pool->room()))
            lookUpNext(context, list);
        if (list.ahead.empty())
            break;
        takeBack(context, list);
    }
    if (list.stopping && !m_outputFolderGone)
        m_summary.stopped = m_processedCount < m_checkedCount;
}

void ProcessingRun::lookUpNext(const runContext& context, ListAhead& list)
{
    using Kind = ListAhead::Kind;
    ListAhead::Item looked;
    looked.index = list.next++;
    try {
        m_observer.processEvents();
        if (m_stopRequested) {
            list.stopping = true;
            return;
        }
        if (!m_request.list.chosen(looked.index)) {
            list.ahead.push_back(std::move(looked));
            return;
        }
        looked.fieldName = m_request.list.name(looked.index);
        auto row = list.source.findFieldRow(looked.index, looked.fieldName);
        if (!row) {
            looked.what = Kind::notFound;
            list.ahead.push_back(std::move(looked));
            return;
        }
        auto [latitude, longitude] = list.source.readFieldCoordinates(*row);
        if (m_request.alreadyDone && m_request.alreadyDone(looked.fieldName)) {
            looked.what = Kind::alreadyDone;
            looked.latitude = latitude;
            looked.longitude = longitude;
            list.ahead.push_back(std::move(looked));
            return;
        }
        if (!list.pool)
            list.pool.emplace(context, m_request.fieldWorkers);
        FieldJob job;
        job.fieldName = looked.fieldName;
        job.latitude = latitude;
        job.longitude = longitude;
        list.pool->give(std::move(job));
        looked.what = Kind::given;
    } catch (...) {
        looked.what = Kind::failed;
        looked.error = std::current_exception();
    }
    list.ahead.push_back(std::move(looked));
}

void ProcessingRun::takeBack(const runContext& context, ListAhead& list)
{
    using Kind = ListAhead::Kind;
    const ListAhead::Item taken = std::move(list.ahead.front());
    list.ahead.pop_front();
    std::optional<FieldFailure> failure;
    bool located = false;
    FieldResult field;
    ++m_fieldSerial;
    try {
        m_observer.setProgressPosition(taken.index);
        if (taken.what == Kind::unchecked)
            return;
        field.fieldName = taken.fieldName;
        ++list.reached;
        m_observer.showField(field.fieldName, list.reached, std::max(list.reached, m_checkedCount));
        if (taken.what == Kind::notFound) {
            reportNotFound(field.fieldName);
            return;
        }
        if (taken.what == Kind::alreadyDone) {
            field.latitude = taken.latitude;
            field.longitude = taken.longitude;
            listFieldAlreadyDone(context, field);
            return;
        }
        if (taken.what == Kind::failed)
            std::rethrow_exception(taken.error);
        FieldJob job = list.pool->take();
        field = std::move(job.result);
        located = true;
        if (job.error)
            std::rethrow_exception(job.error);
        refuseRecordWithoutDays(field.record);
        countFinishedField(context, field);
    } catch (const std::exception& error) {
        failure = fieldFailed(field, error.what());
        if (!m_outputFolderGone && stopWhenOutputFolderGone(context, *failure)) {
            // The fields already given end as they end; nothing more is looked up.
            list.stopping = true;
        }
    }
    listFieldEnded(context, field, located, failure ? &*failure : nullptr);
}

void ProcessingRun::runSingleField(const runContext& context)
{
    FieldResult field;
    field.fieldName = m_request.typedField->name;
    field.latitude = m_request.typedField->latitude;
    field.longitude = m_request.typedField->longitude;
    m_observer.showField(field.fieldName, 1, 1);
    ReadAheadHelper readAhead;
    FieldWork work;
    work.workFolder = context.settingsFolder;
    work.readAhead = &readAhead;
    try {
        processOneField(context, work, field);
        refuseRecordWithoutDays(field.record);
    } catch (const std::exception& error) {
        // The field's error is shown; what it warned of stays with the run's warnings.
        addFieldWarnings(field);
        m_summary.failures.push_back({ field.fieldName, error.what(), keptFileOf(field) });
        fieldEnded(context, field, true, &m_summary.failures.back());
        throw;
    }
    m_noStationInRange = field.nearCount == 0;
    countFinishedField(context, field);
    addFieldWarnings(field);
    fieldEnded(context, field, true, nullptr);
    m_observer.fieldProcessed(1, field.fieldName, nullptr);
}

void ProcessingRun::reportNotFound(const std::string& fieldName)
{
    m_observer.fieldReported({ fieldName, {}, {}, FieldStatus::notFound, {}, {} });
}

void ProcessingRun::addFieldWarnings(const FieldResult& field)
{
    for (const auto& text : field.warnings)
        m_summary.warnings.push_back({ field.fieldName, text, m_fieldSerial });
}

FieldFailure ProcessingRun::fieldFailed(const FieldResult& field, const char* reason)
{
    // The field is abandoned and still counted; its reason goes into the report, and what it
    // warned of goes with its files.
    m_summary.failures.push_back({ field.fieldName, reason, keptFileOf(field) });
    return m_summary.failures.back();
}

bool ProcessingRun::stopWhenOutputFolderGone(const runContext& context, FieldFailure& failure)
{
    if (!folderGone(context.outputFolder))
        return false;
    m_outputFolderGone = true;
    failure.reason
        += "; the output folder " + quote(m_request.outputFolder) + " is gone, so the run stops here";
    m_summary.failures.back().reason = failure.reason;
    return true;
}

void ProcessingRun::listFieldEnded(
    const runContext& context, const FieldResult& field, bool located, const FieldFailure* failure)
{
    if (!failure)
        addFieldWarnings(field);
    fieldEnded(context, field, located, failure);
    countListField(field.fieldName, failure);
}

void ProcessingRun::listFieldAlreadyDone(const runContext& context, const FieldResult& field)
{
    ++m_summary.alreadyDone;
    FieldOutcome outcome;
    outcome.fieldName = field.fieldName;
    outcome.latitude = field.latitude;
    outcome.longitude = field.longitude;
    outcome.status = FieldStatus::alreadyDone;
    // The row names the file left in place, as a written field's row does.
    outcome.record.outputFile
        = fieldFilePath(context, field.fieldName, context.modelOption() ? ".wth" : ".txt");
    m_observer.fieldReported(outcome);
    countListField(field.fieldName, nullptr);
}

void ProcessingRun::countListField(const std::string& fieldName, const FieldFailure* failure)
{
    ++m_processedCount;
    m_remainingCount = m_checkedCount - m_processedCount;
    trackTime(m_checkedCount, m_remainingCount, m_startTime, m_request.now());
    m_observer.fieldProcessed(m_processedCount, fieldName, failure);
}

void ProcessingRun::fieldEnded(
    const runContext& context, const FieldResult& field, bool located, const FieldFailure* failure)
{
    // A field whose error is shown needs no warning about its dates.
    if (!failure)
        for (auto& text : dateMismatchWarnings(field.record))
            m_summary.warnings.push_back({ field.fieldName, std::move(text), m_fieldSerial });
    if (!failure)
        for (auto text : { recordCutWarning(field.record), keptBadLineWarning(field.record),
                 rainfallCutWarning(field.record), rainfallMissingWarning(field.record) })
            if (text)
                m_summary.warnings.push_back({ field.fieldName, std::move(*text), m_fieldSerial });
    noteStationsLeftOut(context);
    m_observer.fieldReported(outcomeOf(field, located, failure));
}

void ProcessingRun::noteStationsLeftOut(const runContext& context)
{
    // The headers are read once per run, by the first field that needs them: what they left out
    // since the last field is told now, and never again.
    auto note = [this](const StationHeaderCache& cache, std::size_t& told) {
        for (; told < cache.leftOut.size(); ++told)
            m_summary.stationsLeftOut.push_back(cache.leftOut[told]);
    };
    note(context.weatherHeaders, m_weatherLeftOutTold);
    note(context.rainfallHeaders, m_rainfallLeftOutTold);
}

void ProcessingRun::endRun(runContext& context, bool withMessage)
{
    m_observer.enableProcess(true);
    m_observer.showAbort(false);
    context.weatherFiles.clear();
    context.weatherFiles.shrink_to_fit();
    context.rainfallFiles.clear();
    context.rainfallFiles.shrink_to_fit();
    m_observer.showProgress(false);
    m_observer.showTimeLeft(false);
    if (!withMessage)
        return;
    m_observer.beep();
    // The mode is read again: the window's may have changed during the run.
    const bool listMode = m_request.listMode ? m_request.listMode() : !m_request.typedField;
    if (listMode)
        m_observer.endMessage(fieldsProcessedMessage(m_processedCount), m_summary);
    else
        m_observer.endMessage(singleFieldDoneMessage, m_summary);
}

void ProcessingRun::countFinishedField(const runContext& context, const FieldResult& field)
{
    m_summary.miles = static_cast<long long>(context.maxDistance);
    const std::string miles = std::to_string(m_summary.miles) + " miles";
    if (field.nearCount == 0) {
        m_summary.noStation.push_back({ field.fieldName, "no weather station within " + miles });
        return;
    }
    ++m_summary.written;
    if (field.rainfallDecision == RainfallOutcome::noCoopStation) {
        const bool exported = context.exports.any();
        m_summary.noRainGauge.push_back({ field.fieldName,
            "no COOP rain gauge within " + miles
                + (exported ? "; its interpolated file was written, and its exports from it"
                            : "; only its interpolated file was written") });
        if (exported)
            ++m_summary.noRainGaugeExported;
        if (context.modelOption())
            ++m_summary.noRainGaugeModelSkipped;
        return;
    }
    if (field.rainfallDecision == RainfallOutcome::note)
        ++m_summary.keptRainfall;
}

} // namespace sorrelby
