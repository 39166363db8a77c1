// sorrelby-cli's entry: the subcommand table, and standard output checked to its end.
#include "cli/cli.h"

#include "cli/arguments.h"
#include "cli/check_command.h"
#include "cli/import_command.h"
#include "cli/map_command.h"
#include "cli/plot_command.h"
#include "cli/report_merge.h"
#include "cli/run_command.h"
#include "cli/validate_command.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string_view>
#include <unistd.h>

namespace sorrelby {

namespace {

/// Every line the program writes on stderr starts with its name.
constexpr const char* program = "sorrelby-cli: ";

int writeFailure(std::ostream& err, int error)
{
    err << "sorrelby-cli: cannot write to standard output: "
        << (error != 0 ? std::strerror(error) : "a write failed") << '\n';
    return 2;
}

/// Standard output written to the end: a write that failed (a full disk, a closed pipe) turns the
/// status into 2, with the reason.
int checkedOutput(int status, std::ostream& out, std::ostream& err)
{
    out.flush();
    return out ? status : writeFailure(err, 0);
}

/// Standard output straight to its descriptor, keeping the reason of the first write that fails
/// (the C library's buffer would lose it by the time the program looks).
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd)
        : m_fd(fd)
    {
        setp(m_buffer, m_buffer + sizeof m_buffer);
    }
    int error() const { return m_error; }

protected:
    int overflow(int c) override
    {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        const char* next = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        setp(m_buffer, m_buffer + sizeof m_buffer);
        while (left > 0) {
            ssize_t n = ::write(m_fd, next, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                if (m_error == 0)
                    m_error = errno;
                return -1;
            }
            next += n;
            left -= static_cast<std::size_t>(n);
        }
        return m_error == 0 ? 0 : -1;
    }

private:
    int m_fd;
    int m_error = 0;
    char m_buffer[1 << 14];
};

/// A subcommand: argv[0] is its name. Returns the exit status; throws UsageError for wrong usage.
struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv, const CliStreams& streams);
    const char* program; ///< what starts its lines on stderr
};

/// The subcommands, in the order a mistyped one is matched against them.
const Subcommand subcommands[] = {
    { "check", runCheckCommand, "sorrelby-cli check: " },
    { "validate", runValidateCommand, "sorrelby-cli validate: " },
    { "import", runImportCommand, "sorrelby-cli import: " },
    { "map", runMapCommand, "sorrelby-cli map: " },
    { "plot", runPlotCommand, "sorrelby-cli plot: " },
    { "report-merge", runReportMergeCommand, "sorrelby-cli: report-merge: " },
};

/// The plain form, which matches a mistyped word against the subcommands' names.
int runPlainForm(int argc, char** argv, const CliStreams& streams)
{
    return runMainCommand(argc, argv, streams, subcommandNames());
}

/// The command; runCli checks standard output after it.
int runCommand(int argc, char** argv, const CliStreams& streams)
{
    // Nothing asked yet: the forms of the command, not the first option a run would miss.
    if (argc <= 1) {
        streams.err << shortUsageText() << "Try 'sorrelby-cli --help'.\n";
        return 2;
    }
    static const Subcommand plainForm = { "", runPlainForm, program };
    const Subcommand* command = &plainForm;
    for (const auto& subcommand : subcommands)
        if (argc > 1 && std::string_view(argv[1]) == subcommand.name)
            command = &subcommand;
    const int skipped = command == &plainForm ? 0 : 1;
    try {
        return command->run(argc - skipped, argv + skipped, streams);
    } catch (const UsageError& error) {
        const std::string help = skipped ? std::string(command->name) + " --help" : "--help";
        streams.err << command->program << error.what() << "\nTry 'sorrelby-cli " << help << "'.\n";
        return 2;
    }
}

} // namespace

std::vector<std::string> subcommandNames()
{
    std::vector<std::string> names;
    for (const auto& subcommand : subcommands)
        names.emplace_back(subcommand.name);
    return names;
}

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    bool errIsTerminal = &err == &std::cerr && isatty(STDERR_FILENO);
    if (&out != &std::cout)
        return runCli(argc, argv, out, err, errIsTerminal, false);

    std::cout.flush();
    DescriptorBuffer buffer(STDOUT_FILENO);
    std::streambuf* previous = std::cout.rdbuf(&buffer);
    int status = runCommand(argc, argv, { std::cout, err, errIsTerminal, isatty(STDOUT_FILENO) == 1 });
    std::cout.flush();
    bool failed = !std::cout || buffer.error() != 0;
    std::cout.rdbuf(previous); // clears the stream's state too
    return failed ? writeFailure(err, buffer.error()) : status;
}

int runCli(
    int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal, bool outIsTerminal)
{
    return checkedOutput(runCommand(argc, argv, { out, err, errIsTerminal, outIsTerminal }), out, err);
}

} // namespace sorrelby
