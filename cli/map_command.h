#pragma once

#include <iosfwd>

namespace sorrelby {

/// sorrelby-cli map: the map of fields and stations as a PNG or SVG file. argv[0] is "map".
/// Returns 0 when written, 2 for wrong usage, unusable input or a file it cannot write.
int runMapCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace sorrelby
