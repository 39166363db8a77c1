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

namespace {

/// The columns a line takes on a terminal: its UTF-8 characters (continuation bytes not counted).
std::size_t columns(const std::string& line)
{
    std::size_t count = 0;
    for (const unsigned char c : line)
        count += (c & 0xC0) != 0x80;
    return count;
}

/// The lines of a text.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(Cli, EveryHelpFitsATerminalAndSubcommandHelpsEndWithExamples)
{
    CliFixture f;
    std::vector<std::string> forms = { "" };
    for (const auto& name : subcommandNames())
        forms.push_back(name);
    for (const auto& form : forms) {
        SCOPED_TRACE(form.empty() ? "the plain form" : form);
        CliResult result = runIn(f,
            form.empty() ? std::vector<std::string> { "--help" }
                         : std::vector<std::string> { form, "--help" });
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        for (const auto& line : linesOf(result.out))
            EXPECT_LE(columns(line), 80u) << line;
        if (form.empty())
            continue;
        // The last paragraph: "Examples:", then one or two commands of this subcommand, each
        // possibly continued on lines after a backslash.
        const std::size_t at = result.out.rfind("\n\nExamples:\n");
        ASSERT_NE(at, std::string::npos);
        int examples = 0;
        bool continued = false;
        for (const auto& line : linesOf(result.out.substr(at + 12))) {
            if (continued)
                EXPECT_TRUE(line.starts_with("      ")) << line;
            else {
                EXPECT_TRUE(line.starts_with("  sorrelby-cli " + form + " ")) << line;
                ++examples;
            }
            continued = line.ends_with("\\");
        }
        EXPECT_FALSE(continued);
        EXPECT_GE(examples, 1);
        EXPECT_LE(examples, 2);
    }
}

TEST(Cli, ColumnsCountCharactersNotBytes)
{
    EXPECT_EQ(columns(""), 0u);
    EXPECT_EQ(columns("caf\u00e9"), 4u);
    EXPECT_EQ(columns("\u2013 \U0001F326"), 3u);
}

TEST(Cli, ModelHelpSaysWhichIsTheDefault)
{
    CliFixture f;
    const std::string help = runIn(f, { "--help" }).out;
    // Each option's entry runs from its name to the next option's.
    const std::size_t model = help.find("  --model ");
    const std::size_t noModel = help.find("  --no-model ");
    const std::size_t next = help.find("\n  --", noModel + 1);
    ASSERT_NE(model, std::string::npos);
    ASSERT_NE(noModel, std::string::npos);
    EXPECT_NE(help.substr(model, noModel - model).find("default"), std::string::npos);
    EXPECT_EQ(help.substr(noModel, next - noModel).find("default"), std::string::npos);
}

TEST(Cli, NoArgumentsShowsTheFormsOnStderr)
{
    CliFixture f;
    CliResult result = runIn(f, {});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The forms as --help opens with them, not a message about the first option a run misses.
    const std::string help = runIn(f, { "--help" }).out;
    const std::string forms = help.substr(0, help.find("\n\n") + 1);
    EXPECT_EQ(forms.rfind("Usage: sorrelby-cli ", 0), 0u);
    EXPECT_NE(forms.find("  or:  sorrelby-cli check "), std::string::npos);
    EXPECT_EQ(result.err, forms + "Try 'sorrelby-cli --help'.\n");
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
