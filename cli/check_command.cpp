// The check subcommand's options, its table of findings and its CSV file.
#include "cli/check_command.h"

#include "cli/arguments.h"
#include "cli/output_guard.h"
#include "core/dates.h"
#include "core/errors.h"
#include "engine/check/station_check.h"
#include "engine/stations/station_file.h"

#include "core/number_forms.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <getopt.h>
#include <iomanip>
#include <optional>
#include <sstream>

namespace sorrelby {

namespace {

/// Findings shown in the table per station and check; the CSV file holds them all.
constexpr int shownPerCheck = 3;

std::string dayText(const std::optional<std::int32_t>& day) { return day ? dateText(*day) : "-"; }

/// A line on a terminal that shows how far the check has come, drawn at most ten times a second.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool shown)
        : m_err(err)
        , m_shown(shown)
    {
    }
    ~ProgressLine()
    {
        if (m_drawn)
            m_err << "\r\033[K" << std::flush;
    }
    void update(std::size_t done, std::size_t total)
    {
        auto now = std::chrono::steady_clock::now();
        if (!m_shown || (m_drawn && now - m_last < std::chrono::milliseconds(100) && done < total))
            return;
        m_last = now;
        m_drawn = true;
        m_err << "\rChecking station files: " << done << " of " << total << "\033[K" << std::flush;
    }

private:
    std::ostream& m_err;
    bool m_shown;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_last;
};

/// The readable table, its findings taken as they come: it keeps only what it prints (a few of
/// each check per station, the rest as a count), so it stays small however much is found.
class CheckTable final : public FindingSink {
public:
    /// Hands every finding on to next as well, when given. escaped: names and values are shown with
    /// their control characters escaped, as for a terminal.
    explicit CheckTable(FindingSink* next = nullptr, bool escaped = false)
        : m_next(next)
        , m_escaped(escaped)
    {
    }

    void add(const StationFinding& f) override
    {
        if (m_next)
            m_next->add(f);
        ++(f.severity == FindingSeverity::error ? m_errors : m_warnings);
        // A station's findings stand together; the folder-wide ones come after all stations.
        if (!m_any || f.station != m_station || f.folder != m_folder) {
            if (m_any)
                countHidden();
            m_any = true;
            m_folder = f.folder;
            m_station = f.station;
        }
        auto seen = std::find_if(m_seen.begin(), m_seen.end(),
            [&](const auto& check) { return std::strcmp(check.first, f.check) == 0; });
        if (seen == m_seen.end())
            seen = m_seen.insert(m_seen.end(), { f.check, 0 });
        if (++seen->second > shownPerCheck)
            return;
        std::string& text = m_shown;
        text += shown(f.folder + f.station);
        if (f.line > 0) {
            text += " line ";
            appendWhole(text, f.line);
        }
        if (!f.date.empty()) {
            text += " (";
            text += f.date;
            text += ')';
        }
        text += ": ";
        text += severityText(f.severity);
        text += ": ";
        text += f.check;
        text += ": ";
        text += shown(f.value);
        text += '\n';
    }

    long long errors() const { return m_errors; }
    long long warnings() const { return m_warnings; }

