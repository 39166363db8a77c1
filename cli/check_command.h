#pragma once

#include <ostream>

namespace sorrelby {

struct FolderCheck;

/// `sorrelby-cli check --weather DIR [--rainfall DIR] [--csv FILE]`: checks every station file as a
/// run reads it. argv[0] is "check". A table on out, usage errors and progress on err. Exit status:
/// 0 clean, 1 warnings only, 2 a station a run would fail on or leaves out (or wrong usage, an
/// unlistable folder). On a terminal (outIsTerminal) the table shows names and values escaped.
int runCheckCommand(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal,
    bool outIsTerminal = false);

/// The readable table: a line per station with its counts, then the findings, a few per check.
void writeCheckTable(const FolderCheck& check, std::ostream& out);

/// The --help text of the check subcommand.
const char* checkUsageText();

} // namespace sorrelby
