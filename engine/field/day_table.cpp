// The latest first date of a field's stations, and their inverse-distance-squared weights.
#include "engine/field/day_table.h"

#include "engine/field/station_rec.h"

#include <algorithm>

namespace sorrelby {

std::int32_t latestFirstDate(const std::unique_ptr<StationReader>* readers, int n)
{
    // The first station seeds the maximum, so this 0 is returned untouched only when the loop
    // never runs.
    std::int32_t latest = 0;
    for (int i = 0; i < n; ++i) {
        std::int32_t first = readFirstDate(*readers[i]);
        latest = i == 0 ? first : std::max(latest, first);
    }
    return latest;
}

// Both output vectors must already hold n entries, since they are indexed and never grown.
// Distances 1 and 2 give raw 1 and 0.25, total 1.25, weights 0.8 and 0.2.
void inverseDistanceWeights(
    const std::vector<stationRec>& stations, int n, std::vector<double>& raw, std::vector<double>& weights)
{
    double total = 0;
    for (int i = 0; i < n; ++i) {
        double r = 1 / stations[static_cast<std::size_t>(i)].distance;
        raw[static_cast<std::size_t>(i)] = r * r;
        total += raw[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < n; ++i)
        weights[static_cast<std::size_t>(i)] = raw[static_cast<std::size_t>(i)] / total;
}

} // namespace sorrelby
