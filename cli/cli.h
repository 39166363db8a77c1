// sorrelby-cli's entry: the command line read and run, and its exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sorrelby {

/// sorrelby-cli: reads the arguments, runs the processing run shown on the terminal and
/// returns the exit status: 0 every field succeeded, 1 a field failed or the run was stopped,
/// 2 wrong usage or unusable input. A progress line is drawn when err is std::cerr on a terminal.
int runCli(int argc, char** argv, std::ostream& out, std::ostream& err);

/// The same, with the caller saying whether err is a terminal (for the live progress line) and
/// whether out is (names are then shown with their control characters escaped).
int runCli(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal,
    bool outIsTerminal = false);

/// The subcommands' names (check, validate ...), in the order a mistyped one is matched against them.
std::vector<std::string> subcommandNames();

} // namespace sorrelby
