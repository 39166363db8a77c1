#include "import/station_record.h"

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

} // namespace sorrelby
