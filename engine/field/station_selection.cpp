// Nearest-station selection: each header read once, the distances and the stable sort.
#include "engine/field/station_selection.h"

#include "core/errors.h"
#include "core/great_circle.h"
#include "core/number_forms.h"
#include "engine/field/field_work.h"
#include "engine/field/run_context.h"
#include "engine/stations/station_reader.h"

#include <algorithm>
#include <cmath>

namespace sorrelby {

// Turns a folder's station files into a field's list of candidates. A header is parsed once into a
// position or a reason for leaving the station out, stored in the cache under the file's index,
// and later fields measure their distances from the cached position. Because entries are matched
// to files by index alone, one cache must always be used with the same folder, list order and kind
// of search. The weather selection then sorts what lies in range and caps how many stations are
// used, while readStationHeaders fills a cache ahead without measuring anything.
double distanceInMile(double latitude1, double longitude1, double latitude2, double longitude2)
{
    if (const auto miles = greatCircleMiles(latitude1, longitude1, latitude2, longitude2))
        return *miles;
    throw SorrelbyError("the distance between " + std::to_string(latitude1) + ", "
        + std::to_string(longitude1) + " and " + std::to_string(latitude2) + ", " + std::to_string(longitude2)
        + " cannot be computed");
}

void sortAllStations(std::vector<stationRec>& stations)
{
    // A stable sort gives exactly the order of the adjacent exchange sort with a strict comparison.
    std::stable_sort(stations.begin(), stations.end(),
        [](const stationRec& a, const stationRec& b) { return a.distance < b.distance; });
}

StationHeader readStationHeader(const std::string& path, LongitudeSearch search)
{
    StationHeader header;
    // Every early return goes through here while position is still empty, so a header carries
    // either a position or a reason, never both.
    auto leaveOut = [&header](LeftOutReason reason, std::string why, bool namesFile = false) {
        header.reason = reason;
        header.why = std::move(why);
        header.whyNamesFile = namesFile;
        return header;
    };
    // Without a "/", rfind gives npos and adding 1 wraps to 0, so the whole path counts as the
    // name.
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 32 || c == 127; }))
        return leaveOut(LeftOutReason::controlInName, "its name holds a control character");
    StationPosition position;
    bool foundLongitude = true;
    try {
        // A header without a position is no candidate; the run still names it, with what is wrong.
        StationReader reader(path);
        if (!reader.findEquals(false))
            return leaveOut(LeftOutReason::noPosition, "line 1 holds no \"=\"");
        position.latitude = reader.readReal();
        bool found = reader.findEquals(search == LongitudeSearch::acrossLines);
        // Kept outside the try for the handler: a lineOne search without a second "=" still tries
        // to read a number, and only if that fails is the missing "=" reported.
        foundLongitude = found;
        if (!found && search == LongitudeSearch::acrossLines)
            return leaveOut(LeftOutReason::noPosition, "no \"=\" before the longitude");
        // A file value of 93.5 becomes -93.5; subtracting from 0 also keeps a zero from turning
        // into -0.
        position.longitude = 0 - reader.readReal(); // the files count west positive
    } catch (const InvalidNumberError& error) {
        // The rainfall scan reads on where line 1 ends: the fault is the "=" line 1 lacks.
        if (!foundLongitude)
            return leaveOut(LeftOutReason::noPosition, "line 1 holds no \"=\" before the longitude");
        return leaveOut(LeftOutReason::noPosition, error.what(), true);
    } catch (const SorrelbyError& error) {
        return leaveOut(LeftOutReason::unreadable, error.what(), true);
    }
    // Written as a negated range so that NaN, which fails every comparison, is left out too.
    if (!(position.latitude >= -90 && position.latitude <= 90))
        return leaveOut(LeftOutReason::positionOffGlobe,
            "its latitude " + generalForm(position.latitude) + " lies outside -90 to 90");
    if (!(position.longitude >= -180 && position.longitude <= 180))
        return leaveOut(LeftOutReason::positionOffGlobe,
            "its longitude " + generalForm(0 - position.longitude) + " lies outside -180 to 180");
    header.position = position;
    return header;
}

std::optional<StationPosition> readStationPosition(const std::string& path, LongitudeSearch search)
{
    return readStationHeader(path, search).position;
}

namespace {

/// Reads entry i of cache, noting a station the user must hear of.
void readCachedHeader(const std::string& folder, const std::vector<std::string>& files, std::size_t i,
    StationHeaderCache& cache, LongitudeSearch search)
{
    StationHeader header = readStationHeader(folder + files[i], search);
    if (header.whyNamesFile)
        cache.leftOut.push_back(std::move(header.why));
    else if (header.reason != LeftOutReason::none)
        cache.leftOut.push_back(quote(folder + files[i]) + ": " + header.why);
    // Stored even without a position: the entry then counts as read, so the file is not opened
    // again and its reason is not noted twice.
    cache.entries[i] = header.position;
}

} // namespace

std::vector<stationRec> stationsInRange(const runContext& context, double latitude, double longitude,
    const std::string& folder, const std::vector<std::string>& files, StationHeaderCache& cache,
    LongitudeSearch search)
{
    // Once the sizes match nothing is assigned here, so fields sharing a filled cache only read
    // it.
    if (cache.entries.size() != files.size())
        cache.entries.assign(files.size(), std::nullopt);
    std::vector<stationRec> stations;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto& header = cache.entries[i];
        if (!header)
            readCachedHeader(folder, files, i, cache, search);
        // The outer optional tells whether the header was read, the inner one whether it gave a
        // position.
        if (!*header)
            continue;
        double distance;
        try {
            distance = distanceInMile(latitude, longitude, (*header)->latitude, (*header)->longitude);
        } catch (const SorrelbyError&) {
            continue;
        }
        if (!(distance > context.maxDistance)) // a station exactly at the limit counts
            stations.push_back({ files[i], folder, distance });
    }
    return stations;
}

void readStationHeaders(const std::string& folder, const std::vector<std::string>& files,
    StationHeaderCache& cache, LongitudeSearch search)
{
    if (cache.entries.size() != files.size())
        cache.entries.assign(files.size(), std::nullopt);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!cache.entries[i])
            readCachedHeader(folder, files, i, cache, search);
}

void selectNearStations(const runContext& context, FieldWork& fieldWork)
{
    fieldWork.nearStations = stationsInRange(context, fieldWork.fieldLatitude, fieldWork.fieldLongitude,
        context.weatherFolder, context.weatherFiles, context.weatherHeaders, LongitudeSearch::acrossLines);
    fieldWork.nearCount = static_cast<int>(fieldWork.nearStations.size());
    // Reset before the early return, so a field with no station in range ends with 0.
    fieldWork.usedCount = 0;
    if (fieldWork.nearCount == 0)
        return;
    sortAllStations(fieldWork.nearStations);
    // With 7 stations in range nearCount is 7 and usedCount 3; with 2 both are 2. The sort must
    // come first, as the used stations are the leading entries.
    fieldWork.usedCount = std::min(fieldWork.nearCount, 3);
}

} // namespace sorrelby
