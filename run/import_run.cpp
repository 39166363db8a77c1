// The import of archive records into station folders, shared by the command line and the window.
#include "run/import_run.h"

#include "core/errors.h"
#include "engine/files/output_file.h"
#include "engine/files/output_policy.h"
#include "import/daymet.h"
#include "import/ghcn_daily.h"
#include "import/gsod.h"
#include "import/nasa_power.h"
#include "import/neighbour_fill.h"
#include "import/source_files.h"
#include "import/station_writer.h"
#include "import/value_checks.h"
#include "run/list_fields.h"

#include <cstring>
#include <filesystem>
#include <map>

namespace sorrelby {

namespace {

namespace fs = std::filesystem;

/// Thrown from a step the caller declined, to leave the import between two files; no
/// std::exception, so that no file's error handling takes it for the file's fault.
struct ImportCancelled { };

} // namespace

namespace {

/// One import: every selected station is read before any is written, since a station's gaps are
/// filled from its neighbours, and a GSOD station's years come in separate files, often in
/// separate archives.
class StationImport {
public:
    StationImport(const ImportJob& job, const ImportProgress& progress)
        : m_job(job)
        , m_progress(progress)
    {
    }

    // Steps in order: the station list for ghcn, then the source files into m_gathered, then
    // writeGathered. An error in the station list passes to the caller, since it is read outside
    // both try blocks; later errors end up in the outcome. The outcome is moved out at the end, so
    // an object serves one run.
    ImportOutcome run()
    {
        // Must come before the sources: wanted() and readGhcnDaily both look stations up in
        // m_ghcnStations.
        if (m_job.from == "ghcn")
            readGhcnStationList();
        // Two levels, because the endings differ. A std::exception out of the reading is reported
        // and marks the run failed, yet the stations gathered so far are still written.
        // ImportCancelled is no std::exception, so it passes the inner handler and, when thrown
        // during reading, skips the writing as well.
        try {
            try {
                readSourceFiles(
                    m_job.sources, [this](const std::string& name) { return wanted(name); },
                    [this](const SourceFile& file) { read(file); },
                    [this](const std::string& shownName, const std::exception& e) {
                        sourceFailed(shownName, e);
                    });
            } catch (const std::exception& e) {
                error(e.what());
                m_outcome.failed = true;
            }
            writeGathered();
        } catch (const ImportCancelled&) {
            m_outcome.cancelled = true;
        }
        return std::move(m_outcome);
    }

private:
    // A station's record with the names of the sources it came from, in reading order. Only gsod
    // adds a second name; for the other kinds a repeated station is turned away in gather().
    struct Gathered {
        StationRecord record;
        std::vector<std::string> files;
    };

    // Called before the work it names, so a declined step leaves that file unread or that station
    // unwritten. Without a callback nothing is ever cancelled.
    void step(const std::string& what)
    {
        if (m_progress.step && !m_progress.step(what))
            throw ImportCancelled {};
    }
    void error(const std::string& message)
    {
        if (m_progress.error)
            m_progress.error(message);
    }

    void readGhcnStationList()
    {
        // The bare throw passes on the exception being handled, so a failure here ends the import
        // instead of being listed like a source file's. It needs to be called from within a catch
        // handler; with no exception in flight it would terminate the program.
        readSourceFiles(
            { m_job.stations }, [](const std::string&) { return true; },
            [&](const SourceFile& file) { m_ghcnStations = readGhcnStations(file, m_job.selection); },
            [](const std::string&, const std::exception&) { throw; });
        if (m_ghcnStations.empty())
            throw SorrelbyError("no station of " + quote(m_job.stations) + " is selected");
    }

