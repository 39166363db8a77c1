// Daily values checked against their bounds, inverted temperatures dropped, repeats named.
#include "import/value_checks.h"

#include "core/dates.h"
#include "core/number_forms.h"

#include <cmath>

namespace sorrelby {

namespace {

/// At most this many repeats or ranges are named in a warning; the rest are counted.
constexpr long namedAtMost = 10;

/// A value for a warning: two decimals at most, as the station files give them.
std::string shortForm(double value) { return generalForm(std::round(value * 100) / 100); }

int dayOfTheYear(std::int32_t day)
{
    int year, month, dayOfMonth;
    civilFromDays(day, year, month, dayOfMonth);
    return dayOfYear(year, month, dayOfMonth);
}

} // namespace

// The solar bounds depend on latitude and day of the year, so record.latitude must be set before
// solar values are checked; the other columns have one fixed range each.
double checkedValue(StationRecord& record, int column, std::int32_t day, double value)
{
    return checkedValue(record, column, day, value,
        column == solarValue ? solarRadiationRange(record.latitude, dayOfTheYear(day))
                             : dailyValueRanges[column]);
}

// Does not touch record.days: the caller stores what is returned, be it the value or the missing
// marker.
double checkedValue(
    StationRecord& record, int column, std::int32_t day, double value, const PhysicalRange& range)
{
    if (range.contains(value))
        return value;
    ++record.counts[column].dropped;
    ImpossibleValues& impossible = record.impossible[static_cast<std::size_t>(column)];
    // The count goes up on every call, as it stands left of the ||. The earliest day is kept
    // whatever order the source has: values dropped on days 50, 40 and 60 leave count 3 and day
    // 40. A second value on the same day does not replace the first.
    if (impossible.count++ == 0 || day < impossible.firstDay) {
        impossible.firstDay = day;
        impossible.firstValue = value;
        impossible.firstRange = range;
    }
    return missingValue;
}

void takeElevation(StationRecord& record, double elevation)
{
    if (elevationRange.contains(elevation)) {
        record.elevation = elevation;
        return;
    }
    // Also clears an elevation taken earlier, so the last one given decides.
    record.elevation = missingValue;
    // These markers mean that the elevation is not known, so they leave it missing without a
    // warning.
    if (elevation != -999.9 && elevation != -999 && elevation != -9999 && elevation != -99999)
        record.warnings.push_back("elevation " + shortForm(elevation) + " m outside "
            + shortForm(elevationRange.lowest) + " to " + shortForm(elevationRange.highest)
            + ", taken as unknown");
}

void dropInvertedTemperatures(StationRecord& record)
{
    for (std::size_t i = 0; i < record.days.size(); ++i) {
        DayValues& day = record.days[i];
        // A comparison with NaN is false, so a day that lacks either temperature is passed over
        // and keeps the other.
        if (!(day[tminValue] > day[tmaxValue]))
            continue;
        // Days are walked in ascending order, so the first pair found is the earliest of this
        // walk. The 1 repeats the count just raised, which the assignment would otherwise
        // overwrite.
        if (record.inverted.count++ == 0)
            record.inverted
                = { 1, record.firstDay + static_cast<std::int32_t>(i), day[tmaxValue], day[tminValue] };
        ++record.counts[tmaxValue].dropped;
        ++record.counts[tminValue].dropped;
        day[tmaxValue] = day[tminValue] = missingValue;
    }
}

std::vector<std::string> impossibleValueWarnings(const StationRecord& record)
{
    // One warning for each column with dropped values, in column order, then one for the inverted
    // days. The wording follows the count: a single value is given directly, several are
    // introduced by "the first".
    std::vector<std::string> warnings;
    for (int column = 0; column < dayValueCount; ++column) {
        const ImpossibleValues& impossible = record.impossible[static_cast<std::size_t>(column)];
        if (impossible.count == 0)
            continue;
        const std::string first = shortForm(impossible.firstValue) + " on " + isoDate(impossible.firstDay)
            + " (outside " + shortForm(impossible.firstRange.lowest) + " to "
            + shortForm(impossible.firstRange.highest) + ")";
        warnings.push_back(std::string(dayValues[column].label) + ": "
            + (impossible.count == 1 ? "1 value" : std::to_string(impossible.count) + " values")
            + " outside the physical bounds dropped, " + (impossible.count == 1 ? "" : "the first ") + first);
    }
    const InvertedDays& inverted = record.inverted;
    if (inverted.count > 0)
        warnings.push_back("Tmin above Tmax on " + std::to_string(inverted.count)
            + (inverted.count == 1 ? " day" : " days") + ", both dropped"
            + (inverted.count == 1 ? ": " : ", the first ") + isoDate(inverted.firstDay) + " Tmax "
            + shortForm(inverted.firstTmax) + " Tmin " + shortForm(inverted.firstTmin));
    return warnings;
}

bool RepeatedRecords::repeated(std::int64_t key, std::size_t values)
{
    // emplace leaves an existing entry alone, so a third record of a key is still compared with
    // the first, not with the second.
    auto [at, added] = m_seen.emplace(key, values);
    if (added)
        return false;
    ++m_count;
    // Holds for this repeat only, so name() must be called before the next repeated().
    m_differs = at->second != values;
    return true;
}

void RepeatedRecords::name(const std::string& what)
{
    // repeated() has already counted this one, so the tenth repeat is still listed and the
    // eleventh only counted.
    if (m_count <= namedAtMost)
        m_listed += (m_listed.empty() ? "" : ", ") + what
            + (m_differs ? " (values differ)" : " (the same values)");
}

std::string RepeatedRecords::warning() const
{
    if (m_count == 0)
        return {};
    // With 12 repeats, ten are listed and " and 2 more" follows.
    return std::to_string(m_count) + (m_count == 1 ? " record" : " records")
        + " given twice, the first kept: " + m_listed
        + (m_count > namedAtMost ? " and " + std::to_string(m_count - namedAtMost) + " more" : "");
}

std::string overlapWarning(const Overlap& overlap, const std::string& file)
{
    std::string ranges;
    long named = 0;
    for (const auto& [first, last] : overlap.days) {
        // The test sees the number named so far, so ten ranges are written and the eleventh ends
        // the loop: 13 ranges give ten and " and 3 more". Ranges are counted here, not days.
        if (named++ == namedAtMost) {
            ranges
                += " and " + std::to_string(static_cast<long>(overlap.days.size()) - namedAtMost) + " more";
            break;
        }
        ranges += (ranges.empty() ? "" : ", ")
            + (first == last ? isoDate(first) : isoDate(first) + " to " + isoDate(last));
    }
    std::string text = quote(file) + " repeats days of the station's files before it (" + ranges + "): ";
    // differing counts days, and may be above zero even where no column conflicts, as a value only
    // one file holds makes its day differ.
    if (overlap.differing == 0)
        return text + "the same values";
    return text + "values differ on " + std::to_string(overlap.differing)
        + (overlap.differing == 1 ? " day" : " days") + ", the first file's kept";
}

} // namespace sorrelby
