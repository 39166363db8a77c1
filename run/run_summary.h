#pragma once

#include <string>
#include <vector>

namespace sorrelby {

/// A field of a list run that an error abandoned.
struct fieldFailure {
    std::string fieldName;
    std::string reason;
};

/// What became of the fields of one run, shown below the end message's first line. The window and
/// the command line format it with the same functions.
struct runSummary {
    int written = 0; ///< fields whose files were all written
    std::vector<fieldFailure> failures; ///< fields an error abandoned, with the reason
    std::vector<fieldFailure> noStation; ///< fields that ended early: no station (or COOP gauge) in range
    int keptRainfall = 0; ///< written with their interpolated rainfall: no COOP gauge was closer
    bool stopped = false; ///< Abort ended the run before the last item
    /// What fields that got their files warned of (days left out of an export), one entry per
    /// warning, a field's entries together; the field counts as written all the same.
    std::vector<fieldFailure> warnings;

    /// The box is a warning when no field got its files.
    bool nothingWritten() const { return written == 0; }
};

/// The words that differ between the window and a terminal.
struct summaryWords {
    std::string stop = "Abort"; ///< what stops a run
    std::string details = "in the details"; ///< where the failed fields' reasons are listed
};

/// The lines below the first line of the end message, one per fact, in a fixed order.
std::vector<std::string> summaryLines(const runSummary& summary, const summaryWords& words = {});

/// The details of the end message: each failed field with its reason, then each field that had no
/// station in range with the reason, then each warning as "<field>: warning: <text>"; one per line.
std::string summaryDetails(const runSummary& summary);

} // namespace sorrelby
