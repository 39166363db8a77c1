// `sorrelby-cli import`: archive records into station folders.
#include "cli/import_command.h"

#include "cli/arguments.h"
#include "cli/output_guard.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/input_rules.h"
#include "core/number_forms.h"
#include "engine/files/output_file.h"
#include "import/completion.h"
#include "import/import_report.h"
#include "import/selection.h"
#include "run/import_run.h"

#include <filesystem>
#include <getopt.h>
#include <optional>
#include <ostream>
#include <sstream>

namespace sorrelby {

namespace {

constexpr const char* program = "sorrelby-cli import: ";

// What the command line asks for. The job is handed to importStations; the report and the --near
// file are dealt with by runImportCommand itself.
struct ImportOptions {
    // When set, reading stopped at --help and the job may be incomplete, so nothing but the help
    // text may follow.
    bool help = false;
    ImportJob job;
    std::optional<std::string> report;
    std::optional<std::string> near;
};

/// A date YYYY-MM-DD as a day number.
std::optional<std::int32_t> parseDate(const std::string& text)
{
    // The length is tested first, so the character tests and substr calls stay within the text.
    // "2010-01-31" splits into "2010", "01" and "31"; "2010-1-31" has 9 characters and is refused.
    int year = 0, month = 0, day = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !parseWhole(text.substr(0, 4), year)
        || !parseWhole(text.substr(5, 2), month) || !parseWhole(text.substr(8, 2), day)
        || !isCalendarDate(year, month, day))
        return std::nullopt;
    return dayNumber(year, month, day);
}

// The codes start at 1000 to stay clear of the character codes getopt returns, such as 'h' (104),
// and of 1, which stands for an argument that is no option.
enum : int {
    fromOption = 1000,
    stationsOption,
    weatherOption,
    rainfallOption,
    latOption,
    lonOption,
    distanceOption,
    boxOption,
    idOption,
    startOption,
    endOption,
    fillDaysOption,
    krsOption,
    reportOption,
    nearOption,
    fillDistanceOption,
    compareOption,
    replaceOption,
};

// The null flag pointers make getopt_long return the code in the last column. --help shares its
// code with -h, and the row of zeros ends the table.
const option longOptions[] = {
    { "from", required_argument, nullptr, fromOption },
    { "stations", required_argument, nullptr, stationsOption },
    { "weather", required_argument, nullptr, weatherOption },
    { "rainfall", required_argument, nullptr, rainfallOption },
    { "lat", required_argument, nullptr, latOption },
    { "lon", required_argument, nullptr, lonOption },
    { "distance", required_argument, nullptr, distanceOption },
    { "box", required_argument, nullptr, boxOption },
    { "id", required_argument, nullptr, idOption },
    { "start", required_argument, nullptr, startOption },
    { "end", required_argument, nullptr, endOption },
    { "fill-days", required_argument, nullptr, fillDaysOption },
    { "krs", required_argument, nullptr, krsOption },
    { "report", required_argument, nullptr, reportOption },
    { "near", required_argument, nullptr, nearOption },
    { "fill-distance", required_argument, nullptr, fillDistanceOption },
    { "compare-estimates", no_argument, nullptr, compareOption },
    { "replace", no_argument, nullptr, replaceOption },
    { "help", no_argument, nullptr, 'h' },
    { nullptr, 0, nullptr, 0 },
};

// Both bounds are allowed. The range test is written as a negation so that a NaN, for which both
// comparisons are false, is refused too.
std::optional<double> number(const std::string& text, double low, double high)
{
    double value = 0;
    if (!parseReal(text, value) || !(value >= low && value <= high))
        return std::nullopt;
    return value;
}

/// --box's "SOUTH,WEST,NORTH,EAST".
std::array<double, 4> readBox(const std::string& value)
{
    // For "40,-85,42,-80" the parts land in order as south 40, west -85, north 42 and east -80.
    std::array<double, 4> box {};
    std::istringstream parts(value);
    std::string part;
    int count = 0;
    bool good = true;
    while (std::getline(parts, part, ',')) {
        // Parts 0 and 2 are latitudes, held to 90 degrees, and parts 1 and 3 longitudes, held to
        // 180.
        const double limit = count % 2 == 0 ? 90 : 180;
        // A fifth or later part yields no edge, which both spoils good and keeps the store below
        // from writing past the array.
        auto edge = count < 4 ? number(part, -limit, limit) : std::nullopt;
        good = good && edge.has_value();
        if (edge)
            box[static_cast<std::size_t>(count)] = *edge;
        ++count;
    }
    // An empty value has no parts and leaves good true, so the count has to be tested as well.
    // South equal to north passes; west and east are not compared with each other.
    if (!good || count != 4 || box[0] > box[2])
        throw optionFault("--box", value, "SOUTH,WEST,NORTH,EAST in degrees, south not above north");
    return box;
}

/// The largest distance taken: far more than any two places on earth lie apart (12,451 miles).
constexpr double mostMiles = 1e6;

/// --fill-distance in miles, 0 allowed, up to mostMiles.
double readFillMiles(const ReadOption& read)
{
    double miles = 0;
    // The message spells out mostMiles by hand; change the two together.
    const std::string range = "from 0 to 1000000";
    // Written as !(miles >= 0) so that a NaN is refused along with negative distances.
    if (!parseReal(read.value, miles) || !(miles >= 0) || miles > mostMiles)
        throw optionFault(read.name, read.value, "a distance in miles " + range);
    return miles;
}

/// --id's station ids, separated by commas; none may be empty.
void readIds(const std::string& value, std::vector<std::string>& ids)
{
    // Ids are appended, so a repeated --id adds to the earlier ones. For "A,B" the first comma is
    // at 1 and gives "A"; the next search finds none, min makes it the size 3, and "B" ends the
    // loop.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        // A part of no length shows as a comma right at start. This covers an empty value, a
        // leading or doubled comma, and a trailing one: in "A," the second round has start 2 and
        // comma 2.
        if (comma == start)
            throw UsageError("--id " + quote(value)
                + ": give a station id, or several separated by commas, none of them empty");
        ids.push_back(value.substr(start, comma - start));
        if (comma == value.size())
            return;
        start = comma + 1;
    }
}

