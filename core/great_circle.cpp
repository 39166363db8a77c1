// The great-circle distance, in the one order of operations every selection depends on.
#include "core/great_circle.h"

#include <cmath>

namespace sorrelby {

std::optional<double> greatCircleMiles(
    double latitude1, double longitude1, double latitude2, double longitude2)
{
    // Each longitude is turned into radians before the difference is taken: the other order rounds
    // differently, and a station at the limit would change sides.
    const double phi1 = latitude1 / degreesPerRadian;
    const double phi2 = latitude2 / degreesPerRadian;
    const double deltaLambda = longitude1 / degreesPerRadian - longitude2 / degreesPerRadian;
    const double c
        = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(deltaLambda);
    if (c >= 1.0)
        return coincidentMiles;
    if (!(c >= -1.0))
        return std::nullopt;
    // atan2 rather than acos: it keeps its precision for the short distances that matter here.
    const double distance = std::atan2(std::sqrt((1 + c) * (1 - c)), c) * earthRadiusMiles;
    return distance == 0 ? coincidentMiles : distance;
}

} // namespace sorrelby
