// Completing an imported station's record: gaps filled, missing values estimated, its kind chosen.
#pragma once

#include "import/station_record.h"

#include <cstdint>
#include <limits>

namespace sorrelby {

/// The days a run imports, both ends included.
struct Period {
    std::int32_t first = std::numeric_limits<std::int32_t>::min();
    std::int32_t last = std::numeric_limits<std::int32_t>::max();
    bool contains(std::int32_t day) const { return day >= first && day <= last; }
};

/// How the days a source lacks are made up.
struct CompletionOptions {
    int fillDays = 3; ///< the longest temperature gap filled by interpolation
    double krs = 0.16; ///< the Hargreaves-Samani adjustment coefficient
    /// Estimate solar radiation, humidity and ETr on the days the source has them too, and keep
    /// the errors in record.estimateErrors.
    bool compareEstimates = false;
};

/// The file a station's record becomes.
enum class StationKind { none, weather, rainGauge };

/// Makes a station's record one that every day from its first to its last can be written from:
/// a station with maximum and minimum temperatures becomes the weather kind, one with rainfall
/// only the rain-gauge kind. Temperature gaps up to fillDays long are interpolated; across a
/// longer one the longest stretch is kept and the rest is listed in record.cut. The other columns
/// are estimated where missing, except rainfall, which stays missing and is counted as unfilled.
/// Counts what it reads, fills and estimates in record.counts.
StationKind completeRecord(StationRecord& record, const CompletionOptions& options);

} // namespace sorrelby
