// The station checker: each file's header, dates and values as a run reads them, then the folders.
#include "engine/check/station_check.h"

#include "core/dates.h"
#include "core/day_values.h"
#include "core/errors.h"
#include "core/folder_form.h"
#include "core/number_forms.h"
#include "core/physical_bounds.h"
#include "engine/field/rainfall.h"
#include "engine/field/run_context.h"
#include "engine/field/station_selection.h"
#include "engine/files/csv_field.h"
#include "engine/files/output_file.h"
#include "engine/stations/short_numbers.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <tuple>
#include <utility>

namespace sorrelby {

// Checks station files line by line and hands what it finds to a sink as StationFinding records,
// while a StationSummary per file gathers the counts, the first and last day and the reason a
// record ended. A file's header comes first, because it settles how many values a day line holds
// and the radiation bounds of its place; the day lines are then read against that state. Once the
// files of all folders are done, their summaries are compared for shared positions and for records
// without a common day. Findings end up in a list or as rows of a CSV file.
const char* severityText(FindingSeverity severity)
{
    return severity == FindingSeverity::error ? "error" : "warning";
}

const char* headerUseText(HeaderUse use)
{
    switch (use) {
    case HeaderUse::used:
        return "used";
    case HeaderUse::skipped:
        return "skipped";
    case HeaderUse::fails:
        return "fails";
    }
    // Reached only by a value outside the enumerators; without it control would run off the end of
    // a function that returns a value.
    return "";
}

int FolderCheck::errors() const
{
    // Counts the kept list on each call. A check that was given its own sink leaves this list
    // empty, and its counts are then found in the stations' summaries.
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
        [](const auto& f) { return f.severity == FindingSeverity::error; }));
}

int FolderCheck::warnings() const { return static_cast<int>(findings.size()) - errors(); }

FindingsCsvWriter::FindingsCsvWriter(std::string path)
    : m_file(std::move(path))
{
    m_file.keepTargetMode();
    // The heading is written at construction, so a check without findings still gives a file with
    // its column names.
    m_file.writeLine("folder,station,line,date,check,value,severity");
}

void FindingsCsvWriter::add(const StationFinding& f)
{
    std::string& row = m_file.buffer();
    appendCsvField(row, f.folder);
    row += ',';
    appendCsvField(row, f.station);
    row += ',';
    if (f.line > 0)
        appendWhole(row, f.line);
    row += ',';
    appendCsvField(row, f.date);
    row += ',';
    appendCsvField(row, f.check);
    row += ',';
    appendCsvField(row, f.value);
    row += ',';
    row += severityText(f.severity);
    row += "\r\n";
    m_file.flushIfFull();
}

void writeFindingsCsv(const FolderCheck& check, const std::string& path, const OutputInputs& checked)
{
    // The path is checked before a writer exists for it, and commit is reached only after the last
    // row; an exception on the way leaves it uncalled.
    checkOutput("", path, checked);
    FindingsCsvWriter csv(path);
    for (const auto& f : check.findings)
        csv.add(f);
    csv.commit();
}

double clearSkyRadiation(double latitude, int dayOfYear, double elevation)
{
    // Extraterrestrial radiation from the solar constant, the earth-sun distance and the sunset hour angle.
    constexpr double pi = 3.14159265358979323846;
    constexpr double solarConstant = 0.0820; // MJ/m2 per minute
    double phi = latitude * pi / 180;
    double angle = 2 * pi * dayOfYear / 365;
    // About 1.033 at the turn of the year and 0.967 in early July.
    double inverseDistance = 1 + 0.033 * std::cos(angle);
    // In radians. On day 172 the angle is 2.961, the sine of 2.961 - 1.39 is about 1, and the
    // declination peaks at 0.409, or 23.4 degrees.
    double declination = 0.409 * std::sin(angle - 1.39);
    // Near the poles around midsummer and midwinter the product leaves -1 to 1, where acos gives
    // no number. Held at -1 it gives a sunset angle of pi, the sun up all day; held at 1 it gives
    // 0, no sun at all.
    double x = std::clamp(-std::tan(phi) * std::tan(declination), -1.0, 1.0);
    double sunset = std::acos(x);
    double extraterrestrial = 24 * 60 / pi * solarConstant * inverseDistance
        * (sunset * std::sin(phi) * std::sin(declination)
            + std::cos(phi) * std::cos(declination) * std::sin(sunset));
    // The share that reaches the ground under a clear sky grows with height: 0.75 at sea level,
    // 0.75 + 0.02 = 0.77 at 1000 m. The lower limit keeps rounding or a far negative elevation
    // from giving a bound below 0.
    return std::max(0.0, (0.75 + 2e-5 * elevation) * extraterrestrial);
}

