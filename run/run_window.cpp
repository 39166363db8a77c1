/*
 * Joins a run's closing text with its summary lines for one message box, and ignores field
 * announcements unless overridden.
 */
#include "run/run_window.h"

namespace sorrelby {

void runWindow::endMessage(const std::string& text, const RunSummary& summary)
{
    std::string full = text;
    for (const auto& line : summaryLines(summary))
        full += "\n" + line;
    messageBox(full, summaryDetails(summary));
}

void runWindow::showField(const std::string&, int, int) { }

} // namespace sorrelby
