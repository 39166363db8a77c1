// The lines of a run's summary under its end message.
#include "run/run_summary.h"

#include "core/errors.h"

namespace sorrelby {

namespace {

/// "1 field" or "N fields".
std::string fields(std::size_t count) { return std::to_string(count) + (count == 1 ? " field" : " fields"); }

// Counts fields, not warnings, by comparing each entry with the one before it, so a field's
// warnings must stand next to each other. Entries (A, 0), (A, 0), (A, 1), (B, 2) give 3: the
// second repeats the first, while the third has the same name but another number. Warnings of A
// split by one of B would count A twice.
std::size_t warnedFields(const RunSummary& summary)
{
    std::size_t count = 0;
    // The test for the first entry must stay in front: it keeps i - 1 from being evaluated at 0,
    // where the unsigned index would wrap.
    for (std::size_t i = 0; i < summary.warnings.size(); ++i)
        if (i == 0 || summary.warnings[i].fieldName != summary.warnings[i - 1].fieldName
            || summary.warnings[i].field != summary.warnings[i - 1].field)
            ++count;
    return count;
}

} // namespace

// Worked out from failures at each call, so there is no separate counter to keep in step with the
// list.
int RunSummary::keptByFailures() const
{
    int count = 0;
    for (const auto& failure : failures)
        if (!failure.keptFile.empty())
            ++count;
    return count;
}

std::vector<std::string> summaryLines(const RunSummary& summary, const SummaryWords& words)
{
    // The counts say what is in the output folder: a field that failed after its weather file was
    // complete (an export or a removal failed) still left that file there.
    const int kept = summary.keptByFailures();
    std::vector<std::string> lines;
    // With 3 written and 1 kept by a failure the line says 4 fields. That one field is counted
    // again in both failure lines below, so the lines' numbers are not meant to add up to the
    // run's total.
    if (summary.nothingWritten())
        lines.push_back("No weather file was written.");
    else
        lines.push_back(
            "Weather files written: " + fields(static_cast<std::size_t>(summary.written + kept)) + ".");
    if (summary.alreadyDone > 0)
        lines.push_back("Already done by an earlier run, left as they were: "
            + fields(static_cast<std::size_t>(summary.alreadyDone)) + ".");
    if (!summary.failures.empty())
        lines.push_back("Failed: " + fields(summary.failures.size()) + " (reasons " + words.details + ").");
    if (kept > 0)
        lines.push_back("Failed with their weather file kept: " + fields(static_cast<std::size_t>(kept))
            + " (named " + words.details + ").");
    if (!summary.noStation.empty())
        lines.push_back(
            "No station in range: " + fields(summary.noStation.size()) + " (named " + words.details + ").");
    if (!summary.noRainGauge.empty()) {
        // Counted as written above: say which of them lack what the others got.
        std::string line = "No rain gauge within " + std::to_string(summary.miles)
            + " miles: " + fields(summary.noRainGauge.size());
        // Either branch opens a bracket that the push after them closes, so a new wording must
        // leave it open.
        if (summary.noRainGaugeModelSkipped > 0) {
            line += " (interpolated file only, no model file";
            if (summary.noRainGaugeExported > 0)
                line += "; exports made from it, with its interpolated rainfall";
        } else {
            line += " (interpolated rainfall kept";
            if (summary.noRainGaugeExported > 0)
                line += ", in the exports too";
        }
        lines.push_back(line + ").");
    }
    if (summary.keptRainfall > 0)
        lines.push_back("Interpolated rainfall kept, no COOP gauge closer: "
            + fields(static_cast<std::size_t>(summary.keptRainfall)) + ".");
    if (!summary.warnings.empty())
        lines.push_back("Warnings: " + fields(warnedFields(summary)) + " (listed " + words.details + ").");
    // An empty string stands for no line here; pushing it unchecked would put a blank line in the
    // message.
    if (auto line = stationsLeftOutLine(summary, words); !line.empty())
        lines.push_back(std::move(line));
    if (summary.stopped)
        lines.push_back("Stopped by " + words.stop + ".");
    return lines;
}

// The line break goes in front of every entry but the first, so the text has no trailing break and
// stays empty when there is nothing to tell.
std::string summaryDetails(const RunSummary& summary)
{
    std::string text;
    // One loop serves the three lists because they share a type; their order here is the order of
    // the details.
    for (const auto* list : { &summary.failures, &summary.noStation, &summary.noRainGauge })
        for (const auto& field : *list) {
            if (!text.empty())
                text += '\n';
            text += field.fieldName + ": " + field.reason;
            if (!field.keptFile.empty())
                text += "; its weather file " + quote(field.keptFile) + " was complete and is kept";
        }
    for (const auto& warning : summary.warnings) {
        if (!text.empty())
            text += '\n';
        text += warning.fieldName + ": warning: " + warning.text;
    }
    for (const auto& station : summary.stationsLeftOut) {
        if (!text.empty())
            text += '\n';
        text += stationLeftOutDetail(station);
    }
    return text;
}

// Counts files rather than fields, hence its own wording instead of the helper's.
std::string stationsLeftOutLine(const RunSummary& summary, const SummaryWords& words)
{
    const std::size_t count = summary.stationsLeftOut.size();
    if (count == 0)
        return {};
    return "Station files left out: " + std::to_string(count) + " (named " + words.details + ").";
}

std::string stationLeftOutDetail(const std::string& text) { return "station file left out: " + text; }

} // namespace sorrelby
