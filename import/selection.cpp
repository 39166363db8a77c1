// Judging a station by the import's criteria and its distance from the fields.
#include "import/selection.h"

#include "core/great_circle.h"

#include <algorithm>

namespace sorrelby {

namespace {

/// Within miles of the point, as a run measures it; a distance that cannot be computed is within
/// nothing.
bool within(double latitude1, double longitude1, double latitude2, double longitude2, double miles)
{
    const auto distance = greatCircleMiles(latitude1, longitude1, latitude2, longitude2);
    return distance && *distance <= miles;
}

} // namespace

bool Selection::selects(const std::string& id, double stationLatitude, double stationLongitude) const
{
    if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
        return false;
    if (latitude && longitude && !within(*latitude, *longitude, stationLatitude, stationLongitude, distance))
        return false;
    if (!fields.empty()
        && std::none_of(fields.begin(), fields.end(), [&](const std::pair<double, double>& field) {
               return within(field.first, field.second, stationLatitude, stationLongitude, fieldReach);
           }))
        return false;
    if (box) {
        const auto [south, west, north, east] = *box;
        if (stationLatitude < south || stationLatitude > north)
            return false;
        // A box whose west edge lies east of its east edge spans the 180th meridian.
        bool inside = west <= east ? stationLongitude >= west && stationLongitude <= east
                                   : stationLongitude >= west || stationLongitude <= east;
        if (!inside)
            return false;
    }
    return true;
}

} // namespace sorrelby
