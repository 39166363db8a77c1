#include "cli/validate_command.h"

#include "cli/arguments.h"
#include "cli/interrupt.h"
#include "core/errors.h"
#include "core/number_forms.h"
#include "engine/files/work_folder.h"
#include "plots/validation_plots.h"
#include "run/validation.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <getopt.h>
#include <optional>
#include <ostream>
#include <string>

namespace sorrelby {

namespace {

namespace fs = std::filesystem;

enum OptionCode : int { weatherOption = 1000, rainfallOption, distanceOption, outOption };

const option longOptions[] = {
    { "weather", required_argument, nullptr, weatherOption },
    { "rainfall", required_argument, nullptr, rainfallOption },
    { "distance", required_argument, nullptr, distanceOption },
    { "out", required_argument, nullptr, outOption },
    { "help", no_argument, nullptr, 'h' },
    { nullptr, 0, nullptr, 0 },
};

constexpr const char* validateUsage = R"(Usage:
  sorrelby-cli validate --weather DIR [--rainfall DIR] [--distance MILES] [--out DIR]

Leave-one-out validation of the station network: each station of the weather folder in turn is
treated as a field at its own position, interpolated from the other stations exactly as a run
makes a field's file, and compared with its own record on the days both hold. With --rainfall,
each COOP gauge in turn is left out of the rainfall step and its rainfall compared the same way.

  --weather DIR       folder of the primary network's station files
  --rainfall DIR      folder of the COOP gauges, each validated through the rainfall step
  --distance MILES    largest station distance, a whole number (default 50)
  --out DIR           folder for the results (default: the current folder; made with its
                      parents when it does not exist)
  -h, --help          this text

Writes validation-stations.csv (a row per station and column: days, MAE, bias, RMSE,
correlation, and the wet/dry agreement for Precip), validation-summary.csv (per column and
distance band to the nearest remaining station: 0-10, 10-25, 25-50, 50+ miles) and the plots
validation-scatter.png and validation-mae-distance.png; the summary goes to stdout. A station
with no other station within the distance, or with no day in common with them, is reported as
not validated, with the reason.

On a terminal a progress line shows the stations done. Ctrl-C stops after the station in
progress and writes the report of the stations done; a second Ctrl-C quits at once.

Exit status: 0 done, 1 no station could be validated or Ctrl-C stopped it, 2 wrong usage or
unusable input.
)";

struct ValidateOptions {
    bool help = false;
    std::string weatherFolder;
    std::optional<std::string> rainfallFolder;
    double distance = 50;
    std::string outputFolder = ".";
};

ValidateOptions parse(int argc, char** argv)
{
    ValidateOptions options;
    optind = 0;
    opterr = 0;
    for (;;) {
        int code = getopt_long(argc, argv, "+:h", longOptions, nullptr);
        if (code == -1)
            break;
        std::string value = optarg ? optarg : "";
        switch (code) {
        case weatherOption:
            options.weatherFolder = value;
            break;
        case rainfallOption:
            options.rainfallFolder = value;
            break;
        case distanceOption: {
            int miles = 0;
            if (!parseWhole(value, miles) || miles < 0)
                throw SorrelbyError("--distance " + quote(value) + " is not a whole number of miles");
            options.distance = miles;
            break;
        }
        case outOption:
            options.outputFolder = value;
            break;
        case 'h':
            options.help = true;
            break;
        case ':':
            throw SorrelbyError(std::string(argv[optind - 1]) + " needs a value");
        default:
            throw SorrelbyError(unknownOption(argv[optind - 1], longOptions));
        }
    }
    if (optind < argc)
        throw SorrelbyError("unexpected argument " + std::string(argv[optind]));
    if (!options.help && options.weatherFolder.empty())
        throw SorrelbyError("--weather DIR is required");
    return options;
}

} // namespace

