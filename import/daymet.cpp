// The Daymet reader: the header's position and elevation, the columns, and the days.
#include "import/daymet.h"

#include "core/dates.h"
#include "core/number_forms.h"
#include "import/estimates.h"
#include "import/value_checks.h"

#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

namespace sorrelby {

namespace {

[[noreturn]] void lineFault(const SourceFile& file, const std::string& why)
{
    throw SourceFileError("cannot read " + quote(file.shownName) + ": line "
        + std::to_string(file.lines.lineNumber()) + ": " + why);
}

/// The number after the word, as in "Latitude: 36.0133  Longitude: -84.2625".
std::optional<double> numberAfter(const SourceFile& file, const std::string& line, const std::string& word)
{
    const auto at = line.find(word);
    if (at == std::string::npos)
        return std::nullopt;
    std::istringstream words(line.substr(at + word.size()));
    std::string text;
    words >> text;
    double value = 0;
    if (!parseReal(text, value))
        lineFault(file, quoteToken(text) + " after " + quote(word) + " is not a number");
    return value;
}

/// The elevation of "Elevation: 279 meters", in the one unit Daymet gives it.
double elevationOf(const SourceFile& file, const std::string& line)
{
    std::istringstream words(line.substr(std::string_view("Elevation:").size()));
    std::string number, unit;
    words >> number >> unit;
    double value = 0;
    if (!parseReal(number, value))
        lineFault(file, quoteToken(number) + " after \"Elevation:\" is not a number");
    if (!unit.empty() && unit != "meters" && unit != "m")
        lineFault(file, "the elevation's unit " + quoteToken(unit) + " is not meters");
    return value;
}

enum Variable : int {
    yearVariable,
    ydayVariable,
    daylVariable,
    prcpVariable,
    sradVariable,
    tmaxVariable,
    tminVariable,
    vpVariable,
    variableCount
};
constexpr const char* variableNames[variableCount]
    = { "year", "yday", "dayl", "prcp", "srad", "tmax", "tmin", "vp" };
/// The unit each variable must be given in, as the column line names it.
constexpr const char* variableUnits[variableCount]
    = { "", "", "(s)", "(mm/day)", "(W/m^2)", "(deg c)", "(deg c)", "(Pa)" };

/// The texts of the values a day line gives the record, to tell a repeated day's values apart.
std::string takenText(const std::vector<double>& values, const std::array<int, variableCount>& at)
{
    std::string text;
    for (int i : at)
        text += i < 0 ? std::string(",") : generalForm(values[static_cast<std::size_t>(i)]) + ",";
    return text;
}

/// Reads the header lines into record (position, elevation, id, name) up to the column line, which
/// it leaves in line.
void readHeader(const SourceFile& file, StationRecord& record, std::string& line)
{
    std::optional<double> latitude, longitude;
    bool columnLine = false;
    while (file.lines.next(line)) {
        if (line.rfind("year,", 0) == 0) {
            columnLine = true;
            break;
        }
        if (auto value = numberAfter(file, line, "Latitude:"))
            latitude = value;
        if (auto value = numberAfter(file, line, "Longitude:"))
            longitude = value;
        if (line.rfind("Elevation:", 0) == 0)
            takeElevation(record, elevationOf(file, line));
    }
    if (!columnLine)
        lineFault(file, "no column line starting \"year,\" follows the header");
    if (!latitude || !longitude
        || !(*latitude >= -90 && *latitude <= 90 && *longitude >= -180 && *longitude <= 180))
        lineFault(file, "the header states no position on the earth");
    record.latitude = *latitude;
    record.longitude = *longitude;
    record.id = positionId("DAYMET", record.latitude, record.longitude);
    record.name = "Daymet";
    record.notes.push_back("RH from vp; solar from srad x dayl");
}

/// Where each variable stands among the names of the column line, -1 for one it lacks; each unit
/// must be the one expected, and year and yday must be there.
std::array<int, variableCount> variablePositions(
    const SourceFile& file, const std::string& line, std::vector<std::string>& names)
{
    std::array<int, variableCount> at;
    at.fill(-1);
    std::istringstream columns(line);
    for (std::string name; std::getline(columns, name, ',');)
        names.push_back(name);
    for (int v = 0; v < variableCount; ++v) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            const std::string word = name.substr(0, name.find(' '));
            if (word != variableNames[v])
                continue;
            const std::string unit = name.size() > word.size() ? name.substr(word.size() + 1) : "";
            if (unit != variableUnits[v])
                lineFault(file, "the unit of " + quote(name) + " is not " + quote(variableUnits[v]));
            at[static_cast<std::size_t>(v)] = static_cast<int>(i);
        }
        if (at[static_cast<std::size_t>(v)] < 0 && v <= ydayVariable)
            lineFault(file, "the columns start with no year and yday");
    }
    return at;
}

