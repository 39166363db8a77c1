// The GSOD reader: columns found by their header names; Fahrenheit, inches and knots converted.
#include "import/gsod.h"

#include "core/dates.h"
#include "core/number_forms.h"
#include "import/estimates.h"
#include "import/value_checks.h"

#include <array>
#include <vector>

namespace sorrelby {

namespace {

[[noreturn]] void lineFault(const SourceFile& file, const std::string& why)
{
    throw SourceFileError("cannot read " + quote(file.shownName) + ": line "
        + std::to_string(file.lines.lineNumber()) + ": " + why);
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// The cells of a CSV line; a cell in double quotes may hold commas and doubled quotes.
void splitCells(const SourceFile& file, const std::string& line, std::vector<std::string>& cells)
{
    cells.clear();
    std::string cell;
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"' && trimmed(cell).empty() && !wasQuoted) {
            cell.clear();
            quoted = wasQuoted = true;
        } else if (c == ',') {
            cells.push_back(trimmed(cell));
            cell.clear();
            wasQuoted = false;
        } else if (!wasQuoted || c != ' ') {
            if (wasQuoted)
                lineFault(file, "a quoted cell is followed by " + quote(std::string(1, c)));
            cell += c;
        }
    }
    if (quoted)
        lineFault(file, "a quoted cell is not closed");
    cells.push_back(trimmed(cell));
}

enum Field : int {
    stationField,
    dateField,
    latitudeField,
    longitudeField,
    elevationField,
    nameField,
    maxField,
    minField,
    dewPointField,
    windField,
    precipField,
    precipAttributeField,
    fieldCount
};
constexpr const char* fieldNames[fieldCount] = { "STATION", "DATE", "LATITUDE", "LONGITUDE", "ELEVATION",
    "NAME", "MAX", "MIN", "DEWP", "WDSP", "PRCP", "PRCP_ATTRIBUTES" };

constexpr double knot = 1852.0 / 3600; // m/s
constexpr double inch = 25.4; // mm

double fahrenheitToCelsius(double value) { return (value - 32) * 5 / 9; }

/// A day's numbers as the file gives them, with its missing markers.
struct GsodDay {
    double max, min, dewPoint, wind, precip;
    bool noRainReport; ///< PRCP attribute "I"
};

/// Takes a day's values into the record, each checked against its physical bounds.
void takeDay(StationRecord& record, std::int32_t day, const GsodDay& read)
{
    DayValues& values = record.day(day);
    auto temperature = [&](double value, int column) {
        return value == 9999.9
            ? missingValue
            : checkedValue(record, column, day, fahrenheitToCelsius(value), airTemperatureRange);
    };
    values[tmaxValue] = temperature(read.max, tmaxValue);
    values[tminValue] = temperature(read.min, tminValue);
    // The dew point is an air temperature too; one outside those bounds drops the day's RH.
    const double dewPoint = temperature(read.dewPoint, rhValue);
    if (!isMissing(dewPoint) && !isMissing(values[tmaxValue]) && !isMissing(values[tminValue]))
        values[rhValue] = humidityFromVapourPressure(
            values[tmaxValue], values[tminValue], saturationVapourPressure(dewPoint));
    if (read.wind != 999.9)
        values[windValue] = checkedValue(record, windValue, day, read.wind * knot);
    if (!isMissing(values[windValue]))
        values[windValue] = windAtTwoMetres(values[windValue], 10);
    // "I": the station sent no report of its rainfall that day, which is not a dry day.
    if (read.precip != 99.99 && !read.noRainReport)
        values[precipitationValue] = checkedValue(record, precipitationValue, day, read.precip * inch);
}

/// One row of the file, its cells found by the positions of the column names.
struct GsodRow {
    const SourceFile& file;
    std::vector<std::string> cells;
    std::array<std::size_t, fieldCount> at {};

