// The plain command: one processing run over a typed field or a list's fields, or --list-fields.
#include "cli/run_command.h"

#include "cli/arguments.h"
#include "cli/interrupt.h"
#include "cli/output_guard.h"
#include "cli/resume_check.h"
#include "cli/run_identity.h"
#include "cli/terminal_window.h"
#include "core/field_list_kind.h"
#include "core/folder_form.h"
#include "core/input_rules.h"
#include "core/number_forms.h"
#include "engine/field/run_context.h"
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
#include "run/run_request_from_boxes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <variant>

namespace sorrelby {

namespace {

namespace fs = std::filesystem;

constexpr const char* cantOpenFieldList = "Sorry, Can't open field list file.";
/// Every line the program writes on stderr starts with its name.
constexpr const char* program = "sorrelby-cli: ";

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
/// a CSV file's rows in file order, read as a stream. "-" is standard input.
struct LoadedList {
    fieldListBook book;
    std::optional<CsvFieldStream> csv;
    std::vector<std::string> names; ///< of a workbook
    std::string name; ///< the file as messages name it

    void load(const std::string& path)
    {
        if (path == "-") {
            name = "standard input";
            loadStream(STDIN_FILENO, path);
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
            loadStream(fd, path);
            return;
        }
        if (fieldListKind(path, [&] { return looksLikeWorkbook(path); }) == FieldListKind::workbook) {
            book.open(path);
            loadWorkbookNames();
        } else {
            csv.emplace(path);
        }
    }

