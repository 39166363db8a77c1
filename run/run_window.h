#pragma once

#include "run/run_summary.h"

#include <string>

namespace sorrelby {

/// What a processing run needs of its window: the inputs it reads and the few things it shows.
/// The Qt main window and the terminal front end both provide it; tests provide a recording fake.
class runWindow {
public:
    virtual ~runWindow() = default;

    // Inputs, read when the run asks for them.
    virtual std::string distanceText() = 0; ///< Edit1
    virtual std::string weatherFolderText() = 0; ///< Edit4
    virtual std::string rainfallFolderText() = 0; ///< Edit5
    virtual std::string outputFolderText() = 0; ///< Edit6
    virtual std::string latitudeText() = 0; ///< Edit7
    virtual std::string longitudeText() = 0; ///< Edit8
    virtual bool rainfallOption() = 0; ///< CheckBox1
    virtual bool modelOption() = 0; ///< CheckBox2
    virtual bool listMode() = 0; ///< RadioButton2
    virtual int itemCount() = 0; ///< CheckListBox1, in display order
    virtual std::string itemText(int index) = 0;
    virtual bool itemChecked(int index) = 0;

    // Operations.
    virtual void showTimeLeft(bool visible) = 0; ///< Label11 and Label10 together
    virtual void setTimeLeft(const std::string& text) = 0; ///< Label10, repainted at once
    virtual void repaint() = 0; ///< the whole window, at once
    virtual void setProgressMaximum(int maximum) = 0; ///< ProgressBar1
    virtual void setProgressPosition(int position) = 0;
    virtual void showProgress(bool visible) = 0;
    virtual void showAbort(bool visible) = 0; ///< BitBtn5
    virtual void enableProcess(bool enabled) = 0; ///< BitBtn1
    virtual void processEvents() = 0; ///< handle pending events and return
    virtual void beep() = 0; ///< the warning beep
    /// A modal message box with an OK button; details (one failed field per line) may be empty.
    virtual void messageBox(const std::string& text, const std::string& details) = 0;
    /// The message at the end of a run: its fixed first line, and what became of the fields below
    /// it. By default a message box with the summary's lines under the text and its details.
    virtual void endMessage(const std::string& text, const RunSummary& summary);
    /// The field a run starts on next: its name, and its place among the fields the run takes (1 to
    /// count, count being the ticked items when the run started, or 1 for a single field). Nothing by
    /// default.
    virtual void showField(const std::string& fieldName, int number, int count);
};

} // namespace sorrelby
