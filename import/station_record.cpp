// Growing a station's record day by day, merging another file of it, ids made from a position.
#include "import/station_record.h"

#include "core/dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorrelby {

// Keeps days without holes, so that days[i] is always firstDay + i: growing at either end fills
// the days between with missing values. With firstDay 100 and three days, day(98) puts two in
// front and day(105) would instead lengthen the record to six. The reference holds only until the
// record grows again.
DayValues& StationRecord::day(std::int32_t dayNumber)
{
    DayValues none;
    none.fill(missingValue);
    if (days.empty()) {
        firstDay = dayNumber;
        days.push_back(none);
    } else if (dayNumber < firstDay) {
        // The number to insert is taken from the old firstDay, so firstDay may move only after
        // this.
        days.insert(days.begin(), static_cast<std::size_t>(firstDay - dayNumber), none);
        firstDay = dayNumber;
    } else if (dayNumber > lastDay()) {
        days.resize(static_cast<std::size_t>(dayNumber - firstDay) + 1, none);
    }
    return days[static_cast<std::size_t>(dayNumber - firstDay)];
}

namespace {

bool anyValue(const DayValues& values)
{
    return std::any_of(values.begin(), values.end(), [](double value) { return !isMissing(value); });
}

bool sameValues(const DayValues& a, const DayValues& b)
{
    // NaN is not equal even to itself, so a column missing on both sides needs its own test to
    // count as the same.
    for (int column = 0; column < dayValueCount; ++column)
        if (!(a[column] == b[column] || (isMissing(a[column]) && isMissing(b[column]))))
            return false;
    return true;
}

// Days must come in ascending order: 5, 6, 8 become [5, 6] and [8, 8].
void addDay(std::vector<DayRange>& ranges, std::int32_t day)
{
    if (!ranges.empty() && ranges.back().second + 1 == day)
        ranges.back().second = day;
    else
        ranges.emplace_back(day, day);
}

} // namespace

Overlap mergeRecord(StationRecord& record, StationRecord&& more)
{
    Overlap overlap;
    for (std::size_t i = 0; i < more.days.size(); ++i) {
        const DayValues& values = more.days[i];
        // A day without values is passed over before day() is called, so blank days at the ends of
        // more do not lengthen the record.
        if (!anyValue(values))
            continue;
        const std::int32_t day = more.firstDay + static_cast<std::int32_t>(i);
        DayValues& target = record.day(day);
        // The comparison has to come before the filling below, which changes target. Whole days
        // are compared, so a column that only one of the two holds makes the day differ.
        if (anyValue(target)) {
            addDay(overlap.days, day);
            overlap.differing += sameValues(target, values) ? 0 : 1;
        }
        for (int column = 0; column < dayValueCount; ++column)
            if (isMissing(target[column]))
                target[column] = values[column];
    }
    for (int column = 0; column < dayValueCount; ++column) {
        record.counts[column].dropped += more.counts[column].dropped;
        record.counts[column].multiDay += more.counts[column].multiDay;
        ImpossibleValues& impossible = record.impossible[static_cast<std::size_t>(column)];
        const ImpossibleValues& added = more.impossible[static_cast<std::size_t>(column)];
        // Keeps whichever first value has the earlier day, with the old count until the sum below.
        // Counts 2 (first on day 50) and 3 (first on day 40) give day 40 and count 5.
        if (impossible.count == 0 || (added.count > 0 && added.firstDay < impossible.firstDay))
            impossible = { impossible.count, added.firstDay, added.firstValue, added.firstRange };
        impossible.count += added.count;
    }
    if (record.inverted.count == 0
        || (more.inverted.count > 0 && more.inverted.firstDay < record.inverted.firstDay))
        record.inverted = { record.inverted.count, more.inverted.firstDay, more.inverted.firstTmax,
            more.inverted.firstTmin };
    record.inverted.count += more.inverted.count;
    // A note already there is not added again, so files that give the same remark show it once.
    // Notes that are added are moved out of more.
    auto join = [](std::vector<std::string>& into, std::vector<std::string>& from) {
        for (auto& note : from)
            if (std::find(into.begin(), into.end(), note) == into.end())
                into.push_back(std::move(note));
    };
    join(record.notes, more.notes);
    join(record.warnings, more.warnings);
    for (std::int32_t day : more.leftOut) {
        // Called for its growth alone: the record must span a left-out day even when no value was
        // given for it.
        record.day(day);
        record.leftOut.push_back(day);
    }
    return overlap;
}

bool isStationId(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (unsigned char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                || c == '-'))
            return false;
    return true;
}

std::string positionId(const std::string& source, double latitude, double longitude)
{
    // Hundredths of a degree, padded with zeros to the width, the sign becoming a letter: 40.13
    // gives N4013, and -83.75 gives 8375, then W08375.
    auto part = [](double value, char positive, char negative, std::size_t width) {
        std::string digits = std::to_string(std::lround(std::fabs(value) * 100));
        return std::string(1, value < 0 ? negative : positive)
            + std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
    };
    return source + "_" + part(latitude, 'N', 'S', 4) + "_" + part(longitude, 'E', 'W', 5);
}

std::string isoDate(std::int32_t day)
{
    int year, month, dayOfMonth;
    civilFromDays(day, year, month, dayOfMonth);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, dayOfMonth);
    return text;
}

} // namespace sorrelby