    const std::string& cell(Field field) const { return cells[at[static_cast<std::size_t>(field)]]; }
    double number(Field field) const
    {
        double value = 0;
        if (!parseReal(cell(field), value))
            lineFault(
                file, std::string(fieldNames[field]) + " " + quoteToken(cell(field)) + " is not a number");
        return value;
    }
};

/// Reads the column names of line 1 into row.at.
void readColumnNames(GsodRow& row)
{
    std::string line;
    if (!row.file.lines.next(line))
        lineFault(row.file, "the file is empty; a GSOD file starts with its column names");
    splitCells(row.file, line, row.cells);
    for (int field = 0; field < fieldCount; ++field) {
        std::size_t i = 0;
        while (i < row.cells.size() && row.cells[i] != fieldNames[field])
            ++i;
        if (i == row.cells.size())
            lineFault(row.file, std::string("the column names hold no \"") + fieldNames[field] + "\"");
        row.at[static_cast<std::size_t>(field)] = i;
    }
}

/// Takes the station's id, position, elevation and name from its first row; false when the
/// selection leaves it out.
bool takeStation(const GsodRow& row, StationRecord& record, const Selection& selection)
{
    record.id = row.cell(stationField);
    if (!isStationId(record.id))
        lineFault(row.file, quoteToken(record.id) + " is no station id (letters, digits, \"_\" and \"-\")");
    record.latitude = row.number(latitudeField);
    record.longitude = row.number(longitudeField);
    if (!(record.latitude >= -90 && record.latitude <= 90 && record.longitude >= -180
            && record.longitude <= 180))
        lineFault(row.file, "the position lies outside the earth's range");
    if (!selection.selects(record.id, record.latitude, record.longitude))
        return false;
    if (!row.cell(elevationField).empty())
        takeElevation(record, row.number(elevationField));
    record.name = row.cell(nameField);
    record.notes.push_back("days are UTC days");
    record.notes.push_back("RH from DEWP");
    return true;
}

/// The row's day number, from its date YYYY-MM-DD.
std::int32_t rowDay(const GsodRow& row)
{
    const std::string& date = row.cell(dateField);
    int year = 0, month = 0, day = 0;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !parseWhole(date.substr(0, 4), year)
        || !parseWhole(date.substr(5, 2), month) || !parseWhole(date.substr(8, 2), day)
        || !isCalendarDate(year, month, day))
        lineFault(row.file, "the date " + quoteToken(date) + " is not a calendar date YYYY-MM-DD");
    return dayNumber(year, month, day);
}

} // namespace

std::optional<StationRecord> readGsod(
    const SourceFile& file, const Selection& selection, const Period& period)
{
    GsodRow row { file, {}, {} };
    readColumnNames(row);
    const std::size_t columns = row.cells.size();
    StationRecord record;
    RepeatedRecords repeats;
    bool first = true;
    std::string line;
    while (file.lines.next(line)) {
        if (trimmed(line).empty())
            continue;
        splitCells(file, line, row.cells);
        if (row.cells.size() != columns)
            lineFault(file,
                std::to_string(row.cells.size()) + " cells for " + std::to_string(columns) + " column names");
        if (first) {
            first = false;
            if (!takeStation(row, record, selection))
                return std::nullopt;
        } else if (row.cell(stationField) != record.id) {
            lineFault(file,
                "the station " + quoteToken(row.cell(stationField)) + " follows " + quote(record.id)
                    + " in one file");
        }
        const std::int32_t dayNumber = rowDay(row);
        if (!period.contains(dayNumber))
            continue;
        // Every number is read before a repeated day is passed over, so that a damaged one is said.
        const double tmax = row.number(maxField), tmin = row.number(minField);
        const double dewPoint = row.number(dewPointField), wind = row.number(windField);
        const double precip = row.number(precipField);
        std::string taken;
        for (Field field :
            { maxField, minField, dewPointField, windField, precipField, precipAttributeField })
            taken += row.cell(field) + ',';
        if (repeats.repeated(dayNumber, std::hash<std::string> {}(taken))) {
            repeats.name(isoDate(dayNumber));
            continue;
        }
        takeDay(
            record, dayNumber, { tmax, tmin, dewPoint, wind, precip, row.cell(precipAttributeField) == "I" });
    }
    if (first)
        return std::nullopt;
    dropInvertedTemperatures(record);
    if (auto warning = repeats.warning(); !warning.empty())
        record.warnings.push_back(warning);
    return record;
}

} // namespace sorrelby
