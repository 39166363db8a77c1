#include "interrupt.h"

#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace sorrelby {

namespace {

    volatile std::sig_atomic_t presses = 0;
    // Paths prepared beforehand: a signal handler may only use async-signal-safe calls.
    constexpr std::size_t pathSize = 4096;
    char workFolderPath[pathSize];
    char workFilePaths[2][pathSize];

    void copyPath(char* to, const std::string& from)
    {
        if (from.size() >= pathSize)
            throw std::length_error("work folder path too long: " + from);
        std::memcpy(to, from.c_str(), from.size() + 1);
    }

} // namespace

interruptHandler::interruptHandler(const std::string& workFolder)
{
    copyPath(workFolderPath, workFolder);
    copyPath(workFilePaths[0], workFolder + "temp.~");
    copyPath(workFilePaths[1], workFolder + "temp2.~");
    presses = 0;
    struct sigaction action {};
    action.sa_handler = &interruptHandler::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_previous);
}

interruptHandler::~interruptHandler()
{
    sigaction(SIGINT, &m_previous, nullptr);
    presses = 0;
}

bool interruptHandler::requested() { return presses != 0; }

void interruptHandler::onSignal(int)
{
    if (presses == 0) {
        presses = 1;
        return;
    }
    for (const char* path : workFilePaths)
        if (path[0])
            unlink(path);
    if (workFolderPath[0])
        rmdir(workFolderPath);
    const char newline = '\n';
    [[maybe_unused]] auto written = write(STDERR_FILENO, &newline, 1);
    // End as the default action would, so the caller sees the interruption.
    signal(SIGINT, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGINT);
    _exit(130);
}

} // namespace sorrelby