    void gather(StationRecord&& record, const std::string& source)
    {
        // The power and daymet readers are not given the selection, so their records are sorted
        // out here; the gsod and ghcn readers receive it or the station list already chosen by it.
        if ((m_job.from == "power" || m_job.from == "daymet")
            && !m_job.selection.selects(record.id, record.latitude, record.longitude))
            return;
        auto earlier = m_gatheredAt.find(record.id);
        if (earlier == m_gatheredAt.end()) {
            // The size before push_back is the new element's index: 0 for the first station, 1 for
            // the second. An index stays valid when the vector grows, where a pointer would not.
            // The id is also read here before the record is moved away.
            m_gatheredAt.emplace(record.id, m_gathered.size());
            m_gathered.push_back({ std::move(record), { source } });
        } else if (m_job.from == "gsod") {
            StationRecord& kept = m_gathered[earlier->second].record;
            if (const Overlap overlap = mergeRecord(kept, std::move(record)); !overlap.days.empty())
                kept.warnings.push_back(overlapWarning(overlap, source));
            m_gathered[earlier->second].files.push_back(source);
        } else {
            // Two sources of one station (or one position) would write one file twice.
            ImportedStation summary;
            summary.id = record.id;
            summary.source = source;
            summary.problem
                = "its file is written from " + quote(m_gathered[earlier->second].files.front()) + " already";
            m_outcome.stations.push_back(std::move(summary));
        }
    }

    // Adds exactly one summary for the record, whichever branch is taken. An exception while
    // writing becomes that summary's problem, and the stations after it are still written.
    void importRecord(StationRecord& record, const std::string& source)
    {
        const StationKind kind = completeRecord(record, m_job.completion);
        ImportedStation summary = summaryOf(record, kind, source);
        if (kind == StationKind::none) {
            summary.problem = "no day with both temperatures nor rainfall in the period";
        } else if (kind == StationKind::rainGauge && !m_job.rainfall) {
            summary.problem = "rainfall only: give --rainfall DIR for its rain-gauge file";
        } else {
            // The rainfall folder can be dereferenced here: a rain-gauge record without one was
            // taken by the branch above.
            const std::string& folder = kind == StationKind::weather ? m_job.weather : *m_job.rainfall;
            try {
                const std::string target = (fs::path(folder) / stationFileName(record)).string();
                // Asked before an OutputFile exists for the target, so a refusal leaves through
                // the catch below with nothing begun.
                summary.replaced = replaceable(target);
                OutputFile file(target);
                file.keepTargetMode();
                FileLines lines(file);
                writeStationFile(record, kind, lines);
                file.commit();
                summary.file = file.target();
            } catch (const std::exception& e) {
                summary.problem = e.what();
                error(e.what());
            }
        }
        m_outcome.stations.push_back(std::move(summary));
    }

    /// Whether target exists (and is replaced); throws OutputRefusedError when it may not be
    /// written: an input, read-only, or a station file that no import wrote without --replace.
    bool replaceable(const std::string& target)
    {
        if (auto why = refusedOutput("", target, m_inputs); !why.empty()) {
            ++m_outcome.refused;
            throw OutputRefusedError(why);
        }
        std::error_code code;
        // symlink_status looks at the link itself, so a link whose target is missing still counts
        // as existing.
        if (!fs::exists(fs::symlink_status(target, code)))
            return false;
        if (!m_job.replace && fs::is_regular_file(target, code) && !writtenByImport(target)) {
            ++m_outcome.refused;
            throw OutputRefusedError(
                quote(target) + " is a station file that no import wrote: " + m_job.replaceHint);
        }
        return true;
    }

    bool wanted(const std::string& name) const
    {
        if (m_job.from != "ghcn")
            return endsWithNoCase(name, ".csv");
        // The ending is matched in any case, but the rest must equal a station id exactly:
        // "USC00011084.dly" is looked up as "USC00011084". A file of an unselected station is thus
        // skipped by its name alone.
        for (const char* ending : { ".dly", ".csv", ".csv.gz" })
            if (endsWithNoCase(name, ending))
                return m_ghcnStations.count(name.substr(0, name.size() - std::strlen(ending))) > 0;
        return false;
    }

    void read(const SourceFile& file)
    {
        step(file.shownName);
        if (m_job.from == "gsod") {
            // An empty result adds neither a record nor a summary.
            if (auto record = readGsod(file, m_job.selection, m_job.period))
                gather(std::move(*record), file.shownName);
        } else if (m_job.from == "daymet") {
            gather(readDaymet(file, m_job.period), file.shownName);
        } else if (m_job.from == "power") {
            gather(readNasaPower(file, m_job.period), file.shownName);
        } else if (auto record = readGhcnDaily(file, m_ghcnStations, m_job.period)) {
            gather(std::move(*record), file.shownName);
        }
    }

