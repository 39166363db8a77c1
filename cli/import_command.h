// The import subcommand: daily records of the public archives into station files.
#pragma once

#include <iosfwd>

namespace sorrelby {

struct CliStreams;

/// `sorrelby-cli import --from ghcn|gsod|daymet|power SOURCE... --weather DIR [--rainfall DIR] ...`: turns
/// daily records of the public archives into station files, one per station, named by its id.
/// argv[0] is "import". The summary table on out, problems and usage errors on err. Exit status:
/// 0 every value was read as it stands, 1 something was dropped, filled, estimated or cut (or a
/// source file failed), 2 nothing written or nothing selected; throws UsageError for wrong usage.
int runImportCommand(int argc, char** argv, const CliStreams& streams);

/// The --help text of the import subcommand.
const char* importUsageText();

} // namespace sorrelby
