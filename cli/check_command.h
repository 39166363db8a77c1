// The check subcommand: every station file of the folders checked as a run reads it.
#pragma once

#include <ostream>

namespace sorrelby {

struct CliStreams;
struct FolderCheck;

/// `sorrelby-cli check --weather DIR [--rainfall DIR] [--csv FILE]`: checks every station file as a
/// run reads it. argv[0] is "check". A table on out, errors and progress on err. Exit status: 0 clean,
/// 1 warnings only, 2 a station a run would fail on or leaves out, or an unlistable folder; throws
/// UsageError for wrong usage. On a terminal (outIsTerminal) the table shows names and values escaped.
int runCheckCommand(int argc, char** argv, const CliStreams& streams);

/// The readable table: a line per station with its counts, then the findings, a few per check.
void writeCheckTable(const FolderCheck& check, std::ostream& out);

/// The --help text of the check subcommand.
const char* checkUsageText();

} // namespace sorrelby
