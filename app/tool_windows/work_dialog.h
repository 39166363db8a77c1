// A dialog doing long work on the window's thread, with Cancel and a close that waits.
#pragma once

#include <QDialog>

namespace sorrelby {

/// A dialog that does long work on the window's thread, handling events between its steps: Cancel
/// stops the work after the step in progress, and closing the dialog meanwhile does the same and
/// closes it once the work has ended.
class WorkDialog : public QDialog {
public:
    using QDialog::QDialog;

    bool running() const { return m_running; }
    /// Stops the work after the step in progress.
    void cancel() { m_cancelRequested = true; }

    void reject() override
    {
        if (m_running) {
            m_cancelRequested = true;
            m_closeRequested = true;
            return;
        }
        m_closeRequested = false;
        QDialog::reject();
    }

protected:
    /// After the work has ended: closes the dialog when it was asked to close meanwhile.
    void closeIfAsked()
    {
        if (m_closeRequested) {
            m_closeRequested = false;
            QDialog::reject();
        }
    }

    bool m_running = false;
    bool m_cancelRequested = false;

private:
    bool m_closeRequested = false;
};

} // namespace sorrelby
