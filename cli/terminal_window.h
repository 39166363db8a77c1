// The terminal's view of a processing run: its end texts, warnings and progress line.
#pragma once

#include "run/processing_run.h"
#include "run/run_observer.h"

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace sorrelby {

/// How the terminal shows a run.
struct TerminalSettings {
    bool progressLine = false; ///< stderr is a terminal: a live line with control characters
    bool verbose = false; ///< one line per processed field
    bool beep = false; ///< the bell where the window beeps (only on a terminal)
    bool list = true; ///< a list run: counts out of the chosen fields, and Ctrl-C stops it
};

/// A run observer for a terminal: end texts on stdout, warnings and failures on stderr, a progress
/// line on a terminal; Ctrl-C (interruptHandler) becomes "Abort".
class TerminalWindow : public RunObserver {
public:
    TerminalWindow(TerminalSettings settings, std::ostream& out, std::ostream& err);

    /// The run whose Abort Ctrl-C clicks and whose counts the progress line shows.
    void attach(ProcessingRun& run) { m_run = &run; }
    /// One line per counted field when verbose.
    void fieldProcessed(int done, const std::string& fieldName, const FieldFailure* failure) override;
    /// Every chosen field's end goes to report, when there is one (kept by the caller for the run).
    void reportTo(RunReport* report) { m_report = report; }
    void fieldReported(const FieldOutcome& outcome) override;
    /// True when the run ended for want of weather station files.
    bool noWeatherFiles() const { return m_noWeatherFiles; }
    /// Writes an error line on stderr after the program's name, clearing the progress line first.
    void error(const std::string& text);

    void showTimeLeft(bool visible) override;
    void setTimeLeft(const std::string& text) override;
    void repaint() override;
    void setProgressMaximum(int maximum) override { m_maximum = maximum; }
    void setProgressPosition(int position) override { m_position = position; }
    void showProgress(bool visible) override;
    void showAbort(bool visible) override { m_abortShown = visible; }
    void enableProcess(bool) override { }
    void processEvents() override;
    void beep() override;
    void messageBox(const std::string& text, const std::string& details) override;
    /// The end line on stdout; the details, then the summary's lines on stderr.
    void endMessage(const std::string& text, const RunSummary& summary) override;

private:
    void draw(bool force);
    void clearLine();

    TerminalSettings m_settings;
    std::ostream& m_out;
    std::ostream& m_err;
    ProcessingRun* m_run = nullptr;
    RunReport* m_report = nullptr;
    bool m_noWeatherFiles = false;
    bool m_progressShown = false;
    bool m_timeLeftShown = false;
    bool m_abortShown = false;
    bool m_lineOnScreen = false;
    bool m_stopAnnounced = false;
    int m_maximum = 0;
    int m_position = 0;
    std::string m_timeLeft;
    std::chrono::steady_clock::time_point m_lastDraw;
};

} // namespace sorrelby
