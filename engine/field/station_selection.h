// Station selection: headers and positions, great-circle distances, a field's nearest stations.
#pragma once

#include "engine/field/station_rec.h"
#include "engine/stations/station_position.h"

#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

struct FieldWork;
struct runContext;
struct StationHeaderCache;

/// Great-circle distance in statute miles (greatCircleMiles).
/// Throws SorrelbyError when the points are antipodal and the distance cannot be computed.
double distanceInMile(double latitude1, double longitude1, double latitude2, double longitude2);

/// Sorts nearest first; stations at equal distance keep their order.
void sortAllStations(std::vector<stationRec>& stations);

/// The same sort, for the mixed list of primary and COOP stations.
inline void sortAllStations2(std::vector<stationRec>& stations) { sortAllStations(stations); }

/// Where the search for the second "=" of a header may look: the weather scan goes on past line 1
/// to the next "="; the rainfall scan stays on line 1 and reads the longitude where it stopped.
enum class LongitudeSearch { acrossLines, lineOne };

/// Why a station file is left out of every selection although its header may be readable.
enum class LeftOutReason { none, unreadable, controlInName, positionOffGlobe, noPosition };

/// A station's header as the selections take it: its position, or none with the reason the run
/// tells (noPosition: line 1 lacks an "=" or holds no number after one).
struct StationHeader {
    std::optional<StationPosition> position;
    LeftOutReason reason = LeftOutReason::none;
    std::string why; ///< why it is left out, when reason is not none
    bool whyNamesFile = false; ///< why is the reader's error, which names the file itself
};

/// The header of the station file at path. A name (the part after the last "/") holding a byte
/// below 32 or 127 would corrupt line 1 of the field's file, and a latitude outside [-90, 90] or
/// longitude outside [-180, 180] gives distances that mean nothing: both leave the station out.
StationHeader readStationHeader(const std::string& path, LongitudeSearch search);

/// The position of a station from its header line, or none when it cannot be read or the station
/// is left out (readStationHeader).
std::optional<StationPosition> readStationPosition(const std::string& path, LongitudeSearch search);

/// The stations of folder/files within maxDistance of the current field, in listing order. Each
/// header is read once per run into cache; unreadable headers and uncomputable distances are skipped,
/// and the stations the user must hear of are noted in cache.leftOut.
std::vector<stationRec> stationsInRange(const runContext& context, double latitude, double longitude,
    const std::string& folder, const std::vector<std::string>& files, StationHeaderCache& cache,
    LongitudeSearch search);

/// Reads into cache every header of folder/files not read yet, as stationsInRange would.
void readStationHeaders(const std::string& folder, const std::vector<std::string>& files,
    StationHeaderCache& cache, LongitudeSearch search);

/// Finds the weather folder's stations within maxDistance of the field: sets nearStations,
/// nearCount and usedCount. Station files whose header cannot be read are skipped.
void selectNearStations(const runContext& context, FieldWork& fieldWork);

} // namespace sorrelby
