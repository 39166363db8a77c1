// Writing the import's report as CSV rows and as tables on a terminal.
#include "import/import_report.h"

#include "core/dates.h"
#include "core/estimate_methods.h"
#include "core/number_forms.h"
#include "import/value_checks.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iterator>

namespace sorrelby {

namespace {

// writeImportReport looks a column's method up in estimateMethods by the same index as its counts,
// so a list shorter than the day's columns would be read past its end. The build stops here
// instead.
static_assert(std::size(estimateMethods) == dayValueCount);

// Both ends of a range belong to it, so a one-day range has equal ends and is given as a single
// date. Ranges are parted by "; ", and no ranges give an empty text, which leaves the days_cut
// cell empty.
std::string rangesText(const std::vector<DayRange>& ranges)
{
    std::string text;
    for (const auto& [first, last] : ranges) {
        if (!text.empty())
            text += "; ";
        text += first == last ? isoDate(first) : isoDate(first) + " to " + isoDate(last);
    }
    return text;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

/// A CSV cell, quoted when it holds a comma, a quote or a line end.
std::string cell(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // Inside the quotes a quote is doubled: the text a "b", c becomes "a ""b"", c". Other
    // characters, line ends included, go through as they are.
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

/// ",days,mae,bias" of a column compared, ",,," of one that is not.
std::string comparisonCells(const ImportedStation& station, int column)
{
    // Zero compared days return early, which also keeps the divisions below from dividing by zero.
    // Sums of 6 (absolute) and -2 (signed) over 4 days give an error of 1.5 and a bias of -0.5:
    // the signed sum lets errors of opposite sign cancel, the absolute one does not.
    const EstimateErrors& errors = station.estimateErrors[static_cast<std::size_t>(column)];
    if (errors.days == 0)
        return ",,,";
    const double days = static_cast<double>(errors.days);
    return "," + std::to_string(errors.days) + "," + fixedForm(errors.absoluteSum / days, 3) + ","
        + fixedForm(errors.sum / days, 3);
}

// Adds up over the columns, so a day estimated in two columns counts twice and the total can
// exceed the station's days.
long estimatedDays(const ImportedStation& station)
{
    long total = 0;
    for (const auto& counts : station.counts)
        total += counts.estimated;
    return total;
}

/// The width of the station column: its heading's or the longest id's, and a blank.
int idWidth(const std::vector<ImportedStation>& stations)
{
    // Ids of up to 19 characters give a column of 20; a longer id widens it for the whole table,
    // so the lines stay aligned.
    std::size_t width = 19;
    for (const auto& station : stations)
        width = std::max(width, station.id.size());
    return static_cast<int>(width) + 1;
}

/// A station's warnings, each on a line of its own under the station's.
void writeWarnings(const ImportedStation& station, std::ostream& out)
{
    for (const auto& warning : station.warnings)
        out << "    " << warning << '\n';
}

} // namespace

// Leaves file, replaced and problem at their defaults, for the caller to set. Until file is set,
// the report and the tables treat the station as one without a file.
ImportedStation summaryOf(const StationRecord& record, StationKind kind, const std::string& source)
{
    ImportedStation summary;
    summary.id = record.id;
    summary.source = source;
    summary.kind = kind;
    // A record without days keeps the defaults 0 and -1, a period whose length, last less first
    // plus 1, is 0.
    if (!record.days.empty()) {
        summary.firstDay = record.firstDay;
        summary.lastDay = record.lastDay();
    }
    summary.counts = record.counts;
    summary.estimateErrors = record.estimateErrors;
    summary.cut = record.cut;
    summary.notes = record.notes;
    summary.warnings = record.warnings;
    // These are appended after the record's own warnings have been assigned; the other way round
    // the assignment would wipe them out. The same holds for the elevation note and the notes.
    for (auto& warning : impossibleValueWarnings(record))
        summary.warnings.push_back(std::move(warning));
    if (isMissing(record.elevation))
        summary.notes.push_back("elevation unknown, written as 0");
    return summary;
}

// A warning or a cut is enough by itself, even when the counts are all zero. Notes and the number
// of values read do not count.
bool anythingMadeUp(const ImportedStation& station)
{
    if (!station.cut.empty() || !station.warnings.empty())
        return true;
    for (const auto& counts : station.counts)
        if (counts.dropped + counts.multiDay + counts.interpolated + counts.fromNeighbours + counts.estimated
                + counts.unfilled
            > 0)
            return true;
    return false;
}

void writeImportReport(const std::vector<ImportedStation>& stations, LineSink& sink, bool comparison)
{
    sink.writeLine(
        "station,source,file,column,read,dropped_by_flag,multi_day_totals,interpolated,from_neighbours,"
        "estimated,method,"
        "unfilled,first_day,last_day,days_cut,note"
        + std::string(comparison ? ",compared_days,estimate_mae,estimate_bias" : ""));
    for (const auto& station : stations) {
        const std::string start
            = cell(station.id) + "," + cell(station.source) + "," + cell(station.file) + ",";
        // Without a kind there is no period to show: the lone comma stands for two empty date
        // cells. A station that has a kind but no file still shows its dates.
        const std::string period = station.kind == StationKind::none
            ? std::string(",")
            : isoDate(station.firstDay) + "," + isoDate(station.lastDay);
        // The note cell ends up in the order problem, notes, warnings, with "; " put only between
        // parts that are there.
        std::string note = joined(station.notes);
        if (!station.warnings.empty())
            note += (note.empty() ? "" : "; ") + joined(station.warnings);
        if (!station.problem.empty())
            note = station.problem + (note.empty() ? "" : "; " + note);
        // The tail is the same for each column of a station, so its period, cuts and note are
        // repeated on each of its rows.
        const std::string end = "," + period + "," + cell(rangesText(station.cut)) + "," + cell(note);
        if (station.kind == StationKind::none || station.file.empty()) {
            sink.writeLine(start + ",,,,,,,,," + end + (comparison ? ",,," : ""));
            continue;
        }
        for (int column = 0; column < dayValueCount; ++column) {
            // A rain gauge has a row for precipitation alone; the other columns would only show
            // zeros for values it does not measure.
            if (station.kind == StationKind::rainGauge && column != precipitationValue)
                continue;
            const ColumnCounts& c = station.counts[column];
            // More than one way of filling can apply to a column, and they are listed in a fixed
            // order: with 3 days interpolated and 2 estimated the cell holds "linear
            // interpolation; " and then the column's estimate method.
            std::string method = c.interpolated > 0 ? "linear interpolation" : "";
            if (c.fromNeighbours > 0)
                method += (method.empty() ? "" : "; ")
                    + std::string(column == precipitationValue
                            ? "the nearest station with a value that day within the fill distance"
                            : "the nearest station within the fill distance, by its difference over the 30 "
                              "days around the gap");
            if (c.estimated > 0)
                method += (method.empty() ? "" : "; ") + std::string(estimateMethods[column]);
            // The method goes through cell because its text can hold commas, as the neighbour text
            // for columns other than precipitation does.
            sink.writeLine(start + dayValues[column].label + "," + std::to_string(c.read) + ","
                + std::to_string(c.dropped) + "," + std::to_string(c.multiDay) + ","
                + std::to_string(c.interpolated) + "," + std::to_string(c.fromNeighbours) + ","
                + std::to_string(c.estimated) + "," + cell(method) + "," + std::to_string(c.unfilled) + end
                + (comparison ? comparisonCells(station, column) : ""));
        }
    }
}

std::string importSummary(const std::vector<ImportedStation>& stations)
{
    long written = 0, replaced = 0;
    for (const auto& station : stations) {
        written += station.file.empty() ? 0 : 1;
        replaced += station.replaced ? 1 : 0;
    }
    // Five stations, four with a file and one of those replaced, give "4 station files written (1
    // replaced), 1 stations without a file". The subtraction is unsigned but cannot wrap, since at
    // most one file is counted per station.
    return std::to_string(written) + " station files written"
        + (replaced > 0 ? " (" + std::to_string(replaced) + " replaced)" : std::string()) + ", "
        + std::to_string(stations.size() - static_cast<std::size_t>(written)) + " stations without a file";
}

void writeImportTable(const std::vector<ImportedStation>& stations, std::ostream& out)
{
    out << importSummary(stations) << '\n';
    // A count of days is at most 3652059 (the years 1 to 9999), and a sum over the eight columns
    // has at most 8 digits: 10 leaves two blanks before each.
    constexpr int count = 10;
    const int id = idWidth(stations);
    // std::left and std::right stay in force until changed, while std::setw holds for one item
    // only; hence the width before each item and the switch back to left at the start of each
    // station's line.
    out << std::left << std::setw(id) << "station" << std::setw(8) << "kind" << std::setw(23) << "period"
        << std::right;
    for (const char* heading : { "days", "dropped", "filled", "estimated", "unfilled", "cut" })
        out << std::setw(count) << heading;
    out << '\n';
    for (const auto& station : stations) {
        out << std::left << std::setw(id) << station.id;
        // The problem takes the place of the kind, period and counts, and the warnings still
        // follow below.
        if (station.file.empty()) {
            out << station.problem << '\n';
            writeWarnings(station, out);
            continue;
        }
        // Dropped, filled and unfilled are summed over the columns, so they count values, not
        // calendar days: 10 days unfilled in three columns show as 30. Days and cut count calendar
        // days.
        long dropped = 0, filled = 0, unfilled = 0, cutDays = 0;
        for (const auto& c : station.counts) {
            dropped += c.dropped + c.multiDay;
            filled += c.interpolated + c.fromNeighbours;
            unfilled += c.unfilled;
        }
        // Both ends are cut, hence the 1: days 100 to 104 are 5 days.
        for (const auto& [first, last] : station.cut)
            cutDays += last - first + 1;
        // The two dates are joined into one string first, since the width would otherwise apply to
        // the first date alone.
        out << std::setw(8) << (station.kind == StationKind::weather ? "weather" : "rain") << std::setw(23)
            << (isoDate(station.firstDay) + " " + isoDate(station.lastDay)) << std::right;
        for (long value : { long { station.lastDay - station.firstDay + 1 }, dropped, filled,
                 estimatedDays(station), unfilled, cutDays })
            out << std::setw(count) << value;
        out << '\n';
        writeWarnings(station, out);
    }
}

void writeEstimateTable(const std::vector<ImportedStation>& stations, std::ostream& out)
{
    out << "estimates against the source (estimate less source)\n";
    const int id = idWidth(stations);
    out << std::left << std::setw(id) << "station" << std::setw(8) << "column" << std::right << std::setw(8)
        << "days" << std::setw(10) << "MAE" << std::setw(10) << "bias" << '\n';
    for (const auto& station : stations) {
        if (station.file.empty())
            continue;
        for (int column = 0; column < dayValueCount; ++column) {
            const EstimateErrors& errors = station.estimateErrors[static_cast<std::size_t>(column)];
            // A column without compared days gets no line, which also keeps the means below from
            // dividing by zero.
            if (errors.days == 0)
                continue;
            const double days = static_cast<double>(errors.days);
            out << std::left << std::setw(id) << station.id << std::setw(8) << dayValues[column].label
                << std::right << std::setw(8) << errors.days << std::setw(10)
                << fixedForm(errors.absoluteSum / days, 3) << std::setw(10) << fixedForm(errors.sum / days, 3)
                << '\n';
        }
    }
}

} // namespace sorrelby