namespace {

// Built from dayValues at compile time, so the names in findings follow the order of the day
// line's values.
constexpr std::array<const char*, dayValueCount> weatherColumns = [] {
    std::array<const char*, dayValueCount> labels {};
    for (int k = 0; k < dayValueCount; ++k)
        labels[static_cast<std::size_t>(k)] = dayValues[k].label;
    return labels;
}();
// This layout and the plain one both end in the precipitation and the second depth;
// checkRainfallValues counts back from the end to find them.
constexpr const char* tHighColumns[4] = { "value 5", "value 6", "Precip", "second depth" };
constexpr const char* plainColumns[2] = { "Precip", "second depth" };

// checkWeatherValues looks up dailyValueRanges with the day line's own indices, so a differing
// order would hold values to another quantity's range.
static_assert(solarValue == solarValueIndex, "the bounds follow the day line's order");

// Pyranometers read a few percent over the clear-sky bound at the edge of clouds, and the files
// round; only more than that is a fault.
constexpr double clearSkyAllowance = 1.05;

// Values that loggers and archives write for a missing reading.
bool isSentinel(double value)
{
    if (value > -99 && value < 999) // every marker lies outside, and nearly every reading inside
        return false;
    // Compared without tolerance: -99.9 is a marker, -99.95 is a reading. The shortcut above
    // leaves out -99 and 999 themselves, so both still reach this table.
    static constexpr double sentinels[]
        = { -99, -99.9, -99.99, -999, -999.9, -9999, -9999.9, 999, 999.9, 9999 };
    for (double s : sentinels)
        if (value == s)
            return true;
    return false;
}

std::string valueText(const char* column, double value)
{
    return std::string(column) + " " + generalForm(value);
}

std::string lineText(std::int64_t line) { return "line " + std::to_string(line); }

// dateText(date), appended.
void appendDate(std::string& out, const StationDate& date)
{
    appendWhole(out, date.month);
    out += '/';
    appendWhole(out, date.day);
    out += '/';
    appendWhole(out, date.year);
}

// valueText(column, value), appended.
void appendValue(std::string& out, const char* column, double value)
{
    out += column;
    out += ' ';
    out += generalForm(value);
}

/// Keeps the findings in a list.
class FindingList final : public FindingSink {
public:
    explicit FindingList(std::deque<StationFinding>& findings)
        : m_findings(findings)
    {
    }
    void add(const StationFinding& finding) override { m_findings.push_back(finding); }

private:
    // The caller's list, which has to outlive this sink.
    std::deque<StationFinding>& m_findings;
};

/// The reading of one station file's data lines with a run's rules, and the checks on each line.
class FileChecker {
public:
    FileChecker(StationSummary& summary, FindingSink& findings, std::string path)
        : m_summary(summary)
        , m_findings(findings)
        , m_path(std::move(path))
    {
        // Taken once for the whole file, so the caller fills in the summary's folder and station
        // before making the checker.
        m_finding.folder = m_summary.folder;
        m_finding.station = m_summary.station;
    }

    void add(std::int64_t line, std::string_view date, const char* check, std::string_view value,
        FindingSeverity severity = FindingSeverity::warning)
    {
        // Each field that varies is set again, since the same m_finding serves every finding of
        // the file and still holds the text of the one before.
        m_finding.line = line;
        m_finding.date.assign(date);
        m_finding.check = check;
        m_finding.value.assign(value);
        m_finding.severity = severity;
        handOn();
    }

    // The findings of the day lines build their texts in place in the one finding that is
    // handed on each time, so they take no allocation of their own.
    std::string& startFinding(std::int64_t line, const StationDate& date, const char* check)
    {
        m_finding.line = line;
        m_finding.date.clear();
        appendDate(m_finding.date, date);
        m_finding.check = check;
        m_finding.value.clear();
        m_finding.severity = FindingSeverity::warning;
        // The caller appends its text to this emptied string and then calls handOn. Until that
        // call nothing is reported or counted, and starting another finding in between would
        // overwrite this one.
        return m_finding.value;
    }
    void handOn()
    {
        // The sink sees m_finding itself, which the next finding overwrites, so a sink that keeps
        // findings has to copy them, as FindingList does. Counting beside the call keeps the
        // summary in step with what was handed on.
        m_findings.add(m_finding);
        if (m_finding.severity == FindingSeverity::error)
            ++m_summary.errors;
        else
            ++m_summary.warnings;
    }

