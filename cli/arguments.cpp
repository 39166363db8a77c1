// The plain command's options read and checked, and the option reading all subcommands share.
#include "cli/arguments.h"

#include "core/input_rules.h"
#include "core/number_forms.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <getopt.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifndef SORRELBY_VERSION
// The fallback has to be a string literal, because versionText joins it to its neighbours by
// literal concatenation.
#define SORRELBY_VERSION "unknown"
#endif

namespace sorrelby {

namespace {

// The codes start at 1000 to stay clear of the character values getopt_long also returns: 'h' for
// the short option, ':' for a missing value and '?' for an unknown option.
enum OptionCode : int {
    weatherOption = 1000,
    outOption,
    distanceOption,
    rainfallOption,
    modelOption,
    noModelOption,
    latOption,
    lonOption,
    fieldsOption,
    selectOption,
    listFieldsOption,
    verboseOption,
    beepOption,
    exportOption,
    dssatInsiOption,
    dssatNamesOption,
    dssatRefhtOption,
    dssatWndhtOption,
    versionOption,
    reportOption,
    shardOption,
    resumeOption,
};

// With a null flag pointer, getopt_long returns the last column as the code. --help shares 'h'
// with -h, so one case serves both. The row of nulls must stay last: getopt_long and unknownOption
// both walk the table until they meet it.
const option longOptions[] = {
    { "weather", required_argument, nullptr, weatherOption },
    { "out", required_argument, nullptr, outOption },
    { "distance", required_argument, nullptr, distanceOption },
    { "rainfall", required_argument, nullptr, rainfallOption },
    { "model", no_argument, nullptr, modelOption },
    { "no-model", no_argument, nullptr, noModelOption },
    { "lat", required_argument, nullptr, latOption },
    { "lon", required_argument, nullptr, lonOption },
    { "fields", required_argument, nullptr, fieldsOption },
    { "select", required_argument, nullptr, selectOption },
    { "list-fields", required_argument, nullptr, listFieldsOption },
    { "verbose", no_argument, nullptr, verboseOption },
    { "beep", no_argument, nullptr, beepOption },
    { "report", required_argument, nullptr, reportOption },
    { "shard", required_argument, nullptr, shardOption },
    { "resume", no_argument, nullptr, resumeOption },
    { "export", required_argument, nullptr, exportOption },
    { "dssat-insi", required_argument, nullptr, dssatInsiOption },
    { "dssat-names", no_argument, nullptr, dssatNamesOption },
    { "dssat-refht", required_argument, nullptr, dssatRefhtOption },
    { "dssat-wndht", required_argument, nullptr, dssatWndhtOption },
    { "help", no_argument, nullptr, 'h' },
    { "version", no_argument, nullptr, versionOption },
    { nullptr, 0, nullptr, 0 },
};

/// --export's list: "dssat", "apsim" and "csv", comma-separated.
void readExports(const std::string& value, ExportOptions& exports)
{
    // Each round cuts out the name between two commas. For "dssat,csv" the first comma is at 5, so
    // "dssat" is read, then reading goes on at 6 with "csv" and ends. An empty name, as after the
    // comma in "dssat,", is refused like an unknown one. Flags are set and not cleared here, so
    // several --export options add up.
    std::size_t at = 0;
    for (;;) {
        std::size_t comma = value.find(',', at);
        std::string name = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (name == "dssat")
            exports.dssat = true;
        else if (name == "apsim")
            exports.apsim = true;
        else if (name == "csv")
            exports.csv = true;
        else
            throw UsageError("--export " + quote(value) + ": " + quote(name) + " is not dssat, apsim or csv");
        if (comma == std::string::npos)
            return;
        at = comma + 1;
    }
}

/// A sensor height in metres for the DSSAT header, which gives it one decimal in five columns.
double readHeight(const char* option, const std::string& value)
{
    const std::string height = "a height in metres from 0.05 to 999.94";
    double metres = 0;
    // The range test is written as a negation so that a NaN, which fails both comparisons, is
    // refused too.
    if (!parseReal(value, metres) || !(metres > 0 && metres < 1000))
        throw optionFault(option, value, height);
    // The limits are checked on the text that would be written, since rounding decides them: 0.04
    // turns into "0.0", and 999.96 into "1000.0", which has six characters.
    const std::string written = fixedForm(metres, 1);
    if (written == "0.0")
        throw optionFault(option, value,
            height + " (it would be written as 0.0 with its one decimal, which DSSAT takes for no height)");
    if (written.size() > 5)
        throw optionFault(option, value,
            height + " (it would be written as " + written
                + ", too wide for its column of the DSSAT header)");
    // The height is returned as typed, without the rounding tried above.
    return metres;
}

/// --shard's "K/N": whole numbers, 1 <= K <= N.
CliOptions::Shard readShard(const std::string& value)
{
    CliOptions::Shard shard;
    // The text splits at the first slash: "3/8" gives part 3 of 8. The comparisons come last in
    // the condition, so they see numbers only when both halves were read. "0/8" and "9/8" both
    // fail there.
    auto slash = value.find('/');
    if (slash == std::string::npos || !parseWhole(value.substr(0, slash), shard.shard)
        || !parseWhole(value.substr(slash + 1), shard.shards) || shard.shards < 1 || shard.shard < 1
        || shard.shard > shard.shards)
        throw optionFault("--shard", value, "K/N, whole numbers with 1 <= K <= N");
    return shard;
}

/// The options of the run's inputs; false for any other.
bool takeInputOption(const ReadOption& read, CliOptions& options)
{
    // Values are mostly kept as text here and judged after the last option is read. A repeated
    // option replaces the earlier value, except where its case below says otherwise.
    const std::string& value = read.value;
    switch (read.code) {
    case weatherOption:
        options.weatherFolder = value;
        break;
    case outOption:
        options.outputFolder = value;
        break;
    case distanceOption:
        // Still text: checkNumbers turns it into options.miles.
        options.distance = value;
        break;
    case rainfallOption:
        options.rainfallFolder = value;
        break;
    case modelOption:
    case noModelOption:
        // Both options set the same flag, so whichever comes last on the command line wins.
        options.model = read.code == modelOption;
        break;
    case latOption:
        options.latitude = value;
        break;
    case lonOption:
        options.longitude = value;
        break;
    case fieldsOption:
        options.fields = value;
        break;
    case selectOption:
        // Repeated --select options collect, so several fields can be named.
        options.select.push_back(value);
        break;
    case listFieldsOption:
        options.listFields = value;
        break;
    case shardOption:
        // A second --shard would make another part of the list: the run would not be the one meant.
        if (options.shard)
            throw UsageError("--shard given twice ("
                + quote(std::to_string(options.shard->shard) + "/" + std::to_string(options.shard->shards))
                + " and " + quote(value) + "): give it once");
        options.shard = readShard(value);
        break;
    case resumeOption:
        options.resume = true;
        break;
    default:
        // False passes the option on to takeOutputOption, so a new code needs a case in one of the
        // two functions.
        return false;
    }
    return true;
}

/// The options of what the run writes beside the field files, and of the program itself.
void takeOutputOption(const ReadOption& read, CliOptions& options)
{
    // This switch has no default: a code that neither this function nor takeInputOption has a case
    // for is dropped without a message.
    const std::string& value = read.value;
    switch (read.code) {
    case verboseOption:
        options.verbose = true;
        break;
    case beepOption:
        options.beep = true;
        break;
    case reportOption:
        options.report = value;
        break;
    case exportOption:
        readExports(value, options.exports);
        break;
    case dssatInsiOption:
        // The check throws the general error type without naming the option. It is thrown again as
        // a UsageError with the option in front, so that it counts as wrong usage like the other
        // faults found here.
        try {
            options.exports.dssatInsi = checkedDssatInsi(value);
        } catch (const SorrelbyError& error) {
            throw UsageError(std::string("--dssat-insi: ") + error.what());
        }
        break;
    case dssatNamesOption:
        options.exports.dssatNames = true;
        break;
    case dssatRefhtOption:
        options.exports.referenceHeight = readHeight("--dssat-refht", value);
        break;
    case dssatWndhtOption:
        options.exports.windHeight = readHeight("--dssat-wndht", value);
        break;
    case 'h':
        options.help = true;
        break;
    case versionOption:
        options.version = true;
        break;
    }
}

/// The options a run needs, and those that only go with others.
void checkCombinations(const CliOptions& options)
{
    // These checks see the finished options, so the order in which they were typed does not
    // matter. The first one that fails is the one reported.
    if (options.weatherFolder.empty())
        throw UsageError("--weather DIR is required");
    if (options.outputFolder.empty())
        throw UsageError("--out DIR is required");
    // True when either coordinate is given, so that one alone is caught by the next check. Past
    // that check it means both are present.
    bool single = options.latitude || options.longitude;
    if (single && !(options.latitude && options.longitude))
        throw UsageError("--lat and --lon go together");
    if (single && !options.fields.empty())
        throw UsageError("give either --lat and --lon or --fields, not both");
    // Together with the check before it, this leaves exactly one source of fields: a pair of
    // coordinates or a list.
    if (!single && options.fields.empty())
        throw UsageError("give --lat and --lon (one field) or --fields FILE (a list)");
    if (!options.select.empty() && options.fields.empty())
        throw UsageError("--select needs --fields");
    if (options.shard && options.fields.empty())
        throw UsageError("--shard needs --fields");
    if (options.resume && options.fields.empty())
        throw UsageError("--resume needs --fields");
    // A --dssat-names file's name hangs on the fields before it: a part of the list cannot know it.
    if ((options.shard || options.resume) && options.exports.dssatNames)
        throw UsageError(
            std::string(options.shard ? "--shard" : "--resume") + " cannot go with --dssat-names");
}

/// Numbers that are no place on earth, or no distance. A text that is no number at all is left to
/// the run, which says it where the window's run would, after what the run's holds refuse.
void checkNumbers(CliOptions& options)
{
    // Only the out-of-range fault is raised. A latitude of 95 stops here, while text that is no
    // number has another fault and passes.
    if (options.latitude && readLatitude(*options.latitude).fault == InputFault::outOfRange)
        throw optionFault("--lat", *options.latitude, latitudeWanted);
    if (options.longitude && readLongitude(*options.longitude).fault == InputFault::outOfRange)
        throw optionFault("--lon", *options.longitude, longitudeWanted);
    // The result is stored together with its fault, which is why the options are not const here. A
    // distance that could not be read as a number therefore goes on with that fault still in
    // options.miles.
    options.miles = readDistance(options.distance);
    if (options.miles.fault == InputFault::notAboveZero)
        throw optionFault("--distance", options.distance, distanceWanted);
}

} // namespace

UsageError optionFault(std::string_view option, std::string_view value, std::string_view wanted)
{
    // The error is returned rather than thrown, so callers write the throw themselves and the
    // compiler sees that their path ends there.
    return UsageError(valueFaultText(option, value, wanted));
}

int readOptions(int argc, char** argv, const char* shortOptions, const option* options,
    const std::function<bool(const ReadOption&)>& take)
{
    // getopt keeps its state in globals: start afresh for every call, and report errors ourselves.
    optind = 0;
    // With getopt's own messages off, the ':' and '?' codes below become UsageErrors instead.
    opterr = 0;
    for (;;) {
        // getopt_long sets the index for long options only. It stays at -1 for a short one, whose
        // name is then taken from the word itself.
        int index = -1;
        const int code = getopt_long(argc, argv, shortOptions, options, &index);
        if (code == -1)
            break;
        // The word read: the option without its value, the unknown option or the argument.
        const char* word = argv[optind - 1];
        // getopt reports a missing value as ':' only when the short options begin with a colon,
        // after an optional "+" or "-", as "+:h" does. Without that colon it would arrive as '?'
        // and be called an unknown option.
        if (code == ':')
            throw UsageError(shownText(word) + " needs a value");
        if (code == '?')
            throw UsageError(unknownOption(word, options));
        // The name comes from the table rather than from the word, so "--weather=DIR" is passed on
        // as "--weather", and so is an abbreviation that getopt_long accepts. optarg is null for
        // an option without a value and becomes an empty string. A false result from the callback
        // ends the reading early.
        if (!take(
                { code, optarg ? optarg : "", index >= 0 ? std::string("--") + options[index].name : word }))
            break;
    }
    // The index of the first word not read as an option, or argc when there is none. Callers use
    // it to find the arguments that follow the options.
    return optind;
}

CliOptions parseArguments(int argc, char** argv, const std::vector<std::string>& subcommands)
{
    CliOptions options;
    // The leading "+" stops the reading at the first word that is no option, instead of moving
    // such words to the end. The callback returns true throughout, so all options before that word
    // are read, and a faulty one is reported even after --help.
    const int first = readOptions(argc, argv, "+:h", longOptions, [&options](const ReadOption& read) {
        if (!takeInputOption(read, options))
            takeOutputOption(read, options);
        return true;
    });
    // A stray word in first place stands where a subcommand would, so the subcommand names are
    // offered: "chekc" brings up "check". Further along it gets no suggestion.
    if (first == 1 && first < argc)
        throw UsageError(
            "unexpected argument " + shownText(argv[first]) + didYouMean(argv[first], subcommands));
    if (first < argc)
        throw UsageError("unexpected argument " + shownText(argv[first]));
    // These requests need no folders or fields, so they return before the checks that would demand
    // --weather and --out. options.miles is not filled in on this path.
    if (options.help || options.version || !options.listFields.empty())
        return options;
    // Combinations come first, so a missing --weather is reported ahead of a latitude out of
    // range.
    checkCombinations(options);
    checkNumbers(options);

    // The heights have no separate mark for being given; they are compared with the default of 2.
    // An explicit "--dssat-refht 2" without --export dssat therefore passes, while 3 is refused.
    // If the default changes, these comparisons have to change with it.
    const bool dssatDetails = !options.exports.dssatInsi.empty() || options.exports.dssatNames
        || options.exports.referenceHeight != 2 || options.exports.windHeight != 2;
    if (dssatDetails && !options.exports.dssat)
        throw UsageError("the --dssat-... options need --export dssat");
    return options;
}

namespace {

// The "Usage: ... or: ..." form, one line each, is what help2man makes the manual page's synopsis of.
constexpr const char* mainUsage = R"(Usage: sorrelby-cli --weather DIR --out DIR [options] --lat X --lon Y
  or:  sorrelby-cli --weather DIR --out DIR [options] --fields FILE [--select N]
  or:  sorrelby-cli --list-fields FILE
  or:  sorrelby-cli report-merge REPORT... [--out FILE]
  or:  sorrelby-cli check --weather DIR [--rainfall DIR] [--csv FILE]
  or:  sorrelby-cli validate --weather DIR [--rainfall DIR] [--distance MILES]
  or:  sorrelby-cli import --from KIND SOURCE... --weather DIR [options]
  or:  sorrelby-cli map --weather DIR --out FILE.png|FILE.svg [options]
  or:  sorrelby-cli plot FILE --out FILE.png|FILE.svg [--stations --weather DIR]
  or:  sorrelby-cli --help | --version

Makes the daily weather file of each field from the nearest stations (up to
three within the distance) of the weather folder: <field>.txt, or <field>.wth
in the crop model's layout.

Inputs:
  --weather DIR       folder of the primary network's station files (*.txt,
                      any letter case)
  --out DIR           folder that receives the field files (it must exist)
  --distance MILES    largest field-to-station distance, a whole number
                      above 0 (default 50)
  --rainfall DIR      take each field's rainfall from the COOP station files
                      of DIR when a COOP station is among its three nearest
                      rainfall stations
  --model             write the model weather file <field>.wth instead of
                      <field>.txt; this is the default
  --no-model          write the interpolated weather file <field>.txt instead
                      of <field>.wth

One field:
  --lat X --lon Y     the field's latitude and longitude in decimal degrees
                      ("." as decimal mark, west and south negative); the
                      field is named "X, Y" as typed

A list of fields:
  --fields FILE       a workbook (.xls or .xlsx, told by its content): names
                      in column E from row 2, latitude in C, longitude in D,
                      processed in sorted name order; or a CSV file: the
                      header row name,latitude,longitude, then one row per
                      field (RFC 4180 quoting), processed in file order;
                      "-" is standard input
  --select N          process only the field named N of the list (repeatable);
                      default: every field
  --list-fields FILE  print the names of the list, one per line, and exit
  --shard K/N         process only part K of N of the list's fields (those
                      --select leaves): counting them from 0 in the order
                      they are processed, field i belongs to part
                      (i mod N) + 1; join the parts' --report files with
                      sorrelby-cli report-merge
  --resume            leave a field whose files an earlier run completed:
                      every file this run would write for it is in the
                      output folder, none is older than the newest station
                      file or station folder, and no <field>.txt is left
                      beside its <field>.wth; such a field is counted and
                      reported as "already done"

