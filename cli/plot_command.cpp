#include "cli/plot_command.h"

#include "cli/arguments.h"
#include "core/errors.h"
#include "plots/field_plot.h"

#include <getopt.h>
#include <ostream>
#include <string>

namespace sorrelby {

namespace {

enum OptionCode : int { outOption = 1000, stationsOption, weatherOption };

const option longOptions[] = {
    { "out", required_argument, nullptr, outOption },
    { "stations", no_argument, nullptr, stationsOption },
    { "weather", required_argument, nullptr, weatherOption },
    { "help", no_argument, nullptr, 'h' },
    { nullptr, 0, nullptr, 0 },
};

constexpr const char* plotUsage = R"(Usage:
  sorrelby-cli plot FILE --out FILE.png|FILE.svg [--stations --weather DIR]

Draws a field's weather file (<field>.txt, <field>.wth, or a station file): maximum and minimum
temperature as lines and precipitation as bars against the date, over the whole record. A day
missing from the file breaks the lines; a rainfall above 300 mm (the archives' missing marker)
is left out.

  --out FILE          the picture: PNG or SVG by the name's extension
  --stations          overlay the temperatures of the stations the file was made from, as its
                      first line names them
  --weather DIR       the folder of those stations (needed with --stations)
  -h, --help          this text

Exit status: 0 written, 2 wrong usage, or a file that cannot be read or written.
)";

struct PlotOptions {
    bool help = false;
    std::string file;
    std::string out;
    bool stations = false;
    std::string weatherFolder;
};

PlotOptions parse(int argc, char** argv)
{
    PlotOptions options;
    optind = 0;
    opterr = 0;
    for (;;) {
        // "-" first: the file may stand before or after the options.
        int code = getopt_long(argc, argv, "-:h", longOptions, nullptr);
        if (code == -1)
            break;
        std::string value = optarg ? optarg : "";
        switch (code) {
        case 1:
            if (!options.file.empty())
                throw SorrelbyError(
                    "unexpected argument " + shownText(value) + ": one file is plotted at a time");
            options.file = value;
            break;
        case outOption:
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
        case ':':
            throw SorrelbyError(shownText(argv[optind - 1]) + " needs a value");
        default:
            throw SorrelbyError(unknownOption(argv[optind - 1], longOptions));
        }
    }
    if (options.help)
        return options;
    if (options.file.empty())
        throw SorrelbyError("FILE, the weather file to plot, is required");
    if (options.out.empty())
        throw SorrelbyError("--out FILE.png or --out FILE.svg is required");
    if (options.stations && options.weatherFolder.empty())
        throw SorrelbyError("--stations needs --weather DIR, the folder of the stations the file names");
    if (!options.stations && !options.weatherFolder.empty())
        throw SorrelbyError("--weather is only read with --stations");
    return options;
}

} // namespace

int runPlotCommand(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    PlotOptions options;
    try {
        options = parse(argc, argv);
    } catch (const SorrelbyError& error) {
        err << "sorrelby-cli plot: " << error.what() << "\nTry 'sorrelby-cli plot --help'.\n";
        return 2;
    }
    if (options.help) {
        out << plotUsage;
        return 0;
    }
    try {
        writeFieldPlot(readFieldPlot(options.file, options.stations ? options.weatherFolder : std::string()),
            options.out);
    } catch (const std::exception& error) {
        err << "sorrelby-cli plot: " << error.what() << '\n';
        return 2;
    }
    return 0;
}

} // namespace sorrelby
