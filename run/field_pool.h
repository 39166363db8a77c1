// The field pool: a list run's fields processed on a few threads, handed back in order.
#pragma once

#include "engine/field/process_field.h"
#include "engine/field/run_context.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sorrelby {

/// One field of a list run given to the pool, and what its steps made of it.
struct FieldJob {
    std::string fieldName;
    double latitude = 0;
    double longitude = 0;

    /// What processField returned, or what the field made before its error.
    FieldResult result;
    std::exception_ptr error; ///< what processField threw, or null
};

/// The fields of a list run processed on a few threads at once, handed back in the order given.
///
/// The workers share the run's runContext, read only: its station headers and station file ids
/// are read before they start, so never written again. Each worker has a FieldWork of its own,
/// touched by that worker alone, with a work folder of its own inside the run's, so the work files
/// keep their names.
///
/// Shared, under m_mutex, and nowhere else:
///  - m_jobs: the jobs given and not yet taken, in the order given; each waiting, running or done.
///  - m_dssatNames: the DSSAT file names given so far.
/// Invariants:
///  - A worker starts the earliest waiting job that no earlier job of the same name (letters
///    folded) is still waiting or running for, so that a later row's files replace an earlier's
///    as in a run in turn.
///  - A field claims a DSSAT name only once every earlier job is done or has claimed its own (it
///    waits for them), so the names go as they go in turn. No deadlock: the earliest job not past
///    its claim never waits, and a job that waits for a same-named one waits for a running job.
///    Once the pool is ending (m_quit), no job starts and a claim gets no name.
///  - take() hands back the earliest job, once done. Only the run's thread calls give(), take(),
///    room() and the destructor.
class FieldPool {
public:
    /// context: the run's, with its folders, file lists and options set (the options must give the
    /// same answer all run long), and outliving the pool; workers at most maxFieldWorkers. Reads
    /// the station headers and makes the workers' folders in the run's work folder
    /// (context.settingsFolder).
    FieldPool(const runContext& context, int workers);
    /// Waits for the fields in progress, then removes the workers' folders.
    ~FieldPool();
    FieldPool(const FieldPool&) = delete;
    FieldPool& operator=(const FieldPool&) = delete;

    /// One per core, within maxFieldWorkers; 1 where the machine has one core.
    static int workersForMachine();

    /// True while another job can be given without waiting long for the fields before it.
    bool room() const;
    void give(FieldJob job);
    /// Whether any job given is not yet taken.
    bool pending() const;
    /// Waits for the earliest job given and not taken to be done, and hands it back.
    FieldJob take();

private:
    enum class State { waiting, running, done };
    struct Slot {
        FieldJob job;
        std::string key; ///< the field name with letters folded
        std::uint64_t number = 0;
        State at = State::waiting;
        bool claimed = false; ///< past its DSSAT name claim
    };

    void work(FieldWork& fieldWork);
    Slot* nextToStart();
    std::string claimName(std::uint64_t number, const DssatNameChoices& choices);
    Slot* find(std::uint64_t number);

    const runContext& m_context;
    std::deque<FieldWork> m_fieldWorks; ///< one per worker
    std::vector<std::string> m_folders;
    int m_capacity;

    mutable std::mutex m_mutex;
    std::condition_variable m_workReady; ///< workers wait here for a job they may start
    std::condition_variable m_jobDone; ///< take() and the claims wait here
    std::deque<Slot> m_jobs;
    std::set<std::string> m_dssatNames;
    std::uint64_t m_nextNumber = 0;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

} // namespace sorrelby
