// The plain command's options read and checked, and the option reading all subcommands share.
#pragma once

#include "core/errors.h"
#include "core/input_rules.h"
#include "engine/field/model_exports.h"

#include <functional>
#include <getopt.h>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorrelby {

/// Wrong use of the command line: unknown option, missing value, conflicting options.
class UsageError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// The command line, one option per input of the window.
struct CliOptions {
    bool help = false;
    bool version = false;
    std::string listFields; ///< --list-fields FILE
    std::string weatherFolder; ///< --weather DIR
    std::string outputFolder; ///< --out DIR
    std::optional<std::string> rainfallFolder; ///< --rainfall DIR: the rainfall option on
    std::string distance = "50"; ///< --distance, as typed
    /// The distance as its rule reads it: checked above 0 here, and a text that is no number left to
    /// the run, which says so as the window's run does.
    RuleResult<int> miles { 50, InputFault::none };
    bool model = true; ///< --model / --no-model
    std::optional<std::string> latitude; ///< --lat, as typed
    std::optional<std::string> longitude; ///< --lon, as typed
    std::string fields; ///< --fields FILE (workbook or CSV)
    std::vector<std::string> select; ///< --select NAME, repeatable
    bool verbose = false;
    bool beep = false;
    std::optional<std::string> report; ///< --report FILE: one CSV row per field
    ExportOptions exports; ///< --export dssat,apsim and the --dssat-* options
    /// --shard K/N: this run makes the list's fields at positions K-1, K-1+N, K-1+2N ... (from 0).
    struct Shard {
        int shard = 1;
        int shards = 1;
    };
    std::optional<Shard> shard;
    bool resume = false; ///< --resume: fields whose files are complete are left as they are
};

/// Where a subcommand writes, and which of its streams are terminals.
struct CliStreams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
    bool outIsTerminal = false;
};

/// One option that getopt_long read: its code, its value ("" for none) and its name as messages
/// give it ("--start").
struct ReadOption {
    int code;
    std::string value;
    std::string name;
};

/// A value an option does not take, named with its option and what the option takes:
/// `--distance "30.5": give a whole number of miles above 0`.
UsageError optionFault(std::string_view option, std::string_view value, std::string_view wanted);

/// Reads argv's options with getopt_long (argv[0] is the command's name), calling take for each
/// until it returns false; returns the index of the first argument left. Throws UsageError for an
/// option without its value or an unknown one, with the closest of `options` suggested.
int readOptions(int argc, char** argv, const char* shortOptions, const option* options,
    const std::function<bool(const ReadOption&)>& take);

/// Reads the arguments of the plain form; throws UsageError naming the option at fault. A stray
/// first argument is told with the closest of `subcommands`.
CliOptions parseArguments(int argc, char** argv, const std::vector<std::string>& subcommands = {});

/// The --help text, every line within 80 columns.
std::string usageText();

/// The forms of the command alone, as shown when it is run without arguments.
std::string shortUsageText();

/// Empty when the weather, output and (when given) rainfall folders can be used, else why the
/// first that cannot: `cannot use "X" as the weather folder: reason`.
std::string unusableFolder(
    const std::string& weather, const std::string& output, const std::optional<std::string>& rainfall);

/// The closest of `names` to `word` as " (did you mean NAME?)", or empty when none is close enough to
/// be the one meant: at most two letters added, dropped, changed or swapped, and fewer than half of
/// the name's (leading dashes not counted).
std::string didYouMean(const std::string& word, const std::vector<std::string>& names);

/// "unknown option WORD", shown escaped, with the closest long option of `options` (a getopt_long
/// table) suggested.
std::string unknownOption(const char* argument, const option* options);

/// The --version text: program, package and version, as GNU programs print it.
std::string versionText();

} // namespace sorrelby
