#pragma once

#include <csignal>
#include <string>

namespace sorrelby {

/// Ctrl-C during a run: the first press is only counted (the run asks between fields and stops after
/// the field in progress); the second removes the work files and ends the program at once.
/// Installed for the life of the object; one at a time.
class interruptHandler {
public:
    /// workFolder: the private folder of the work files, ending with "/"; removed on the second press.
    explicit interruptHandler(const std::string& workFolder);
    ~interruptHandler();
    interruptHandler(const interruptHandler&) = delete;
    interruptHandler& operator=(const interruptHandler&) = delete;

    /// True once Ctrl-C was pressed.
    static bool requested();
    /// The signal's effect, for tests: the first call sets requested(), the second ends the process.
    static void onSignal(int signal);

private:
    struct sigaction m_previous;
};

} // namespace sorrelby
