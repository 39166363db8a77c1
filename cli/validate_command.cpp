// `sorrelby-cli validate`: each station held out and estimated from the others.
#include "cli/validate_command.h"

#include "cli/arguments.h"
#include "cli/interrupt.h"
#include "core/errors.h"
#include "core/input_rules.h"
#include "core/number_forms.h"
#include "engine/files/work_folder.h"
#include "plots/validation_plots.h"
#include "run/validation.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <getopt.h>
#include <optional>
#include <ostream>
#include <string>

namespace sorrelby {

namespace {

namespace fs = std::filesystem;

// Carries the validate subcommand from its arguments to its exit status. parse fills the options,
// then the folders and the report's file names are checked before the long work starts.
// validateInto runs the validation, with StationProgress as its callback for both the progress
// line and the stop request, and writes the results. The status is then chosen from the report.
// Wrong usage leaves as an exception for the caller, while failures of the validation itself are
// printed here and end in status 2.
constexpr const char* program = "sorrelby-cli validate: ";

// Starts above every character code, so that a long option cannot be taken for 'h' or for the '?'
// and ':' that getopt returns on faults.
enum OptionCode : int { weatherOption = 1000, rainfallOption, distanceOption, outOption };

// --help gives the same code as -h, so one case serves both. The entry of nulls ends the table for
// getopt_long and must stay last.
const option longOptions[] = {
    { "weather", required_argument, nullptr, weatherOption },
    { "rainfall", required_argument, nullptr, rainfallOption },
    { "distance", required_argument, nullptr, distanceOption },
    { "out", required_argument, nullptr, outOption },
    { "help", no_argument, nullptr, 'h' },
    { nullptr, 0, nullptr, 0 },
};

// Printed as it stands. The defaults named here repeat those in ValidateOptions, and the exit
// statuses those of runValidateCommand, so they change together.
constexpr const char* validateUsage = R"(Usage:
  sorrelby-cli validate --weather DIR [--rainfall DIR] [--distance MILES]
                        [--out DIR]

Leave-one-out validation of the station network: each station of the
weather folder in turn is treated as a field at its own position,
interpolated from the other stations exactly as a run makes a field's
file, and compared with its own record on the days both hold. With
--rainfall, each COOP gauge in turn is left out of the rainfall step and
its rainfall compared the same way.

  --weather DIR       folder of the primary network's station files
  --rainfall DIR      folder of the COOP gauges, each validated through
                      the rainfall step
  --distance MILES    largest station distance, a whole number above 0
                      (default 50)
  --out DIR           folder for the results (default: the current
                      folder; made with its parents when it does not
                      exist)
  -h, --help          this text

Writes validation-stations.csv (a row per station and column: days, MAE,
bias, RMSE, correlation, and the wet/dry agreement for Precip),
validation-summary.csv (per column and distance band to the nearest
remaining station: 0-10, 10-25, 25-50, 50+ miles) and the plots
validation-scatter.png and validation-mae-distance.png; the summary goes
to stdout. A station with no other station within the distance, or with
no day in common with them, is reported as not validated, with the
reason. A column a station's own file marks as estimated ("*" after its
label on line 2, as an import writes it) is left out of that station's
scores: the summary says "estimated at N stations, left out".

On a terminal a progress line shows the stations done. Ctrl-C stops after
the station in progress and writes the report of the stations done; a
second Ctrl-C quits at once.

Exit status: 0 done, 1 no station could be validated or Ctrl-C stopped
it, 2 wrong usage or unusable input.

Examples:
  sorrelby-cli validate --weather samples/weather --distance 100 \
      --out val
  sorrelby-cli validate --weather wx --rainfall rain --out val
)";

struct ValidateOptions {
    bool help = false;
    // Empty means not given, which parse refuses unless help was asked for.
    std::string weatherFolder;
    std::optional<std::string> rainfallFolder;
    double distance = 50;
    std::string outputFolder = ".";
};

/// --distance: a whole number of miles above 0.
double readLimit(const std::string& value)
{
    const auto miles = readDistance(value);
    if (!miles)
        throw optionFault("--distance", value, distanceWanted);
    return miles.value;
}

