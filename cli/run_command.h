// The plain command: one processing run over a typed field or a list's fields, or --list-fields.
#pragma once

#include <string>
#include <vector>

namespace sorrelby {

struct CliStreams;

/// The plain form of sorrelby-cli (no subcommand): one run over the typed field or a list's
/// fields, or --list-fields. subcommands: their names, which a mistyped word is matched against.
/// Returns the exit status; throws UsageError for wrong usage.
int runMainCommand(
    int argc, char** argv, const CliStreams& streams, const std::vector<std::string>& subcommands);

} // namespace sorrelby