    // Comes before dataLines, which depends on the value count, column names and bounds set here.
    // When it leaves the file as skipped, those may be unset and the day lines must not be read.
    void header(bool rainfallFolder, const std::string& weatherFolder);
    void dataLines();
    /// The day number of a line's date, with the day of the year; none, after its finding, when the
    /// date is no calendar date (first: on the first day line).
    std::optional<std::int32_t> calendarDay(const StationDate& date, std::int64_t line, bool first);

private:
    // Appends the tokens of the line just read to m_tokens, up to the values a day line needs.
    void takeTokens(std::size_t from)
    {
        std::size_t p = from;
        const std::size_t end = m_line.size();
        while (m_tokens.size() < m_needed) {
            // Any byte up to the space separates tokens, tabs and line breaks included. The cast
            // matters where char is signed: bytes from 128 up would turn negative and pass for
            // separators.
            while (p < end && static_cast<unsigned char>(m_line[p]) < 33)
                ++p;
            if (p == end)
                return;
            std::size_t start = p;
            while (p < end && static_cast<unsigned char>(m_line[p]) >= 33)
                ++p;
            // Offsets rather than views, because joining on a following line may move m_line's
            // text and leave views pointing at freed memory.
            m_tokens.emplace_back(start, p - start);
        }
    }
    bool wholeToken(std::size_t i, int& value) const
    {
        const char* p = m_line.data() + m_tokens[i].first;
        // A refusal by the quick parser is not final: parseWhole then judges the token on its own,
        // and its answer decides.
        return detail::parseShortWhole(p, m_line.data() + m_line.size(), value)
            || parseWhole(token(i), value);
    }
    bool realToken(std::size_t i, double& value) const
    {
        const char* p = m_line.data() + m_tokens[i].first;
        return detail::parseShortReal(p, m_line.data() + m_line.size(), value) || parseReal(token(i), value);
    }
    void endRecord(StationReader::Position at, std::string reason)
    {
        m_summary.endReason = std::move(reason);
        m_summary.endLine = at.line;
        // Counted from the position given, so a record of 10000 bytes that ends at a line starting
        // at 9400 has 600 unread. The file size is 0 when it could not be had, and the limit keeps
        // the result from going negative.
        m_summary.unreadBytes = std::max<std::int64_t>(0, m_summary.fileBytes - at.offset);
    }
    /// A line the record ends at: its finding, an error when the station fails by it (the run
    /// would not take the station), else a warning.
    void endRecordAt(StationReader::Position at, const char* check, const std::string& reason, bool fails)
    {
        add(at.line, "", check, reason, fails ? FindingSeverity::error : FindingSeverity::warning);
        endRecord(at, reason);
        // Otherwise the days before this line still stand, and the use of the station is left as
        // it was.
        if (fails) {
            m_summary.use = HeaderUse::fails;
            m_summary.useReason = reason;
        }
    }
    bool readLineTheLongWay(
        StationReader& reader, StationReader::Position start, bool first, int* wholes, double* reals);
    void checkDates(std::int32_t day, std::int64_t line, const StationDate& date);
    void checkWeatherValues(const double* values, std::int64_t line, const StationDate& date);
    void checkRainfallValues(const double* values, std::int64_t line, const StationDate& date);
    void outsideBounds(std::int64_t line, const StationDate& date, const char* column, double value,
        const PhysicalRange& range);
    void stuck(int column, double value, bool counts, std::int64_t line, const StationDate& date);
    void closeRuns();

    StationSummary& m_summary;
    FindingSink& m_findings;
    StationFinding m_finding;
    std::string m_path;
    int m_realCount = 8; // 8 for the weather kind, 4 for "T-High", 2 for plain
    // One of the three tables of column names; entry k names the value k of a day line.
    const char* const* m_columns = weatherColumns.data();
    // The four whole numbers that open a day line plus m_realCount: 12, 8 or 6. The header sets
    // both together.
    std::size_t m_needed = 12;
    // Stays 0 for a rainfall folder's file and for an elevation that is missing or unreadable; the
    // clear-sky bound is then that of sea level.
    double m_elevation = 0;
    std::string m_line;
    std::vector<std::pair<std::size_t, std::size_t>> m_tokens; ///< offset and length in m_line
    std::string_view token(std::size_t i) const
    {
        return std::string_view(m_line).substr(m_tokens[i].first, m_tokens[i].second);
    }
    // The latest day reached, not the last one read: a line that goes back in time does not move
    // it, so gaps are measured from the furthest day.
    std::optional<std::int32_t> m_latest;
    std::array<double, 366> m_clearSky {};
    std::array<double, 366> m_solarHighest {}; ///< the physical bound of solar radiation, by day of the year

