#pragma once

#include "run/processing_run.h"
#include "run/run_window.h"

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace sorrelby {

/// The items of a list run as the check list would hold them, asked for in list order.
class TerminalListItems {
public:
    virtual ~TerminalListItems() = default;
    virtual int count() = 0;
    virtual std::string text(int index) = 0;
    virtual bool checked(int index) = 0;
};

/// The inputs a terminal run shows the run, as the window's controls would hold them.
struct TerminalInputs {
    std::string distance = "50";
    std::string weatherFolder;
    std::string rainfallFolder;
    std::string outputFolder;
    std::string latitude;
    std::string longitude;
    bool rainfall = false;
    bool model = true;
    bool list = true;
    TerminalListItems* items = nullptr; ///< of a list run, kept by the caller for the run
};

/// How the terminal shows a run.
struct TerminalSettings {
    bool progressLine = false; ///< stderr is a terminal: a live line with control characters
    bool verbose = false; ///< one line per processed field
    bool beep = false; ///< the bell where the window beeps (only on a terminal)
};

/// runWindow for a terminal: end texts on stdout, warnings and failures on stderr, a progress line
/// on a terminal; Ctrl-C (interruptHandler) becomes "Abort".
class TerminalWindow : public runWindow {
public:
    TerminalWindow(TerminalInputs inputs, TerminalSettings settings, std::ostream& out, std::ostream& err);

    /// The run whose Abort Ctrl-C clicks and whose counts the progress line shows.
    void attach(ProcessingRun& run) { m_run = &run; }
    /// For RunEnvironment::fieldProcessed.
    void fieldProcessed(int done, const std::string& fieldName, const FieldFailure* failure);
    /// True when the run ended for want of weather station files.
    bool noWeatherFiles() const { return m_noWeatherFiles; }
    /// Writes an error line on stderr after the program's name, clearing the progress line first.
    void error(const std::string& text);

    std::string distanceText() override { return m_inputs.distance; }
    std::string weatherFolderText() override { return m_inputs.weatherFolder; }
    std::string rainfallFolderText() override { return m_inputs.rainfallFolder; }
    std::string outputFolderText() override { return m_inputs.outputFolder; }
    std::string latitudeText() override { return m_inputs.latitude; }
    std::string longitudeText() override { return m_inputs.longitude; }
    bool rainfallOption() override { return m_inputs.rainfall; }
    bool modelOption() override { return m_inputs.model; }
    bool listMode() override { return m_inputs.list; }
    int itemCount() override { return m_inputs.items ? m_inputs.items->count() : 0; }
    std::string itemText(int index) override { return m_inputs.items->text(index); }
    bool itemChecked(int index) override { return m_inputs.items->checked(index); }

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

    TerminalInputs m_inputs;
    TerminalSettings m_settings;
    std::ostream& m_out;
    std::ostream& m_err;
    ProcessingRun* m_run = nullptr;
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
