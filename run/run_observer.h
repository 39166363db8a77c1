// What a processing run shows as it goes: progress, time left, the fields, messages and its end.
#pragma once

#include "run/run_report.h"
#include "run/run_summary.h"

#include <string>

namespace sorrelby {

/// Told by a processing run of everything it shows. The Qt main window and the terminal front end
/// both provide it; tests provide a recording fake. The run reads nothing from it.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    virtual void showTimeLeft(bool visible) = 0; ///< the label and the value together
    virtual void setTimeLeft(const std::string& text) = 0; ///< the value, repainted at once
    virtual void repaint() = 0; ///< the whole window, at once
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void showProgress(bool visible) = 0;
    virtual void showAbort(bool visible) = 0;
    virtual void enableProcess(bool enabled) = 0;
    /// Between the items of a list run: handle pending events (an Abort among them) and return.
    virtual void processEvents() = 0;
    virtual void beep() = 0; ///< the warning beep
    /// A modal message box with an OK button; details (one failed field per line) may be empty.
    virtual void messageBox(const std::string& text, const std::string& details) = 0;
    /// The message at the end of a run: its fixed first line, and what became of the fields below
    /// it. By default a message box with the summary's lines under the text and its details.
    virtual void endMessage(const std::string& text, const RunSummary& summary);
    /// The field a run starts on next: its name, and its place among the fields the run takes (1 to
    /// count, count being the chosen items when the run started, or 1 for a single field). Nothing by
    /// default.
    virtual void showField(const std::string& fieldName, int number, int count);
    /// A field the run counts has ended: the count so far, its name, its failure or null. Nothing by
    /// default.
    virtual void fieldProcessed(int done, const std::string& fieldName, const FieldFailure* failure);
    /// How a chosen field ended, for the run report. Nothing by default.
    virtual void fieldReported(const FieldOutcome& outcome);
};

} // namespace sorrelby
