// `sorrelby-cli map`: the fields and stations drawn on a map.
#include "cli/map_command.h"

#include "cli/arguments.h"
#include "core/errors.h"
#include "core/input_rules.h"
#include "core/number_forms.h"
#include "engine/files/output_policy.h"
#include "plots/field_map.h"
#include "run/field_map.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace sorrelby {

namespace {

// The codes start at 1000 so that none equals a character code such as the 'h' that -h and --help
// share.
enum OptionCode : int {
    weatherOption = 1000,
    rainfallOption,
    fieldsOption,
    latOption,
    lonOption,
    distanceOption,
    selectOption,
    outOption
};

const option longOptions[] = {
    { "weather", required_argument, nullptr, weatherOption },
    { "rainfall", required_argument, nullptr, rainfallOption },
    { "fields", required_argument, nullptr, fieldsOption },
    { "lat", required_argument, nullptr, latOption },
    { "lon", required_argument, nullptr, lonOption },
    { "distance", required_argument, nullptr, distanceOption },
    { "select", required_argument, nullptr, selectOption },
    { "out", required_argument, nullptr, outOption },
    { "help", no_argument, nullptr, 'h' },
    { nullptr, 0, nullptr, 0 },
};

constexpr const char* mapUsage = R"(Usage:
  sorrelby-cli map --weather DIR [--rainfall DIR] --out FILE.png|FILE.svg
                   (--fields FILE [--select NAME] | --lat X --lon Y)
                   [--distance MILES]

Draws the fields and the station files of the folders on a map: weather
stations, rain gauges and fields each with their own symbol, a graticule,
a scale bar in miles and a legend. A field outside the triangle of the
three stations a run would use (its values are extrapolated) is ringed; a
field with no station within the distance is crossed out. For the field
at --lat/--lon, or the field --select names, the map shows the distance
limit and lines to the stations a run would use, each labelled with its
distance and weight, and the rain gauges whose rainfall the run would
take.

  --weather DIR       folder of the primary network's station files
  --rainfall DIR      folder of the COOP rain gauges (rainfall option on)
  --fields FILE       field list: a workbook (.xls, .xlsx) or a CSV file
  --lat X, --lon Y    one field, in decimal degrees (west and south
                      negative)
  --distance MILES    largest station distance, a whole number above 0
                      (default 50)
  --select NAME       the field of the list whose stations are drawn
  --out FILE          the map, as PNG or, for a name ending in .svg, SVG
  -h, --help          this text

Exit status: 0 written, 2 wrong usage, unusable input or a file that
cannot be written.

Examples:
  sorrelby-cli map --weather samples/weather \
      --rainfall samples/rainfall --fields samples/fields.xlsx \
      --select "Palmyra Bottom" --out map.svg
  sorrelby-cli map --weather samples/weather --lat 41.2 --lon -83.6 \
      --distance 80 --out map.png
)";

// An empty string means the option was not given. Coordinates are optional instead, because 0 is a
// valid latitude and longitude.
struct MapOptions {
    bool help = false;
    std::string weatherFolder;
    std::string rainfallFolder;
    std::string fields;
    std::optional<double> latitude;
    std::optional<double> longitude;
    double distance = 50;
    // Optional, so that --select with an empty name still counts as given and is looked up.
    std::optional<std::string> select;
    std::string out;
};

// The caller has already run the rule; this turns its failure into a usage error that names the
// option, the text typed and what was wanted.
double coordinate(
    const char* option, const std::string& value, const RuleResult<double>& read, const char* wanted)
{
    if (!read)
        throw optionFault(option, value, wanted);
    return read.value;
}

int distanceLimit(const std::string& value)
{
    const auto miles = readDistance(value);
    if (!miles)
        throw optionFault("--distance", value, distanceWanted);
    return miles.value;
}

/// Takes one option into options.
void takeOption(const ReadOption& read, MapOptions& options)
{
    // A repeated option replaces its earlier value. Checks between options are left to parse,
    // which sees them together.
    const std::string& value = read.value;
    switch (read.code) {
    case weatherOption:
        options.weatherFolder = value;
        break;
    case rainfallOption:
        options.rainfallFolder = value;
        break;
    case fieldsOption:
        options.fields = value;
        break;
    case latOption:
        options.latitude = coordinate("--lat", value, readLatitude(value), latitudeWanted);
        break;
    case lonOption:
        options.longitude = coordinate("--lon", value, readLongitude(value), longitudeWanted);
        break;
    case distanceOption:
        options.distance = distanceLimit(value);
        break;
    case selectOption:
        options.select = value;
        break;
    case outOption:
        options.out = value;
        break;
    case 'h':
        options.help = true;
        break;
    }
}

