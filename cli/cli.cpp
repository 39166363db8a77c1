#include "cli/cli.h"

#include "cli/arguments.h"
#include "cli/check_command.h"
#include "cli/import_command.h"
#include "cli/interrupt.h"
#include "cli/output_guard.h"
#include "cli/report_merge.h"
#include "cli/resume_check.h"
#include "cli/terminal_window.h"
#include "cli/validate_command.h"
#include "core/number_forms.h"
#include "engine/files/output_file.h"
#include "engine/files/pending_files.h"
#include "engine/files/work_files.h"
#include "engine/files/work_folder.h"
#include "fieldlist/field_list_book.h"
#include "run/csv_field_list.h"
#include "run/field_pool.h"
#include "run/field_source.h"
#include "run/processing_run.h"
#include "run/run_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sorrelby {

namespace {

namespace fs = std::filesystem;

constexpr const char* cantOpenFieldList = "Sorry, Can't open field list file.";
/// Every line the program writes on stderr starts with its name.
constexpr const char* program = "sorrelby-cli: ";

/// A workbook by its name: such a file must be a workbook, whatever it holds.
bool workbookName(const std::string& path)
{
    std::string name = fs::path(path).filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return name.ends_with(".xlsx") || name.ends_with(".xls");
}

/// Reads up to size bytes, fewer only at the end of the file; throws naming the file.
std::size_t readFully(int fd, char* data, std::size_t size, const std::string& name)
{
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw SorrelbyError("cannot read " + quote(name) + ": " + std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

/// The field list of --fields or --list-fields: a workbook's names in the check list's order, or
/// a CSV file's rows in file order. "-" is standard input.
struct LoadedList {
    fieldListBook book;
    std::optional<CsvFieldList> csv;
    std::vector<std::string> names;
    std::string name; ///< the file as messages name it

    void load(const std::string& path)
    {
        if (path == "-") {
            name = "standard input";
            loadStream(STDIN_FILENO, false);
            return;
        }
        name = path;
        // A pipe or a device can be read only once: no look at its start before the real read.
        // Its open waits for a writer, as any reader's would; the arguments are checked by now.
        struct stat info { };
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw SorrelbyError("cannot open " + quote(path) + ": " + std::strerror(errno));
            std::unique_ptr<int, void (*)(int*)> owner(&fd, [](int* open) { ::close(*open); });
            loadStream(fd, workbookName(path));
            return;
        }
        if (workbookName(path) || looksLikeWorkbook(path)) {
            book.open(path);
            loadWorkbookNames();
        } else {
            csv.emplace(path);
            names = csv->names();
        }
    }

private:
    void loadStream(int fd, bool workbook)
    {
        char start[8];
        std::size_t size = readFully(fd, start, sizeof start, name);
        if (!workbook && !looksLikeWorkbook(start, size)) {
            csv.emplace(fd, std::string_view(start, size), name);
            names = csv->names();
            return;
        }
        // A workbook's directory may come last: it is read whole, up to the size of a large part.
        constexpr std::size_t maxBytes = std::size_t { 256 } << 20;
        std::string data(start, size);
        char buffer[1 << 16];
        while (std::size_t got = readFully(fd, buffer, sizeof buffer, name)) {
            if (data.size() + got > maxBytes)
                throw SorrelbyError("cannot open " + quote(name) + ": it is larger than 256 MiB");
            data.append(buffer, got);
        }
        book.openMemory(data.data(), data.size(), name);
        loadWorkbookNames();
    }

    void loadWorkbookNames()
    {
        names = book.fieldNames(".");
        sortAsCheckList(names);
    }
};

/// The workbook's lookups, with the coordinates of a row checked against the range of the earth.
class CheckedWorkbookSource : public FieldSource {
public:
    explicit CheckedWorkbookSource(const fieldListBook& book)
        : m_book(book)
        , m_source(book, ".")
    {
    }
    std::optional<int> findFieldRow(int index, const std::string& fieldName) override
    {
        return m_source.findFieldRow(index, fieldName);
    }
    std::pair<double, double> readFieldCoordinates(int row) override
    {
        auto coordinates = m_source.readFieldCoordinates(row);
        auto check = [&](double value, const char* what, double limit) {
            if (!(value >= -limit && value <= limit))
                throw SorrelbyError(quote(m_book.path()) + " row " + std::to_string(row) + ": the " + what
                    + " " + generalForm(value) + " lies outside " + coordinateRange(limit));
        };
        check(coordinates.first, "latitude", 90);
        check(coordinates.second, "longitude", 180);
        return coordinates;
    }

private:
    const fieldListBook& m_book;
    WorkbookFieldSource m_source;
};

/// This run's tag on its hidden files for the time of the run.
class HiddenFileTag {
public:
    explicit HiddenFileTag(const std::string& tag) { setHiddenFileTag(tag); }
    ~HiddenFileTag() { setHiddenFileTag({}); }
    HiddenFileTag(const HiddenFileTag&) = delete;
    HiddenFileTag& operator=(const HiddenFileTag&) = delete;
};

int usage(std::ostream& err, const std::string& message)
{
    err << "sorrelby-cli: " << message << "\nTry 'sorrelby-cli --help'.\n";
    return 2;
}

int listFields(const std::string& path, std::ostream& out, std::ostream& err, bool outIsTerminal)
{
    LoadedList list;
    try {
        list.load(path);
    } catch (const std::exception& error) {
        err << program << cantOpenFieldList << '\n' << program << error.what() << '\n';
        return 2;
    }
    // The names as they are for a program that reads them; escaped where they would act on a terminal.
    for (const auto& name : list.names)
        out << (outIsTerminal ? shownText(name) : name) << '\n';
    return 0;
}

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

/// The run's numbers from the options, parsed as the run parses the window's texts; none when one
/// is no number, so that the run says so where the window's run would.
std::optional<RunNumbers> parsedRunNumbers(const CliOptions& options)
{
    try {
        RunNumbers numbers;
        numbers.distanceInMiles = readWholeNumber(options.distance);
        if (options.latitude && options.longitude) {
            numbers.latitude = readDecimalNumber(*options.latitude, ".");
            numbers.longitude = readDecimalNumber(*options.longitude, ".");
            numbers.fieldName = *options.latitude + ", " + *options.longitude;
        }
        return numbers;
    } catch (const RunInputError&) {
        return std::nullopt;
    }
}

} // namespace

/// The command; runCli checks standard output after it.
static int runCommand(
    int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal, bool outIsTerminal)
{
    // Subcommands come first; the plain form stays as it was.
    if (argc > 1 && std::string(argv[1]) == "check")
        return runCheckCommand(argc - 1, argv + 1, out, err, errIsTerminal, outIsTerminal);
    if (argc > 1 && std::string(argv[1]) == "validate")
        return runValidateCommand(argc - 1, argv + 1, out, err, errIsTerminal);
    if (argc > 1 && std::string(argv[1]) == "report-merge")
        return runReportMergeCommand(argc - 1, argv + 1, out, err);
    if (argc > 1 && std::string(argv[1]) == "import")
        return runImportCommand(argc - 1, argv + 1, out, err);

    CliOptions options;
    try {
        options = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        return usage(err, error.what());
    }
    if (options.help) {
        out << usageText();
        return 0;
    }
    if (options.version) {
        out << versionText();
        return 0;
    }
    if (!options.listFields.empty())
        return listFields(options.listFields, out, err, outIsTerminal);

    if (auto why = unusableFolder(options.weatherFolder, options.outputFolder, options.rainfallFolder);
        !why.empty()) {
        err << "sorrelby-cli: " << why << '\n';
        return 2;
    }
    // Output files named like station files would replace them.
    std::vector<std::pair<const char*, std::string>> inputFolders
        = { { "weather folder", options.weatherFolder } };
    if (options.rainfallFolder)
        inputFolders.emplace_back("rainfall folder", *options.rainfallFolder);
    for (const auto& [what, folder] : inputFolders)
        if (isSameFolder(options.outputFolder, folder)) {
            err << "sorrelby-cli: the output folder " << quote(options.outputFolder) << " is the " << what
                << " " << quote(folder) << ": give another --out\n";
            return 2;
        }

    // A report that would replace an input is refused before anything is read.
    GuardedInputs guarded { inputFolders, options.fields };
    if (options.report)
        if (auto why = refusedOutputFile("--report", *options.report, guarded); !why.empty()) {
            err << program << why << '\n';
            return 2;
        }

    TerminalInputs inputs;
    inputs.distance = options.distance;
    inputs.weatherFolder = options.weatherFolder;
    inputs.outputFolder = options.outputFolder;
    inputs.rainfall = options.rainfallFolder.has_value();
    inputs.rainfallFolder = options.rainfallFolder.value_or("");
    inputs.model = options.model;
    inputs.list = !options.fields.empty();
    inputs.latitude = options.latitude.value_or("");
    inputs.longitude = options.longitude.value_or("");

    LoadedList list;
    long long listFields = 0; ///< the fields of the whole list, all shards together
    if (inputs.list) {
        try {
            list.load(options.fields);
        } catch (const std::exception& error) {
            err << program << cantOpenFieldList << '\n' << program << error.what() << '\n';
            return 2;
        }
        for (const auto& name : options.select)
            if (std::find(list.names.begin(), list.names.end(), name) == list.names.end())
                return usage(
                    err, "--select " + quote(name) + ": no field of that name in " + quote(list.name));
        inputs.items = list.names;
        for (const auto& name : list.names)
            inputs.checked.push_back(options.select.empty()
                || std::find(options.select.begin(), options.select.end(), name) != options.select.end());
        // Every N-th field from the shard's own: neighbours in a list (often neighbours on the
        // map, so of like cost) go to different shards.
        if (options.shard) {
            for (std::size_t i = 0; i < inputs.checked.size(); ++i)
                if (inputs.checked[i])
                    inputs.checked[i] = listFields++ % options.shard->shards == options.shard->shard - 1;
        }
    }

    // ... nor one of the files the run writes for its fields; nor may those replace the field list
    // (a CSV list in the output folder and --export csv).
    std::vector<std::string> fieldNames;
    if (inputs.list) {
        for (std::size_t i = 0; i < inputs.items.size(); ++i)
            if (inputs.checked[i])
                fieldNames.push_back(inputs.items[i]);
    } else {
        fieldNames.push_back(inputs.latitude + ", " + inputs.longitude);
    }
    const auto endings = fieldFileEndings(options.model, options.exports);
    if (options.report)
        if (auto why = refusedRunFile("--report", *options.report, options.outputFolder, fieldNames, endings,
                options.exports.dssatNames);
            !why.empty()) {
            err << program << why << '\n';
            return 2;
        }
    if (inputs.list && options.fields != "-")
        if (auto why = refusedRunFile("--fields", options.fields, options.outputFolder, fieldNames, endings,
                options.exports.dssatNames, "move the list or give another --out");
            !why.empty()) {
            err << program << why << '\n';
            return 2;
        }

    std::optional<WorkFolder> work;
    std::optional<RunLock> lock;
    try {
        work.emplace(temporaryFolder(), "sorrelby-cli-");
        // The lock names the folders that get this run's hidden files, so that a later run can
        // remove them if this one is killed; then this run does the same for runs killed before.
        std::vector<std::string> hiddenFolders = { options.outputFolder };
        if (options.report)
            hiddenFolders.push_back(fs::path(*options.report).parent_path().string());
        if (hiddenFolders.back().empty())
            hiddenFolders.back() = ".";
        lock.emplace(work->folder(), hiddenFolders);
    } catch (const std::exception& error) {
        err << "sorrelby-cli: " << error.what() << '\n';
        return 2;
    }
    removeDeadRuns(temporaryFolder(), "sorrelby-cli-");
    HiddenFileTag tag(lock->tag());

    // The report goes through a hidden file beside its name, renamed at the end of the run.
    std::optional<RunReport> report;
    if (options.report) {
        try {
            std::optional<RunReport::Shard> shard;
            if (options.shard)
                shard = RunReport::Shard { options.shard->shard, options.shard->shards, listFields };
            report.emplace(*options.report, shard);
        } catch (const std::exception& error) {
            err << "sorrelby-cli: " << error.what() << '\n';
            return 2;
        }
    }

    TerminalSettings settings;
    settings.progressLine = errIsTerminal;
    settings.verbose = options.verbose;
    settings.beep = options.beep;
    TerminalWindow window(std::move(inputs), settings, out, err);

    RunEnvironment environment;
    environment.settingsFolder = work->folder();
    environment.workFolder = work->folder();
    environment.decimalMark = ".";
    std::optional<CheckedWorkbookSource> workbook;
    if (list.csv)
        environment.fields = &*list.csv;
    else if (inputs.list)
        environment.fields = &workbook.emplace(list.book);
    environment.book = &list.book;
    environment.exports = options.exports;
    environment.numbers = parsedRunNumbers(options);
    std::optional<ResumeCheck> resume;
    if (options.resume) {
        try {
            std::vector<std::string> stationFolders = { options.weatherFolder };
            if (options.rainfallFolder)
                stationFolders.push_back(*options.rainfallFolder);
            resume.emplace(options.outputFolder, options.model, options.exports, stationFolders);
        } catch (const std::exception& error) {
            err << program << error.what() << '\n';
            return 2;
        }
        environment.alreadyDone = [&resume](const std::string& name) { return resume->done(name); };
    }
    // The options are fixed for the whole run here, so the fields can share the cores.
    environment.fieldWorkers = FieldPool::workersForMachine();
    environment.fieldProcessed = [&window](int done, const std::string& name, const FieldFailure* failure) {
        window.fieldProcessed(done, name, failure);
    };
    if (report)
        environment.fieldReported = [&report](const FieldOutcome& outcome) { report->add(outcome); };
    ProcessingRun run(window, std::move(environment));
    window.attach(run);

    std::optional<InterruptHandler> interrupt;
    try {
        interrupt.emplace(work->folder(), runLockName);
    } catch (const std::exception& error) {
        err << "sorrelby-cli: " << error.what() << '\n';
        return 2;
    }
    auto commitReport = [&]() {
        if (!report)
            return true;
        try {
            report->commit();
        } catch (const std::exception& error) {
            window.error(error.what());
            return false;
        }
        return true;
    };
    try {
        run.BitBtn1Click();
    } catch (const std::exception& error) {
        // A text the run cannot convert is wrong input; in single-field mode the field's own error.
        if (run.failures().empty()) {
            window.error(error.what());
            return 2;
        }
        const FieldFailure& failure = run.failures().back();
        window.error(shownText(failure.fieldName) + ": " + shownText(failure.reason));
        return commitReport() ? 1 : 2;
    }
    if (!commitReport())
        return 2;
    if (window.noWeatherFiles())
        return 2;
    // The summary has named the field and the distance: no file is a failure of the run.
    if (run.noStationInRange())
        return 1;
    if (run.stopRequested() || !run.failures().empty())
        return 1;
    return 0;
}

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    bool errIsTerminal = &err == &std::cerr && isatty(STDERR_FILENO);
    if (&out != &std::cout)
        return runCli(argc, argv, out, err, errIsTerminal, false);

    std::cout.flush();
    DescriptorBuffer buffer(STDOUT_FILENO);
    std::streambuf* previous = std::cout.rdbuf(&buffer);
    int status = runCommand(argc, argv, std::cout, err, errIsTerminal, isatty(STDOUT_FILENO));
    std::cout.flush();
    bool failed = !std::cout || buffer.error() != 0;
    std::cout.rdbuf(previous); // clears the stream's state too
    return failed ? writeFailure(err, buffer.error()) : status;
}

int runCli(
    int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal, bool outIsTerminal)
{
    return checkedOutput(runCommand(argc, argv, out, err, errIsTerminal, outIsTerminal), out, err);
}

} // namespace sorrelby