ValidateOptions parse(int argc, char** argv)
{
    ValidateOptions options;
    // In getopt's option string "+" ends the options at the first word that is none, and ":" has a
    // missing value reported as its own code. The result is the index of the first word left over.
    const int first = readOptions(argc, argv, "+:h", longOptions, [&options](const ReadOption& read) {
        // Each case overwrites its field, so of a repeated option the last one counts.
        switch (read.code) {
        case weatherOption:
            options.weatherFolder = read.value;
            break;
        case rainfallOption:
            options.rainfallFolder = read.value;
            break;
        case distanceOption:
            options.distance = readLimit(read.value);
            break;
        case outOption:
            options.outputFolder = read.value;
            break;
        case 'h':
            options.help = true;
            break;
        }
        return true;
    });
    // After "validate --weather wx extra", first is 3 and argc 4, so "extra" is refused. This
    // holds beside --help too, as the check comes before the help exception below.
    if (first < argc)
        throw UsageError("unexpected argument " + shownText(argv[first]));
    if (!options.help && options.weatherFolder.empty())
        throw UsageError("--weather DIR is required");
    return options;
}

/// Empty when the folders can be used, making a missing output folder with its parents as the
/// window's folder picker makes one; else why not. Nothing is made unless the inputs are folders,
/// so that a mistyped command leaves nothing.
std::string unusableFolders(const ValidateOptions& options)
{
    // Shared by all the calls below, each of which sets it anew. Passing it also selects the
    // overloads that report a failure here instead of throwing.
    std::error_code error;
    const auto isFolder = [&](const std::string& folder) { return fs::is_directory(folder, error); };
    // The order matters: creation comes last, after the output folder is known to be missing and
    // the input folders to exist. create_directories can return false without a failure, so error
    // is tested as well.
    if (!fs::exists(options.outputFolder, error) && !error && isFolder(options.weatherFolder)
        && (!options.rainfallFolder || isFolder(*options.rainfallFolder))
        && !fs::create_directories(options.outputFolder, error) && error)
        return "cannot make the output folder " + quote(options.outputFolder) + ": " + error.message();
    // Also judges the output folder just made.
    return unusableFolder(options.weatherFolder, options.outputFolder, options.rainfallFolder);
}

/// Empty when the report's files may be written into --out, else why not: none may replace a
/// station file or a read-only file, told before the validation takes its time.
std::string refusedReportFiles(const ValidateOptions& options)
{
    OutputInputs inputs;
    inputs.stationFolder("weather folder", options.weatherFolder);
    if (options.rainfallFolder)
        inputs.stationFolder("rainfall folder", *options.rainfallFolder);
    // Only a refusal becomes text; any other exception passes on to the caller.
    try {
        checkValidationReport("--out", options.outputFolder, inputs);
    } catch (const OutputRefusedError& refused) {
        return refused.what();
    }
    return {};
}

/// The progress line on a terminal: the stations done, redrawn at most every 100 ms. Asks the
/// validation to stop once Ctrl-C is pressed.
class StationProgress {
public:
    StationProgress(std::ostream& err, bool shown)
        : m_err(err)
        , m_shown(shown)
    {
    }
    bool operator()(int done, int total, const std::string& station)
    {
        // Tested before m_shown, so that Ctrl-C also stops a validation whose stderr is no
        // terminal. Returning false is the request to stop.
        if (InterruptHandler::requested())
            return false;
        if (!m_shown)
            return true;
        // A call without a station name wipes the line instead of drawing it.
        if (station.empty()) {
            clear();
            return true;
        }
        auto now = std::chrono::steady_clock::now();
        // The interval counts only while a line is drawn, so the first draw and the one after
        // clear() are not held back.
        if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(100))
            return true;
        m_lastDraw = now;
        constexpr int barWidth = 30;
        // With 7 of 20 done, 7 * 30 / 20 fills 10 places. done must lie between 0 and total, so
        // that neither part of the bar gets a negative length.
        int filled = total > 0 ? done * barWidth / total : 0;
        m_err << "\r[" << std::string(filled, '#') << std::string(barWidth - filled, '-') << "] " << done
              << '/' << total << "  " << station << "\x1b[K" << std::flush;
        m_drawn = true;
        return true;
    }
    void clear()
    {
        // A second call writes nothing, so validateInto and the error path of runValidateCommand
        // may both clear.
        if (m_drawn)
            m_err << "\r\x1b[K" << std::flush;
        m_drawn = false;
    }

