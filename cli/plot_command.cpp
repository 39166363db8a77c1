// The plot subcommand's options, the file's reading and the picture's writing.
#include "cli/plot_command.h"

#include "cli/arguments.h"
#include "core/errors.h"
#include "engine/files/output_policy.h"
#include "plots/field_plot.h"

#include <ostream>
#include <string>

namespace sorrelby {

namespace {

// The codes start at 1000, above every character value, so they cannot collide with 'h' or with
// the 1 that marks an argument that is no option.
enum OptionCode : int { outOption = 1000, stationsOption, weatherOption };

// A null flag pointer makes getopt_long return the entry's last value, which takeOption() switches
// on. The all-null entry ends the table and must stay last.
const option longOptions[] = {
    { "out", required_argument, nullptr, outOption },
    { "stations", no_argument, nullptr, stationsOption },
    { "weather", required_argument, nullptr, weatherOption },
    { "help", no_argument, nullptr, 'h' },
    { nullptr, 0, nullptr, 0 },
};

constexpr const char* plotUsage = R"(Usage:
  sorrelby-cli plot FILE --out FILE.png|FILE.svg
                    [--stations --weather DIR]

Draws a field's weather file (<field>.txt, <field>.wth), a weather
station's file or a rain gauge's: maximum and minimum temperature as
lines and precipitation as bars against the date, over the whole record.
A rain gauge's inches are drawn in mm as a run takes them (25.4 mm to the
inch, the second depth at a tenth); a file in no layout a run reads is
refused. A day missing from the file breaks the lines; a day whose
rainfall is missing (above 300 mm, the archives' 999.0) is a mark on the
date axis, not a bar.

  --out FILE          the picture: PNG or SVG by the name's extension
  --stations          overlay the temperatures of the stations the file
                      was made from, as its first line names them
  --weather DIR       the folder of those stations (needed with
                      --stations)
  -h, --help          this text

Exit status: 0 written, 2 wrong usage, or a file that cannot be read or
written.

Examples:
  sorrelby-cli plot "out/Palmyra Bottom.wth" --out palmyra.png
  sorrelby-cli plot "out/Palmyra Bottom.txt" --out palmyra.svg \
      --stations --weather samples/weather
)";

// An empty string stands for an option not given, so --out "" is refused just like a missing
// --out.
struct PlotOptions {
    bool help = false;
    std::string file;
    std::string out;
    bool stations = false;
    std::string weatherFolder;
};

/// Takes one option, or the file, into options.
void takeOption(const ReadOption& read, PlotOptions& options)
{
    const std::string& value = read.value;
    switch (read.code) {
    // With an option string that starts with "-", getopt_long hands over each argument that is no
    // option under code 1, in its place among the options.
    case 1:
        if (!options.file.empty())
            throw UsageError("unexpected argument " + shownText(value) + ": one file is plotted at a time");
        options.file = value;
        break;
    case outOption:
        // A repeated option overwrites the earlier value, so the last --out counts, while a second
        // FILE is refused above.
        options.out = value;
        break;
    case stationsOption:
        options.stations = true;
        break;
    case weatherOption:
        options.weatherFolder = value;
        break;
    case 'h':
        options.help = true;
        break;
    }
}

PlotOptions parse(int argc, char** argv)
{
    PlotOptions options;
    // "-" first: the file may stand before or after the options.
    readOptions(argc, argv, "-:h", longOptions, [&options](const ReadOption& read) {
        takeOption(read, options);
        return true;
    });
    // Help is tested before the required options, so that "plot --help" alone is not refused for
    // its missing FILE. The other fields may then be empty or at odds.
    if (options.help)
        return options;
    if (options.file.empty())
        throw UsageError("FILE, the weather file to plot, is required");
    if (options.out.empty())
        throw UsageError("--out FILE.png or --out FILE.svg is required");
    if (options.stations && options.weatherFolder.empty())
        throw UsageError("--stations needs --weather DIR, the folder of the stations the file names");
    // Together with the test before it, this ensures that weatherFolder is non-empty exactly when
    // stations is set, which the caller relies on.
    if (!options.stations && !options.weatherFolder.empty())
        throw UsageError("--weather is only read with --stations");
    return options;
}

} // namespace

int runPlotCommand(int argc, char** argv, const CliStreams& streams)
{
    // Parsing stays outside the try block below, so a UsageError reaches the caller instead of
    // being reported here as a failed plot.
    const PlotOptions options = parse(argc, argv);
    std::ostream& out = streams.out;
    std::ostream& err = streams.err;
    if (options.help) {
        out << plotUsage;
        return 0;
    }
    OutputInputs inputs;
    // The files and folder the plot reads are gathered so that the output can be checked against
    // them before anything is opened for writing.
    inputs.file("plotted file", options.file);
    if (options.stations)
        inputs.stationFolder("weather folder", options.weatherFolder);
    if (auto why = refusedOutput("--out", options.out, inputs); !why.empty()) {
        err << "sorrelby-cli: " << why << '\n';
        return 2;
    }
    try {
        // The reading is an argument of the writing, so it has finished before writeFieldPlot()
        // starts: a file that cannot be read throws while --out is still untouched. Without
        // --stations an empty folder name is passed.
        writeFieldPlot(readFieldPlot(options.file, options.stations ? options.weatherFolder : std::string()),
            options.out);
    } catch (const std::exception& error) {
        // Errors from reading and from writing both end here and give status 2.
        err << "sorrelby-cli plot: " << error.what() << '\n';
        return 2;
    }
    return 0;
}

} // namespace sorrelby
