// The field pool's workers, its queue of fields and the order it hands them back in.
#include "run/field_pool.h"

#include "core/errors.h"
#include "engine/field/field_work.h"
#include "engine/field/station_selection.h"
#include "engine/files/pending_files.h"
#include "engine/files/work_files.h"
#include "engine/parallel/quiet_thread.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelby {

// A field has at most three hidden files of OutputFile at once (the DSSAT, APSIM and CSV exports),
// and another while a finished file is copied across file systems; the run, one for its report.
static_assert(maxFieldWorkers * 4 + 1 <= pendingFiles::slotCount, "every hidden file fits a slot");

namespace {

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF, which a plain char above 127 may give.
std::string folded(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

} // namespace

int FieldPool::workersForMachine()
{
    // hardware_concurrency() may return 0 when the number is unknown; the clamp makes that one
    // worker.
    auto cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, maxFieldWorkers);
}

FieldPool::FieldPool(const runContext& context, int workers)
    : m_context(context)
    , m_capacity(2 * std::clamp(workers, 1, maxFieldWorkers))
{
    // Halving the capacity gives back the clamped worker count. Four workers make a capacity of
    // eight, enough for four fields running and four queued.
    workers = m_capacity / 2;
    // Read now what the first field would read, so that the workers only read it afterwards.
    if (!context.stationFilesIdentified)
        identifyStationFiles(context);
    readStationHeaders(
        context.weatherFolder, context.weatherFiles, context.weatherHeaders, LongitudeSearch::acrossLines);
    if (!context.rainfallFolder.empty())
        readStationHeaders(
            context.rainfallFolder, context.rainfallFiles, context.rainfallHeaders, LongitudeSearch::lineOne);

    for (int i = 0; i < workers; ++i) {
        std::string folder = context.settingsFolder + fieldWorkerFolderName(i);
        int error = 0;
        {
            pendingFiles::CreationGuard guard;
            if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
                error = errno;
        }
        // A constructor that throws gets no destructor call, so the folders made so far are
        // removed here. No thread has been started yet.
        if (error != 0) {
            for (const auto& made : m_folders)
                ::rmdir(made.c_str());
            throw OutputFileError(
                "cannot create the work folder " + quote(folder) + ": " + std::strerror(error));
        }
        m_folders.push_back(folder);
        // No read-ahead helper: the cores already go to fields.
        m_fieldWorks.emplace_back().workFolder = folder;
    }
    // Threads start last: each keeps a reference to its element of m_fieldWorks, which no longer
    // grows, and uses the members set up before it.
    for (auto& own : m_fieldWorks)
        m_threads.push_back(startQuietThread([this, &own] { work(own); }));
}

// Jobs still waiting are dropped; only fields already running are finished. The flag is set under
// the mutex so that a worker about to sleep cannot miss it.
FieldPool::~FieldPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_workReady.notify_all();
    // Wakes workers held in claimName, which would otherwise never end and block the joins below.
    m_jobDone.notify_all();
    for (auto& thread : m_threads)
        thread.join();
    for (auto& own : m_fieldWorks)
        freeRunArrays(own);
    // rmdir removes only empty folders, so the work files go first.
    for (const auto& folder : m_folders) {
        for (const char* name : { tempWorkName, modelTempWorkName, fieldWorkName })
            ::unlink((folder + name).c_str());
        ::rmdir(folder.c_str());
    }
}

// Jobs done but not yet taken count as well, so a full pool gets room only through take(). give()
// does not check the limit itself.
bool FieldPool::room() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size() < static_cast<std::size_t>(m_capacity);
}

bool FieldPool::pending() const
{
    std::lock_guard lock(m_mutex);
    return !m_jobs.empty();
}

void FieldPool::give(FieldJob job)
{
    {
        std::lock_guard lock(m_mutex);
        Slot& added = m_jobs.emplace_back();
        // The key is made before the job, and its name with it, is moved away.
        added.key = folded(job.fieldName);
        added.job = std::move(job);
        added.number = m_nextNumber++;
    }
    m_workReady.notify_one();
}

// Waits for the front job alone, even when later ones are done. A field's error is not thrown here
// but left in the job for the caller. Removing the front of a deque leaves the other slots in
// place, so the workers' pointers to them stay valid.
FieldJob FieldPool::take()
{
    std::unique_lock lock(m_mutex);
    m_jobDone.wait(lock, [this] { return m_jobs.empty() || m_jobs.front().at == State::done; });
    if (m_jobs.empty())
        throw SorrelbyError("no field is in progress");
    FieldJob job = std::move(m_jobs.front().job);
    m_jobs.pop_front();
    return job;
}

// The caller must hold m_mutex. With jobs A running, a waiting and B waiting, a is held back by A
// and B is returned.
FieldPool::Slot* FieldPool::nextToStart()
{
    for (auto at = m_jobs.begin(); at != m_jobs.end(); ++at) {
        if (at->at != State::waiting)
            continue;
        bool blocked = std::any_of(m_jobs.begin(), at,
            [&](const Slot& earlier) { return earlier.at != State::done && earlier.key == at->key; });
        if (!blocked)
            return &*at;
    }
    return nullptr;
}

FieldPool::Slot* FieldPool::find(std::uint64_t number)
{
    for (auto& s : m_jobs)
        if (s.number == number)
            return &s;
    return nullptr;
}

// Runs on a worker in the middle of processField, which is called with the mutex released; holding
// it there would deadlock. If job 2 has not claimed, job 3 waits here until 2 claims or finishes.
std::string FieldPool::claimName(std::uint64_t number, const DssatNameChoices& choices)
{
    std::unique_lock lock(m_mutex);
    m_jobDone.wait(lock, [&] {
        if (m_quit)
            return true; // the run is ending: earlier jobs not begun never will
        for (const auto& s : m_jobs) {
            if (s.number == number)
                return true;
            if (!s.claimed)
                return false;
        }
        return true;
    });
    if (m_quit)
        return {};
    // The slot is certain to be found: its job is still running, and take() removes only jobs that
    // are done.
    find(number)->claimed = true;
    std::string name = claimFirstFree(m_dssatNames, choices);
    lock.unlock();
    m_jobDone.notify_all();
    return name;
}

void FieldPool::work(FieldWork& fieldWork)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        Slot* job = nullptr;
        // The predicate also sets job. When m_quit ends the wait job may be null, so the quit test
        // must come before its use.
        m_workReady.wait(lock, [&] { return m_quit || (job = nextToStart()) != nullptr; });
        if (m_quit)
            return;
        // The slot stays where it is until take(), which waits for it to be done.
        job->at = State::running;
        const std::uint64_t number = job->number;
        fieldWork.startField(job->job.fieldName, job->job.latitude, job->job.longitude);
        lock.unlock();

        // Set anew for each field, since it carries that job's number.
        fieldWork.exportNames.claimName
            = [this, number](const DssatNameChoices& choices) { return claimName(number, choices); };
        FieldResult result;
        std::exception_ptr error;
        try {
            result = processField(m_context, fieldWork);
        } catch (...) {
            // The exception is kept for the run's thread, together with what the field had made,
            // so the worker can go on with the next job.
            error = std::current_exception();
            result = resultOf(fieldWork);
        }

        lock.lock();
        FieldJob& done = job->job;
        done.result = std::move(result);
        done.error = error;
        job->at = State::done;
        // A field may end without asking for a name. Unless marked here, it would hold up later
        // claims until it was taken.
        job->claimed = true;
        m_jobDone.notify_all();
        m_workReady.notify_all(); // a job of the same name may start now
    }
}

} // namespace sorrelby
