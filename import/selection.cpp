// Judging a station by the import's criteria and its distance from the fields.
#include "import/selection.h"

#include <algorithm>
#include <cmath>

namespace sorrelby {

double importDistanceInMile(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double phi1 = latitude1 / 57.2958, phi2 = latitude2 / 57.2958;
    const double lambda = longitude1 / 57.2958 - longitude2 / 57.2958;
    const double c = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(lambda);
    if (c >= 1.0)
        return 0.001;
    const double distance = std::atan2(std::sqrt((1 + c) * (1 - c)), c) * 3963.1;
    return distance == 0 ? 0.001 : distance;
}

bool Selection::selects(const std::string& id, double stationLatitude, double stationLongitude) const
{
    if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
        return false;
    if (latitude && longitude
        && importDistanceInMile(*latitude, *longitude, stationLatitude, stationLongitude) > distance)
        return false;
    if (!fields.empty()
        && std::none_of(fields.begin(), fields.end(), [&](const std::pair<double, double>& field) {
               return importDistanceInMile(field.first, field.second, stationLatitude, stationLongitude)
                   <= fieldReach;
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
