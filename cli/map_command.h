// The map subcommand: the map of fields and stations as a PNG or SVG file.
#pragma once

#include <iosfwd>

namespace sorrelby {

struct CliStreams;

/// sorrelby-cli map: the map of fields and stations as a PNG or SVG file. argv[0] is "map".
/// Returns 0 when written, 2 for unusable input or a file it cannot write; throws UsageError for
/// wrong usage.
int runMapCommand(int argc, char** argv, const CliStreams& streams);

} // namespace sorrelby