    void write(const std::vector<StationSummary>& stations, std::ostream& out)
    {
        out << stations.size() << " station files, " << m_errors << " errors, " << m_warnings
            << " warnings\n\n";
        out << std::left << std::setw(32) << "STATION" << std::setw(9) << "USE" << std::setw(9) << "KIND"
            << std::setw(12) << "FIRST" << std::setw(12) << "LAST" << std::right << std::setw(7) << "DAYS"
            << std::setw(9) << "MISSING" << std::setw(9) << "REPEATED" << std::setw(7) << "ORDER"
            << std::setw(8) << "ERRORS" << std::setw(10) << "WARNINGS" << '\n';
        for (const auto& s : stations) {
            std::string name = shown(s.folder + s.station);
            out << std::left << std::setw(31) << name << ' ' << std::setw(9) << headerUseText(s.use)
                << std::setw(9) << (s.kind.empty() ? "-" : s.kind) << std::setw(12) << dayText(s.firstDay)
                << std::setw(12) << dayText(s.lastDay) << std::right << std::setw(7) << s.dayLines
                << std::setw(9) << s.missingDays << std::setw(9) << s.repeatedDays << std::setw(7)
                << s.daysOutOfOrder << std::setw(8) << s.errors << std::setw(10) << s.warnings << '\n';
        }
        if (!m_any)
            return;
        countHidden();
        out << "\nFindings:\n" << m_shown;
        for (const auto& line : m_hidden)
            out << line << '\n';
        for (const auto& s : stations)
            if (!s.endReason.empty())
                out << shown(s.folder + s.station) << ": the record ends at line " << s.endLine << ": "
                    << shown(s.endReason) << "; " << s.unreadBytes << " of " << s.fileBytes
                    << " bytes are left unread\n";
    }

private:
    // The counts of the station's checks beyond those shown, by check name.
    void countHidden()
    {
        std::sort(m_seen.begin(), m_seen.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
        for (const auto& [name, n] : m_seen)
            if (n > shownPerCheck)
                m_hidden.push_back(shown(m_folder + m_station) + ": " + std::to_string(n - shownPerCheck)
                    + " more \"" + name + "\" findings (see --csv)");
        m_seen.clear();
    }

    std::string shown(const std::string& text) const { return m_escaped ? shownText(text) : text; }

    FindingSink* m_next;
    bool m_escaped;
    long long m_errors = 0;
    long long m_warnings = 0;
    bool m_any = false; ///< a finding came
    std::string m_folder; ///< of the station whose findings come now
    std::string m_station;
    std::vector<std::pair<const char*, int>> m_seen; ///< its findings so far, by check
    std::string m_shown; ///< the findings' lines as printed
    std::vector<std::string> m_hidden;
};

/// The --csv file, written as the findings come. Its failure is told after the table, as if it
/// were written then; the rows stop and the part written is removed.
class CsvRows final : public FindingSink {
public:
    explicit CsvRows(const std::string& path)
    {
        attempt([&] { m_writer.emplace(path); });
    }
    void add(const StationFinding& f) override
    {
        if (m_writer)
            attempt([&] { m_writer->add(f); });
    }
    void commit()
    {
        if (m_writer)
            attempt([&] { m_writer->commit(); });
    }
    const std::string& error() const { return m_error; }

private:
    template <typename F> void attempt(F&& step)
    {
        try {
            step();
        } catch (const std::exception& error) {
            m_error = error.what();
            m_writer.reset();
        }
    }
    std::optional<FindingsCsvWriter> m_writer;
    std::string m_error;
};

} // namespace

const char* checkUsageText()
{
    return R"(Usage:
  sorrelby-cli check --weather DIR [--rainfall DIR] [--csv FILE]

Reads every station file of the folders as a run reads them and reports,
per station: whether the station selection uses its header, skips it or a
run fails on it; a name with a control character and a latitude outside
-90 to 90 or a longitude outside -180 to 180, for which a run leaves the
station out (errors); its first and last day and where its record ends
early; missing, repeated and out-of-order days (they shift the pairing of
the stations' lines); missing-value markers (-99, 999.9 and the like),
Tmax below Tmin, RH outside 0-100, negative wind, solar radiation or
rainfall, solar radiation above the clear-sky bound, rainfall above 300
mm (counted as 0), and a value repeated on 10 day lines or more. Across
the folders: stations at one position, and records that share no day with
any other (warnings: a run uses such a record for a field that has it
alone in range).

  --weather DIR   folder of the primary network's station files
  --rainfall DIR  folder of the COOP rain-gauge files
  --csv FILE      also write every finding as a CSV row:
                  folder,station,line,date,check,value,severity (a
                  folder, a read-only file or a station file is refused)

Exit status: 0 nothing found, 1 warnings only, 2 a station that a run
would fail on or leaves out, or wrong usage, or a folder that cannot be
listed.

On a terminal, names and values are shown with their control characters
escaped (\n, \x1b).

Examples:
  sorrelby-cli check --weather samples/weather \
      --rainfall samples/rainfall
  sorrelby-cli check --weather wx --csv findings.csv
)";
}

void writeCheckTable(const FolderCheck& check, std::ostream& out)
{
    CheckTable table;
    for (const auto& f : check.findings)
        table.add(f);
    table.write(check.stations, out);
}

namespace {

constexpr const char* program = "sorrelby-cli check: ";

struct CheckOptions {
    bool help = false;
    std::string weather;
    std::optional<std::string> rainfall;
    std::optional<std::string> csvPath;
};

/// The options; stops at --help, which is answered whatever follows.
CheckOptions parseCheckOptions(int argc, char** argv)
{
    enum : int { weatherOption = 1000, rainfallOption, csvOption };
    static const option longOptions[] = {
        { "weather", required_argument, nullptr, weatherOption },
        { "rainfall", required_argument, nullptr, rainfallOption },
        { "csv", required_argument, nullptr, csvOption },
        { "help", no_argument, nullptr, 'h' },
        { nullptr, 0, nullptr, 0 },
    };
    CheckOptions options;
    const int first = readOptions(argc, argv, "+:h", longOptions, [&options](const ReadOption& read) {
        if (read.code == weatherOption)
            options.weather = read.value;
        else if (read.code == rainfallOption)
            options.rainfall = read.value;
        else if (read.code == csvOption)
            options.csvPath = read.value;
        options.help = read.code == 'h';
        return !options.help;
    });
    if (options.help)
        return options;
    if (first < argc)
        throw UsageError("unexpected argument " + shownText(argv[first]));
    if (options.weather.empty())
        throw UsageError("--weather DIR is required");
    return options;
}

/// The folders a check reads.
OutputInputs checkInputs(const CheckOptions& options)
{
    OutputInputs inputs;
    inputs.stationFolder("weather folder", options.weather);
    if (options.rainfall)
        inputs.stationFolder("rainfall folder", *options.rainfall);
    return inputs;
}

} // namespace

int runCheckCommand(int argc, char** argv, const CliStreams& streams)
{
    const CheckOptions options = parseCheckOptions(argc, argv);
    std::ostream& err = streams.err;
    if (options.help) {
        streams.out << checkUsageText();
        return 0;
    }
    // A CSV file that would replace a station file, or cannot be written, is refused before the check.
    if (options.csvPath) {
        if (auto why = refusedOutput("--csv", *options.csvPath, checkInputs(options)); !why.empty()) {
            err << program << why << '\n';
            return 2;
        }
    }

    // The findings go straight to the table and the CSV file, so memory stays flat however many there are.
    std::optional<CsvRows> csv;
    if (options.csvPath)
        csv.emplace(*options.csvPath);
    // On a terminal a name or value could move the cursor or end a row: shown escaped, as a run does.
    CheckTable table(csv ? &*csv : nullptr, streams.outIsTerminal);
    FolderCheck check;
    try {
        ProgressLine progress(err, streams.errIsTerminal);
        check = checkStationFolders(options.weather, options.rainfall, table,
            [&](std::size_t done, std::size_t total) { progress.update(done, total); });
    } catch (const std::exception& error) {
        err << program << error.what() << '\n';
        return 2;
    }
    table.write(check.stations, streams.out);
    if (csv) {
        csv->commit();
        if (!csv->error().empty()) {
            err << program << csv->error() << '\n';
            return 2;
        }
    }
    if (table.errors() > 0)
        return 2;
    return table.warnings() > 0 ? 1 : 0;
}

} // namespace sorrelby
