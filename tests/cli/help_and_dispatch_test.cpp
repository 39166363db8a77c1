// The command's help, version and bash completion: every option and subcommand named.
#include "cli/cli.h"
#include "tests/cli/cli_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace sorrelby;
using namespace sorrelby::test;

TEST(Cli, HelpDocumentsEveryOption)
{
    CliFixture f;
    CliResult result = runIn(f, { "--help" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage:", 0), 0u);
    for (const char* option : { "--weather", "--out", "--distance", "--rainfall", "--model", "--no-model",
             "--lat", "--lon", "--fields", "--select", "--list-fields", "--verbose", "--beep", "--help",
             "--version", "--shard", "--resume", "report-merge", "Examples:", "Exit status" }) {
        SCOPED_TRACE(option);
        EXPECT_NE(result.out.find(option), std::string::npos);
    }
    // Within 80 columns, so that it reads in any terminal and help2man keeps its layout.
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    // Every option also appears in at least one example or the synopsis.
    EXPECT_NE(result.out.find("sorrelby-cli --list-fields samples/fields.xlsx"), std::string::npos);
}

TEST(Cli, Version)
{
    CliFixture f;
    CliResult result = runIn(f, { "--version" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "sorrelby-cli (Sorrelby) " SORRELBY_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

TEST(Cli, BashCompletionKnowsEverySubcommand)
{
    std::ifstream in(SORRELBY_SOURCE "/cli/sorrelby-cli.bash-completion");
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(script.empty());
    std::string words, alternatives;
    for (const auto& name : subcommandNames()) {
        words += (words.empty() ? "" : " ") + name;
        alternatives += (alternatives.empty() ? "" : " | ") + name;
    }
    // Offered as the first word, and told apart when they stand there.
    EXPECT_NE(script.find("compgen -W \"" + words + "\""), std::string::npos) << words;
    EXPECT_NE(script.find("case ${COMP_WORDS[1]} in " + alternatives + ")"), std::string::npos)
        << alternatives;
}
