// The validate subcommand: leave-one-out validation of a station network.
#pragma once

#include <iosfwd>

namespace sorrelby {

struct CliStreams;

/// sorrelby-cli validate: leave-one-out validation of a station network. argv[0] is "validate".
/// Writes validation-stations.csv, validation-summary.csv and the plots into --out (default the
/// current folder) and the summary table to out; a progress line goes to err when it is a
/// terminal; Ctrl-C stops after the station in progress. Returns 0 when done, 1 when no station
/// could be validated or Ctrl-C stopped it, 2 for unusable input; throws UsageError for wrong usage.
int runValidateCommand(int argc, char** argv, const CliStreams& streams);

} // namespace sorrelby