    void sourceFailed(const std::string& shownName, const std::exception& e)
    {
        m_outcome.failed = true;
        error(e.what());
        ImportedStation summary;
        summary.id = "-";
        summary.source = shownName;
        summary.problem = e.what();
        m_outcome.stations.push_back(std::move(summary));
    }

    void writeGathered()
    {
        // These pointers hold because nothing is added to m_gathered from here on.
        std::vector<StationRecord*> records;
        for (auto& station : m_gathered)
            records.push_back(&station.record);
        // Has to finish before the loop below, which empties each record once it is written; a
        // neighbour emptied earlier would have no days to give.
        fillFromNeighbours(records, m_job.completion.fillDays, m_job.fillDistance);
        for (auto& station : m_gathered) {
            step(station.record.id);
            const auto& files = station.files;
            importRecord(station.record,
                files.size() == 1
                    ? files.front()
                    : files.front() + " and " + std::to_string(files.size() - 1) + " more files");
            station.record = StationRecord {};
        }
    }

    const ImportJob& m_job;
    const ImportProgress& m_progress;
    // Built from m_job, so it must stay declared after it: members are initialised in declaration
    // order.
    const OutputInputs m_inputs = importInputs(m_job);
    ImportOutcome m_outcome;
    std::map<std::string, GhcnStation> m_ghcnStations;
    std::vector<Gathered> m_gathered;
    std::map<std::string, std::size_t> m_gatheredAt; ///< station id: its place in m_gathered
};

} // namespace

OutputInputs importInputs(const ImportJob& job)
{
    OutputInputs inputs;
    // The same endings as wanted() accepts; a new one belongs in both places. For ghcn this covers
    // files of unselected stations too.
    std::vector<std::string> endings = { ".csv" };
    if (job.from == "ghcn")
        endings = { ".dly", ".csv", ".csv.gz" };
    for (const auto& source : job.sources) {
        std::error_code code;
        if (fs::is_directory(source, code))
            inputs.folders.push_back({ "source folder", source, endings, "a source file" });
        else
            inputs.file("source", source);
    }
    inputs.file("stations file", job.stations);
    inputs.file("field list", job.nearList);
    return inputs;
}

std::string unusableImportFolders(const ImportJob& job)
{
    std::vector<std::pair<const char*, std::string>> folders = { { "--weather", job.weather } };
    if (job.rainfall)
        folders.emplace_back("--rainfall", *job.rainfall);
    for (const auto& [option, folder] : folders) {
        std::error_code code;
        // create_directories also returns false without an error when the folder is already there,
        // hence the test of code.
        if (!fs::exists(fs::symlink_status(folder, code)) && !fs::create_directories(folder, code) && code)
            return std::string(option) + " " + quote(folder) + ": cannot make the folder: " + code.message();
        if (!fs::is_directory(folder, code))
            return std::string(option) + " " + quote(folder) + " is not a folder";
        if (readOnlyPath(folder))
            return std::string(option) + " " + quote(folder)
                + " is a read-only folder: make it writable or give another folder";
    }
    return {};
}

ImportOutcome importStations(const ImportJob& job, const ImportProgress& progress)
{
    // Checked before any source is read, so an unusable folder does not surface only after a long
    // reading.
    if (auto why = unusableImportFolders(job); !why.empty())
        throw OutputRefusedError(why);
    return StationImport(job, progress).run();
}

std::vector<std::pair<double, double>> fieldPositions(const std::string& path)
{
    std::vector<std::pair<double, double>> positions;
    forEachListField(path, [&](FieldSource& source, int index, const std::string& name) {
        auto row = source.findFieldRow(index, name);
        if (!row)
            throw SorrelbyError(quote(path) + ": the field " + quote(name) + " has no row");
        auto position = source.readFieldCoordinates(*row);
        // Written as a negated "inside" test so that NaN is refused too, since every comparison
        // with it is false. The limits themselves pass: 90 is accepted, 90.5 is not.
        if (!(position.first >= -90 && position.first <= 90 && position.second >= -180
                && position.second <= 180))
            throw SorrelbyError(quote(path) + " row " + std::to_string(*row) + ": the position of "
                + quote(name) + " lies outside the earth's range");
        positions.push_back(position);
    });
    if (positions.empty())
        throw SorrelbyError(quote(path) + " holds no field");
    return positions;
}

} // namespace sorrelby
