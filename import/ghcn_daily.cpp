// The GHCN-Daily readers: the stations list's fixed columns, .dly months and CSV rows.
#include "import/ghcn_daily.h"

#include "core/dates.h"
#include "core/number_forms.h"
#include "import/estimates.h"
#include "import/value_checks.h"

#include <vector>

namespace sorrelby {

namespace {

/// The text of columns [first, last] (counted from 1), blanks trimmed at both ends.
std::string_view field(const std::string& line, std::size_t first, std::size_t last)
{
    if (line.size() < first)
        return {};
    std::string_view text(line);
    text = text.substr(first - 1, last - first + 1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void lineFault(const SourceFile& file, const std::string& why)
{
    throw SourceFileError("cannot read " + quote(file.shownName) + ": line "
        + std::to_string(file.lines.lineNumber()) + ": " + why);
}

double realField(
    const SourceFile& file, const std::string& line, std::size_t first, std::size_t last, const char* what)
{
    double value = 0;
    std::string_view text = field(line, first, last);
    if (!parseReal(text, value))
        lineFault(file, quote(std::string(text)) + " is not a " + what);
    return value;
}

int wholeField(
    const SourceFile& file, const std::string& line, std::size_t first, std::size_t last, const char* what)
{
    int value = 0;
    std::string_view text = field(line, first, last);
    if (!parseWhole(text, value))
        lineFault(file, quote(std::string(text)) + " is not " + what);
    return value;
}

constexpr std::size_t dlyLineLength = 269;

} // namespace

std::map<std::string, GhcnStation> readGhcnStations(const SourceFile& file, const Selection& selection)
{
    std::map<std::string, GhcnStation> stations;
    std::string line;
    while (file.lines.next(line)) {
        if (line.empty())
            continue;
        if (line.size() < 37)
            lineFault(file, "it ends before the elevation (column 37)");
        GhcnStation station;
        station.latitude = realField(file, line, 13, 20, "latitude");
        station.longitude = realField(file, line, 22, 30, "longitude");
        const double elevation = realField(file, line, 32, 37, "elevation");
        if (!(station.latitude >= -90 && station.latitude <= 90 && station.longitude >= -180
                && station.longitude <= 180))
            lineFault(file, "the position lies outside the earth's range");
        if (elevation != -999.9)
            station.elevation = elevation;
        station.name = std::string(field(line, 42, 71));
        const std::string id(field(line, 1, 11));
        if (!isStationId(id))
            lineFault(file, quote(id) + " is no station id (letters, digits, \"_\" and \"-\")");
        if (selection.selects(id, station.latitude, station.longitude))
            stations.emplace(id, std::move(station));
    }
    return stations;
}

namespace {

/// The record's column an element fills, or -1 for an element not imported. MDPR is a total of
/// several days; it is counted, never spread over them.
int elementColumn(std::string_view element)
{
    if (element == "TMAX")
        return tmaxValue;
    if (element == "TMIN")
        return tminValue;
    if (element == "PRCP" || element == "MDPR")
        return precipitationValue;
    if (element == "AWND")
        return windValue;
    return -1;
}

/// What one GHCN-Daily file's reading keeps from line to line.
struct GhcnReading {
    const SourceFile& file;
    const std::map<std::string, GhcnStation>& stations;
    const Period& period;
    StationRecord record;
    RepeatedRecords repeats;
};

/// Puts one day's value of an element into the record by the rules both forms share: the value
/// is in the element's tenths, -9999 is missing, a quality flag drops it, a trace is 0, and a
/// value outside the physical bounds is dropped.
void addValue(GhcnReading& reading, std::string_view element, std::int32_t day, int value, char measurement,
    char quality)
{
    const int column = elementColumn(element);
    if (value == -9999 || column < 0 || !reading.period.contains(day))
        return;
    StationRecord& record = reading.record;
    ColumnCounts& counts = record.counts[column];
    if (quality != ' ') {
        ++counts.dropped;
        return;
    }
    if (element == "MDPR") {
        ++counts.multiDay;
        return;
    }
    double converted = value / 10.0;
    if (column == precipitationValue && measurement == 'T')
        converted = 0;
    converted = checkedValue(record, column, day, converted);
    if (isMissing(converted))
        return;
    if (column == windValue)
        converted = windAtTwoMetres(converted, 10);
    record.day(day)[column] = converted;
}

/// The place of an imported element in the keys of repeated records.
std::int64_t elementKey(std::string_view element)
{
    for (std::int64_t i = 0; const char* name : { "TMAX", "TMIN", "PRCP", "MDPR", "AWND" }) {
        if (element == name)
            return i;
        ++i;
    }
    return -1;
}

/// Takes the station of a file's first line, or of each further line, where it must be the same.
/// False when the first station is not among stations.
bool takeStation(const SourceFile& file, StationRecord& record, const std::string& id,
    const std::map<std::string, GhcnStation>& stations)
{
    if (!record.id.empty()) {
        if (id != record.id)
            lineFault(file, "the station " + quote(id) + " follows " + quote(record.id) + " in one file");
        return true;
    }
    auto found = stations.find(id);
    if (found == stations.end())
        return false;
    record.id = id;
    record.name = found->second.name;
    record.latitude = found->second.latitude;
    record.longitude = found->second.longitude;
    if (!isMissing(found->second.elevation))
        takeElevation(record, found->second.elevation);
    return true;
}

/// True when a month of an element that the period needs is given again; the repeat is listed.
bool repeatedMonth(
    GhcnReading& reading, const std::string& line, const std::string& elementName, int year, int month)
{
    const std::int64_t element = elementKey(elementName);
    const std::int32_t first = dayNumber(year, month, 1);
    if (element < 0 || first > reading.period.last || first + 30 < reading.period.first)
        return false;
    const std::size_t values = std::hash<std::string_view> {}(std::string_view(line).substr(21));
    if (!reading.repeats.repeated((static_cast<std::int64_t>(year) * 12 + month) * 8 + element, values))
        return false;
    reading.repeats.name(elementName + " " + isoDate(first).substr(0, 7));
    return true;
}

/// A .dly line: a month of one element, 31 days in fixed columns.
bool readDlyLine(GhcnReading& reading, std::string& line)
{
    const SourceFile& file = reading.file;
    // Blanks at the end of a line may be lost on the way; anything shorter is cut.
    if (line.size() < dlyLineLength - 3 || line.size() > dlyLineLength)
        lineFault(file, "it is " + std::to_string(line.size()) + " characters long, not 269");
    line.resize(dlyLineLength, ' ');
    if (!takeStation(file, reading.record, std::string(field(line, 1, 11)), reading.stations))
        return false;
    const int year = wholeField(file, line, 12, 15, "a year");
    const int month = wholeField(file, line, 16, 17, "a month");
    if (!isCalendarDate(year, month, 1))
        lineFault(file,
            "month " + std::to_string(month) + " of " + std::to_string(year) + " is not a calendar month");
    const std::string element = line.substr(17, 4);
    // A repeated month is passed over whole, after its values are found readable.
    const bool repeated = repeatedMonth(reading, line, element, year, month);
    for (int day = 1; day <= 31; ++day) {
        const std::size_t at = 22 + 8 * static_cast<std::size_t>(day - 1);
        const int value = wholeField(file, line, at, at + 4, "a whole number");
        if (value == -9999 || elementColumn(element) < 0)
            continue;
        if (!isCalendarDate(year, month, day))
            lineFault(file,
                "day " + std::to_string(day) + " of " + element + " holds a value in a month of fewer days");
        if (!repeated)
            addValue(reading, element, dayNumber(year, month, day), value, line[at + 4], line[at + 5]);
    }
    return true;
}

/// A by-station CSV line: ID,YYYYMMDD,ELEMENT,DATA_VALUE,M_FLAG,Q_FLAG,S_FLAG,OBS_TIME, one day of
/// one element, with the .dly's values and flags.
bool readCsvLine(GhcnReading& reading, const std::string& line)
{
    const SourceFile& file = reading.file;
    std::vector<std::string_view> fields;
    std::string_view rest(line);
    for (;;) {
        const auto comma = rest.find(',');
        fields.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (fields.size() != 8)
        lineFault(file, "it has " + std::to_string(fields.size()) + " fields, not 8");
    if (!takeStation(file, reading.record, std::string(fields[0]), reading.stations))
        return false;
    const std::string_view date = fields[1];
    int year = 0, month = 0, day = 0;
    if (date.size() != 8 || !parseWhole(date.substr(0, 4), year) || !parseWhole(date.substr(4, 2), month)
        || !parseWhole(date.substr(6, 2), day) || !isCalendarDate(year, month, day))
        lineFault(file, quote(std::string(date)) + " is not a calendar date (YYYYMMDD)");
    int value = 0;
    if (!parseWhole(fields[3], value))
        lineFault(file, quote(std::string(fields[3])) + " is not a whole number");
    auto flag = [&](std::string_view text, const char* what) {
        if (text.size() > 1)
            lineFault(file, quote(std::string(text)) + " is not a " + what + " flag (one letter)");
        return text.empty() ? ' ' : text.front();
    };
    const char measurement = flag(fields[4], "measurement");
    const char quality = flag(fields[5], "quality");
    const std::int32_t dayNumber = sorrelby::dayNumber(year, month, day);
    const std::int64_t element = elementKey(fields[2]);
    if (element >= 0 && reading.period.contains(dayNumber)) {
        const std::size_t values = std::hash<std::string_view> {}(std::string_view(
            fields[3].data(), static_cast<std::size_t>(fields[6].data() - fields[3].data())));
        if (reading.repeats.repeated(static_cast<std::int64_t>(dayNumber) * 8 + element, values)) {
            reading.repeats.name(std::string(fields[2]) + " " + isoDate(dayNumber));
            return true;
        }
    }
    addValue(reading, fields[2], dayNumber, value, measurement, quality);
    return true;
}

} // namespace

std::optional<StationRecord> readGhcnDaily(
    const SourceFile& file, const std::map<std::string, GhcnStation>& stations, const Period& period)
{
    GhcnReading reading { file, stations, period, {}, {} };
    // A .dly line never holds a comma, so a file not named .csv is told by its first line.
    std::optional<bool> csv;
    if (endsWithNoCase(file.baseName, ".csv") || endsWithNoCase(file.baseName, ".csv.gz"))
        csv = true;
    std::string line;
    while (file.lines.next(line)) {
        if (line.empty())
            continue;
        if (!csv)
            csv = line.find(',') != std::string::npos;
        const bool known = *csv ? readCsvLine(reading, line) : readDlyLine(reading, line);
        if (!known)
            return std::nullopt;
    }
    StationRecord& record = reading.record;
    if (record.id.empty())
        return std::nullopt;
    dropInvertedTemperatures(record);
    if (auto warning = reading.repeats.warning(); !warning.empty())
        record.warnings.push_back(warning);
    return std::move(record);
}

} // namespace sorrelby
