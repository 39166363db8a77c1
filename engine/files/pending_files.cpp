// The signal-safe list of pending files, and the guard that holds off a hard stop meanwhile.
#include "engine/files/pending_files.h"

#include "engine/files/removal_list.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace sorrelby::pendingFiles {

namespace {

RemovalList<slotCount> files;

// Sequentially consistent: a guard that finds the gate open is counted before the handler, which
// closes it first, looks at the count.
std::atomic<int> creating { 0 };
std::atomic<bool> closed { false };
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the gate");

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaddset(&set, signal);
    return set;
}

} // namespace

static_assert(sizeof(sigset_t) <= 128, "the guard keeps a thread's signal mask");

CreationGuard::CreationGuard() noexcept
{
    const sigset_t blocked = stopSignals();
    pthread_sigmask(SIG_BLOCK, &blocked, reinterpret_cast<sigset_t*>(m_previousMask));
    creating.fetch_add(1);
    if (closed.load()) {
        creating.fetch_sub(1);
        for (;;)
            ::pause(); // the handler ends the process
    }
}

CreationGuard::~CreationGuard()
{
    creating.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(m_previousMask), nullptr);
}

void closeAndWait() noexcept
{
    closed.store(true);
    // A guard lasts a system call or two; never wait on a thread that cannot go on, all the same.
    const timespec step { 0, 1000000 };
    for (int waited = 0; creating.load() > 0 && waited < 2000; ++waited)
        ::nanosleep(&step, nullptr);
}

int add(const char* path) noexcept { return files.add(path); }

void remove(int slot) noexcept { files.remove(slot); }

void removeAll() noexcept { files.removeAll(); }

} // namespace sorrelby::pendingFiles
