#include "cli.h"

#include "arguments.h"
#include "csv_field_list.h"
#include "field_list_book.h"
#include "field_source.h"
#include "interrupt.h"
#include "processing_run.h"
#include "terminal_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace sorrelby {

namespace {

    namespace fs = std::filesystem;

    constexpr const char* cantOpenFieldList = "Sorry, Can't open field list file.";

    /// The field list of --fields or --list-fields: a workbook's names in the check list's order, or
    /// a CSV file's rows in file order.
    struct loadedList {
        fieldListBook book;
        std::optional<csvFieldList> csv;
        std::vector<std::string> names;

        void load(const std::string& path)
        {
            if (looksLikeWorkbook(path)) {
                book.open(path);
                names = book.fieldNames(".");
                sortAsCheckList(names);
            } else {
                csv.emplace(path);
                names = csv->names();
            }
        }
    };

    /// A private folder for the work files, removed with them at the end.
    class workFolder {
    public:
        workFolder()
        {
            std::string pattern = (fs::temp_directory_path() / "sorrelby-cli-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                throw std::system_error(errno, std::generic_category(), "cannot create a work folder in " +
                                                                            quote(fs::temp_directory_path().string()));
            m_path = pattern;
        }
        ~workFolder()
        {
            std::error_code ignored;
            fs::remove_all(m_path, ignored);
        }
        workFolder(const workFolder&) = delete;
        workFolder& operator=(const workFolder&) = delete;
        std::string folder() const { return m_path.string() + "/"; }

    private:
        fs::path m_path;
    };

    /// Empty when the folder is usable, else why not.
    std::string folderProblem(const std::string& folder)
    {
        std::error_code error;
        auto status = fs::status(folder, error);
        if (error)
            return error.message();
        if (!fs::is_directory(status))
            return "not a folder";
        return {};
    }

    int usage(std::ostream& err, const std::string& message)
    {
        err << "sorrelby-cli: " << message << "\nTry 'sorrelby-cli --help'.\n";
        return 2;
    }

    int listFields(const std::string& path, std::ostream& out, std::ostream& err)
    {
        loadedList list;
        try {
            list.load(path);
        } catch (const std::exception& error) {
            err << cantOpenFieldList << '\n' << error.what() << '\n';
            return 2;
        }
        for (const auto& name : list.names)
            out << name << '\n';
        return 0;
    }

} // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    return runCli(argc, argv, out, err, &err == &std::cerr && isatty(STDERR_FILENO));
}

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    cliOptions options;
    try {
        options = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        return usage(err, error.what());
    }
    if (options.help) {
        out << usageText();
        return 0;
    }
    if (!options.listFields.empty())
        return listFields(options.listFields, out, err);

    std::vector<std::pair<const char*, std::string>> folders = {
        { "weather folder", options.weatherFolder },
        { "output folder", options.outputFolder },
    };
    if (options.rainfallFolder)
        folders.emplace_back("rainfall folder", *options.rainfallFolder);
    for (const auto& [what, folder] : folders)
        if (auto problem = folderProblem(folder); !problem.empty()) {
            err << "sorrelby-cli: cannot use " << quote(folder) << " as the " << what << ": " << problem << '\n';
            return 2;
        }

    terminalInputs inputs;
    inputs.distance = options.distance;
    inputs.weatherFolder = options.weatherFolder;
    inputs.outputFolder = options.outputFolder;
    inputs.rainfall = options.rainfallFolder.has_value();
    inputs.rainfallFolder = options.rainfallFolder.value_or("");
    inputs.model = options.model;
    inputs.list = !options.fields.empty();
    inputs.latitude = options.latitude.value_or("");
    inputs.longitude = options.longitude.value_or("");

    loadedList list;
    if (inputs.list) {
        try {
            list.load(options.fields);
        } catch (const std::exception& error) {
            err << cantOpenFieldList << '\n' << error.what() << '\n';
            return 2;
        }
        for (const auto& name : options.select)
            if (std::find(list.names.begin(), list.names.end(), name) == list.names.end())
                return usage(err, "--select " + quote(name) + ": no field of that name in " + quote(options.fields));
        inputs.items = list.names;
        for (const auto& name : list.names)
            inputs.checked.push_back(options.select.empty() ||
                std::find(options.select.begin(), options.select.end(), name) != options.select.end());
    }

    std::optional<workFolder> work;
    try {
        work.emplace();
    } catch (const std::exception& error) {
        err << "sorrelby-cli: " << error.what() << '\n';
        return 2;
    }

    terminalSettings settings;
    settings.progressLine = errIsTerminal;
    settings.verbose = options.verbose;
    settings.beep = options.beep;
    terminalWindow window(std::move(inputs), settings, out, err);

    runEnvironment environment;
    environment.settingsFolder = work->folder();
    environment.decimalMark = ".";
    if (list.csv)
        environment.fields = &*list.csv;
    else
        environment.book = &list.book;
    environment.exports = options.exports;
    environment.fieldProcessed = [&window](int done, const std::string& name, const fieldFailure* failure) {
        window.fieldProcessed(done, name, failure);
    };
    processingRun run(window, std::move(environment));
    window.attach(run);

    interruptHandler interrupt(work->folder());
    try {
        run.BitBtn1Click();
    } catch (const std::exception& error) {
        // A text the run cannot convert is wrong input; in single-field mode the field's own error.
        if (run.failures().empty()) {
            window.error(std::string("sorrelby-cli: ") + error.what());
            return 2;
        }
        window.error(run.failures().back().fieldName + ": " + run.failures().back().reason);
        return 1;
    }
    if (window.noWeatherFiles())
        return 2;
    if (run.stopRequested() || !run.failures().empty())
        return 1;
    return 0;
}

} // namespace sorrelby
