// Checking a source's daily values before they are taken: their physical bounds, Tmin above Tmax,
// and the records a source gives twice.
#pragma once

#include "import/station_record.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace sorrelby {

/// The value if it lies within the physical bounds of its column at the record's latitude on that
/// day, in the station file's unit (a wind speed as measured, before it is taken to 2 m); else
/// missing, counted as dropped and kept in record.impossible for the report.
double checkedValue(StationRecord& record, int column, std::int32_t day, double value);
/// The same for a value the column is made from, within its own range (a dew point for RH, say):
/// when it lies outside, the column's value of that day is dropped.
double checkedValue(
    StationRecord& record, int column, std::int32_t day, double value, const PhysicalRange& range);

/// Takes a station's elevation in metres when it lies on earth's range; else leaves it unknown (as
/// a missing one is, written as 0) and warns, unless it is one of the archives' missing markers.
void takeElevation(StationRecord& record, double elevation);

/// Drops both temperatures of every day whose Tmin lies above its Tmax: either may be the wrong
/// one, and a gap is filled as any other. Counts them as dropped and in record.inverted.
void dropInvertedTemperatures(StationRecord& record);

/// The warnings of values dropped as impossible (record.impossible, record.inverted), for the
/// report and the table.
std::vector<std::string> impossibleValueWarnings(const StationRecord& record);

/// The records a source gives twice (a month of an element, a day): the first is kept, and the
/// report lists each repeat, saying whether its values differ from the first's.
class RepeatedRecords {
public:
    /// True when key was given before: the repeat is counted and its values compared with the
    /// first's through their hash. The caller names it then with name().
    bool repeated(std::int64_t key, std::size_t values);
    /// Names the repeat just found, as "TMAX 1912-01" or "2020-01-03".
    void name(const std::string& what);
    /// The warning for the report, empty when nothing was given twice.
    std::string warning() const;

private:
    std::unordered_map<std::int64_t, std::size_t> m_seen; ///< key: the hash of its first values
    long m_count = 0;
    bool m_differs = false; ///< of the repeat just found
    std::string m_listed; ///< the first repeats, named
};

/// The warning that a further file of a station repeats days of the files before it.
std::string overlapWarning(const Overlap& overlap, const std::string& file);

} // namespace sorrelby
