// Running the command line in the test's process, for tests that check its status and texts.
#pragma once

#include "cli/cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace sorrelby::test {

/// What one command line gave: its exit status and what it wrote on stdout and stderr.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

/// Runs sorrelby-cli with arguments (without the program's name), no terminal.
inline CliRun runCliArguments(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "sorrelby-cli");
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int status = runCli(static_cast<int>(arguments.size()), argv.data(), out, err, false);
    return { status, out.str(), err.str() };
}

} // namespace sorrelby::test
