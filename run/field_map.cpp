// Gathering the map's stations, gauges and fields from the folders and the list.
#include "run/field_map.h"

#include "core/errors.h"
#include "core/folder_form.h"
#include "core/great_circle.h"
#include "core/number_forms.h"
#include "engine/field/day_table.h"
#include "engine/field/rainfall.h"
#include "engine/field/station_selection.h"
#include "engine/stations/station_file.h"
#include "run/csv_field_list.h"
#include "run/list_fields.h"

#include <algorithm>
#include <cmath>

namespace sorrelby {

// Reads the station headers of the weather folder and, when one is given, the rainfall folder
// once, then answers from memory which stations a run would choose for a point. The constructor
// moves files and positions into one Folder per source and numbers all stations in one common
// list. Each choose() refills the file lists and header caches of m_context with nearby candidates
// before the engine's selection steps read them, so calls on one object must not overlap.
// readMapFields works apart from this: it gathers a list's fields and turns one field's error into
// a text in leftOff.
FieldMapStations::FieldMapStations(
    const std::string& weatherFolder, const std::string& rainfallFolder, double maxDistance)
{
    m_context.maxDistance = maxDistance;
    m_context.weatherFolder = folderWithSeparator(weatherFolder);
    m_context.weatherFiles = listStationFiles(m_context.weatherFolder);
    if (!rainfallFolder.empty()) {
        m_context.rainfallFolder = folderWithSeparator(rainfallFolder);
        m_context.rainfallFiles = listStationFiles(m_context.rainfallFolder);
    }
    auto add = [this](const std::string& folder, std::vector<std::string>& files, StationHeaderCache& cache,
                   LongitudeSearch search, Folder& kept, bool gauge) {
        readStationHeaders(folder, files, cache, search);
        for (std::size_t i = 0; i < files.size(); ++i)
            if (const auto& position = *cache.entries[i]) {
                // The size before the push is the index the station is about to get. The key is
                // the full path, so a file name found in both folders stays two stations.
                m_index.emplace(folder + files[i], m_stations.size());
                m_stations.push_back({ files[i], position->latitude, position->longitude, gauge });
                // The name is moved only here, after the lines above have copied it.
                kept.files.push_back(std::move(files[i]));
                kept.positions.push_back(*position);
            }
        // Only indices are sorted, so files and positions keep their listing order: latitudes 41,
        // 39, 40 give byLatitude 1, 2, 0.
        kept.byLatitude.resize(kept.files.size());
        for (std::size_t i = 0; i < kept.byLatitude.size(); ++i)
            kept.byLatitude[i] = i;
        std::sort(kept.byLatitude.begin(), kept.byLatitude.end(), [&kept](std::size_t a, std::size_t b) {
            return kept.positions[a].latitude < kept.positions[b].latitude;
        });
        // The names are moved from by now, and takeCandidates fills both lists anew for each
        // point. The cache's leftOut is kept, because leftOut() reads it later.
        files.clear();
        cache.entries.clear();
    };
    add(m_context.weatherFolder, m_context.weatherFiles, m_context.weatherHeaders,
        LongitudeSearch::acrossLines, m_weather, false);
    if (rainfall())
        add(m_context.rainfallFolder, m_context.rainfallFiles, m_context.rainfallHeaders,
            LongitudeSearch::lineOne, m_rainfall, true);
}

void FieldMapStations::takeCandidates(const Folder& folder, double latitude, double longitude,
    std::vector<std::string>& files, StationHeaderCache& cache) const
{
    // The selection needs to see only the stations that can lie within the limit, in their listing
    // order, to choose as over them all. No station further in latitude than the limit lies within
    // it; nor one further in longitude than the widest part of the circle of that radius on the
    // sphere, unless the circle holds a pole. Both bounds are widened a little against rounding.
    const double angle = m_context.maxDistance / earthRadiusMiles; // radians, as distanceInMile measures
    // With an earth radius of about 3959 miles, a limit of 100 miles is an angle of about 0.0253
    // radians and a band of about 1.45 degrees.
    const double band = angle * degreesPerRadian + 1e-6;
    // Two longitudes are at most 180 degrees apart, so 360 lets every station through. It stays in
    // force near a pole, where the circle can reach all longitudes.
    double longitudeBand = 360;
    if (std::abs(latitude) + band < 89) {
        // Meridians draw together away from the equator, so the same circle spans more degrees:
        // 100 miles at latitude 60 gives a ratio of about 0.0505 and a band of about 2.9 degrees.
        // From 1 upwards asin gives no usable bound, and the 360 stands.
        const double ratio = std::sin(angle) / std::cos(latitude / degreesPerRadian);
        if (ratio < 1)
            longitudeBand = std::asin(ratio) * degreesPerRadian * (1 + 1e-9) + 1e-6;
    }
    const auto& order = folder.byLatitude;
    // Both searches rely on byLatitude being sorted by latitude. Stations exactly on either edge
    // of the band are kept.
    auto from = std::lower_bound(order.begin(), order.end(), latitude - band,
        [&folder](std::size_t i, double value) { return folder.positions[i].latitude < value; });
    auto to = std::upper_bound(from, order.end(), latitude + band,
        [&folder](double value, std::size_t i) { return value < folder.positions[i].latitude; });
    std::vector<std::size_t> candidates;
    for (auto i = from; i != to; ++i) {
        // Longitudes wrap at 180: 179 and -179 differ by 358, but the shorter way round is 2.
        double apart = std::abs(folder.positions[*i].longitude - longitude);
        if (std::min(apart, 360 - apart) <= longitudeBand)
            candidates.push_back(*i);
    }
    // The candidates come out by latitude; since an index is a place in the listing, sorting the
    // indices restores listing order.
    std::sort(candidates.begin(), candidates.end());
    files.clear();
    cache.entries.clear();
    // Entry i of the cache belongs to files[i], so both must grow together.
    for (std::size_t i : candidates) {
        files.push_back(folder.files[i]);
        cache.entries.emplace_back(std::optional<StationPosition>(folder.positions[i]));
    }
}

std::vector<std::string> FieldMapStations::leftOut() const
{
    std::vector<std::string> all = m_context.weatherHeaders.leftOut;
    all.insert(all.end(), m_context.rainfallHeaders.leftOut.begin(), m_context.rainfallHeaders.leftOut.end());
    return all;
}

// Takes the first n stations, so n must not exceed their number. Distances of 1 and 2 miles give
// inverse squares 1 and 0.25, hence weights 0.8 and 0.2. The lookup throws when a path differs
// from the folder and file name joined in the constructor.
std::vector<ChosenStation> FieldMapStations::chosen(const std::vector<stationRec>& stations, int n) const
{
    std::vector<double> raw(static_cast<std::size_t>(n));
    std::vector<double> weights(static_cast<std::size_t>(n));
    inverseDistanceWeights(stations, n, raw, weights);
    std::vector<ChosenStation> result;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        result.push_back({ m_index.at(stations[i].path()), stations[i].distance, weights[i] });
    return result;
}

FieldChoice FieldMapStations::choose(double latitude, double longitude)
{
    // The run's own steps on a context of our own, so that the map cannot tell another story.
    m_work.startField({}, latitude, longitude);
    takeCandidates(m_weather, latitude, longitude, m_context.weatherFiles, m_context.weatherHeaders);
    if (rainfall())
        takeCandidates(m_rainfall, latitude, longitude, m_context.rainfallFiles, m_context.rainfallHeaders);
    FieldChoice choice;
    selectNearStations(m_context, m_work);
    // With no station in range both lists stay empty, and the rainfall selection is not tried.
    if (m_work.nearCount == 0)
        return choice;
    choice.stations = chosen(m_work.nearStations, m_work.usedCount);
    if (rainfall() && selectRainfallStations(m_context, m_work) == RainfallOutcome::substitute)
        choice.gauges = chosen(
            m_work.mixStations, static_cast<int>(std::min<std::size_t>(m_work.mixStations.size(), 3)));
    return choice;
}

namespace {

// Adds either one field to fields or one text to leftOff. Only a SorrelbyError is caught; another
// exception passes through and ends the reading of the list.
void addField(FieldSource& source, int index, const std::string& name, const std::string& list,
    std::vector<MapField>& fields, std::vector<std::string>& leftOff)
{
    try {
        auto row = source.findFieldRow(index, name);
        if (!row)
            return leftOff.push_back(quote(list) + ": no row holds the field " + quote(name));
        auto [latitude, longitude] = source.readFieldCoordinates(*row);
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // refused too.
        if (!(latitude >= -90 && latitude <= 90))
            return leftOff.push_back(quote(list) + " row " + std::to_string(*row) + ": the latitude "
                + generalForm(latitude) + " lies outside " + coordinateRange(90));
        if (!(longitude >= -180 && longitude <= 180))
            return leftOff.push_back(quote(list) + " row " + std::to_string(*row) + ": the longitude "
                + generalForm(longitude) + " lies outside " + coordinateRange(180));
        fields.push_back({ name, latitude, longitude });
    } catch (const SorrelbyError& error) {
        leftOff.push_back(error.what());
    }
}

} // namespace

// Errors inside the callback cost one field, and the walk goes on. An error of forEachListField
// itself reaches the caller.
std::vector<MapField> readMapFields(const std::string& path, std::vector<std::string>& leftOff)
{
    std::vector<MapField> fields;
    forEachListField(path, [&](FieldSource& source, int index, const std::string& name) {
        addField(source, index, name, path, fields, leftOff);
    });
    return fields;
}

} // namespace sorrelby