    // The current stretch of day lines with one and the same value in a column; line and date are
    // those of its first day. With days at 0 no stretch is open and value is not compared.
    struct Run {
        double value = 0;
        int days = 0;
        std::int64_t line = 0;
        StationDate date;
    };
    // By column, in the order of m_columns; stuckFinding works the column out from a run's place
    // here.
    std::array<Run, 8> m_runs;
    void stuckFinding(const Run& r);
    int m_year = 0; ///< the year of m_yearStart; 0 before the first (no calendar year)
    std::int32_t m_yearStart = 0; ///< day number of its 1 January
    int m_dayOfYear = 1; ///< of the day line being checked
    std::optional<std::int32_t> m_previousDay; ///< of the last day line with a calendar date
    // Holds a date only once m_previousDay is set.
    StationDate m_previousDate;
};

namespace {

// Why the header of the station file at path gives no position.
std::string whyNoPosition(const std::string& path, bool rainfallFolder)
{
    // Retraces the way to the latitude and the longitude until a step gives out; an error thrown
    // on the way supplies its own message as the reason.
    try {
        StationReader reader(path);
        if (!reader.findEquals(false))
            return "line 1 holds no \"=\"";
        reader.readReal();
        if (!reader.findEquals(!rainfallFolder))
            return "no \"=\" before the longitude";
        reader.readReal();
        return "the position cannot be read";
    } catch (const SorrelbyError& error) {
        return error.what();
    }
}

} // namespace

void FileChecker::header(bool rainfallFolder, const std::string& weatherFolder)
{
    auto search = rainfallFolder ? LongitudeSearch::lineOne : LongitudeSearch::acrossLines;
    const StationHeader read = readStationHeader(m_path, search);
    const auto& position = read.position;
    // A run leaves these out and says so: errors of the folder rather than of a field.
    if (read.reason == LeftOutReason::controlInName || read.reason == LeftOutReason::positionOffGlobe) {
        const bool name = read.reason == LeftOutReason::controlInName;
        m_summary.use = HeaderUse::skipped;
        m_summary.useReason = read.why;
        add(name ? 0 : 1, "", name ? "control character in name" : "position out of range", read.why,
            FindingSeverity::error);
        return;
    }
    if (!position) {
        // The selection skips it silently; say why.
        const std::string reason = whyNoPosition(m_path, rainfallFolder);
        m_summary.use = HeaderUse::skipped;
        m_summary.useReason = reason;
        add(1, "", "header skipped", reason);
        return;
    }
    // From here on an exception makes the station one that fails instead of one that is skipped:
    // checkStationFile tells the two apart by whether the latitude is set.
    m_summary.latitude = position->latitude;
    m_summary.longitude = position->longitude;

    if (rainfallFolder) {
        int kind = rainfallFileKind({ m_summary.station, m_summary.folder, 0 }, weatherFolder);
        // Kind 1 has eight values a line and kind 2 has four; whatever else comes back is read as
        // plain, with two.
        m_realCount = kind == 1 ? 8 : kind == 2 ? 4 : 2;
        m_columns = kind == 1 ? weatherColumns.data() : kind == 2 ? tHighColumns : plainColumns;
        m_summary.kind = kind == 1 ? "weather" : kind == 2 ? "T-High" : "plain";
    } else {
        m_summary.kind = "weather";
        // A run reads the elevation of every station it uses; the rainfall folder's is never read.
        StationReader reader(m_path);
        int equals = 0;
        // The elevation is the number after the third "=", the first two belonging to the latitude
        // and the longitude.
        while (equals < 3 && reader.findEquals(false))
            ++equals;
        if (equals < 3) {
            add(1, "", "no elevation", "line 1 holds fewer than three \"=\": the elevation counts as 0");
        } else {
            try {
                m_elevation = reader.readReal();
            } catch (const InvalidNumberError& error) {
                // There is no return here: the station is marked as failing, but the elevation
                // stays 0 and the day lines are still checked, so one pass reports their findings
                // as well.
                m_summary.use = HeaderUse::fails;
                m_summary.useReason = error.what();
                add(1, "", "bad elevation", error.what(), FindingSeverity::error);
            }
        }
    }
    m_needed = 4 + static_cast<std::size_t>(m_realCount);
    // Both bounds depend on nothing but the place and the day of the year, so they are worked out
    // once and looked up for each day line. Entry 0 is 1 January, and the 366th serves 31 December
    // of a leap year.
    for (int doy = 1; doy <= 366; ++doy) {
        m_clearSky[static_cast<std::size_t>(doy - 1)]
            = clearSkyRadiation(position->latitude, doy, m_elevation);
        m_solarHighest[static_cast<std::size_t>(doy - 1)]
            = solarRadiationRange(position->latitude, doy).highest;
    }
}

void FileChecker::checkDates(std::int32_t day, std::int64_t line, const StationDate& date)
{
    if (!m_latest) {
        // The day of the first line with a calendar date, which need not be the earliest: a later
        // line with an earlier day leaves it alone.
        m_summary.firstDay = day;
    } else if (day == *m_latest + 1) {
    } else if (day > *m_latest + 1) {
        // After 10 March, a line for 14 March gives 14 - 10 - 1 = 3 days. The whole gap makes one
        // finding, dated 11 March, its first missing day, and raises the counter by one.
        std::int32_t missing = day - *m_latest - 1;
        ++m_summary.missingDays;
        add(line, dateText(*m_latest + 1), "missing day",
            std::to_string(missing) + (missing == 1 ? " day" : " days") + " missing before "
                + dateText(date));
    } else if (day == *m_latest) {
        ++m_summary.repeatedDays;
        add(line, dateText(date), "repeated day", dateText(date) + " again");
    } else {
        ++m_summary.daysOutOfOrder;
        add(line, dateText(date), "day out of order", dateText(date) + " after " + dateText(*m_latest));
    }
    if (!m_latest || day > *m_latest)
        m_latest = day;
    m_summary.lastDay = m_latest;
}

inline void FileChecker::stuck(
    int column, double value, bool counts, std::int64_t line, const StationDate& date)
{
    Run& r = m_runs[static_cast<std::size_t>(column)];
    // A value that does not count, such as a missing-reading marker, neither extends a run nor
    // starts one; it ends the run that is open.
    if (counts && r.days > 0 && value == r.value) {
        ++r.days;
        return;
    }
    // Reported when the run ends, not when it reaches the limit, so a long run gives one finding
    // with its full length. This has to come before the fields below are overwritten.
    if (r.days >= stuckRunDays) [[unlikely]]
        stuckFinding(r);
    r.days = counts ? 1 : 0;
    r.value = value;
    r.line = line;
    if (counts)
        r.date = date;
}

void FileChecker::stuckFinding(const Run& r)
{
    // The column is the run's distance from the start of the array, so r has to be an element of
    // m_runs and not a copy.
    int column = static_cast<int>(&r - m_runs.data());
    add(r.line, dateText(r.date), "stuck value",
        valueText(m_columns[column], r.value) + " on " + std::to_string(r.days) + " day lines in a row");
}

void FileChecker::closeRuns()
{
    // A run that lasts to the end of the record has met no differing value to report it; a value
    // that does not count closes it in each column.
    for (int k = 0; k < m_realCount; ++k)
        stuck(k, 0, false, 0, {});
}

void FileChecker::checkWeatherValues(const double* v, std::int64_t line, const StationDate& date)
{
    // A marker gets its own finding and is kept out of most checks below, so that -999 as a wind
    // speed is not also called negative.
    bool sentinel[dayValueCount];
    for (int k = 0; k < dayValueCount; ++k) {
        sentinel[k] = isSentinel(v[k]);
        if (sentinel[k]) {
            appendValue(startFinding(line, date, "sentinel value"), weatherColumns[k], v[k]);
            handOn();
        }
    }
    if (!sentinel[tmaxValue] && !sentinel[tminValue] && v[tmaxValue] < v[tminValue])
        add(line, dateText(date), "Tmax below Tmin",
            std::string(dayValues[tmaxValue].label) + " " + generalForm(v[tmaxValue]) + " < "
                + dayValues[tminValue].label + " " + generalForm(v[tminValue]));
    if (!sentinel[rhValue] && !relativeHumidityRange.contains(v[rhValue]))
        add(line, dateText(date), "RH out of range", valueText(dayValues[rhValue].label, v[rhValue]));
    for (int k : { windValue, solarValue, precipitationValue })
        if (!sentinel[k] && v[k] < 0)
            add(line, dateText(date), "negative value", valueText(dayValues[k].label, v[k]));
    // The physical bounds the import holds its values to; RH and the negative values are said above.
    for (int k = 0; k < dayValueCount; ++k) {
        // The table's solar entry reaches up to 1e300 and would let nearly anything pass, so the
        // bound of this place and day takes its place.
        const PhysicalRange range = k == solarValue
            ? PhysicalRange { 0, m_solarHighest[static_cast<std::size_t>(m_dayOfYear - 1)] }
            : dailyValueRanges[k];
        // RH is left out altogether, since its own check uses the same range. Wind, solar and
        // precipitation are left out only when negative; too high a value is still reported here.
        const bool saidAbove
            = k == rhValue || (v[k] < 0 && (k == windValue || k == solarValue || k == precipitationValue));
        if (!sentinel[k] && !saidAbove && !range.contains(v[k]))
            outsideBounds(line, date, weatherColumns[k], v[k], range);
    }
    if (!sentinel[solarValue] && v[solarValue] > 0) {
        double bound = m_clearSky[static_cast<std::size_t>(m_dayOfYear - 1)];
        // With a bound of 30 MJ/m2, readings up to 31.5 pass and 32 is reported. The text gives
        // the bound itself, 30.00, without the allowance. A very high reading can get this finding
        // besides the one for physical bounds.
        if (v[solarValue] > bound * clearSkyAllowance) {
            std::string& text = startFinding(line, date, "solar above clear sky");
            appendValue(text, dayValues[solarValue].label, v[solarValue]);
            text += " > ";
            appendFixed(text, bound, 2);
            handOn();
        }
    }
    // Markers are not left out here: a precipitation of 999 gets this finding as well as the one
    // for its marker.
    if (v[precipitationValue] > rainfallBound) {
        std::string& text = startFinding(line, date, "precipitation above 300 mm");
        appendValue(text, dayValues[precipitationValue].label, v[precipitationValue]);
        text += " counts as 0";
        handOn();
    }
    // Dry days in a row are ordinary, so a precipitation of 0 does not build a run. In the other
    // columns a repeated 0 does.
    for (int k = 0; k < dayValueCount; ++k)
        stuck(k, v[k], !sentinel[k] && !(k == precipitationValue && v[k] == 0), line, date);
}

void FileChecker::outsideBounds(
    std::int64_t line, const StationDate& date, const char* column, double value, const PhysicalRange& range)
{
    // The solar column is recognised below by comparing pointers, not text, so column has to be
    // the entry of weatherColumns itself.
    std::string& text = startFinding(line, date, "outside physical bounds");
    appendValue(text, column, value);
    text += " outside ";
    text += generalForm(range.lowest);
    text += " to ";
    // Solar's bound is the day's, worked out: two decimals as the files give radiation.
    if (column == weatherColumns[solarValue])
        appendFixed(text, range.highest, 2);
    else
        text += generalForm(range.highest);
    handOn();
}

void FileChecker::checkRainfallValues(const double* v, std::int64_t line, const StationDate& date)
{
    // 2 for "T-High" and 0 for plain.
    const int p = m_realCount - 2; // the precipitation and the second depth are the last two values
    // Rain gauges in inches also mark a missing day with 99.99.
    bool sentinel[8];
    for (int k = 0; k < m_realCount; ++k) {
        sentinel[k] = isSentinel(v[k]) || v[k] == 99.99;
        if (sentinel[k]) {
            appendValue(startFinding(line, date, "sentinel value"), m_columns[k], v[k]);
            handOn();
        }
    }
    // Only the two depths are held to this; the values before them may be negative. A marker such
    // as -99 gets this finding besides its own.
    for (int k = p; k < m_realCount; ++k)
        if (v[k] < 0)
            add(line, dateText(date), "negative value", valueText(m_columns[k], v[k]));
    // The second depth counts for a tenth of its inches: 1.2 and 5 give 30.48 + 12.7 = 43.18 mm.
    double millimetres = 25.4 * v[p] + 25.4 * v[p + 1] / 10;
    const std::string depths
        = valueText("Precip", v[p]) + " in and " + valueText("second depth", v[p + 1]) + " in give ";
    if (millimetres > rainfallBound)
        add(line, dateText(date), "precipitation above 300 mm",
            depths + fixedForm(millimetres, 1) + " mm, counted as 0");
    // Markers are left out here, unlike in the check above: 99.99 in comes to 2539.7 mm and would
    // otherwise be reported as a depth beyond the record of 1825.
    if (!sentinel[p] && !sentinel[p + 1] && millimetres > dailyRainfallRange.highest)
        add(line, dateText(date), "outside physical bounds",
            depths + fixedForm(millimetres, 1) + " mm, outside " + rangeText(dailyRainfallRange));
    // A 0 builds no run in any column here, whereas in the weather layout only precipitation is
    // exempt.
    for (int k = 0; k < m_realCount; ++k)
        stuck(k, v[k], !sentinel[k] && v[k] != 0, line, date);
}

// Takes the lines that readUsualNumberLine turns down, with the reader still at start. It fills
// wholes and reals and returns true, or ends the record with a finding and returns false, which
// stops the loop in dataLines.
bool FileChecker::readLineTheLongWay(
    StationReader& reader, StationReader::Position start, bool first, int* wholes, double* reals)
{
    m_line.clear();
    m_tokens.clear();
    reader.readLineInto(m_line);
    std::size_t firstLength = m_line.size();
    takeTokens(0);
    // A short line takes its missing values from the lines that follow, as a run reads it.
    bool cutOff = false;
    while (m_tokens.size() < m_needed) {
        if (reader.seekEof()) {
            cutOff = true;
            break;
        }
        // The quick parsers are given the text up to the end of m_line, not of the token. Without
        // the break, "12" at the end of one line and "5" at the start of the next would stand
        // there as "125".
        m_line += '\n';
        std::size_t from = m_line.size();
        reader.readLineInto(m_line);
        takeTokens(from);
    }
    if (cutOff) {
        std::string reason = lineText(start.line) + " holds " + std::to_string(m_tokens.size()) + " of the "
            + std::to_string(m_needed) + " numbers of a day line and the file ends there";
        // On the first day line this fails the station, as it leaves no complete day; later it is
        // a warning and the days before it stand.
        endRecordAt(start, "cut-off line", reason, first);
        return false;
    }
    // The text has outgrown the first line only when a following one was joined on. This is a
    // warning and the day is still read.
    if (m_line.size() > firstLength)
        add(start.line, "", "short line",
            lineText(start.line) + " holds fewer than " + std::to_string(m_needed)
                + " numbers: a run takes the rest from the next line and skips what is left of it");

    m_line += '\n'; // every token now ends before the string does, as the quick parsers want
    // The index of the first token that does not parse; m_needed, one past the last, means there
    // is none. Both loops stop as soon as it changes.
    std::size_t bad = m_needed;
    for (std::size_t i = 0; i < 4 && bad == m_needed; ++i)
        if (!wholeToken(i, wholes[i]))
            bad = i;
    for (std::size_t i = 4; i < m_needed && bad == m_needed; ++i)
        if (!realToken(i, reals[i - 4]))
            bad = i;
    if (bad != m_needed) {
        std::string reason = quoteToken(token(bad)) + " on " + lineText(start.line) + " is not a "
            + (bad < 4 ? "whole number" : "number");
        // The station fails only when one of the three date numbers on its first day line cannot
        // be read. A bad fourth number or value there ends the record with a warning.
        bool dateToken = first && bad < 3;
        endRecordAt(start, "not a number", reason, dateToken);
        return false;
    }
    return true;
}

std::optional<std::int32_t> FileChecker::calendarDay(const StationDate& date, std::int64_t line, bool first)
{
    if (!isCalendarDate(date.year, date.month, date.day)) {
        std::string text = dateText(date);
        add(line, text, "not a calendar date", text + " is no calendar date",
            first ? FindingSeverity::error : FindingSeverity::warning);
        if (first) {
            m_summary.use = HeaderUse::fails;
            m_summary.useReason = text + " on " + lineText(line) + " is no calendar date";
        }
        return std::nullopt;
    }
    const std::int32_t day = dayNumber(date.year, date.month, date.day);
    // The day number of 1 January is worked out again only when the year changes.
    if (date.year != m_year) {
        m_year = date.year;
        m_yearStart = dayNumber(date.year, 1, 1);
    }
    // 1 January gives 1, and 1 March gives 60 in a common year and 61 in a leap year. Staying
    // within 1 to 366 keeps the lookups in the two bound tables inside their arrays.
    m_dayOfYear = day - m_yearStart + 1;
    return day;
}

void FileChecker::dataLines()
{
    StationReader reader(m_path);
    for (int i = 0; i < 3; ++i)
        reader.skipLine();
    bool first = true;
    m_tokens.reserve(m_needed);
    const int realCount = static_cast<int>(m_needed) - 4;
    for (;;) {
        if (reader.seekEof()) {
            if (first) {
                add(4, "", "no data line", "the file ends before its first day line", FindingSeverity::error);
                m_summary.use = HeaderUse::fails;
                m_summary.useReason = "no data line";
            }
            break;
        }
        // Taken before the line is read, because findings name this line and the unread bytes are
        // counted from its start.
        auto start = reader.tell();
        // The first three make the date; the fourth only has to be readable and is not used
        // further.
        int wholes[4];
        double reals[8];
        // Most lines are read in the reader's buffer as a run reads them; the rest, token by token.
        if (!reader.readUsualNumberLine(wholes, 4, reals, realCount)
            && !readLineTheLongWay(reader, start, first, wholes, reals))
            break;
        StationDate date { wholes[0], wholes[1], wholes[2] };
        ++m_summary.dayLines;
        std::int32_t day;
        // Every month has a 28th, so up to there the next day needs no month length. A 29th goes
        // through calendarDay even in a long month.
        if (m_previousDay && date.year == m_previousDate.year && date.month == m_previousDate.month
            && date.day == m_previousDate.day + 1 && date.day <= 28) {
            // The usual line: the day after the one before, inside a month. No calendar reckoning.
            day = *m_previousDay + 1;
            ++m_dayOfYear;
        } else {
            const auto reckoned = calendarDay(date, start.line, first);
            if (!reckoned) {
                // The values of a line without a calendar date go unchecked, and the previous day
                // and day of the year stay at the last good line, so the day after that one still
                // takes the quick way. Reading goes on even when the first line has failed the
                // station.
                first = false;
                continue;
            }
            day = *reckoned;
        }
        first = false;
        m_previousDay = day;
        m_previousDate = date;
        // The quiet case of checkDates, done in place: the next day in order has nothing to report
        // and only moves the latest day on.
        if (m_latest && day == *m_latest + 1) {
            m_latest = day;
            m_summary.lastDay = day;
        } else
            checkDates(day, start.line, date);
        if (m_realCount == 8)
            checkWeatherValues(reals, start.line, date);
        else
            checkRainfallValues(reals, start.line, date);
    }
    // Every way out of the loop leads here, so runs still open when the record is cut short are
    // reported too.
    closeRuns();
}

} // namespace

