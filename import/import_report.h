// The import's report: CSV rows per station and column, the summary line, the terminal tables.
#pragma once

#include "import/completion.h"
#include "import/station_record.h"
#include "import/station_writer.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace sorrelby {

/// What the report keeps of one station: everything but its days.
struct ImportedStation {
    std::string id;
    std::string source; ///< the file read, as messages show it
    StationKind kind = StationKind::none;
    std::int32_t firstDay = 0, lastDay = -1;
    std::array<ColumnCounts, dayValueCount> counts {};
    std::array<EstimateErrors, dayValueCount> estimateErrors {};
    std::vector<DayRange> cut;
    std::vector<std::string> notes;
    std::vector<std::string> warnings; ///< values passed over: impossible ones, records given twice
    std::string file; ///< the station file written, empty when none
    bool replaced = false; ///< file replaced a station file of an earlier import (or one --replace let go)
    std::string problem; ///< why nothing was written
};

/// The summary of a completed record.
ImportedStation summaryOf(const StationRecord& record, StationKind kind, const std::string& source);

/// True when anything of the station was dropped, filled, estimated, left unfilled or cut.
bool anythingMadeUp(const ImportedStation& station);

/// The report as CSV rows, a row per station and column written (one row for a station without
/// a file): station,source,file,column,read,dropped_by_flag,multi_day_totals,interpolated,
/// from_neighbours,estimated,method,unfilled,first_day,last_day,days_cut,note; with comparison,
/// then compared_days,estimate_mae,estimate_bias (estimate less source) where the source has the
/// column and it can be estimated.
void writeImportReport(const std::vector<ImportedStation>& stations, LineSink& sink, bool comparison = false);

/// The summary line: the station files written, how many of them replaced one, and the stations
/// without a file.
std::string importSummary(const std::vector<ImportedStation>& stations);

/// The table on a terminal: a line per station with its period and what was made up, and under it
/// the station's warnings.
void writeImportTable(const std::vector<ImportedStation>& stations, std::ostream& out);

/// The table of the estimates against the source: a line per station and column compared.
void writeEstimateTable(const std::vector<ImportedStation>& stations, std::ostream& out);

} // namespace sorrelby
