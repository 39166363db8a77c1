// The NASA POWER reader: its header's units and fill value, the parameters taken, and the days.
#include "import/nasa_power.h"

#include "core/dates.h"
#include "core/number_forms.h"
#include "import/estimates.h"
#include "import/value_checks.h"

#include <cmath>
#include <map>
#include <optional>
#include <sstream>

namespace sorrelby {

namespace {

// Turns a NASA POWER file into a station record in one forward pass over file.lines. The header
// must be read first, since it gives the fill value and the units from which readColumns chooses a
// conversion for each column. Each later line is then parsed, dated, tested against the period and
// for repetition, and only then converted into the record's day. Whatever breaks the layout ends
// in a SourceFileError thrown by lineFault, so no partly read record is returned.
[[noreturn]] void lineFault(const SourceFile& file, long line, const std::string& why)
{
    throw SourceFileError(
        "cannot read " + quote(file.shownName) + ": line " + std::to_string(line) + ": " + why);
}

// Blames the line that next() gave last, so it must be called before another line is read.
[[noreturn]] void lineFault(const SourceFile& file, const std::string& why)
{
    lineFault(file, file.lines.lineNumber(), why);
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Parses the first word after position at, so text after the number is ignored: from "latitude
// 41.5 longitude -93.6" with at behind "latitude" it gives 41.5.
double numberAfter(const SourceFile& file, const std::string& line, std::size_t at, const char* what)
{
    std::istringstream words(line.substr(at));
    std::string word;
    words >> word;
    double value = 0;
    if (!parseReal(word, value))
        lineFault(file, quote(word) + " is not " + what);
    return value;
}

/// The elevation of "elevation from MERRA-2: ... = 391.5 meters", in the one unit POWER gives it.
double elevationAfter(const SourceFile& file, const std::string& line)
{
    // The number is looked for after the last "=", as the text before it may hold digits too, such
    // as the 2 of MERRA-2. The caller has made sure that there is an "=".
    std::istringstream words(line.substr(line.rfind('=') + 1));
    std::string number, unit;
    words >> number >> unit;
    double value = 0;
    if (!parseReal(number, value))
        lineFault(file, quote(number) + " is not an elevation");
    // A number with no unit after it is accepted as meters.
    if (!unit.empty() && unit != "meters" && unit != "m")
        lineFault(file, "the elevation's unit " + quoteToken(unit) + " is not meters");
    return value;
}

/// Where a parameter goes and the factor and offset that take its unit to the file's.
struct Conversion {
    int column;
    double factor = 1, offset = 0;
    double windHeight = 0; ///< metres above ground of a wind speed, 0 for the other columns
};

/// A parameter's unit as the header states it, and the header line that does.
struct StatedUnit {
    std::string unit;
    long line = 0;
};

// Asked before a column's unit is looked up, so a column that is not taken may have an unknown
// unit or none. A name added here needs its branch in conversionOf, which otherwise gives column
// -1 and the values are dropped.
bool takenParameter(const std::string& parameter)
{
    for (const char* name : { "T2M_MAX", "T2M_MIN", "RH2M", "WS2M", "WS10M", "WS50M", "PRECTOTCORR",
             "PRECTOT", "ALLSKY_SFC_SW_DWN" })
        if (parameter == name)
            return true;
    return false;
}

/// The conversion of a parameter taken; a unit not known here is refused, never read as another.
Conversion conversionOf(const SourceFile& file, const std::string& parameter, const StatedUnit& stated)
{
    const std::string& unit = stated.unit;
    // Names the header line that stated the unit, because by now the reader has moved on to the
    // column line. The return type lets the call stand where a Conversion is expected, though it
    // always throws.
    auto refuse = [&]() -> Conversion {
        lineFault(file, stated.line,
            "the unit " + quote(unit) + " of " + parameter + " is not one this import converts");
    };
    if (parameter == "T2M_MAX" || parameter == "T2M_MIN") {
        const int column = parameter == "T2M_MAX" ? tmaxValue : tminValue;
        if (unit == "C")
            return { column };
        if (unit == "K")
            return { column, 1, -273.15 };
        // The offset is 32 degrees already scaled: 50 F gives 27.78 - 17.78 = 10 C.
        if (unit == "F")
            return { column, 5.0 / 9, -32 * 5.0 / 9 };
        return refuse();
    }
    if (parameter == "RH2M")
        return unit == "%" ? Conversion { rhValue } : refuse();
    if (parameter == "WS2M" || parameter == "WS10M" || parameter == "WS50M") {
        if (unit != "m/s")
            return refuse();
        // The speed keeps its measured height here; takeDay brings it to 2 m after the check.
        return { windValue, 1, 0, parameter == "WS2M" ? 2.0 : parameter == "WS10M" ? 10.0 : 50.0 };
    }
    if (parameter == "PRECTOTCORR" || parameter == "PRECTOT")
        return unit == "mm/day" || unit == "mm day-1" ? Conversion { precipitationValue } : refuse();
    if (parameter == "ALLSKY_SFC_SW_DWN") {
        if (unit == "MJ/m^2/day")
            return { solarValue };
        // One kWh is 3.6 MJ, so 5 kW-hr/m^2/day becomes 18 MJ/m^2/day.
        if (unit == "kW-hr/m^2/day")
            return { solarValue, 3.6 };
        // A mean flux over the 86400 seconds of a day, in MJ: 200 W/m^2 becomes 17.28 MJ/m^2/day.
        if (unit == "W/m^2")
            return { solarValue, 0.0864 };
        return refuse();
    }
    return { -1 };
}

/// What the header states: the position, the fill value for missing data and each parameter's unit.
struct PowerHeader {
    std::optional<double> latitude, longitude, fill;
    std::map<std::string, StatedUnit> units;
    bool parameters = false; ///< past the line "parameter(s):"
};

/// Takes what one header line states into header, and the elevation and kind of day into record.
void takeHeaderLine(
    const SourceFile& file, const std::string& line, PowerHeader& header, StationRecord& record)
{
    const std::string_view text = trimmed(line);
    // The branches are tried in order, and the parameter branch comes last: after "parameter(s):",
    // a line that is not blank and matches none of the others must describe a parameter.
    if (text.rfind("Location:", 0) == 0) {
        const auto lat = line.find("latitude"), lon = line.find("longitude");
        if (lat == std::string::npos || lon == std::string::npos)
            lineFault(file, "the location names no latitude and longitude");
        // The 8 and the 9 below are the lengths of the words "latitude" and "longitude".
        header.latitude = numberAfter(file, line, lat + 8, "a latitude");
        header.longitude = numberAfter(file, line, lon + 9, "a longitude");
    } else if (text.rfind("elevation", 0) == 0 && line.find('=') != std::string::npos) {
        takeElevation(record, elevationAfter(file, line));
    } else if (line.find("value for missing") != std::string::npos && line.find(':') != std::string::npos) {
        header.fill = numberAfter(file, line, line.rfind(':') + 1, "a fill value");
    } else if (text.rfind("Dates", 0) == 0) {
        if (text.ends_with("in UTC"))
            record.notes.push_back("days are UTC days");
        else if (text.ends_with("in LST"))
            record.notes.push_back("days are local solar time days");
    } else if (text.rfind("parameter(s):", 0) == 0) {
        header.parameters = true;
    } else if (header.parameters && !text.empty()) {
        // The last parentheses hold the unit, so a description may have its own before them: "X
        // Speed (mean) (m/s)" gives the name X and the unit m/s. A last "(" that is not closed
        // leaves close before open or absent and is refused.
        const auto open = text.rfind('('), close = text.rfind(')');
        const std::string name(text.substr(0, text.find_first_of(" \t")));
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            lineFault(file, "the parameter " + quote(name) + " states no unit in parentheses");
        // A parameter listed twice keeps the later unit and line.
        header.units[name]
            = { std::string(text.substr(open + 1, close - open - 1)), file.lines.lineNumber() };
    }
}

/// Reads the header from "-BEGIN HEADER-" to "-END HEADER-" into header and record (position,
/// elevation, id, name, notes).
void readHeader(const SourceFile& file, PowerHeader& header, StationRecord& record)
{
    std::string line;
    if (!file.lines.next(line) || trimmed(line) != "-BEGIN HEADER-")
        lineFault(file, "a NASA POWER file starts with \"-BEGIN HEADER-\"");
    bool ended = false;
    while (!ended && file.lines.next(line)) {
        ended = trimmed(line) == "-END HEADER-";
        if (!ended)
            takeHeaderLine(file, line, header, record);
    }
    if (!ended)
        lineFault(file, "the header has no \"-END HEADER-\"");
    const auto& latitude = header.latitude;
    const auto& longitude = header.longitude;
    // Written as the negation of the valid range so that a NaN, for which each comparison is
    // false, is refused too.
    if (!latitude || !longitude
        || !(*latitude >= -90 && *latitude <= 90 && *longitude >= -180 && *longitude <= 180))
        lineFault(file, "the header states no position on the earth");
    // Required even if no value is missing, since readNasaPower dereferences it for the days.
    if (!header.fill)
        lineFault(file, "the header states no fill value for missing data");
    record.latitude = *latitude;
    record.longitude = *longitude;
    record.id = positionId("POWER", record.latitude, record.longitude);
    record.name = "NASA POWER";
}

/// The column line: its names, its form of the date, and how each column after the date is taken.
struct PowerColumns {
    std::vector<std::string> names;
    bool dateForm = false; ///< YEAR,MO,DY rather than YEAR,DOY
    std::size_t dateColumns = 2;
    std::vector<Conversion> conversions; ///< one per column after the date; column -1 for one not taken
};

PowerColumns readColumns(const SourceFile& file, const std::map<std::string, StatedUnit>& units)
{
    PowerColumns columns;
    std::string line;
    if (!file.lines.next(line))
        lineFault(file, "the column line is missing after the header");
    std::istringstream cells(line);
    // A comma at the very end yields no further cell. Day lines are split the same way, so one
    // whose last value is empty comes out a value short and is refused by the count.
    for (std::string name; std::getline(cells, name, ',');)
        columns.names.emplace_back(trimmed(name));
    const auto& names = columns.names;
    const bool dayOfYearForm = names.size() >= 2 && names[0] == "YEAR" && names[1] == "DOY";
    columns.dateForm = names.size() >= 3 && names[0] == "YEAR" && names[1] == "MO" && names[2] == "DY";
    if (!dayOfYearForm && !columns.dateForm)
        lineFault(file, "the columns start with neither YEAR,DOY nor YEAR,MO,DY");
    columns.dateColumns = columns.dateForm ? 3 : 2;
    // The whole line is searched before a column is judged, so the preference does not depend on
    // the order of the columns.
    bool hasWindAtTwo = false, hasCorrected = false;
    for (const auto& name : names) {
        hasWindAtTwo = hasWindAtTwo || name == "WS2M";
        hasCorrected = hasCorrected || name == "PRECTOTCORR";
    }
    for (std::size_t i = columns.dateColumns; i < names.size(); ++i) {
        auto unit = units.find(names[i]);
        Conversion conversion { -1 };
        // Decided for the whole file: where WS2M is a column, a day on which it is missing does
        // not fall back to WS10M or WS50M.
        const bool passedOver = (hasWindAtTwo && (names[i] == "WS10M" || names[i] == "WS50M"))
            || (hasCorrected && names[i] == "PRECTOT");
        if (!passedOver && takenParameter(names[i])) {
            if (unit == units.end())
                lineFault(file, "the header states no unit of " + names[i]);
            conversion = conversionOf(file, names[i], unit->second);
        }
        // Columns not taken get an entry too, which keeps the indexes in step.
        columns.conversions.push_back(conversion);
    }
    return columns;
}

/// The day number of a line's date columns.
std::int32_t lineDate(const SourceFile& file, const std::vector<double>& values, bool dateForm)
{
    // Each date part is a whole number in range before it is taken as one.
    auto whole = [&](std::size_t i, int low, int high) {
        // The range test precedes the casts to int below, which are undefined for a double that
        // int cannot hold. It also turns away a NaN.
        return values[i] >= low && values[i] <= high && values[i] == std::floor(values[i]);
    };
    bool valid = whole(0, 1, 9999) && whole(1, 1, dateForm ? 12 : 366) && (!dateForm || whole(2, 1, 31));
    int year = valid ? static_cast<int>(values[0]) : 1, month = 1, day = 1;
    if (valid && dateForm) {
        month = static_cast<int>(values[1]);
        day = static_cast<int>(values[2]);
        valid = isCalendarDate(year, month, day);
    } else if (valid) {
        const int doy = static_cast<int>(values[1]);
        // 366 passes the test above in any year; here it is refused for 2021, which ends at day
        // 365.
        valid = doy <= dayOfYear(year, 12, 31);
        if (valid)
            civilFromDays(dayNumber(year, 1, 1) + doy - 1, year, month, day);
    }
    if (!valid)
        lineFault(file, "the date is not a calendar date");
    return dayNumber(year, month, day);
}

/// Takes a line's values into the record's day, converted and checked; the fill value is no value.
void takeDay(StationRecord& record, std::int32_t date, const std::vector<double>& values,
    const PowerColumns& columns, double fill)
{
    DayValues& target = record.day(date);
    for (std::size_t i = 0; i < columns.conversions.size(); ++i) {
        const Conversion& conversion = columns.conversions[i];
        const double value = values[columns.dateColumns + i];
        // Compared before conversion, because the fill value is in the file's terms: a -999 in a K
        // column would otherwise become -1272.15. Both numbers come from parseReal, so "-999" and
        // "-999.0" are equal.
        if (conversion.column < 0 || value == fill)
            continue;
        // The check sees the value in the record's unit, and a wind speed still at its measured
        // height.
        double converted
            = checkedValue(record, conversion.column, date, value * conversion.factor + conversion.offset);
        if (isMissing(converted))
            continue;
        // Height 0 marks a column that is not wind, and a speed at 2 m needs no change.
        if (conversion.windHeight > 2)
            converted = windAtTwoMetres(converted, conversion.windHeight);
        target[conversion.column] = converted;
    }
}

} // namespace

StationRecord readNasaPower(const SourceFile& file, const Period& period)
{
    StationRecord record;
    PowerHeader header;
    readHeader(file, header, record);
    const PowerColumns columns = readColumns(file, header.units);
    RepeatedRecords repeats;
    std::vector<double> values;
    std::string line;
    while (file.lines.next(line)) {
        if (trimmed(line).empty())
            continue;
        values.clear();
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            double value = 0;
            if (!parseReal(trimmed(cell), value))
                lineFault(file, quote(std::string(trimmed(cell))) + " is not a number");
            values.push_back(value);
        }
        // Must come before lineDate and takeDay, which index values by the layout of the column
        // line.
        if (values.size() != columns.names.size())
            lineFault(file,
                std::to_string(values.size()) + " values for " + std::to_string(columns.names.size())
                    + " columns");
        const std::int32_t date = lineDate(file, values, columns.dateForm);
        // Tested after parsing, so a malformed line outside the period still fails the file.
        if (!period.contains(date))
            continue;
        // Built from the file's own numbers in the taken columns, so two lines for a date that
        // differ only in another column give the same text. The comma keeps 1 and 23 apart from 12
        // and 3.
        std::string taken;
        for (std::size_t i = 0; i < columns.conversions.size(); ++i)
            if (columns.conversions[i].column >= 0)
                taken += generalForm(values[columns.dateColumns + i]) + ',';
        // Skipping takeDay here keeps a repeated line from overwriting the day's earlier values.
        if (repeats.repeated(date, std::hash<std::string> {}(taken))) {
            repeats.name(isoDate(date));
            continue;
        }
        takeDay(record, date, values, columns, *header.fill);
    }
    // Left until the last line is read, when the record holds both temperatures of its days
    // whatever the order of the columns.
    dropInvertedTemperatures(record);
    if (auto warning = repeats.warning(); !warning.empty())
        record.warnings.push_back(warning);
    return record;
}

} // namespace sorrelby
