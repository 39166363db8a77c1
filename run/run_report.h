#pragma once

#include "engine/field_record.h"
#include "engine/output_file.h"

#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

/// How a field of a run ended, as the run report names it.
enum class fieldStatus { written, failed, noStationInRange, noCloserCoopGauge, notFound };

/// "written", "failed", "no station in range", "no closer COOP gauge", "not found".
const char* fieldStatusText(fieldStatus status);

/// One field of a run as the report shows it.
struct fieldOutcome {
    std::string fieldName;
    std::optional<double> latitude;
    std::optional<double> longitude;
    fieldStatus status = fieldStatus::written;
    std::string error; ///< what() of the error that abandoned the field
    fieldRecord record;
};

/// The warnings of a field whose paired lines' dates differ (at most one per step), without the
/// field's name; none when every pairing matched.
std::vector<std::string> dateMismatchWarnings(const fieldRecord& record);

/// The run report: one CSV row per field, written through a hidden file that replaces the target
/// at commit(), so a report is never seen half-written. Failures throw OutputFileError naming it.
class runReport {
public:
    explicit runReport(std::string path);

    void add(const fieldOutcome& outcome);
    void commit() { m_file.commit(); }

    /// The header row.
    static const char* columns();

private:
    outputFile m_file;
};

} // namespace sorrelby
