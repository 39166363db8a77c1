#include "import/ghcn_daily.h"

#include "core/dates.h"
#include "core/number_forms.h"
#include "import/estimates.h"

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

std::optional<StationRecord> readGhcnDaily(
    const SourceFile& file, const std::map<std::string, GhcnStation>& stations, const Period& period)
{
    StationRecord record;
    const GhcnStation* station = nullptr;
    std::string line;
    while (file.lines.next(line)) {
        if (line.empty())
            continue;
        // Blanks at the end of a line may be lost on the way; anything shorter is cut.
        if (line.size() < dlyLineLength - 3 || line.size() > dlyLineLength)
            lineFault(file, "it is " + std::to_string(line.size()) + " characters long, not 269");
        line.resize(dlyLineLength, ' ');
        const std::string id(field(line, 1, 11));
        if (!station) {
            auto found = stations.find(id);
            if (found == stations.end())
                return std::nullopt;
            station = &found->second;
            record.id = id;
            record.name = station->name;
            record.latitude = station->latitude;
            record.longitude = station->longitude;
            record.elevation = station->elevation;
        } else if (id != record.id) {
            lineFault(file, "the station " + quote(id) + " follows " + quote(record.id) + " in one file");
        }
        const int year = wholeField(file, line, 12, 15, "a year");
        const int month = wholeField(file, line, 16, 17, "a month");
        if (!isCalendarDate(year, month, 1))
            lineFault(file,
                "month " + std::to_string(month) + " of " + std::to_string(year)
                    + " is not a calendar month");
        const std::string element = line.substr(17, 4);
        int column = -1;
        if (element == "TMAX")
            column = tmaxColumn;
        else if (element == "TMIN")
            column = tminColumn;
        else if (element == "PRCP" || element == "MDPR")
            column = precipColumn;
        else if (element == "AWND")
            column = windColumn;
        for (int day = 1; day <= 31; ++day) {
            const std::size_t at = 22 + 8 * static_cast<std::size_t>(day - 1);
            const int value = wholeField(file, line, at, at + 4, "a whole number");
            if (value == -9999 || column < 0)
                continue;
            if (!isCalendarDate(year, month, day))
                lineFault(file,
                    "day " + std::to_string(day) + " of " + element
                        + " holds a value in a month of fewer days");
            const std::int32_t dayNumber = sorrelby::dayNumber(year, month, day);
            if (!period.contains(dayNumber))
                continue;
            const char measurement = line[at + 4], quality = line[at + 5];
            ColumnCounts& counts = record.counts[column];
            if (quality != ' ') {
                ++counts.dropped;
                continue;
            }
            if (element == "MDPR") {
                ++counts.multiDay;
                continue;
            }
            double converted = value / 10.0;
            if (column == precipColumn && measurement == 'T')
                converted = 0;
            else if (column == windColumn)
                converted = windAtTwoMetres(converted, 10);
            record.day(dayNumber)[column] = converted;
        }
    }
    if (!station)
        return std::nullopt;
    return record;
}

} // namespace sorrelby