/// The options that choose the stations and days; false for any other.
bool takeSelectionOption(const ReadOption& read, ImportOptions& options)
{
    // The return value tells parseImportOptions whether to offer the option to takeJobOption. A
    // repeated option replaces its earlier value, except --id, which adds to it.
    const std::string& value = read.value;
    Selection& selection = options.job.selection;
    switch (read.code) {
    case latOption:
        if (const auto latitude = readLatitude(value); latitude)
            selection.latitude = latitude.value;
        else
            throw optionFault("--lat", value, latitudeWanted);
        break;
    case lonOption:
        if (const auto longitude = readLongitude(value); longitude)
            selection.longitude = longitude.value;
        else
            throw optionFault("--lon", value, longitudeWanted);
        break;
    case distanceOption:
        if (const auto miles = readDistance(value); miles)
            selection.distance = miles.value;
        else
            throw optionFault("--distance", value, distanceWanted);
        break;
    case boxOption:
        selection.box = readBox(value);
        break;
    case idOption:
        readIds(value, selection.ids);
        break;
    case startOption:
    case endOption: {
        // Both dates share this branch, so the code picks the end of the period to set and
        // read.name puts the right option into the message. Their order is checked once both can
        // have been read.
        auto day = parseDate(value);
        if (!day)
            throw optionFault(read.name, value, "a date as YYYY-MM-DD");
        (read.code == startOption ? options.job.period.first : options.job.period.last) = *day;
        break;
    }
    case nearOption:
        // Kept as a path here; the file is opened in runImportCommand, after the usage checks have
        // passed.
        options.near = value;
        break;
    default:
        return false;
    }
    return true;
}

