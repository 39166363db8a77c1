// Neighbour filling: temperature gaps shifted by the mean difference, rainfall from the nearest.
#include "import/neighbour_fill.h"

#include "core/dates.h"
#include "core/great_circle.h"
#include "core/number_forms.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace sorrelby {

namespace {

/// Days on each side of a gap over which two stations' difference is taken.
constexpr std::int32_t differenceDays = 15;

/// A station's record with what the fill has put in, so that only read values are passed on.
struct Station {
    StationRecord* record;
    std::vector<std::uint8_t> filled; ///< a bit per column, a byte per day

    double read(std::int32_t day, int column) const
    {
        if (day < record->firstDay || day > record->lastDay())
            return missingValue;
        const auto at = static_cast<std::size_t>(day - record->firstDay);
        return (filled[at] >> column & 1) ? missingValue : record->days[at][column];
    }
    void fill(std::int32_t day, int column, double value)
    {
        const auto at = static_cast<std::size_t>(day - record->firstDay);
        record->days[at][column] = value;
        filled[at] = static_cast<std::uint8_t>(filled[at] | 1 << column);
        record->fromNeighbours.emplace_back(day, column);
    }
};

/// The mean of this station's values less the other's over the days around [first, last] that
/// both have; none without such a day.
std::optional<double> meanDifference(
    const Station& station, const Station& other, int column, std::int32_t first, std::int32_t last)
{
    double sum = 0;
    long count = 0;
    auto add = [&](std::int32_t day) {
        const double own = station.read(day, column), theirs = other.read(day, column);
        if (!isMissing(own) && !isMissing(theirs)) {
            sum += own - theirs;
            ++count;
        }
    };
    for (std::int32_t day = first - differenceDays; day < first; ++day)
        add(day);
    for (std::int32_t day = last + 1; day <= last + differenceDays; ++day)
        add(day);
    if (count == 0)
        return std::nullopt;
    return sum / static_cast<double>(count);
}

/// The other stations within the fill distance, nearest first (the first of equal ones).
using Neighbours = std::vector<std::pair<double, const Station*>>;

Neighbours neighboursOf(const Station& station, const std::vector<Station>& stations, double fillDistance)
{
    const StationRecord& record = *station.record;
    Neighbours near;
    for (const Station& other : stations) {
        if (&other == &station || other.record->days.empty())
            continue;
        const auto distance = greatCircleMiles(
            record.latitude, record.longitude, other.record->latitude, other.record->longitude);
        if (distance && *distance <= fillDistance)
            near.emplace_back(*distance, &other);
    }
    std::stable_sort(
        near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return near;
}

/// Fills the gap [first, last] of column from the nearest station with a value on each of its days,
/// shifted by the mean difference around it, and notes it; leaves it when no station can.
void fillGap(Station& station, const Neighbours& near, int column, std::int32_t first, std::int32_t last)
{
    for (const auto& [distance, other] : near) {
        bool covers = true;
        for (std::int32_t d = first; covers && d <= last; ++d)
            covers = !isMissing(other->read(d, column));
        if (!covers)
            continue;
        const auto difference = meanDifference(station, *other, column, first, last);
        if (!difference)
            continue;
        for (std::int32_t d = first; d <= last; ++d)
            station.fill(d, column, other->read(d, column) + *difference);
        // The shift as the report shows it; numbers use "." whatever the locale.
        const std::string shift = (*difference >= 0 ? "+" : "") + fixedForm(*difference, 2);
        station.record->notes.push_back(std::string(dayValues[column].label) + " " + isoDate(first) + " to "
            + isoDate(last) + " from " + other->record->id + " (" + shift + ")");
        return;
    }
}

/// Fills the gaps of column longer than fillDays between the first and the last day with a value.
void fillLongGaps(Station& station, const Neighbours& near, int column, int fillDays)
{
    const StationRecord& record = *station.record;
    std::int32_t day = record.firstDay;
    while (day <= record.lastDay() && isMissing(station.read(day, column)))
        ++day;
    while (day <= record.lastDay()) {
        if (!isMissing(station.read(day, column))) {
            ++day;
            continue;
        }
        std::int32_t end = day;
        while (end <= record.lastDay() && isMissing(station.read(end, column)))
            ++end;
        const std::int32_t first = day, last = end - 1;
        day = end;
        if (end <= record.lastDay() && last - first + 1 > fillDays)
            fillGap(station, near, column, first, last);
    }
}

/// Fills each day without rainfall from the nearest station that has it, unshifted.
void fillRainfall(Station& station, const Neighbours& near)
{
    const StationRecord& record = *station.record;
    for (std::int32_t d = record.firstDay; d <= record.lastDay(); ++d) {
        if (!isMissing(station.read(d, precipitationValue)))
            continue;
        for (const auto& [distance, other] : near) {
            const double value = other->read(d, precipitationValue);
            if (!isMissing(value)) {
                station.fill(d, precipitationValue, value);
                break;
            }
        }
    }
}

} // namespace

void fillFromNeighbours(std::vector<StationRecord*>& records, int fillDays, double fillDistance)
{
    std::vector<Station> stations;
    for (StationRecord* record : records)
        stations.push_back({ record, std::vector<std::uint8_t>(record->days.size(), 0) });
    for (Station& station : stations) {
        const Neighbours near = neighboursOf(station, stations, fillDistance);
        if (near.empty())
            continue;
        for (int column : { tmaxValue, tminValue })
            fillLongGaps(station, near, column, fillDays);
        fillRainfall(station, near);
    }
}

} // namespace sorrelby
