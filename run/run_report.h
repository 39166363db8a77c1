#pragma once

#include "engine/field_record.h"
#include "engine/output_file.h"

#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

/// How a field of a run ended, as the run report names it.
enum class FieldStatus { written, failed, noStationInRange, noCloserCoopGauge, notFound };

/// "written", "failed", "no station in range", "no closer COOP gauge", "not found".
const char* fieldStatusText(FieldStatus status);

/// One field of a run as the report shows it.
struct FieldOutcome {
    std::string fieldName;
    std::optional<double> latitude;
    std::optional<double> longitude;
    FieldStatus status = FieldStatus::written;
    std::string error; ///< what() of the error that abandoned the field
    FieldRecord record;
};

/// The warnings of a field whose paired lines' dates differ (at most one per step), without the
/// field's name; none when every pairing matched.
std::vector<std::string> dateMismatchWarnings(const FieldRecord& record);

/// The run report: one CSV row per field, written through a hidden file that replaces the target
/// at commit(), so a report is never seen half-written. Failures throw OutputFileError naming it.
class RunReport {
public:
    explicit RunReport(std::string path);

    void add(const FieldOutcome& outcome);
    void commit() { m_file.commit(); }

    /// The header row.
    static const char* columns();

private:
    OutputFile m_file;
};

} // namespace sorrelby
