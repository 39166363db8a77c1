// The run report: how each field of a run ended, one row a field.
#pragma once

#include "engine/field/field_record.h"
#include "engine/files/output_file.h"

#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

/// How a field of a run ended, as the run report names it.
enum class FieldStatus {
    written,
    failed,
    noStationInRange,
    noCloserCoopGauge,
    noRainGaugeInRange,
    notFound,
    cutShort,
    alreadyDone
};

/// "written", "failed", "no station in range", "no closer COOP gauge", "no rain gauge in range",
/// "not found", "cut short", "already done".
const char* fieldStatusText(FieldStatus status);

/// One field of a run as the report shows it.
struct FieldOutcome {
    std::string fieldName;
    std::optional<double> latitude;
    std::optional<double> longitude;
    FieldStatus status = FieldStatus::written;
    std::string error; ///< what() of the error that abandoned the field, or where a cut record ends
    FieldRecord record;
};

/// The warnings of a field whose paired lines' dates differ (at most one per step), without the
/// field's name; none when every pairing matched.
std::vector<std::string> dateMismatchWarnings(const FieldRecord& record);

/// The warning of a field whose record ends early at a line it cannot read: where, and how many of
/// the days its stations share were written; none when the record is whole.
std::optional<std::string> recordCutWarning(const FieldRecord& record);

/// "N days without rainfall": the days the field's file gives without rainfall; none when it has none.
std::optional<std::string> rainfallMissingWarning(const FieldRecord& record);

/// The warning of a field whose rainfall substitution ends early at a gauge's line it cannot read:
/// where, and up to which day the rainfall was replaced; none when it ran to its end.
std::optional<std::string> rainfallCutWarning(const FieldRecord& record);

/// The warning of a field made from one station whose day line the copy keeps although it holds a
/// token that is no number; none when every line could be read.
std::optional<std::string> keptBadLineWarning(const FieldRecord& record);

/// Throws FieldError when the field's file holds no day line at all (its first day line could not
/// be read): such a file is no weather record, and the field counts as failed.
void refuseRecordWithoutDays(const FieldRecord& record);

/// The run report: one CSV row per field, written through a hidden file that replaces the target
/// at commit(), so a report is never seen half-written. Failures throw OutputFileError naming it.
class RunReport {
public:
    /// The part of a list a shard's report covers: its rows carry their place in the whole list, so
    /// that the shards' reports can be joined back in list order.
    struct Shard {
        int shard = 1; ///< 1 to shards
        int shards = 1;
        long long fields = 0; ///< fields of the whole list
        /// What tells this run from another: the list's identity and the options that change a
        /// field's files, as words without a comma (report-merge refuses to join other runs').
        std::string run {};
    };

    explicit RunReport(std::string path, std::optional<Shard> shard = std::nullopt);

    void add(const FieldOutcome& outcome);
    void commit() { m_file.commit(); }

    /// The header row.
    static const char* columns();
    /// The columns a shard's report adds after columns().
    static const char* shardColumns();

private:
    OutputFile m_file;
    std::optional<Shard> m_shard;
    long long m_rows = 0;
};

} // namespace sorrelby
