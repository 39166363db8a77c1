#include "import/station_record.h"

#include "core/dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorrelby {

DayValues& StationRecord::day(std::int32_t dayNumber)
{
    DayValues none;
    none.fill(missingValue);
    if (days.empty()) {
        firstDay = dayNumber;
        days.push_back(none);
    } else if (dayNumber < firstDay) {
        days.insert(days.begin(), static_cast<std::size_t>(firstDay - dayNumber), none);
        firstDay = dayNumber;
    } else if (dayNumber > lastDay()) {
        days.resize(static_cast<std::size_t>(dayNumber - firstDay) + 1, none);
    }
    return days[static_cast<std::size_t>(dayNumber - firstDay)];
}

void mergeRecord(StationRecord& record, StationRecord&& more)
{
    for (std::size_t i = 0; i < more.days.size(); ++i) {
        const DayValues& values = more.days[i];
        if (std::none_of(values.begin(), values.end(), [](double value) { return !isMissing(value); }))
            continue;
        DayValues& target = record.day(more.firstDay + static_cast<std::int32_t>(i));
        for (int column = 0; column < columnCount; ++column)
            if (isMissing(target[column]))
                target[column] = values[column];
    }
    for (int column = 0; column < columnCount; ++column) {
        record.counts[column].dropped += more.counts[column].dropped;
        record.counts[column].multiDay += more.counts[column].multiDay;
    }
    for (auto& note : more.notes)
        if (std::find(record.notes.begin(), record.notes.end(), note) == record.notes.end())
            record.notes.push_back(std::move(note));
    for (std::int32_t day : more.leftOut) {
        record.day(day);
        record.leftOut.push_back(day);
    }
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
