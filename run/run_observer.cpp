// What a processing run shows as it goes: the default ways of showing its end and its fields.
#include "run/run_observer.h"

namespace sorrelby {

void RunObserver::endMessage(const std::string& text, const RunSummary& summary)
{
    std::string full = text;
    for (const auto& line : summaryLines(summary))
        full += "\n" + line;
    messageBox(full, summaryDetails(summary));
}

void RunObserver::showField(const std::string&, int, int) { }

void RunObserver::fieldProcessed(int, const std::string&, const FieldFailure*) { }

void RunObserver::fieldReported(const FieldOutcome&) { }

} // namespace sorrelby
