// Ctrl-C, SIGTERM and SIGHUP during a run: counted first, then the run's files removed.
#pragma once

#include <csignal>
#include <string>

namespace sorrelby {

/// Ctrl-C (SIGINT), SIGTERM and SIGHUP during a run: the first is only counted (the run asks
/// between fields and stops after the field in progress); the second removes the files being
/// written and the work folder, and ends the program at once with 128 + the signal's number.
/// Installed for the life of the object; one at a time.
class InterruptHandler {
public:
    /// workFolder: the private folder of the work files, ending with "/"; removed on the second
    /// signal. Throws SorrelbyError when its paths do not fit the storage kept for the handler.
    /// otherWorkFile: a further file of the work folder to remove with it (a name in that folder).
    explicit InterruptHandler(const std::string& workFolder, const std::string& otherWorkFile = {});
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;

    /// The signals handled.
    static constexpr int signals[] = { SIGINT, SIGTERM, SIGHUP };

    /// True once a signal came.
    static bool requested();
    /// The first signal that came, 0 before one.
    static int firstSignal();
    /// How the summary names what stopped the run: "Ctrl-C" for SIGINT, else the signal's name
    /// ("SIGTERM", "SIGHUP"): a run stopped by a service manager or a closed terminal says so.
    static std::string stopName();
    /// The signal's effect, for tests: the first call sets requested(), the second ends the process.
    static void onSignal(int signal);

private:
    struct sigaction m_previous[std::size(signals)];
};

} // namespace sorrelby