/// One day line's values by variable; missing where the line has no such column or gives -9999,
/// Daymet's mark of no value.
struct DaymetDay {
    const std::vector<double>& values;
    const std::array<int, variableCount>& at;

    double operator()(Variable v) const
    {
        const int i = at[static_cast<std::size_t>(v)];
        return i < 0 || values[static_cast<std::size_t>(i)] == -9999 ? missingValue
                                                                     : values[static_cast<std::size_t>(i)];
    }
};

/// Takes a day line's values into the record's day, each checked against its physical bounds.
void takeDay(StationRecord& record, std::int32_t date, const DaymetDay& value, bool solar)
{
    auto checked
        = [&](int column, double v) { return isMissing(v) ? v : checkedValue(record, column, date, v); };
    DayValues& day = record.day(date);
    day[tmaxValue] = checked(tmaxValue, value(tmaxVariable));
    day[tminValue] = checked(tminValue, value(tminVariable));
    day[precipitationValue] = checked(precipitationValue, value(prcpVariable));
    if (solar && !isMissing(value(sradVariable)) && !isMissing(value(daylVariable)))
        day[solarValue] = checked(solarValue, value(sradVariable) * value(daylVariable) / 1e6);
    // The vapour pressure of air within the temperature records: from 0 to saturation at the highest.
    const double vapourPressure = isMissing(value(vpVariable))
        ? missingValue
        : checkedValue(record, rhValue, date, value(vpVariable) / 1000,
            { 0, saturationVapourPressure(airTemperatureRange.highest) });
    if (!isMissing(vapourPressure) && !isMissing(day[tmaxValue]) && !isMissing(day[tminValue]))
        day[rhValue] = humidityFromVapourPressure(day[tmaxValue], day[tminValue], vapourPressure);
}

/// The day number of a line's year and yday.
std::int32_t lineDate(const SourceFile& file, const DaymetDay& value)
{
    const double yearValue = value(yearVariable), ydayValue = value(ydayVariable);
    if (!(yearValue >= 1 && yearValue <= 9999 && yearValue == std::floor(yearValue) && ydayValue >= 1
            && ydayValue <= 365 && ydayValue == std::floor(ydayValue)))
        lineFault(file, "the year and yday are not a year and a day 1 to 365");
    return dayNumber(static_cast<int>(yearValue), 1, 1) + static_cast<int>(ydayValue) - 1;
}

} // namespace

StationRecord readDaymet(const SourceFile& file, const Period& period)
{
    StationRecord record;
    std::string line;
    readHeader(file, record, line);
    std::vector<std::string> names;
    const std::array<int, variableCount> at = variablePositions(file, line, names);
    const bool solar = at[daylVariable] >= 0 && at[sradVariable] >= 0;
    RepeatedRecords repeats;
    std::vector<double> values;
    const DaymetDay value { values, at };
    while (file.lines.next(line)) {
        if (line.empty())
            continue;
        values.clear();
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            double number = 0;
            if (!parseReal(cell, number))
                lineFault(file, quoteToken(cell) + " is not a number");
            values.push_back(number);
        }
        if (values.size() != names.size())
            lineFault(file,
                std::to_string(values.size()) + " values for " + std::to_string(names.size()) + " columns");
        const std::int32_t date = lineDate(file, value);
        // Day 365 of a leap year is 30 December; the 31st follows it in no file.
        int year, month, day;
        civilFromDays(date, year, month, day);
        const std::int32_t leftOut = dayNumber(year, 12, 31);
        if (value(ydayVariable) == 365 && date != leftOut && period.contains(leftOut)) {
            record.day(leftOut);
            record.leftOut.push_back(leftOut);
        }
        if (!period.contains(date))
            continue;
        if (repeats.repeated(date, std::hash<std::string> {}(takenText(values, at)))) {
            repeats.name(isoDate(date));
            continue;
        }
        takeDay(record, date, value, solar);
    }
    dropInvertedTemperatures(record);
    if (auto warning = repeats.warning(); !warning.empty())
        record.warnings.push_back(warning);
    return record;
}

} // namespace sorrelby