Crop-model files, made from each field's final file beside it (--export):
  --export LIST       dssat, apsim, csv or several of them comma-separated
                      (dssat,apsim,csv): <field>.dssat.WTH for DSSAT
                      (<field>.WTH with --no-model: beside <field>.wth it
                      would be one file where letter case is ignored),
                      <field>.met for APSIM, <field>.csv with ISO dates and
                      a header row naming each column with its unit (for R
                      or pandas); a field with no rain gauge in range gets
                      them too, from its interpolated file
  --dssat-insi CODE   the DSSAT station code, 1 to 4 letters or digits
                      (default: the first four letters and digits of the
                      field name, upper case, padded with X)
  --dssat-names       name the .WTH as DSSAT looks for it: code, first year,
                      number of years (two digits each), e.g. BADA1203.WTH;
                      a name an earlier field has gets the next free code
                      (BAD1, BAD2 ...)
  --dssat-refht M     height of the temperature and humidity sensors in
                      metres, 0.05 to 999.94 (default 2)
  --dssat-wndht M     height of the wind sensor in metres, 0.05 to 999.94
                      (default 2)

Output:
  --verbose           one line on stderr per field processed
  --beep              sound the terminal bell where the window would beep
  --report FILE       write a CSV row per ticked field: its status, the
                      stations and rainfall stations used with distance and
                      weight, the period written, the days on which the
                      paired stations' lines hold different dates, the values
                      above 300 mm counted as 0, the error of a failed
                      field and the name of its DSSAT file
  -h, --help          this text
  --version           the program's version

