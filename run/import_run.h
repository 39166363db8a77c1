// One import run: the archives' records into station files, with its report.
#pragma once

#include "engine/files/output_file.h"
#include "engine/files/output_policy.h"
#include "import/completion.h"
#include "import/import_report.h"
#include "import/selection.h"
#include "import/station_writer.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorrelby {

/// The import's lines into an output file (station files, the report), each ended by CR LF.
class FileLines final : public LineSink {
public:
    explicit FileLines(OutputFile& file)
        : m_file(file)
    {
    }
    void writeLine(std::string_view line) override { m_file.writeLine(line); }

private:
    OutputFile& m_file;
};

/// One import: where the records come from, which stations, and where their files go.
struct ImportJob {
    std::string from; ///< ghcn, gsod, daymet or power
    std::vector<std::string> sources;
    std::string stations; ///< ghcnd-stations.txt, for ghcn
    std::string nearList; ///< the field list of --near, read into selection.fields beforehand
    std::string weather;
    std::optional<std::string> rainfall;
    double fillDistance = 30;
    Selection selection;
    Period period;
    CompletionOptions completion;
    /// Replace station files that no import wrote too; without it they are refused.
    bool replace = false;
    /// How a refused station file's message ends: what the user can do.
    std::string replaceHint = "give --replace to replace it";
};

/// What an import did: a summary per station or unreadable file, and whether a file failed.
struct ImportOutcome {
    std::vector<ImportedStation> stations;
    bool failed = false;
    bool cancelled = false;
    int refused = 0; ///< station files the output policy refused
};

/// Callbacks of an import: a source file's or station file's error as it happens, and the step
/// just reached (a file read, a station written); returning false from it stops the import there,
/// with the files written so far kept.
struct ImportProgress {
    std::function<void(const std::string& message)> error;
    std::function<bool(const std::string& step)> step;
};

/// What an import reads: its sources (files, and the files of its source folders it would read),
/// the GHCN stations file and the --near list; the files it writes replace none of them.
OutputInputs importInputs(const ImportJob& job);

/// Makes the target folders (--weather, --rainfall) that do not exist yet; empty when they can be
/// written into, else why not: "--weather "x" is not a folder", or a read-only folder.
std::string unusableImportFolders(const ImportJob& job);

/// Reads the sources, fills and completes every selected station and writes its file. A station
/// file is written under the output policy: never onto an input, and onto an existing file only when
/// an import wrote it or job.replace is set; a refused one is named through progress.error and
/// counted. Throws SorrelbyError when the GHCN stations file cannot be read or selects no station,
/// or a target folder cannot be used.
ImportOutcome importStations(const ImportJob& job, const ImportProgress& progress = {});

/// The positions (latitude, longitude) of the fields of a field list: a workbook's named rows,
/// or a CSV file's rows. Throws SorrelbyError naming the file and the row at fault.
std::vector<std::pair<double, double>> fieldPositions(const std::string& path);

} // namespace sorrelby
