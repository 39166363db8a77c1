// The signal handlers of a run and the paths they remove, prepared beforehand.
#include "cli/interrupt.h"

#include "core/errors.h"
#include "engine/files/pending_files.h"
#include "engine/files/work_files.h"

#include <cstring>
#include <unistd.h>

namespace sorrelby {

namespace {

volatile std::sig_atomic_t presses = 0;
volatile std::sig_atomic_t first = 0;
// Paths prepared beforehand: a signal handler may only use async-signal-safe calls.
constexpr std::size_t pathSize = pendingFiles::pathSize;
char workFolderPath[pathSize];
char workFilePaths[4][pathSize];
// The work folders of the fields processed at once, inside the run's: three files, then the folder.
char workerPaths[maxFieldWorkers][4][pathSize];

void copyPath(char* to, const std::string& from)
{
    if (from.size() >= pathSize)
        throw SorrelbyError("the work folder's path is too long: " + quote(from));
    std::memcpy(to, from.c_str(), from.size() + 1);
}

} // namespace

InterruptHandler::InterruptHandler(const std::string& workFolder, const std::string& otherWorkFile)
{
    copyPath(workFolderPath, workFolder);
    copyPath(workFilePaths[0], workFolder + tempWorkName);
    copyPath(workFilePaths[1], workFolder + modelTempWorkName);
    copyPath(workFilePaths[2], workFolder + fieldWorkName);
    if (otherWorkFile.empty())
        workFilePaths[3][0] = '\0';
    else
        copyPath(workFilePaths[3], workFolder + otherWorkFile);
    for (int worker = 0; worker < maxFieldWorkers; ++worker) {
        const std::string folder = workFolder + fieldWorkerFolderName(worker);
        copyPath(workerPaths[worker][0], folder + tempWorkName);
        copyPath(workerPaths[worker][1], folder + modelTempWorkName);
        copyPath(workerPaths[worker][2], folder + fieldWorkName);
        copyPath(workerPaths[worker][3], folder);
    }
    presses = 0;
    first = 0;
    struct sigaction action { };
    action.sa_handler = &InterruptHandler::onSignal;
    sigemptyset(&action.sa_mask);
    // A second signal of another kind waits for the first's handler, which then ends the process.
    for (int signal : signals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(signals); ++i)
        sigaction(signals[i], &action, &m_previous[i]);
}

InterruptHandler::~InterruptHandler()
{
    for (std::size_t i = 0; i < std::size(signals); ++i)
        sigaction(signals[i], &m_previous[i], nullptr);
    presses = 0;
    first = 0;
}

bool InterruptHandler::requested() { return presses != 0; }

int InterruptHandler::firstSignal() { return first; }

std::string InterruptHandler::stopName()
{
    switch (first) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "Ctrl-C";
    }
}

void InterruptHandler::onSignal(int signal)
{
    if (presses == 0) {
        first = signal;
        presses = 1;
        return;
    }
    // The workers go on until the process ends: first no file may be made any more, then what
    // is being made is noted, and only then is everything removed.
    pendingFiles::closeAndWait();
    pendingFiles::removeAll();
    for (const auto& worker : workerPaths) {
        for (int i = 0; i < 3; ++i)
            unlink(worker[i]);
        rmdir(worker[3]);
    }
    for (const char* path : workFilePaths)
        if (path[0])
            unlink(path);
    if (workFolderPath[0])
        rmdir(workFolderPath);
    const char newline = '\n';
    [[maybe_unused]] auto written = write(STDERR_FILENO, &newline, 1);
    _exit(128 + signal);
}

} // namespace sorrelby