The end message ("N fields were processed", or "It is done" for one field)
goes to stdout. Warnings (also of fields whose stations' day lines were
paired across different dates), every failed field with its reason, and the
summary of the run (files written, fields failed, fields without a station in
range, fields with a station but no rain gauge in range, fields that kept
their interpolated rainfall, warnings, a stop by
Ctrl-C, SIGTERM or SIGHUP, named) go to stderr, each line starting with
"sorrelby-cli:". On a terminal a progress line shows the fields done and the
time left. Ctrl-C stops after the field in progress; a second Ctrl-C quits at
once. An output folder that disappears stops the run after the field that
finds it gone. The next run removes what a killed run left in TMPDIR and
the output folder.

Exit status: 0 every field succeeded, 1 a field failed, the run was stopped
or the one field has no station within the distance, 2 wrong usage or
unusable input (a missing or read-only output folder, no station files, a
field list that cannot be read or holds no field, a latitude outside -90 to
90, a longitude outside -180 to 180, a distance of 0 or less, a --report file
that is a folder, read-only, an input file or a file of the run, standard
output that cannot be written), 128 plus the signal's number when a second
signal quit at once.

The check subcommand reports what a run would make of every station file of
the folders (sorrelby-cli check --help); validate measures how well the
stations interpolate each other (sorrelby-cli validate --help); import makes
station files from the records of the public archives (sorrelby-cli import
--help); map draws the fields and stations as PNG or SVG (sorrelby-cli map
--help); plot draws a field's file as a PNG or SVG picture (sorrelby-cli plot
--help); report-merge joins the reports of a sharded run (sorrelby-cli
report-merge --help).

