// Reading GHCN-Daily: the stations list, and a station's .dly or by-station CSV file.
#pragma once

#include "import/completion.h"
#include "import/selection.h"
#include "import/source_files.h"
#include "import/station_record.h"

#include <map>
#include <optional>
#include <string>

namespace sorrelby {

/// A station's line of ghcnd-stations.txt.
struct GhcnStation {
    std::string name;
    double latitude = 0, longitude = 0;
    double elevation = missingValue; ///< metres; -999.9 in the file
};

/// Reads ghcnd-stations.txt (fixed columns: id 1-11, latitude 13-20, longitude 22-30, elevation
/// 32-37, name 42-71) and keeps the stations the selection takes. Throws SourceFileError naming
/// the file and line of a line that is not in that layout.
std::map<std::string, GhcnStation> readGhcnStations(const SourceFile& file, const Selection& selection);

/// Reads one station's GHCN-Daily file, either a .dly (a month of an element a line) or a
/// by-station CSV (ID,YYYYMMDD,ELEMENT,DATA_VALUE,M_FLAG,Q_FLAG,S_FLAG,OBS_TIME, no header), told
/// by a ".csv" or ".csv.gz" name or else by a comma in the first line. Both hold TMAX and TMIN in
/// tenths of a degree Celsius, PRCP in tenths of a millimetre (a trace is 0), AWND in tenths of
/// m/s at 10 m (taken to 2 m); a value with a quality flag is dropped and counted, a multi-day
/// total (MDPR) counted and its day left missing, -9999 is missing; days outside the period are
/// passed over. Each value is checked as checkedValue says and a month (.dly) or day (CSV) of an
/// element given twice keeps the first. Nothing when the file's station is not among stations.
/// Throws SourceFileError naming the file and line of a damaged line.
std::optional<StationRecord> readGhcnDaily(
    const SourceFile& file, const std::map<std::string, GhcnStation>& stations, const Period& period);

} // namespace sorrelby