MapOptions parse(int argc, char** argv)
{
    MapOptions options;
    // The "+" stops the reading at the first argument that is no option, and the returned index
    // points at it. The callback returns true throughout, so options after --help are still read
    // and checked.
    const int first = readOptions(argc, argv, "+:h", longOptions, [&options](const ReadOption& read) {
        takeOption(read, options);
        return true;
    });
    // The map takes no plain arguments, so a leftover one is refused, even next to --help.
    if (first < argc)
        throw UsageError("unexpected argument " + shownText(argv[first]));
    if (options.help)
        return options;
    if (options.weatherFolder.empty())
        throw UsageError("--weather DIR is required");
    if (options.out.empty())
        throw UsageError("--out FILE is required");
    // Without a dot rfind gives npos, the largest size, and min turns it into the length, so
    // substr returns an empty ending instead of throwing. "map.v2.PNG" gives ".PNG", and "map"
    // gives "", which is refused.
    std::string ending = options.out.substr(std::min(options.out.size(), options.out.rfind('.')));
    // Lowers A to Z by their ASCII distance of 32, so 'P' (80) becomes 'p' (112) whatever the
    // locale; other bytes stay as they are.
    std::transform(ending.begin(), ending.end(), ending.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (ending != ".png" && ending != ".svg")
        throw UsageError("--out " + quote(options.out) + ": the map is written as FILE.png or FILE.svg");
    // Either coordinate counts as asking for a single field, so that one given alone is caught by
    // the next check.
    const bool single = options.latitude || options.longitude;
    if (single && !(options.latitude && options.longitude))
        throw UsageError("--lat and --lon go together");
    if (single && !options.fields.empty())
        throw UsageError("give either --lat and --lon or --fields, not both");
    // Together with the check above, this leaves exactly one source: a list or a full pair of
    // coordinates. runMapCommand relies on it when it dereferences both coordinates for an empty
    // fields path.
    if (!single && options.fields.empty())
        throw UsageError("give --lat and --lon (one field) or --fields FILE (a list)");
    if (options.select && options.fields.empty())
        throw UsageError("--select needs --fields");
    return options;
}

/// Empty when --out may be written, else why not: the map replaces no station file nor the list.
std::string refusedMapFile(const MapOptions& options)
{
    OutputInputs inputs;
    inputs.stationFolder("weather folder", options.weatherFolder);
    // The rainfall folder is optional and is guarded only when one was named.
    if (!options.rainfallFolder.empty())
        inputs.stationFolder("rainfall folder", options.rainfallFolder);
    inputs.file("field list", options.fields);
    return refusedOutput("--out", options.out, inputs);
}

} // namespace

int runMapCommand(int argc, char** argv, const CliStreams& streams)
{
    constexpr const char* program = "sorrelby-cli map: ";
    std::ostream& out = streams.out;
    std::ostream& err = streams.err;
    // Parsing stands outside the try block below, so its usage errors go on to the caller.
    const MapOptions options = parse(argc, argv);
    if (options.help) {
        out << mapUsage;
        return 0;
    }
    if (auto why = refusedMapFile(options); !why.empty()) {
        err << "sorrelby-cli: " << why << '\n';
        return 2;
    }
    // The folders are looked at before any station file is read; the map's own folder too.
    const std::string outFolder = std::filesystem::path(options.out).parent_path().string();
    // Turns the empty string that means "not given" into an empty optional, the form
    // unusableFolder is called with.
    const std::optional<std::string> rainfall
        = options.rainfallFolder.empty() ? std::nullopt : std::optional(options.rainfallFolder);
    // A plain name such as "map.svg" has an empty parent path, so "." is passed to have the
    // current folder looked at.
    if (auto why = unusableFolder(options.weatherFolder, outFolder.empty() ? "." : outFolder, rainfall);
        !why.empty()) {
        err << program << why << '\n';
        return 2;
    }
    try {
        std::vector<MapField> fields;
        std::optional<std::size_t> selected;
        if (options.fields.empty()) {
            // A single field has no name of its own, so its two coordinates, joined by a comma,
            // serve as one. Being the only field, it is also the selected one, at index 0.
            fields.push_back({ generalForm(*options.latitude) + ", " + generalForm(*options.longitude),
                *options.latitude, *options.longitude });
            selected = 0;
        } else {
            std::vector<std::string> leftOff;
            // Fields that cannot be drawn come back as reasons in leftOff; they are printed and
            // the map goes on without them.
            fields = readMapFields(options.fields, leftOff);
            for (const auto& why : leftOff)
                err << program << "left off the map: " << why << '\n';
            if (options.select) {
                // Names must match exactly, and the first of several alike is taken. The search
                // covers the fields that were kept, so one left off the map is not found.
                auto found = std::find_if(fields.begin(), fields.end(),
                    [&](const MapField& f) { return f.name == *options.select; });
                if (found == fields.end())
                    throw UsageError("--select " + quote(*options.select) + ": no field of that name in "
                        + quote(options.fields));
                // Kept as an index, since the list is moved into the scene below and its position
                // still holds there.
                selected = static_cast<std::size_t>(found - fields.begin());
            }
        }
        FieldMapStations stations(options.weatherFolder, options.rainfallFolder, options.distance);
        for (const auto& why : stations.leftOut())
            err << program << "left out: " << why << '\n';
        // The scene is built from the finished list before anything is written, so a fault up to
        // then leaves --out untouched.
        writeFieldMap(makeFieldMapScene(stations, std::move(fields), selected), options.out);
    } catch (const std::exception& error) {
        err << program << error.what() << '\n';
        return 2;
    }
    return 0;
}

} // namespace sorrelby
