// Starting a thread that leaves the stop signals to the program's own thread.
#pragma once

#include <csignal>
#include <pthread.h>
#include <thread>
#include <utility>

namespace sorrelby {

/// Starts a thread that takes no signals: they go to the program's own thread, which expects them
/// (a Ctrl-C that stops a run after the fields in progress, say). A thread inherits the mask.
template <typename Work> std::thread startQuietThread(Work&& work)
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    struct Restore {
        sigset_t& mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restored { previous };
    return std::thread(std::forward<Work>(work));
}

} // namespace sorrelby
