#pragma once

#include <iosfwd>

namespace sorrelby {

/// sorrelby-cli plot: the plot of a field's weather file as PNG or SVG. argv[0] is "plot".
/// Returns 0 when written, 2 for wrong usage or a file it cannot read or write.
int runPlotCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace sorrelby