private:
    std::ostream& m_err;
    bool m_shown;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_lastDraw {};
};

/// The validation, its CSV files and plots; throws naming the file or folder at fault.
ValidationReport validateInto(const ValidateOptions& options, StationProgress& progress)
{
    ValidationInputs inputs;
    inputs.weatherFolder = options.weatherFolder;
    inputs.rainfallFolder = options.rainfallFolder;
    inputs.maxDistance = options.distance;
    // Declared before the interrupt handler, which is given its path; locals are destroyed in
    // reverse order, so the handler goes first.
    WorkFolder work(temporaryFolder(), "sorrelby-validate-");
    inputs.workFolder = work.folder();
    // Ctrl-C stops after the station in progress; a second press quits at once.
    InterruptHandler interrupt(work.folder(), validationWorkFile);
    // std::ref hands over the caller's object. A copy would keep m_drawn to itself, and the
    // clear() below would leave the line standing.
    ValidationReport report = validateStations(inputs, std::ref(progress));
    progress.clear();
    // A stop before the first station also leaves the report empty, which is no fault of the
    // folder; such a report is still written.
    if (report.stations.empty() && !report.cancelled)
        throw SorrelbyError("no station files in " + quote(options.weatherFolder));
    writeValidationCsv(report, options.outputFolder);
    writeValidationPlots(report, options.outputFolder);
    return report;
}

/// Why no station could be validated, and status 1.
int noneValidated(const ValidationReport& report, double distance, std::ostream& err)
{
    // Said as it stands where no station has another in range; otherwise the first other reason
    // says why (stations in range that share no day, files that cannot be read).
    const std::string outOfRange = " station within " + generalForm(distance) + " miles";
    // Relies on the wording of the reasons, the distance's number form included: a reason phrased
    // otherwise counts as another cause and is the one shown.
    for (const auto& station : report.stations)
        if (station.reason.find(outOfRange) == std::string::npos) {
            err << program << "no station could be validated; " << shownText(station.fileName) << ": "
                << station.reason << " (every station's reason is in validation-stations.csv)\n";
            return 1;
        }
    err << program << "no station could be validated within " << generalForm(distance) << " miles\n";
    return 1;
}

} // namespace

int runValidateCommand(int argc, char** argv, const CliStreams& streams)
{
    const ValidateOptions options = parse(argc, argv);
    if (options.help) {
        streams.out << validateUsage;
        return 0;
    }
    if (auto why = unusableFolders(options); !why.empty()) {
        streams.err << program << why << '\n';
        return 2;
    }
    // Comes after unusableFolders, which may have just made the folder that is checked here.
    if (auto why = refusedReportFiles(options); !why.empty()) {
        streams.err << "sorrelby-cli: " << why << '\n';
        return 2;
    }
    // Lives outside the try block, so that the handler can wipe a half-drawn line before it prints
    // the error.
    StationProgress progress(streams.err, streams.errIsTerminal);
    ValidationReport report;
    try {
        report = validateInto(options, progress);
    } catch (const std::exception& error) {
        progress.clear();
        streams.err << program << error.what() << '\n';
        return 2;
    }
    // Printed for a stopped validation too, and when no station could be validated.
    streams.out << summaryTable(report);
    // Tested before the stations, so a stop gives status 1 even when some of them were validated.
    if (report.cancelled) {
        streams.err << program << "stopped after " << report.stations.size()
                    << " stations; the report holds those\n";
        return 1;
    }
    // One validated station is enough for status 0.
    for (const auto& station : report.stations)
        if (station.validated)
            return 0;
    return noneValidated(report, options.distance, streams.err);
}

} // namespace sorrelby