Examples:
  sorrelby-cli --weather samples/weather --out out --lat 41.2 --lon -83.6
  sorrelby-cli --weather samples/weather --out out --distance 80 --no-model \
      --lat 40.5 --lon -84.1
  sorrelby-cli --weather samples/weather --rainfall samples/rainfall \
      --out out --fields samples/fields.xlsx
  sorrelby-cli --weather samples/weather --out out \
      --fields samples/fields.xlsx --select "Palmyra Bottom" --select 1207
  sorrelby-cli --weather wx --out out --fields fields.csv --verbose
  sorrelby-cli --weather samples/weather --out out \
      --fields samples/fields.xlsx --export dssat,apsim
  sorrelby-cli --list-fields samples/fields.xlsx
  sorrelby-cli --weather wx --out out --fields fields.csv --shard 3/8 \
      --resume --report report-3.csv
)";

} // namespace

std::string usageText() { return mainUsage; }

std::string shortUsageText()
{
    const std::string usage = mainUsage;
    // The cut is at the first blank line, and the + 1 keeps the newline that ends the last
    // synopsis line. The blank line after the synopsis in mainUsage is therefore needed: without
    // any blank line, npos + 1 wraps to 0 and the result is empty.
    return usage.substr(0, usage.find("\n\n") + 1);
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& names)
{
    // Optimal string alignment distance: a swap of two neighbouring letters counts as one typo.
    auto distance = [](const std::string& a, const std::string& b) {
        // d[i][j] is the least number of typos that turn the first i letters of a into the first j
        // letters of b. The extra row and column stand for the empty beginnings.
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        // Reaching an empty text from i letters takes i deletions; the row below does the same for
        // insertions.
        for (std::size_t i = 0; i <= a.size(); ++i)
            d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j)
            d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j) {
                // The three choices are deleting a letter, inserting one, and replacing one, where
                // the comparison adds 0 for equal letters and 1 for different ones.
                d[i][j] = std::min(
                    { d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1]) });
                // For "chekc" and "check" the last two letters are crossed over, so d[5][5]
                // becomes d[3][3] + 1 = 1 rather than the 2 that two replacements cost. Both
                // indexes must be above 1, or the look back by two would leave the table.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    // A word far longer than every name is no typo of one: its table is not worth building.
    if (word.size() > 64)
        return {};
    // Points into the caller's list, which is not changed during the call.
    const std::string* best = nullptr;
    // Starting at 3 with a strict comparison lets through at most two typos.
    std::size_t bestDistance = 3;
    // Measured without the leading dashes, which every option shares.
    auto bare = [](const std::string& text) {
        // For a text that is empty or all dashes the search gives npos, and substr would throw on
        // that. Capping it at the size yields an empty text instead.
        return text.substr(std::min(text.find_first_not_of('-'), text.size()));
    };
    for (const auto& name : names) {
        const std::size_t d = distance(bare(word), bare(name));
        // The second test asks that less than half of the name be mistyped, or short names would
        // match almost anything: "map" allows one typo (2 < 3) but not two (4 < 3 fails). On a tie
        // the name listed first stays.
        if (d < bestDistance && 2 * d < bare(name).size()) {
            best = &name;
            bestDistance = d;
        }
    }
    // The empty text for no match lets callers append the result without asking.
    return best ? " (did you mean " + *best + "?)" : std::string();
}

