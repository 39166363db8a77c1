// The completion: temperature gaps interpolated, the longest stretch kept, the days estimated.
#include "import/completion.h"

#include "core/dates.h"
#include "import/estimates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sorrelby {

namespace {

// Both values must be there: a day with only one of them counts as part of a gap, both when
// completeRecord trims the record and when longestStretch splits it.
bool hasTemperatures(const DayValues& day)
{
    return !isMissing(day[tmaxValue]) && !isMissing(day[tminValue]);
}

/// Keeps days [from, to] of the record (indexes), listing the others as cut.
void keepDays(StationRecord& record, std::size_t from, std::size_t to, bool listCut)
{
    // The cut ranges are worked out while the days and firstDay are still whole. With firstDay
    // 100, ten days, from 2 and to 6, the cuts are 100 to 101 and 107 to 109, and firstDay becomes
    // 102.
    const std::int32_t first = record.firstDay;
    if (listCut && from > 0)
        record.cut.emplace_back(first, first + static_cast<std::int32_t>(from) - 1);
    if (listCut && to + 1 < record.days.size())
        record.cut.emplace_back(first + static_cast<std::int32_t>(to) + 1, record.lastDay());
    // The tail goes first, because erasing the front would shift the days and leave to pointing
    // past the last day to keep.
    record.days.erase(record.days.begin() + static_cast<std::ptrdiff_t>(to) + 1, record.days.end());
    record.days.erase(record.days.begin(), record.days.begin() + static_cast<std::ptrdiff_t>(from));
    record.firstDay = first + static_cast<std::int32_t>(from);
}

/// The longest run of days in which no temperature gap is longer than fillDays (the first of
/// equal ones), as indexes; the record starts and ends with a day that has both temperatures.
std::pair<std::size_t, std::size_t> longestStretch(const StationRecord& record, int fillDays)
{
    // The stretch now growing begins at start; consider takes an exclusive end, and its strict
    // comparison keeps the earlier of two equal stretches.
    std::size_t bestFrom = 0, bestLength = 0, start = 0;
    auto consider = [&](std::size_t from, std::size_t end) {
        if (end - from > bestLength) {
            bestFrom = from;
            bestLength = end - from;
        }
    };
    const std::size_t count = record.days.size();
    for (std::size_t i = 0; i < count;) {
        if (hasTemperatures(record.days[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        // There is no bounds check: the search ends only because the last day has both
        // temperatures, which the trimming in completeRecord ensures.
        while (!hasTemperatures(record.days[end]))
            ++end;
        // With fillDays 3, a gap at indexes 4 to 6 stays inside the stretch, while one at 4 to 7
        // closes it as [0, 4) and starts the next at 8.
        if (end - i > static_cast<std::size_t>(fillDays)) {
            consider(start, i);
            start = end;
        }
        i = end;
    }
    // The last stretch has no long gap after it to close it. As the record is not empty,
    // bestLength is at least 1 here and the subtraction below cannot wrap.
    consider(start, count);
    return { bestFrom, bestFrom + bestLength - 1 };
}

/// Fills the short gaps of one column linearly between the days around them.
void interpolateColumn(StationRecord& record, int column)
{
    // The first and last day must hold a value in this column, since the gap search has no bounds
    // check and the first day is not looked at. The stretch from longestStretch begins and ends
    // that way, and its gaps are no longer than fillDays.
    auto& days = record.days;
    for (std::size_t i = 1; i < days.size(); ++i) {
        if (!isMissing(days[i][column]))
            continue;
        std::size_t end = i;
        while (isMissing(days[end][column]))
            ++end;
        const double before = days[i - 1][column], after = days[end][column];
        // Two missing days between 10 and 16 make three steps, so they become 12 and 14.
        const double steps = static_cast<double>(end - i + 1);
        for (std::size_t k = i; k < end; ++k)
            days[k][column] = before + (after - before) * static_cast<double>(k - i + 1) / steps;
        record.counts[column].interpolated += static_cast<long>(end - i);
        i = end;
    }
}

/// A day the source leaves out and the columns filled on it.
struct LeftOutDay {
    std::int32_t day;
    std::array<bool, dayValueCount> filled {};
};

/// Fills the days the source leaves out by its rule with the mean of the days on either side,
/// or the one side there is.
std::vector<LeftOutDay> fillLeftOutDays(StationRecord& record)
{
    std::vector<LeftOutDay> filled;
    // Sorted and without duplicates, each day gives one entry, so completeRecord counts it once in
    // its note; of two neighbouring days, the later can use what the earlier was given.
    std::sort(record.leftOut.begin(), record.leftOut.end());
    record.leftOut.erase(std::unique(record.leftOut.begin(), record.leftOut.end()), record.leftOut.end());
    for (std::int32_t day : record.leftOut) {
        if (day < record.firstDay || day > record.lastDay())
            continue;
        auto valueOn = [&](std::int32_t on, int column) {
            // Days beyond the record read as missing, so a left-out day at either end takes the
            // value of its one neighbour.
            return on < record.firstDay || on > record.lastDay()
                ? missingValue
                : record.days[static_cast<std::size_t>(on - record.firstDay)][column];
        };
        LeftOutDay entry { day };
        DayValues& values = record.days[static_cast<std::size_t>(day - record.firstDay)];
        for (int column = 0; column < dayValueCount; ++column) {
            const double before = valueOn(day - 1, column), after = valueOn(day + 1, column);
            // Values already there are kept, and a column missing on both sides stays missing for
            // the later steps.
            if (!isMissing(values[column]) || (isMissing(before) && isMissing(after)))
                continue;
            values[column] = isMissing(before) ? after : isMissing(after) ? before : (before + after) / 2;
            entry.filled[static_cast<std::size_t>(column)] = true;
        }
        filled.push_back(entry);
    }
    return filled;
}

// Fills one day in place. Both temperatures must be present, so completeRecord interpolates them
// first; rainfall is left as it is.
void estimateDay(DayValues& day, std::int32_t dayNumber, StationRecord& record,
    const CompletionOptions& options, std::array<ColumnCounts, dayValueCount>& counts)
{
    int year, month, dayOfMonth;
    civilFromDays(dayNumber, year, month, dayOfMonth);
    const double tmax = day[tmaxValue], tmin = day[tminValue];
    // Without a known elevation the station is treated as lying at sea level.
    const double elevation = isMissing(record.elevation) ? 0.0 : record.elevation;
    const double extraterrestrial
        = extraterrestrialRadiation(record.latitude, dayOfYear(year, month, dayOfMonth));
    const double clearSky = clearSkyRadiation(extraterrestrial, elevation);
    // The comparison has to come before the fills below, or estimates just written would be
    // compared as if they were the source's values.
    if (options.compareEstimates) {
        auto compare = [&](int column, double estimate) {
            if (isMissing(day[column]))
                return;
            EstimateErrors& errors = record.estimateErrors[static_cast<std::size_t>(column)];
            ++errors.days;
            errors.absoluteSum += std::fabs(estimate - day[column]);
            // The signed sum is positive where the estimates run high; the absolute sum keeps
            // opposite errors from cancelling.
            errors.sum += estimate - day[column];
        };
        const double solar = hargreavesRadiation(tmax, tmin, extraterrestrial, clearSky, options.krs);
        const double humidity = humidityFromMinimum(tmax, tmin);
        compare(solarValue, solar);
        compare(rhValue, humidity);
        // ETr as it would be made without the source's radiation and humidity.
        const double wind = isMissing(day[windValue]) ? 2.0 : day[windValue];
        compare(etrValue,
            tallReferenceEt({ tmax, tmin, solar, clearSky, vapourPressureFromHumidity(tmax, tmin, humidity),
                wind, elevation }));
    }
    auto fill = [&](int column, double value) {
        if (isMissing(day[column])) {
            day[column] = value;
            ++counts[column].estimated;
        }
    };
    fill(solarValue, hargreavesRadiation(tmax, tmin, extraterrestrial, clearSky, options.krs));
    fill(rhValue, humidityFromMinimum(tmax, tmin));
    fill(windValue, 2.0);
    fill(soilTemperatureValue, soilTemperatureEstimate(tmax, tmin));
    // ETr comes last because it reads the solar, humidity and wind columns, which by now hold
    // either the source's value or an estimate.
    if (isMissing(day[etrValue])) {
        ReferenceDay reference { tmax, tmin, day[solarValue], clearSky,
            vapourPressureFromHumidity(tmax, tmin, day[rhValue]), day[windValue], elevation };
        fill(etrValue, tallReferenceEt(reference));
    }
}

} // namespace

StationKind completeRecord(StationRecord& record, const CompletionOptions& options)
{
    auto& days = record.days;
    // Both helpers return indexes and need a matching day to exist, which the any_of tests ensure.
    // If the last match of five days is at index 3, the reverse search leaves 4 days up to rend,
    // and 4 - 1 gives 3.
    auto firstWith = [&](auto has) { return std::find_if(days.begin(), days.end(), has) - days.begin(); };
    auto lastWith = [&](auto has) { return days.rend() - std::find_if(days.rbegin(), days.rend(), has) - 1; };
    auto hasRain = [](const DayValues& day) { return !isMissing(day[precipitationValue]); };

    // Done before the kind is chosen and the gaps are measured, so a left-out day filled here does
    // not lengthen a temperature gap.
    const std::vector<LeftOutDay> leftOut = fillLeftOutDays(record);
    StationKind kind = StationKind::none;
    if (std::any_of(days.begin(), days.end(), hasTemperatures)) {
        kind = StationKind::weather;
        // Days before the first and after the last with both temperatures are dropped without
        // being listed as cut. This gives longestStretch the ends it relies on.
        keepDays(record, static_cast<std::size_t>(firstWith(hasTemperatures)),
            static_cast<std::size_t>(lastWith(hasTemperatures)), false);
        auto [from, to] = longestStretch(record, options.fillDays);
        keepDays(record, from, to, true);
    } else if (std::any_of(days.begin(), days.end(), hasRain)) {
        // Only the ends are trimmed here; days without rain data in between stay, however many
        // there are.
        kind = StationKind::rainGauge;
        keepDays(record, static_cast<std::size_t>(firstWith(hasRain)),
            static_cast<std::size_t>(lastWith(hasRain)), false);
    } else {
        days.clear();
        return kind;
    }

    // Counted after the cuts, so dropped days do not count, and before interpolation and
    // estimates, which keep their own counts. Values filled from the days around or from
    // neighbours are included at first and moved to their own counts below.
    for (const auto& day : days)
        for (int column = 0; column < dayValueCount; ++column)
            record.counts[column].read += isMissing(day[column]) ? 0 : 1;
    long leftOutFilled = 0;
    for (const auto& entry : leftOut) {
        // The cuts may have removed a day that was filled earlier; its values were not counted as
        // read, so nothing may be taken off for it.
        if (entry.day < record.firstDay || entry.day > record.lastDay())
            continue;
        ++leftOutFilled;
        for (int column = 0; column < dayValueCount; ++column) {
            if (!entry.filled[static_cast<std::size_t>(column)])
                continue;
            --record.counts[column].read;
            ++record.counts[column].interpolated;
        }
    }
    for (const auto& [day, column] : record.fromNeighbours) {
        if (day < record.firstDay || day > record.lastDay())
            continue;
        // The day's value is not looked at, so each entry must stand for a value that is present,
        // or the read count comes out too low.
        --record.counts[column].read;
        ++record.counts[column].fromNeighbours;
    }
    if (leftOutFilled > 0)
        record.notes.push_back(std::to_string(leftOutFilled)
            + " days the source leaves out filled with the mean of the days around them");
    for (const auto& day : days)
        record.counts[precipitationValue].unfilled += isMissing(day[precipitationValue]) ? 1 : 0;
    if (kind == StationKind::weather) {
        // The temperatures must be complete before estimateDay runs, as its estimates are computed
        // from them.
        interpolateColumn(record, tmaxValue);
        interpolateColumn(record, tminValue);
        for (std::size_t i = 0; i < days.size(); ++i)
            estimateDay(
                days[i], record.firstDay + static_cast<std::int32_t>(i), record, options, record.counts);
    }
    return kind;
}

} // namespace sorrelby
