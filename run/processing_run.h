#pragma once

#include "run_window.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace sorrelby {

class fieldListBook;

/// A field of a list run that an error abandoned.
struct fieldFailure {
    std::string fieldName;
    std::string reason;
};

/// What a run needs besides its window.
struct runEnvironment {
    std::string settingsFolder;      ///< ends with "/"; work files "temp.~" and "temp2.~"
    std::string decimalMark = ".";   ///< the user's regional decimal mark
    const fieldListBook* book = nullptr;
    /// The clock of the remaining-time estimate; tests inject their own.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

/// The processing run that "Process..." starts, over a runWindow.
class processingRun {
public:
    processingRun(runWindow& window, runEnvironment environment);

    /// The whole run, from reading the inputs to the end message.
    void BitBtn1Click();
    /// "Abort": asks the run to stop before the next field.
    void BitBtn5Click() { m_stopRequested = true; }

    bool active() const { return m_active; }
    /// Fields abandoned by an error in the last run, in the order met.
    const std::vector<fieldFailure>& failures() const { return m_failures; }
    int processedCount() const { return m_processedCount; }

private:
    runWindow& m_window;
    runEnvironment m_environment;
    bool m_stopRequested = false;
    bool m_active = false;
    int m_processedCount = 0;
    std::vector<fieldFailure> m_failures;
};

} // namespace sorrelby