    int count() const { return csv ? csv->size() : static_cast<int>(names.size()); }
    /// Item index's name; a CSV list is read on from the item asked for last.
    const std::string& nameAt(int index)
    {
        return csv ? csv->name(index) : names.at(static_cast<std::size_t>(index));
    }

private:
    void loadStream(int fd, const std::string& path)
    {
        char start[8];
        std::size_t size = readFully(fd, start, sizeof start, name);
        if (fieldListKind(path, [&] { return looksLikeWorkbook(start, size); }) == FieldListKind::csv) {
            csv.emplace(fd, std::string_view(start, size), name);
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

/// The list's items as the run sees them: ticked when --select names them (or none is given), and
/// of those, with --shard K/N, every N-th from the K-th. Neighbours in a list (often neighbours on
/// the map, so of like cost) go to different shards. Worked out as the items are asked for in list
/// order, so that nothing is kept per item.
class SelectedItems {
public:
    SelectedItems(LoadedList& list, const CliOptions& options)
        : m_list(list)
        , m_select(options.select)
        , m_shard(options.shard)
    {
    }

    int count() { return m_list.count(); }
    bool checked(int index)
    {
        if (index < m_at) {
            m_at = -1;
            m_selectedBefore = 0;
        }
        // Forward only: a name behind the list's place would mean reading it again from its start.
        for (; m_at < index; m_atSelected = selected(++m_at))
            if (m_at >= 0 && m_atSelected)
                ++m_selectedBefore;
        return m_atSelected && (!m_shard || m_selectedBefore % m_shard->shards == m_shard->shard - 1);
    }
    /// True when --select names the item, or no --select is given.
    bool selected(int index)
    {
        return m_select.empty()
            || std::find(m_select.begin(), m_select.end(), m_list.nameAt(index)) != m_select.end();
    }

private:
    LoadedList& m_list;
    const std::vector<std::string>& m_select;
    std::optional<CliOptions::Shard> m_shard;
    int m_at = -1; ///< the item last asked for
    bool m_atSelected = false; ///< whether --select names it
    long long m_selectedBefore = 0; ///< the items before it that --select names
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
        check(coordinates.first, "latitude", latitudeLimit);
        check(coordinates.second, "longitude", longitudeLimit);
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
    try {
        for (int i = 0; i < list.count(); ++i) {
            const std::string& name = list.nameAt(i);
            out << (outIsTerminal ? shownText(name) : name) << '\n';
        }
    } catch (const std::exception& error) {
        err << program << error.what() << '\n';
        return 2;
    }
    return 0;
}

/// A text of a refusal before the run, and status 2.
int refused(std::ostream& err, const std::string& why)
{
    err << program << why << '\n';
    return 2;
}

/// The folders a run reads, by what they are.
std::vector<std::pair<const char*, std::string>> inputFolders(const CliOptions& options)
{
    std::vector<std::pair<const char*, std::string>> folders
        = { { "weather folder", options.weatherFolder } };
    if (options.rainfallFolder)
        folders.emplace_back("rainfall folder", *options.rainfallFolder);
    return folders;
}

/// What a run reads: its station folders and its field list.
OutputInputs runInputs(const CliOptions& options)
{
    OutputInputs inputs;
    for (const auto& [what, folder] : inputFolders(options))
        inputs.stationFolder(what, folder);
    return inputs.file("field list", options.fields);
}

/// Empty when the folders can be used and the report replaces no input, else why not; told before
/// anything is read.
std::string refusedInputs(const CliOptions& options)
{
    if (auto why = unusableFolder(options.weatherFolder, options.outputFolder, options.rainfallFolder);
        !why.empty())
        return why;
    // Output files named like station files would replace them.
    for (const auto& [what, folder] : inputFolders(options))
        if (isSameFolder(options.outputFolder, folder))
            return "the output folder " + quote(options.outputFolder) + " is the " + what + " "
                + quote(folder) + ": give another --out";
    if (options.report)
        return refusedOutput("--report", *options.report, runInputs(options));
    return {};
}

/// Neither the report nor the list may be one of the files the run writes for its fields (a CSV
/// list in the output folder and --export csv): each field the run takes is put to both.
struct RunFileGuards {
    std::optional<RunFileGuard> report;
    std::optional<RunFileGuard> list;
    std::string reportRefused;
    std::string listRefused;

    RunFileGuards(const CliOptions& options, bool isList)
    {
        const auto endings = fieldFileEndings(options.model, options.exports);
        if (options.report)
            report.emplace(
                "--report", *options.report, options.outputFolder, endings, options.exports.dssatNames);
        if (isList && options.fields != "-")
            list.emplace("--fields", options.fields, options.outputFolder, endings,
                options.exports.dssatNames, "move the list or give another --out");
        reportRefused = report ? report->refusedAlone() : "";
        listRefused = list ? list->refusedAlone() : "";
    }

    void guard(const std::string& fieldName)
    {
        if (report && reportRefused.empty())
            reportRefused = report->refusedFor(fieldName);
        if (list && listRefused.empty())
            listRefused = list->refusedFor(fieldName);
    }

    /// Empty when the run may write its files, else why not.
    const std::string& refused() const { return reportRefused.empty() ? listRefused : reportRefused; }
};

/// A --select name that the list lacks.
struct MissingSelect {
    std::string name;
};

/// One pass over the list before the run: each field the run takes is guarded, and every --select
/// name must be in the list. Returns the fields of the whole list, all shards together. Throws
/// MissingSelect for the first --select name the list lacks; a list that cannot be read throws its
/// error.
long long passOverList(const CliOptions& options, LoadedList& list, SelectedItems& items,
    RunFileGuards& guards, ListChecksum& checksum)
{
    std::vector<bool> selectFound(options.select.size(), false);
    long long listFields = 0;
    for (int i = 0; i < items.count(); ++i) {
        const std::string& name = list.nameAt(i);
        for (std::size_t s = 0; s < options.select.size(); ++s)
            if (options.select[s] == name)
                selectFound[s] = true;
        if (items.selected(i)) {
            ++listFields;
            checksum.add(name);
        }
        if (items.checked(i))
            guards.guard(name);
    }
    for (std::size_t s = 0; s < options.select.size(); ++s)
        if (!selectFound[s])
            throw MissingSelect { options.select[s] };
    return listFields;
}

/// What a run holds for its whole time: its work folder and lock, the tag of its hidden files, the
/// report, the resume check and the Ctrl-C handler.
struct RunHolds {
    // First, so that it is given back last: a signal while the work folder is being removed is
    // still this run's to handle, never a default end that leaves half a folder without its lock.
    std::optional<InterruptHandler> interrupt;
    std::optional<WorkFolder> work;
    std::optional<RunLock> lock;
    std::optional<HiddenFileTag> tag;
    std::optional<RunReport> report;
    std::optional<ResumeCheck> resume;

    /// Throws naming the file or folder that cannot be made or read, or a resumed run's options
    /// that differ from those recorded in the output folder. listIdentity: of a list run.
    void open(const CliOptions& options, std::optional<int> miles, long long listFields,
        const std::string& listIdentity)
    {
        work.emplace(temporaryFolder(), "sorrelby-cli-");
        // The lock names the folders that get this run's hidden files, so that a later run can
        // remove them if this one is killed; then this run does the same for runs killed before.
        std::vector<std::string> hiddenFolders = { options.outputFolder };
        if (options.report)
            hiddenFolders.push_back(fs::path(*options.report).parent_path().string());
        if (hiddenFolders.back().empty())
            hiddenFolders.back() = ".";
        lock.emplace(work->folder(), hiddenFolders);
        removeDeadRuns(temporaryFolder(), "sorrelby-cli-");
        tag.emplace(lock->tag());
        const std::string optionsText = runOptionsText(options, miles);
        if (!options.fields.empty())
            recordOptions(options, optionsText);
        // The report goes through a hidden file beside its name, renamed at the end of the run.
        if (options.report) {
            std::optional<RunReport::Shard> shard;
            if (options.shard)
                shard = RunReport::Shard { options.shard->shard, options.shard->shards, listFields,
                    listIdentity + ' ' + optionsText };
            report.emplace(*options.report, shard);
        }
        if (options.resume) {
            std::vector<std::string> stationFolders = { options.weatherFolder };
            if (options.rainfallFolder)
                stationFolders.push_back(*options.rainfallFolder);
            resume.emplace(options.outputFolder, options.model, options.exports, stationFolders,
                folderWithSeparator(options.outputFolder) + runRecordName);
        }
        interrupt.emplace(work->folder(), runLockName);
    }

    /// A resumed run must have the options of the run whose files it keeps: refused otherwise.
    /// Without a record (a folder of an older version), the record made now is newer than every
    /// file there, so the resumed run makes every field again.
    static void recordOptions(const CliOptions& options, const std::string& optionsText)
    {
        std::error_code ignored;
        const fs::path record
            = fs::weakly_canonical(folderWithSeparator(options.outputFolder) + runRecordName, ignored);
        for (const auto& [option, path] :
            { std::pair { "--report", options.report.value_or("") }, { "--fields", options.fields } })
            if (!record.empty() && !path.empty() && path != "-"
                && fs::weakly_canonical(path, ignored) == record)
                throw SorrelbyError(std::string(option) + " " + quote(path)
                    + " is the file in which the run records its options: give another name");
        if (options.resume)
            if (auto recorded = readRunRecord(options.outputFolder))
                if (auto differ = firstDifference(*recorded, optionsText))
                    throw SorrelbyError("--resume: the output folder " + quote(options.outputFolder)
                        + " holds the files of a run with other options (" + differ->first + " there, "
                        + differ->second
                        + " here): run without --resume to make every field again, or give "
                          "another --out");
        writeRunRecord(options.outputFolder, optionsText);
    }
};

/// The box that holds no number, named by its option as every number fault of the command line is.
UsageError boxFault(const CliOptions& options, const BoxFault& fault)
{
    const std::string_view box = fault.box;
    if (box == "latitude")
        return optionFault("--lat", options.latitude.value_or(""), latitudeWanted);
    if (box == "longitude")
        return optionFault("--lon", options.longitude.value_or(""), longitudeWanted);
    return optionFault("--distance", options.distance, distanceWanted);
}

/// The options as the window's boxes would hold them.
RunBoxes runBoxes(const CliOptions& options)
{
    RunBoxes boxes;
    boxes.distance = options.distance;
    boxes.weatherFolder = options.weatherFolder;
    boxes.rainfallFolder = options.rainfallFolder.value_or("");
    boxes.outputFolder = options.outputFolder;
    boxes.latitude = options.latitude.value_or("");
    boxes.longitude = options.longitude.value_or("");
    boxes.listMode = !options.fields.empty();
    boxes.decimalMark = ".";
    return boxes;
}

/// Adds to the request of the options what the command line's run takes besides them: the list's
/// items as --select and --shard choose them, the run's work folder and the resume check.
void completeRequest(RunRequest& request, const CliOptions& options, LoadedList& list, SelectedItems* items,
    RunHolds& holds, std::optional<CheckedWorkbookSource>& workbook)
{
    // The options are fixed for the whole run here, so the fields can share the cores.
    const bool rainfall = options.rainfallFolder.has_value();
    request.rainfallOption = [rainfall] { return rainfall; };
    request.modelOption = [model = options.model] { return model; };
    request.fieldWorkers = FieldPool::workersForMachine();
    request.exports = options.exports;
    request.settingsFolder = holds.work->folder();
    request.workFolder = holds.work->folder();
    if (items) {
        request.list.count = list.count();
        request.list.name = [&list](int index) { return list.nameAt(index); };
        request.list.chosen = [items](int index) { return items->checked(index); };
        request.list.source = list.csv ? static_cast<FieldSource*>(&*list.csv) : &workbook.emplace(list.book);
    }
    if (holds.resume)
        request.alreadyDone
            = [&resume = *holds.resume](const std::string& name) { return resume.done(name); };
}

/// Runs the fields and commits the report; the exit status.
int finishRun(ProcessingRun& run, TerminalWindow& window, std::optional<RunReport>& report)
{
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
        run.run();
    } catch (const std::exception& error) {
        // An error of the run itself; in single-field mode the field's own error.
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

/// The processing run over the fields of the command line, shown on the terminal.
int runFields(const CliOptions& options, LoadedList& list, SelectedItems* items, long long listFields,
    const std::string& listIdentity, const CliStreams& streams)
{
    // Judged once, here; said only where a run would say it, after what the holds refuse.
    auto judged = requestFromBoxes(runBoxes(options), options.miles);
    auto* request = std::get_if<RunRequest>(&judged);
    RunHolds holds;
    try {
        holds.open(
            options, request ? std::optional(request->maxDistance) : std::nullopt, listFields, listIdentity);
    } catch (const std::exception& error) {
        return refused(streams.err, error.what());
    }
    if (!request)
        return refused(streams.err, boxFault(options, std::get<BoxFault>(judged)).what());
    std::optional<CheckedWorkbookSource> workbook;
    completeRequest(*request, options, list, items, holds, workbook);
    TerminalSettings settings;
    settings.progressLine = streams.errIsTerminal;
    settings.verbose = options.verbose;
    settings.beep = options.beep;
    settings.list = !options.fields.empty();
    TerminalWindow window(settings, streams.out, streams.err);
    window.reportTo(holds.report ? &*holds.report : nullptr);
    ProcessingRun run(std::move(*request), window);
    window.attach(run);
    return finishRun(run, window, holds.report);
}

} // namespace

int runMainCommand(
    int argc, char** argv, const CliStreams& streams, const std::vector<std::string>& subcommands)
{
    const CliOptions options = parseArguments(argc, argv, subcommands);
    if (options.help || options.version) {
        streams.out << (options.help ? usageText() : versionText());
        return 0;
    }
    if (!options.listFields.empty())
        return listFields(options.listFields, streams.out, streams.err, streams.outIsTerminal);
    if (auto why = refusedInputs(options); !why.empty())
        return refused(streams.err, why);

    const bool isList = !options.fields.empty();
    LoadedList list;
    std::optional<SelectedItems> items;
    std::optional<RunFileGuards> guards;
    long long listFields = 0;
    ListChecksum checksum;
    if (isList) {
        std::optional<MissingSelect> missing;
        try {
            list.load(options.fields);
            items.emplace(list, options);
            guards.emplace(options, true);
            listFields = passOverList(options, list, *items, *guards, checksum);
        } catch (const MissingSelect& select) {
            missing = select;
        } catch (const std::exception& error) {
            streams.err << program << cantOpenFieldList << '\n' << program << error.what() << '\n';
            return 2;
        }
        if (missing)
            throw UsageError(
                "--select " + quote(missing->name) + ": no field of that name in " + quote(list.name));
    } else {
        guards.emplace(options, false);
        guards->guard(options.latitude.value_or("") + ", " + options.longitude.value_or(""));
    }
    if (const auto& why = guards->refused(); !why.empty())
        return refused(streams.err, why);
    return runFields(options, list, items ? &*items : nullptr, listFields, checksum.text(), streams);
}

} // namespace sorrelby
