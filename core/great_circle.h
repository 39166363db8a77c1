// The great-circle distance in statute miles and its sphere, as every station selection measures it.
#pragma once

#include <optional>

namespace sorrelby {

/// Degrees to the radian: the station network's rounded 57.2958, not 180 / pi, so that every
/// distance agrees with the ones its stations were always chosen by.
inline constexpr double degreesPerRadian = 57.2958;
/// The earth's radius in statute miles.
inline constexpr double earthRadiusMiles = 3963.1;
/// Statute miles to a degree of latitude on that sphere.
inline constexpr double milesPerDegree = earthRadiusMiles / degreesPerRadian;
/// The distance given for two points that coincide, so that no distance is ever 0 (the
/// interpolation divides by its square).
inline constexpr double coincidentMiles = 0.001;

/// Great-circle distance in statute miles between two points in decimal degrees (east positive),
/// by the spherical law of cosines; at least coincidentMiles. Empty when it cannot be computed:
/// points so nearly antipodal that rounding puts the cosine below -1, or a coordinate not a number.
std::optional<double> greatCircleMiles(
    double latitude1, double longitude1, double latitude2, double longitude2);

} // namespace sorrelby
