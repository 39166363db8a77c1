#include "run/import_run.h"

#include "core/errors.h"
#include "engine/files/output_file.h"
#include "fieldlist/field_list_book.h"
#include "import/daymet.h"
#include "import/ghcn_daily.h"
#include "import/gsod.h"
#include "import/nasa_power.h"
#include "import/neighbour_fill.h"
#include "import/source_files.h"
#include "import/station_writer.h"
#include "run/csv_field_list.h"
#include "run/field_source.h"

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

ImportOutcome importStations(const ImportJob& job, const ImportProgress& progress)
{
    ImportOutcome outcome;
    auto& summaries = outcome.stations;
    auto step = [&](const std::string& what) {
        if (progress.step && !progress.step(what))
            throw ImportCancelled {};
    };
    auto error = [&](const std::string& message) {
        if (progress.error)
            progress.error(message);
    };

    std::map<std::string, GhcnStation> ghcnStations;
    if (job.from == "ghcn") {
        readSourceFiles(
            { job.stations }, [](const std::string&) { return true; },
            [&](const SourceFile& file) { ghcnStations = readGhcnStations(file, job.selection); },
            [](const std::string&, const std::exception&) { throw; });
        if (ghcnStations.empty())
            throw SorrelbyError("no station of " + quote(job.stations) + " is selected");
    }

    // Every selected station is read before any is written: a station's gaps are filled from its
    // neighbours, and a GSOD station's years come in separate files, often in separate archives.
    struct Gathered {
        StationRecord record;
        std::vector<std::string> files;
    };
    std::vector<Gathered> gathered;
    std::map<std::string, std::size_t> gatheredAt; // station id: its place in gathered
    auto gather = [&](StationRecord&& record, const std::string& source) {
        if ((job.from == "power" || job.from == "daymet")
            && !job.selection.selects(record.id, record.latitude, record.longitude))
            return;
        auto earlier = gatheredAt.find(record.id);
        if (earlier == gatheredAt.end()) {
            gatheredAt.emplace(record.id, gathered.size());
            gathered.push_back({ std::move(record), { source } });
        } else if (job.from == "gsod") {
            mergeRecord(gathered[earlier->second].record, std::move(record));
            gathered[earlier->second].files.push_back(source);
        } else {
            // Two sources of one station (or one position) would write one file twice.
            ImportedStation summary;
            summary.id = record.id;
            summary.source = source;
            summary.problem
                = "its file is written from " + quote(gathered[earlier->second].files.front()) + " already";
            summaries.push_back(std::move(summary));
        }
    };
    auto importRecord = [&](StationRecord& record, const std::string& source) {
        const StationKind kind = completeRecord(record, job.completion);
        ImportedStation summary = summaryOf(record, kind, source);
        if (kind == StationKind::none) {
            summary.problem = "no day with both temperatures nor rainfall in the period";
        } else if (kind == StationKind::rainGauge && !job.rainfall) {
            summary.problem = "rainfall only: give --rainfall DIR for its rain-gauge file";
        } else {
            const std::string& folder = kind == StationKind::weather ? job.weather : *job.rainfall;
            try {
                OutputFile file((fs::path(folder) / stationFileName(record)).string());
                FileLines lines(file);
                writeStationFile(record, kind, lines);
                file.commit();
                summary.file = file.target();
            } catch (const std::exception& e) {
                summary.problem = e.what();
                error(e.what());
            }
        }
        summaries.push_back(std::move(summary));
    };
    auto wanted = [&](const std::string& name) {
        if (job.from != "ghcn")
            return endsWithNoCase(name, ".csv");
        for (const char* ending : { ".dly", ".csv", ".csv.gz" })
            if (endsWithNoCase(name, ending))
                return ghcnStations.count(name.substr(0, name.size() - std::strlen(ending))) > 0;
        return false;
    };
    auto read = [&](const SourceFile& file) {
        step(file.shownName);
        if (job.from == "gsod") {
            if (auto record = readGsod(file, job.selection, job.period))
                gather(std::move(*record), file.shownName);
        } else if (job.from == "daymet") {
            gather(readDaymet(file, job.period), file.shownName);
        } else if (job.from == "power") {
            gather(readNasaPower(file, job.period), file.shownName);
        } else if (auto record = readGhcnDaily(file, ghcnStations, job.period)) {
            gather(std::move(*record), file.shownName);
        }
    };
    auto onError = [&](const std::string& shownName, const std::exception& e) {
        outcome.failed = true;
        error(e.what());
        ImportedStation summary;
        summary.id = "-";
        summary.source = shownName;
        summary.problem = e.what();
        summaries.push_back(std::move(summary));
    };
    try {
        try {
            readSourceFiles(job.sources, wanted, read, onError);
        } catch (const std::exception& e) {
            error(e.what());
            outcome.failed = true;
        }
        std::vector<StationRecord*> records;
        for (auto& station : gathered)
            records.push_back(&station.record);
        fillFromNeighbours(records, job.completion.fillDays, job.fillDistance);
        for (auto& station : gathered) {
            step(station.record.id);
            const auto& files = station.files;
            importRecord(station.record,
                files.size() == 1
                    ? files.front()
                    : files.front() + " and " + std::to_string(files.size() - 1) + " more files");
            station.record = StationRecord {};
        }
    } catch (const ImportCancelled&) {
        outcome.cancelled = true;
    }
    return outcome;
}

std::vector<std::pair<double, double>> fieldPositions(const std::string& path)
{
    std::vector<std::pair<double, double>> positions;
    auto readAll = [&](FieldSource& source, const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto row = source.findFieldRow(static_cast<int>(i), names[i]);
            if (!row)
                throw SorrelbyError(quote(path) + ": the field " + quote(names[i]) + " has no row");
            auto position = source.readFieldCoordinates(*row);
            if (!(position.first >= -90 && position.first <= 90 && position.second >= -180
                    && position.second <= 180))
                throw SorrelbyError(quote(path) + " row " + std::to_string(*row) + ": the position of "
                    + quote(names[i]) + " lies outside the earth's range");
            positions.push_back(position);
        }
    };
    if (endsWithNoCase(path, ".xlsx") || endsWithNoCase(path, ".xls") || looksLikeWorkbook(path)) {
        fieldListBook book;
        book.open(path);
        WorkbookFieldSource source(book, ".");
        readAll(source, book.fieldNames("."));
    } else {
        CsvFieldList list(path);
        readAll(list, list.names());
    }
    if (positions.empty())
        throw SorrelbyError(quote(path) + " holds no field");
    return positions;
}

} // namespace sorrelby