StationSummary checkStationFile(const std::string& folder, const std::string& fileName, bool rainfallFolder,
    std::deque<StationFinding>& findings)
{
    FindingList list(findings);
    return checkStationFile(folder, fileName, rainfallFolder, list);
}

StationSummary checkStationFile(
    const std::string& folder, const std::string& fileName, bool rainfallFolder, FindingSink& findings)
{
    StationSummary summary;
    summary.folder = folder;
    summary.station = fileName;
    // Joined as they stand, so folder has to end in its separator already; checkStationFolders
    // sees to that.
    std::string path = folder + fileName;
    std::error_code error;
    // The form with an error code does not throw, which matters because this line stands outside
    // the try block.
    auto size = std::filesystem::file_size(path, error);
    summary.fileBytes = error ? 0 : static_cast<std::int64_t>(size);
    FileChecker checker(summary, findings, path);
    try {
        checker.header(rainfallFolder, {});
        if (summary.use == HeaderUse::skipped)
            return summary;
        checker.dataLines();
    } catch (const SorrelbyError& failure) {
        // A file that cannot be read at all: the selection skips it, or a run that uses it fails.
        summary.use = summary.latitude ? HeaderUse::fails : HeaderUse::skipped;
        summary.useReason = failure.what();
        checker.add(0, "", "unreadable", failure.what(),
            summary.use == HeaderUse::fails ? FindingSeverity::error : FindingSeverity::warning);
    }
    return summary;
}