/// The options of the sources, the output and the filling of gaps.
void takeJobOption(const ReadOption& read, ImportOptions& options)
{
    // Gets the options takeSelectionOption turned down. The switch has no default, so an option
    // added to longOptions without a case in either function would be accepted and have no effect.
    const std::string& value = read.value;
    std::optional<double> parsed;
    int days = 0;
    switch (read.code) {
    case 1: // "-" keeps the order: the sources are the arguments that are no option.
        options.job.sources.push_back(value);
        break;
    case fromOption:
        options.job.from = value;
        break;
    case stationsOption:
        options.job.stations = value;
        break;
    case weatherOption:
        options.job.weather = value;
        break;
    case rainfallOption:
        options.job.rainfall = value;
        break;
    case fillDaysOption:
        if (!parseWhole(value, days) || days < 0)
            throw optionFault("--fill-days", value, "a whole number of days, 0 or more");
        options.job.completion.fillDays = days;
        break;
    case krsOption:
        // The assignment yields the optional itself, so the test asks whether a value was read.
        // 0.16 passes; 0.3 lies above the range and gives none.
        if (!(parsed = number(value, 0.1, 0.25)))
            throw optionFault("--krs", value, "a coefficient from 0.1 to 0.25");
        options.job.completion.krs = *parsed;
        break;
    case reportOption:
        options.report = value;
        break;
    case compareOption:
        options.job.completion.compareEstimates = true;
        break;
    case replaceOption:
        options.job.replace = true;
        break;
    case fillDistanceOption:
        // The whole option is passed on, since the message needs its name as well as its value.
        options.job.fillDistance = readFillMiles(read);
        break;
    }
}

/// The options; stops at --help, which is answered whatever follows.
ImportOptions parseImportOptions(int argc, char** argv)
{
    ImportOptions options;
    // In the short options, "-" hands over arguments that are no option as code 1, in their place
    // among the others, and ":" has a missing argument returned as a code of its own instead of
    // printed by getopt.
    readOptions(argc, argv, "-:h", longOptions, [&options](const ReadOption& read) {
        // Set anew for each option, yet it stays true once --help is met, because returning false
        // ends the reading. A wrong value ahead of --help still throws, as the options are taken
        // in order.
        options.help = read.code == 'h';
        if (!options.help && !takeSelectionOption(read, options))
            takeJobOption(read, options);
        return !options.help;
    });
    // Returns before the checks below, so that --help alone is not refused for lacking --from or
    // --weather.
    if (options.help)
        return options;
    // The checks wait until the reading is over, since options may come in any order and several
    // checks compare two of them.
    const ImportJob& job = options.job;
    if (job.from.empty())
        throw UsageError("--from ghcn|gsod|daymet|power is required");
    // The kind is compared as typed, so "GHCN" in capitals is refused.
    if (job.from != "ghcn" && job.from != "gsod" && job.from != "daymet" && job.from != "power")
        throw UsageError("--from " + quote(job.from) + ": give ghcn, gsod, daymet or power");
    if (job.sources.empty())
        throw UsageError("give the files, folders or archives to read");
    if (job.weather.empty())
        throw UsageError("--weather DIR is required");
    if (job.from == "ghcn" && job.stations.empty())
        throw UsageError("--from ghcn needs --stations ghcnd-stations.txt for the stations' positions");
    // The two differ exactly when one of the pair was given without the other.
    if (job.selection.latitude.has_value() != job.selection.longitude.has_value())
        throw UsageError("--lat and --lon go together");
    // Equal days pass: the same date for --start and --end imports that one day.
    if (job.period.first > job.period.last)
        throw UsageError("--start lies after --end");
    // Latitude can stand for the pair here, because one given alone was refused above.
    if (options.near && job.selection.latitude)
        throw UsageError("--near and --lat/--lon exclude each other");
    return options;
}

