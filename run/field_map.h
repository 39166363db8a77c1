// The map's data: the stations and gauges around the fields, and the fields themselves.
#pragma once

#include "engine/field/field_work.h"
#include "engine/field/run_context.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorrelby {

/// A station or rain gauge as the map shows it.
struct MapStation {
    std::string name; ///< file name inside its folder
    double latitude = 0;
    double longitude = 0; ///< east positive
    bool gauge = false; ///< a file of the rainfall folder
};

/// A field as the map shows it.
struct MapField {
    std::string name;
    double latitude = 0;
    double longitude = 0;
};

/// One station a field's run would use, with its inverse-distance-squared weight among them.
struct ChosenStation {
    std::size_t station = 0; ///< index into FieldMapStations::stations()
    double distance = 0; ///< statute miles
    double weight = 0; ///< weights of one list sum to 1
};

/// What a run would take for one field.
struct FieldChoice {
    std::vector<ChosenStation> stations; ///< up to three, nearest first; empty: no station in range
    /// The stations whose rainfall would replace the field's (COOP gauges mixed with the stations
    /// above); empty when the rainfall step would keep the interpolated rainfall or is off.
    std::vector<ChosenStation> gauges;
};

/// The station files of the weather and rainfall folders with their positions, read as a run reads
/// them (files whose header cannot be read are left out), and the choice a run would make for a
/// field, made by the run's own selection steps.
class FieldMapStations {
public:
    /// Lists and reads the folders' headers; throws SorrelbyError when a folder cannot be listed.
    /// An empty rainfallFolder means the rainfall option is off.
    FieldMapStations(const std::string& weatherFolder, const std::string& rainfallFolder, double maxDistance);

    const std::vector<MapStation>& stations() const { return m_stations; }
    double maxDistance() const { return m_context.maxDistance; }
    bool rainfall() const { return !m_context.rainfallFolder.empty(); }
    /// Why station files were left out that the user must hear of, one text each.
    std::vector<std::string> leftOut() const;

    /// The stations and gauges a run would use for a field at latitude, longitude.
    FieldChoice choose(double latitude, double longitude);

private:
    /// A folder's stations that have a position, in listing order, and their order by latitude.
    struct Folder {
        std::vector<std::string> files;
        std::vector<StationPosition> positions;
        std::vector<std::size_t> byLatitude;
    };
    std::vector<ChosenStation> chosen(const std::vector<stationRec>& stations, int n) const;
    /// Puts into files and cache the folder's stations that can lie within the limit of the point.
    void takeCandidates(const Folder& folder, double latitude, double longitude,
        std::vector<std::string>& files, StationHeaderCache& cache) const;

    runContext m_context;
    FieldWork m_work; ///< the field being chosen for
    Folder m_weather;
    Folder m_rainfall;
    std::vector<MapStation> m_stations;
    std::unordered_map<std::string, std::size_t> m_index; ///< full path to index in m_stations
};

/// The fields of a list (a workbook or CSV file, as the command line takes it), each with its
/// coordinates, in list order. A field whose row or coordinates cannot be read, or lie off the globe,
/// is left off, as a run drops it, and why is added to leftOff. Throws SorrelbyError naming the file
/// when the list cannot be read at all.
std::vector<MapField> readMapFields(const std::string& path, std::vector<std::string>& leftOff);

} // namespace sorrelby
