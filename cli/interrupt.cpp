// The signal handlers of a run and the paths they remove, prepared beforehand.
#include "cli/interrupt.h"

#include "core/errors.h"
#include "engine/files/pending_files.h"
#include "engine/files/removal_list.h"
#include "engine/files/work_files.h"

#include <unistd.h>

namespace sorrelby {

namespace {

volatile std::sig_atomic_t presses = 0;
volatile std::sig_atomic_t first = 0;
// The work folder's paths: the work folders of the fields processed at once (three files, then the
// folder), the run's own work files, then its work folder, removed in that order.
RemovalList<maxFieldWorkers * 4 + 5> workPaths;

void checkLength(const std::string& path)
{
    if (path.size() >= static_cast<std::size_t>(removalPathSize))
        throw SorrelbyError("the work folder's path is too long: " + quote(path));
}

void notePath(const std::string& path, bool folder = false)
{
    checkLength(path);
    workPaths.add(path.c_str(), folder);
}

} // namespace

InterruptHandler::InterruptHandler(const std::string& workFolder, const std::string& otherWorkFile)
{
    // The run's own paths are judged first: the message names the shortest path that does not fit.
    const std::string runFiles[] = { workFolder + tempWorkName, workFolder + modelTempWorkName,
        workFolder + fieldWorkName, otherWorkFile.empty() ? std::string() : workFolder + otherWorkFile };
    checkLength(workFolder);
    for (const std::string& path : runFiles)
        checkLength(path);
    workPaths.clear();
    for (int worker = 0; worker < maxFieldWorkers; ++worker) {
        const std::string folder = workFolder + fieldWorkerFolderName(worker);
        for (const char* name : { tempWorkName, modelTempWorkName, fieldWorkName })
            notePath(folder + name);
        notePath(folder, true);
    }
    for (const std::string& path : runFiles)
        if (!path.empty())
            notePath(path);
    notePath(workFolder, true);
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
    workPaths.removeAll();
    const char newline = '\n';
    [[maybe_unused]] auto written = write(STDERR_FILENO, &newline, 1);
    _exit(128 + signal);
}

} // namespace sorrelby
