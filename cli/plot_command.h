// The plot subcommand: the plot of a field's weather file as a PNG or SVG file.
#pragma once

#include <iosfwd>

namespace sorrelby {

struct CliStreams;

/// sorrelby-cli plot: the plot of a field's weather file as PNG or SVG. argv[0] is "plot".
/// Returns 0 when written, 2 for a file it cannot read or write; throws UsageError for wrong usage.
int runPlotCommand(int argc, char** argv, const CliStreams& streams);

} // namespace sorrelby
