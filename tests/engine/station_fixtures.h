// Station files and day lines written by the tests, in the weather layout.
#pragma once

#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

/// A station file in the weather layout: header with the three "=" values, label and unit lines,
/// then the given day lines, CR LF throughout.
inline std::string stationText(const std::string& lat, const std::string& lonWest, const std::string& elev,
    const std::vector<std::string>& days)
{
    std::vector<std::string> lines = { "TEST STATION  Latitude = " + lat + "  Longitude = " + lonWest
            + "  Elevation = " + elev,
        "Month Day Year DOY Tmax Tmin RH WndSpd Soil_T solar Precip ETr", "  oC oC % m/s oC MJ/m2 mm mm" };
    lines.insert(lines.end(), days.begin(), days.end());
    return crlf(lines);
}

/// A day line: month day year DOY and eight values, blanks between.
inline std::string dayLine(int month, int day, int year, const std::string& values = "20 10 50 2 15 20 1 3")
{
    return std::to_string(month) + " " + std::to_string(day) + " " + std::to_string(year) + " 1 " + values;
}

/// Consecutive day lines of May 2012 from the given day, all with the same values.
inline std::vector<std::string> mayDays(
    int first, int last, const std::string& values = "20 10 50 2 15 20 1 3")
{
    std::vector<std::string> days;
    for (int d = first; d <= last; ++d)
        days.push_back(dayLine(5, d, 2012, values));
    return days;
}