int runValidateCommand(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    ValidateOptions options;
    try {
        options = parse(argc, argv);
    } catch (const SorrelbyError& error) {
        err << "sorrelby-cli validate: " << error.what() << "\nTry 'sorrelby-cli validate --help'.\n";
        return 2;
    }
    if (options.help) {
        out << validateUsage;
        return 0;
    }
    // A missing output folder is made, parents and all, as the window's folder picker makes one;
    // not before the inputs are known to be folders, so that a mistyped command leaves nothing.
    std::error_code error;
    const auto isFolder = [&](const std::string& folder) { return fs::is_directory(folder, error); };
    if (!fs::exists(options.outputFolder, error) && !error && isFolder(options.weatherFolder)
        && (!options.rainfallFolder || isFolder(*options.rainfallFolder))
        && !fs::create_directories(options.outputFolder, error) && error) {
        err << "sorrelby-cli validate: cannot make the output folder " << quote(options.outputFolder) << ": "
            << error.message() << '\n';
        return 2;
    }
    if (auto why = unusableFolder(options.weatherFolder, options.outputFolder, options.rainfallFolder);
        !why.empty()) {
        err << "sorrelby-cli validate: " << why << '\n';
        return 2;
    }

    ValidationInputs inputs;
    inputs.weatherFolder = options.weatherFolder;
    inputs.rainfallFolder = options.rainfallFolder;
    inputs.maxDistance = options.distance;

    bool lineOnScreen = false;
    auto lastDraw = std::chrono::steady_clock::time_point {};
    auto progress = [&](int done, int total, const std::string& station) {
        if (InterruptHandler::requested())
            return false;
        if (!errIsTerminal)
            return true;
        auto now = std::chrono::steady_clock::now();
        if (station.empty()) {
            if (lineOnScreen)
                err << "\r\x1b[K" << std::flush;
            lineOnScreen = false;
            return true;
        }
        if (lineOnScreen && now - lastDraw < std::chrono::milliseconds(100))
            return true;
        lastDraw = now;
        constexpr int barWidth = 30;
        int filled = total > 0 ? done * barWidth / total : 0;
        err << "\r[" << std::string(filled, '#') << std::string(barWidth - filled, '-') << "] " << done << '/'
            << total << "  " << station << "\x1b[K" << std::flush;
        lineOnScreen = true;
        return true;
    };

    ValidationReport report;
    try {
        WorkFolder work(temporaryFolder(), "sorrelby-validate-");
        inputs.workFolder = work.folder();
        // Ctrl-C stops after the station in progress; a second press quits at once.
        InterruptHandler interrupt(work.folder(), validationWorkFile);
        report = validateStations(inputs, progress);
        if (lineOnScreen)
            err << "\r\x1b[K" << std::flush;
        lineOnScreen = false;
        if (report.stations.empty() && !report.cancelled)
            throw SorrelbyError("no station files in " + quote(options.weatherFolder));
        writeValidationCsv(report, options.outputFolder);
        writeValidationPlots(report, options.outputFolder);
    } catch (const std::exception& error) {
        if (lineOnScreen)
            err << "\r\x1b[K";
        err << "sorrelby-cli validate: " << error.what() << '\n';
        return 2;
    }
    out << summaryTable(report);
    if (report.cancelled) {
        err << "sorrelby-cli validate: stopped after " << report.stations.size()
            << " stations; the report holds those\n";
        return 1;
    }
    for (const auto& station : report.stations)
        if (station.validated)
            return 0;
    // Said as it stands where no station has another in range; otherwise the first other reason
    // says why (stations in range that share no day, files that cannot be read).
    const std::string outOfRange = " station within " + generalForm(options.distance) + " miles";
    for (const auto& station : report.stations)
        if (station.reason.find(outOfRange) == std::string::npos) {
            err << "sorrelby-cli validate: no station could be validated; " << shownText(station.fileName)
                << ": " << station.reason << " (every station's reason is in validation-stations.csv)\n";
            return 1;
        }
    err << "sorrelby-cli validate: no station could be validated within " << generalForm(options.distance)
        << " miles\n";
    return 1;
}

} // namespace sorrelby