std::string unknownOption(const char* argument, const option* options)
{
    // A copy to cut down for the comparison; the message still shows the argument as typed, value
    // included.
    std::string word = argument;
    // "--wether=DIR": the name alone is what was mistyped.
    std::vector<std::string> names;
    // A word with a single dash gets no names to compare with, so its message carries no
    // suggestion.
    if (word.starts_with("--")) {
        // Without an "=" the search gives npos, and substr then keeps the whole word.
        word = word.substr(0, word.find('='));
        for (const option* o = options; o->name; ++o)
            names.push_back(std::string("--") + o->name);
    }
    // For "--wether=DIR" the word compared is "--wether", one letter short of "--weather", which
    // is then suggested.
    return "unknown option " + shownText(argument) + didYouMean(word, names);
}

std::string versionText() { return "sorrelby-cli (Sorrelby) " SORRELBY_VERSION "\n"; }

std::string unusableFolder(
    const std::string& weather, const std::string& output, const std::optional<std::string>& rainfall)
{
    // Gives the reason a path cannot serve as a folder, or an empty text when it can.
    auto problem = [](const std::string& folder) -> std::string {
        std::error_code error;
        // The overload with an error code reports a failure instead of throwing, so it can become
        // part of the message. It follows symbolic links, so a link to a folder is accepted.
        auto status = std::filesystem::status(folder, error);
        if (error)
            return error.message();
        if (!std::filesystem::is_directory(status))
            return "not a folder";
        return {};
    };
    // The order here is the order of checking, and the first folder with a problem is the one
    // named. The rainfall folder joins the list only when one was given.
    std::vector<std::pair<const char*, std::string>> folders = {
        { "weather folder", weather },
        { "output folder", output },
    };
    if (rainfall)
        folders.emplace_back("rainfall folder", *rainfall);
    for (const auto& [what, folder] : folders)
        if (auto why = problem(folder); !why.empty())
            return "cannot use " + quote(folder) + " as the " + what + ": " + why;
    // Found now rather than after every field is computed. A folder without any write bit is
    // read-only for root as well, who could write it anyway.
    struct stat info { };
    // 0222 covers the write bits of owner, group and others. Mode 0555 leaves 0 and is refused,
    // while 0755 leaves 0200 and goes on to the next check. If stat itself fails, the access check
    // below still follows.
    if (::stat(output.c_str(), &info) == 0 && (info.st_mode & 0222) == 0)
        return "cannot use " + quote(output) + " as the output folder: it is read-only";
    // Creating a file in a folder takes both write and search permission, hence the two bits.
    // AT_EACCESS asks for the effective user, the one that opening files goes by, where the plain
    // call would test the real user.
    if (::faccessat(AT_FDCWD, output.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "cannot use " + quote(output) + " as the output folder: " + std::strerror(errno);
    // An empty result means that no problem was found at this moment; a folder can still vanish or
    // change during the run.
    return {};
}

} // namespace sorrelby
