// What became of a run's fields: its failures, warnings and counts for the end message.
#pragma once

#include <string>
#include <vector>

namespace sorrelby {

/// A field of a list run that an error abandoned.
struct FieldFailure {
    std::string fieldName;
    std::string reason;
    /// The field's weather file (file name) that was complete before the error and stays in the
    /// output folder; empty when the field left none.
    std::string keptFile {};
};

/// A field written as before of which the run has something to say (its stations' lines paired
/// across different dates).
struct FieldWarning {
    std::string fieldName;
    std::string text;
    /// Tells apart fields of one name that follow each other in a list; the same for every warning of
    /// one field.
    int field = 0;
};

/// What became of the fields of one run, shown below the end message's first line. The window and
/// the command line format it with the same functions.
struct RunSummary {
    int written = 0; ///< fields whose files were all written, those of noRainGauge included
    std::vector<FieldFailure> failures; ///< fields an error abandoned, with the reason
    std::vector<FieldFailure> noStation; ///< fields that ended early: no weather station in range
    /// Fields with a weather station but no COOP gauge in range: they end with their interpolated
    /// file, and count as written.
    std::vector<FieldFailure> noRainGauge;
    int noRainGaugeExported = 0; ///< of those, fields whose exports were made from that file
    int noRainGaugeModelSkipped = 0; ///< of those, fields asked a model file, which needs a gauge
    long long miles = 0; ///< the run's distance limit, named by the rain gauge line
    int keptRainfall = 0; ///< written with their interpolated rainfall: no COOP gauge was closer
    int alreadyDone = 0; ///< fields a resumed run left as a former run completed them
    bool stopped = false; ///< Abort ended the run before the last item
    std::vector<FieldWarning> warnings; ///< of written fields, a field's warnings one after another
    /// Station files no field could use, each with why (a file that cannot be read, a name with a
    /// control character, a position off the globe), told once per run as their headers are read.
    std::vector<std::string> stationsLeftOut;

    /// Failed fields whose weather file stays in the output folder.
    int keptByFailures() const;
    /// The box is a warning when no field left a weather file.
    bool nothingWritten() const { return written == 0 && keptByFailures() == 0; }
};

/// The words that differ between the window and a terminal.
struct SummaryWords {
    std::string stop = "Abort"; ///< what stops a run
    std::string details = "in the details"; ///< where the failed fields' reasons are listed
};

/// The lines below the first line of the end message, one per fact, in a fixed order.
std::vector<std::string> summaryLines(const RunSummary& summary, const SummaryWords& words = {});

/// The summary line that counts the station files left out; empty when there are none.
std::string stationsLeftOutLine(const RunSummary& summary, const SummaryWords& words = {});

/// A detail line of a station file left out, as the end message lists it.
std::string stationLeftOutDetail(const std::string& text);

/// The details of the end message: each failed field with its reason, then each field that had no
/// station, then each that had no rain gauge in range, with the reason, then each warning, then each
/// station file left out; one line each.
std::string summaryDetails(const RunSummary& summary);

} // namespace sorrelby
