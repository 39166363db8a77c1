// A station's daily record as a source gives it: its days, counts and findings, and merging.
#pragma once

#include "core/day_values.h"
#include "core/errors.h"
#include "core/physical_bounds.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace sorrelby {

/// A source file of a public archive that is not in its documented layout; the message names the
/// file and line.
class SourceFileError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// One day's values; NaN where the source gave none.
using DayValues = std::array<double, dayValueCount>;

inline constexpr double missingValue = std::numeric_limits<double>::quiet_NaN();
inline bool isMissing(double value) { return std::isnan(value); }

/// What happened to one column of one station, day by day.
struct ColumnCounts {
    long read = 0; ///< values taken from the source
    long dropped = 0; ///< values the source flagged as failing a quality check
    long multiDay = 0; ///< multi-day totals, not one day's value (their days stay missing)
    long interpolated = 0; ///< short gaps filled linearly
    long fromNeighbours = 0; ///< filled from the nearest station with a value
    long estimated = 0; ///< values estimated from the others
    long unfilled = 0; ///< written as the missing marker
};

/// How far a column's estimates lie from the source's values, on the days the source has one.
struct EstimateErrors {
    long days = 0;
    double absoluteSum = 0; ///< of |estimate - source|
    double sum = 0; ///< of estimate - source
};

/// Values a source gave outside their physical bounds in one column: how many, and the first of them.
struct ImpossibleValues {
    long count = 0;
    std::int32_t firstDay = 0;
    double firstValue = 0;
    PhysicalRange firstRange { 0, 0 };
};

/// Days whose Tmin lay above their Tmax, both dropped: how many, and the first of them.
struct InvertedDays {
    long count = 0;
    std::int32_t firstDay = 0;
    double firstTmax = 0, firstTmin = 0;
};

/// Days [first, last] as day numbers.
using DayRange = std::pair<std::int32_t, std::int32_t>;

/// A station's position and daily record as read from a source, and then as completed for writing.
struct StationRecord {
    std::string id; ///< letters, digits, "_" and "-" only: it names the output file
    std::string name;
    double latitude = 0; ///< north positive
    double longitude = 0; ///< east positive
    double elevation = missingValue; ///< metres
    std::int32_t firstDay = 0; ///< the day of days[0]
    std::vector<DayValues> days;
    std::array<ColumnCounts, dayValueCount> counts {};
    std::array<EstimateErrors, dayValueCount> estimateErrors {}; ///< with CompletionOptions::compareEstimates
    std::vector<DayRange> cut; ///< days left out around the stretch written
    std::vector<std::string> notes; ///< what the report should say of the source
    std::vector<std::string> warnings; ///< what the table and report must say of values passed over
    std::array<ImpossibleValues, dayValueCount> impossible {}; ///< dropped as outside their bounds
    InvertedDays inverted; ///< temperature pairs dropped as Tmin above Tmax
    std::vector<std::int32_t> leftOut; ///< days the source leaves out by its own rule, to be filled
    std::vector<std::pair<std::int32_t, int>> fromNeighbours; ///< day and column of each value filled
                                                              ///< from another station

    std::int32_t lastDay() const { return firstDay + static_cast<std::int32_t>(days.size()) - 1; }
    /// The values of a day, growing the record to hold it.
    DayValues& day(std::int32_t dayNumber);
};

/// The days two files of one station both hold a value on.
struct Overlap {
    std::vector<DayRange> days;
    long differing = 0; ///< days on which their values differ
};

/// Adds the days of another file of the same station (another year of it, say): a value missing
/// from the record is taken from more, and the counts and notes are joined. On the days both hold
/// values the record's are kept; they are returned.
Overlap mergeRecord(StationRecord& record, StationRecord&& more);

/// True when the id can name a file: letters, digits, "_" and "-", 1 to 64 of them.
bool isStationId(const std::string& id);

/// The id of a gridded source's point: the source's name, then the position in hundredths of a
/// degree (e.g. POWER_N4013_W08375), as the files of no station have one.
std::string positionId(const std::string& source, double latitude, double longitude);

/// A day number as YYYY-MM-DD, for the report and its notes.
std::string isoDate(std::int32_t day);

} // namespace sorrelby
