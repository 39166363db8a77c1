#include "check_command.h"

#include "dates.h"
#include "errors.h"
#include "station_check.h"
#include "station_file.h"

#include <chrono>
#include <getopt.h>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

namespace sorrelby {

namespace {

    /// Findings shown in the table per station and check; the CSV file holds them all.
    constexpr int shownPerCheck = 3;

    std::string dayText(const std::optional<std::int32_t>& day)
    {
        return day ? dateText(*day) : "-";
    }

    /// A line on a terminal that shows how far the check has come, drawn at most ten times a second.
    class progressLine {
    public:
        progressLine(std::ostream& err, bool shown)
            : m_err(err)
            , m_shown(shown)
        {
        }
        ~progressLine()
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

} // namespace

const char* checkUsageText()
{
    return R"(Usage:
  sorrelby-cli check --weather DIR [--rainfall DIR] [--csv FILE]

Reads every station file of the folders as a run reads them and reports, per station: whether
the station selection uses its header, skips it or a run fails on it; its first and last day and
where its record ends early; missing, repeated and out-of-order days (they shift the pairing of
the stations' lines); missing-value markers (-99, 999.9 and the like), Tmax below Tmin, RH outside
0-100, negative wind, solar radiation or rainfall, solar radiation above the clear-sky bound,
rainfall above 300 mm (counted as 0), and a value repeated on 10 day lines or more. Across the
folders: stations at one position, and records that share no day with any other.

  --weather DIR   folder of the primary network's station files
  --rainfall DIR  folder of the COOP rain-gauge files
  --csv FILE      also write every finding as a CSV row: folder,station,line,date,check,value,severity

Exit status: 0 nothing found, 1 warnings only, 2 a station that a run would fail on, or wrong
usage, or a folder that cannot be listed.
)";
}

void writeCheckTable(const folderCheck& check, std::ostream& out)
{
    out << check.stations.size() << " station files, " << check.errors() << " errors, " << check.warnings()
        << " warnings\n\n";
    out << std::left << std::setw(32) << "STATION" << std::setw(9) << "USE" << std::setw(9) << "KIND"
        << std::setw(12) << "FIRST" << std::setw(12) << "LAST" << std::right << std::setw(7) << "DAYS"
        << std::setw(9) << "MISSING" << std::setw(9) << "REPEATED" << std::setw(7) << "ORDER" << std::setw(8)
        << "ERRORS" << std::setw(10) << "WARNINGS" << '\n';
    for (const auto& s : check.stations) {
        std::string name = s.folder + s.station;
        out << std::left << std::setw(31) << name << ' ' << std::setw(9) << headerUseText(s.use)
            << std::setw(9) << (s.kind.empty() ? "-" : s.kind) << std::setw(12) << dayText(s.firstDay)
            << std::setw(12) << dayText(s.lastDay) << std::right << std::setw(7) << s.dayLines << std::setw(9)
            << s.missingDays << std::setw(9) << s.repeatedDays << std::setw(7) << s.daysOutOfOrder
            << std::setw(8) << s.errors << std::setw(10) << s.warnings << '\n';
    }
    if (check.findings.empty())
        return;
    out << "\nFindings:\n";
    // A few of each check per station; the rest as a count. A station's findings stand together.
    std::map<std::string, int> shown;
    std::vector<std::string> hidden;
    const stationFinding* station = nullptr;
    auto flushHidden = [&]() {
        for (const auto& [name, n] : shown)
            if (n > shownPerCheck)
                hidden.push_back(station->folder + station->station + ": " + std::to_string(n - shownPerCheck)
                    + " more \"" + name + "\" findings (see --csv)");
        shown.clear();
    };
    for (const auto& f : check.findings) {
        if (station && (f.station != station->station || f.folder != station->folder))
            flushHidden();
        station = &f;
        if (++shown[f.check] <= shownPerCheck) {
            out << f.folder << f.station;
            if (f.line > 0)
                out << " line " << f.line;
            if (!f.date.empty())
                out << " (" << f.date << ")";
            out << ": " << severityText(f.severity) << ": " << f.check << ": " << f.value << '\n';
        }
    }
    if (station)
        flushHidden();
    for (const auto& line : hidden)
        out << line << '\n';
    for (const auto& s : check.stations)
        if (!s.endReason.empty())
            out << s.folder << s.station << ": the record ends at line " << s.endLine << ": " << s.endReason
                << "; " << s.unreadBytes << " of " << s.fileBytes << " bytes are left unread\n";
}

int runCheckCommand(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    enum : int { weatherOption = 1000, rainfallOption, csvOption };
    static const option longOptions[] = {
        { "weather", required_argument, nullptr, weatherOption },
        { "rainfall", required_argument, nullptr, rainfallOption },
        { "csv", required_argument, nullptr, csvOption },
        { "help", no_argument, nullptr, 'h' },
        { nullptr, 0, nullptr, 0 },
    };
    auto usage = [&](const std::string& message) {
        err << "sorrelby-cli check: " << message << "\nTry 'sorrelby-cli check --help'.\n";
        return 2;
    };
    std::string weather;
    std::optional<std::string> rainfall;
    std::optional<std::string> csvPath;
    optind = 0;
    opterr = 0;
    for (;;) {
        int code = getopt_long(argc, argv, "+:h", longOptions, nullptr);
        if (code == -1)
            break;
        std::string value = optarg ? optarg : "";
        switch (code) {
        case weatherOption:
            weather = value;
            break;
        case rainfallOption:
            rainfall = value;
            break;
        case csvOption:
            csvPath = value;
            break;
        case 'h':
            out << checkUsageText();
            return 0;
        case ':':
            return usage(std::string(argv[optind - 1]) + " needs a value");
        default:
            return usage("unknown option " + std::string(argv[optind - 1]));
        }
    }
    if (optind < argc)
        return usage("unexpected argument " + std::string(argv[optind]));
    if (weather.empty())
        return usage("--weather DIR is required");

    folderCheck check;
    try {
        progressLine progress(err, errIsTerminal);
        check = checkStationFolders(
            weather, rainfall, [&](std::size_t done, std::size_t total) { progress.update(done, total); });
    } catch (const std::exception& error) {
        err << "sorrelby-cli check: " << error.what() << '\n';
        return 2;
    }
    writeCheckTable(check, out);
    if (csvPath) {
        try {
            writeFindingsCsv(check, *csvPath);
        } catch (const std::exception& error) {
            err << "sorrelby-cli check: " << error.what() << '\n';
            return 2;
        }
    }
    if (check.errors() > 0)
        return 2;
    return check.warnings() > 0 ? 1 : 0;
}

} // namespace sorrelby
