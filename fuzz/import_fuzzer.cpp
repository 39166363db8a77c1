// Feeds any bytes to one of the import's readers, chosen when the target is built
// (SORRELBY_IMPORT_READER: GHCN-Daily .dly, GHCN-Daily by-station CSV, GSOD, Daymet or NASA POWER),
// and what it reads through the import's later steps: the completion with its estimates, the
// station file, the report and the table.
#include "core/errors.h"
#include "import/completion.h"
#include "import/daymet.h"
#include "import/ghcn_daily.h"
#include "import/gsod.h"
#include "import/import_report.h"
#include "import/nasa_power.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

using namespace sorrelby;

enum Reader { ghcnDly, ghcnCsv, gsod, daymet, power };
constexpr Reader reader = static_cast<Reader>(SORRELBY_IMPORT_READER);

/// Lines of the input, as a file or an archive member gives them.
struct InputLines {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    LineReader lines { [this](char* out, std::size_t room) {
        // Small blocks, so that lines across the reader's blocks are reached too.
        const std::size_t n = std::min({ room, size - at, std::size_t { 4096 } });
        std::memcpy(out, data + at, n);
        at += n;
        return n;
    } };
};

class CountedLines final : public LineSink {
public:
    void writeLine(std::string_view line) override { bytes += line.size() + 2; }
    std::size_t bytes = 0;
};

std::optional<StationRecord> read(const SourceFile& file)
{
    static const std::map<std::string, GhcnStation> stations
        = { { "USC00411885", { "CORSICANA", 32.05, -96.45, 150 } }, { "X", { "", -89.5, 179.9, -999.9 } } };
    switch (reader) {
    case ghcnDly:
    case ghcnCsv:
        return readGhcnDaily(file, stations, {});
    case gsod:
        return readGsod(file, {}, {});
    case daymet:
        return readDaymet(file, {});
    case power:
        return readNasaPower(file, {});
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputLines input { data, size };
    const std::string name = reader == ghcnCsv ? "USC00411885.csv"
        : reader == ghcnDly                    ? "USC00411885.dly"
                                               : "X.csv";
    std::optional<StationRecord> record;
    try {
        record = read(SourceFile { name, name, input.lines });
    } catch (const SorrelbyError&) {
        return 0;
    }
    if (!record)
        return 0;
    CompletionOptions options;
    options.compareEstimates = true;
    const StationKind kind = completeRecord(*record, options);
    CountedLines lines;
    if (kind != StationKind::none)
        writeStationFile(*record, kind, lines);
    const std::vector<ImportedStation> summaries = { summaryOf(*record, kind, name) };
    writeImportReport(summaries, lines, true);
    std::ostringstream table;
    writeImportTable(summaries, table);
    writeEstimateTable(summaries, table);
    return 0;
}