FolderCheck checkStationFolders(const std::string& weatherFolder,
    const std::optional<std::string>& rainfallFolder,
    const std::function<void(std::size_t, std::size_t)>& progress)
{
    std::deque<StationFinding> findings;
    FindingList list(findings);
    FolderCheck result = checkStationFolders(weatherFolder, rainfallFolder, list, progress);
    result.findings = std::move(findings);
    return result;
}

namespace {

void addStationFinding(FindingSink& findings, StationSummary& station, const char* check, std::string value,
    FindingSeverity severity)
{
    // These findings do not pass through a FileChecker, so the station's own counters are raised
    // here to match what the sink was given.
    findings.add({ station.folder, station.station, 0, "", check, std::move(value), severity });
    if (severity == FindingSeverity::error)
        ++station.errors;
    else
        ++station.warnings;
}

void findSharedPositions(FolderCheck& result, FindingSink& findings)
{
    // Stations of one folder at one position: one of them is likely a copy, or a header left unedited.
    std::map<std::tuple<std::string, double, double>, std::vector<std::size_t>> positions;
    for (std::size_t i = 0; i < result.stations.size(); ++i) {
        const auto& s = result.stations[i];
        // Positions match only when both numbers are exactly equal. With the folder in the key, a
        // weather file and a rainfall file of one place are not taken for copies.
        if (s.latitude && s.longitude)
            positions[{ s.folder, *s.latitude, *s.longitude }].push_back(i);
    }
    for (const auto& [position, members] : positions) {
        if (members.size() < 2)
            continue;
        // Each member gets a finding that names the others: of A, B and C at one place, A's says
        // "the position of B, C".
        for (std::size_t i : members) {
            std::string others;
            for (std::size_t j : members)
                if (j != i)
                    others += (others.empty() ? "" : ", ") + result.stations[j].station;
            addStationFinding(findings, result.stations[i], "same position", "the position of " + others,
                FindingSeverity::warning);
        }
    }
}

void findRecordsWithoutOverlap(FolderCheck& result, FindingSink& findings)
{
    // A record that overlaps no other cannot be aligned with any station a field pairs it with. A
    // run still uses it for every field that has it alone in range (imported grid points of two
    // archives far apart are often so), so it is a warning, saying what a run does with it.
    std::vector<std::size_t> dated;
    // A station without a calendar day line has no first day and is left out, while one that fails
    // but has dated lines takes part. The last day is set along with the first, so both can be
    // read below.
    for (std::size_t i = 0; i < result.stations.size(); ++i)
        if (result.stations[i].use != HeaderUse::skipped && result.stations[i].firstDay)
            dated.push_back(i);
    // A lone record has nothing to overlap with and would be reported for that alone.
    if (dated.size() >= 2) {
        for (std::size_t i : dated) {
            const auto& a = result.stations[i];
            bool overlaps = false;
            for (std::size_t j : dated) {
                const auto& b = result.stations[j];
                // Both ends are included: records of 1 to 10 March and 10 to 20 March share the
                // 10th, while one starting on the 11th shares none. Gaps inside a record are not
                // looked at, and the stations of both folders are compared together.
                if (j != i && *a.firstDay <= *b.lastDay && *b.firstDay <= *a.lastDay) {
                    overlaps = true;
                    break;
                }
            }
            if (!overlaps)
                addStationFinding(findings, result.stations[i], "no overlap",
                    "its record from " + dateText(*a.firstDay) + " to " + dateText(*a.lastDay)
                        + " shares no day with another station's: a field with it alone in range gets it, a "
                          "field that pairs it with another station fails",
                    FindingSeverity::warning);
        }
    }
}

} // namespace