/// Empty when the output folders are folders (made when missing) and the report may be written,
/// else why not. The report replaces no input, and no file of the folders written into, where a
/// name of a station file would be read by a run.
std::string unusableOutputs(const ImportOptions& options)
{
    // This step may create the folders, so it belongs after the usage checks. Its message gets the
    // command's prefix here, and the caller prints the returned text as it is.
    if (auto why = unusableImportFolders(options.job); !why.empty())
        return program + why;
    if (!options.report)
        return {};
    // The guard starts from what the import reads and then gains the folders it writes into, so
    // one call judges the report against both.
    OutputInputs guarded = importInputs(options.job);
    guarded.stationFolder("weather folder", options.job.weather);
    if (options.job.rainfall)
        guarded.stationFolder("rainfall folder", *options.job.rainfall);
    if (auto why = refusedOutput("--report", *options.report, guarded); !why.empty())
        return "sorrelby-cli: " + why;
    return {};
}

/// The tables on out and the report into its file; the exit status.
int writeOutcome(const ImportOptions& options, const ImportOutcome& outcome,
    std::optional<OutputFile>& reportFile, std::ostream& out, std::ostream& err)
{
    // By now the station files have been dealt with; what remains is to show the result and choose
    // the status. The report goes into the file opened earlier and is committed before the status
    // is worked out.
    const auto& summaries = outcome.stations;
    // With nothing selected the function leaves before the report is written, so no commit takes
    // place.
    if (summaries.empty()) {
        err << program << "no station was selected from the sources\n";
        return 2;
    }
    writeImportTable(summaries, out);
    if (options.job.completion.compareEstimates)
        writeEstimateTable(summaries, out);
    if (reportFile) {
        try {
            FileLines lines(*reportFile);
            writeImportReport(summaries, lines, options.job.completion.compareEstimates);
            // The commit follows the last line, so an exception while writing skips it. The tables
            // are already printed by then, and the status is 2 even if station files were written.
            reportFile->commit();
        } catch (const std::exception& error) {
            err << program << error.what() << '\n';
            return 2;
        }
    }
    // One station with a file is enough for written. madeUp starts from the import's own failure
    // flag, so a failed source gives 1 even when the stations are complete.
    bool written = false, madeUp = outcome.failed;
    for (const auto& summary : summaries) {
        written = written || !summary.file.empty();
        madeUp = madeUp || anythingMadeUp(summary) || !summary.problem.empty();
    }
    // Status 2 outranks 1: with three stations written and one refused the result is 2. With one
    // written and another carrying a problem, and none refused, it is 1.
    if (!written || outcome.refused > 0)
        return 2;
    return madeUp ? 1 : 0;
}

/// The --help text.
constexpr const char* importUsage
    = R"(Usage: sorrelby-cli import --from KIND SOURCE... --weather DIR [options]

Turns the daily records of a public archive into station files, one per
station, named by its id: the weather kind for a station with daily
maximum and minimum temperature, the plain rain-gauge kind (inches) for
one with rainfall only. SOURCE: files, folders, or .tar and .tar.gz
archives, read as a stream and never unpacked. Every day from a station's
first to its last is written; a column the source lacks is estimated and
marked with "*" in line 2.

  --from KIND          ghcn: GHCN-Daily .dly or by-station .csv(.gz)
                       files (positions from --stations);
                       gsod: GSOD CSV files, one per station and year
                       (the yearly archives hold them), days in UTC;
                       daymet: Daymet single-pixel daily CSV files;
                       power: NASA POWER daily point CSV files
  --stations FILE      ghcnd-stations.txt, for --from ghcn
  --weather DIR        folder for the weather-kind station files
  --rainfall DIR       folder for the rain-gauge files of stations with
                       rainfall only
  --lat DEG --lon DEG  import the stations within --distance of this
                       point
  --distance MILES     the distance for --lat/--lon and --near
                       (default 50)
  --fill-distance MILES
                       the farthest station a gap is filled from, and the
                       margin of --near beyond --distance (default 30)
  --near FIELDS        import the stations a run over these fields (a CSV
                       list or a workbook) can use: those within
                       --distance of a field, and those up to
                       --fill-distance farther, whose records fill theirs
  --box S,W,N,E        import the stations inside these latitudes and
                       longitudes
  --id ID              import this station (repeat, or give several
                       separated by commas; none empty)
  --start YYYY-MM-DD   the first day to import
  --end YYYY-MM-DD     the last day to import
  --fill-days N        fill temperature gaps up to N days by
                       interpolation (default 3); a longer gap from the
                       nearest station within --fill-distance, else only
                       the longest stretch is written
  --krs K              the Hargreaves-Samani coefficient for solar
                       radiation (default 0.16)
  --compare-estimates  estimate solar radiation, humidity and ETr also on
                       the days the source has them, and report the
                       estimates' mean absolute error and bias
  --report FILE        write, per station and column, the days read,
                       dropped by their quality flags or as impossible,
                       filled, estimated and left unfilled, as CSV
  --replace            replace station files in the folders that no
                       import wrote too; without it only those an earlier
                       import wrote (marked at the end of line 1) are
                       replaced

A value outside its physical bounds (a temperature beyond the world
records, a humidity outside 0-100 %, a negative wind or rainfall, solar
radiation above the top of the atmosphere's) is dropped and counted as a
flagged one; of a record given twice the first is kept and both are
named. A unit the import does not know is refused. Missing rainfall is
taken from the nearest station within --fill-distance with a value that
day; else it is written as 999.0, which a run reads as 0, and counted as
unfilled. The folders are made when they do not exist. No file written
replaces a source, the stations file or the --near list. Exit status: 0
every value written was read, 1 something was dropped, filled, estimated
or cut, or a source file could not be read, 2 nothing written, nothing
selected, a station file refused or wrong usage.

Examples:
  sorrelby-cli import --from ghcn --stations ghcnd-stations.txt \
      --lat 41.2 --lon -83.6 --distance 60 --weather wx --rainfall rain \
      ghcnd_all.tar.gz
  sorrelby-cli import --from gsod --near fields.xlsx --start 2010-01-01 \
      --weather wx --report import-report.csv 2010.tar.gz 2011.tar.gz
)";

} // namespace

const char* importUsageText() { return importUsage; }

// Usage errors from the parsing leave this function as exceptions, while failures in the guarded
// steps below are printed and become status 2. The order matters: inputs and outputs are checked
// and the report file opened before importStations runs.
int runImportCommand(int argc, char** argv, const CliStreams& streams)
{
    ImportOptions options = parseImportOptions(argc, argv);
    std::ostream& err = streams.err;
    if (options.help) {
        streams.out << importUsageText();
        return 0;
    }
    if (options.near) {
        // Set before unusableOutputs runs, which passes the job to importInputs to learn the files
        // the report must not replace.
        options.job.nearList = *options.near;
        try {
            options.job.selection.fields = fieldPositions(*options.near);
        } catch (const std::exception& error) {
            err << program << "--near: " << error.what() << '\n';
            return 2;
        }
        // Summed after parsing, when both distances are final whatever their order on the command
        // line. With the defaults given in the help text this is 50 + 30 = 80 miles.
        options.job.selection.fieldReach = options.job.selection.distance + options.job.fillDistance;
    }
    if (auto why = unusableOutputs(options); !why.empty()) {
        err << why << '\n';
        return 2;
    }
    // The report's hidden file is made first, so that a report that cannot be written stops the
    // import before any station file is.
    std::optional<OutputFile> reportFile;
    // Declared outside the try block because writeOutcome needs it afterwards; an exception
    // returns 2 before it is used.
    ImportOutcome outcome;
    try {
        if (options.report) {
            reportFile.emplace(*options.report);
            reportFile->keepTargetMode();
        }
        outcome = importStations(
            options.job, { [&](const std::string& message) { err << program << message << '\n'; }, {} });
    } catch (const std::exception& error) {
        err << program << error.what() << '\n';
        return 2;
    }
    return writeOutcome(options, outcome, reportFile, streams.out, err);
}

} // namespace sorrelby