FolderCheck checkStationFolders(const std::string& weatherFolder,
    const std::optional<std::string>& rainfallFolder, FindingSink& findings,
    const std::function<void(std::size_t, std::size_t)>& progress)
{
    // The flag beside each folder says whether its files are read by the rainfall folder's rules.
    std::vector<std::pair<std::string, bool>> folders { { folderWithSeparator(weatherFolder), false } };
    // The same folder given twice holds the same files; a run reads them as weather files both times.
    if (rainfallFolder && folderWithSeparator(*rainfallFolder) != folders[0].first)
        folders.emplace_back(folderWithSeparator(*rainfallFolder), true);
    // All folders are listed before the first file is checked, so that progress can give the full
    // total from its first call.
    std::vector<std::vector<std::string>> names;
    std::size_t total = 0;
    for (const auto& folder : folders) {
        names.push_back(listStationFiles(folder.first));
        total += names.back().size();
    }

    FolderCheck result;
    std::size_t done = 0;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        for (const auto& name : names[f]) {
            result.stations.push_back(checkStationFile(folders[f].first, name, folders[f].second, findings));
            // Called after each file, counting from 1 to total. The test is needed because calling
            // an empty std::function throws.
            if (progress)
                progress(++done, total);
        }
    }

    // Both comparisons need the summaries of all stations, so they wait for the loop to end. They
    // raise the stations' counters but neither add nor reorder stations.
    findSharedPositions(result, findings);
    findRecordsWithoutOverlap(result, findings);
    return result;
}

} // namespace sorrelby
