// Which stations an import takes: the criteria, and the great-circle distance to the fields.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorrelby {

/// Which stations a run imports; every criterion given must hold, and none given takes every
/// station.
struct Selection {
    std::optional<double> latitude, longitude; ///< with distance: a circle around the point
    double distance = 50; ///< statute miles
    std::optional<std::array<double, 4>> box; ///< south, west, north, east in degrees
    std::vector<std::string> ids;
    /// With fieldReach: only stations within that many miles of one of these fields (latitude,
    /// longitude).
    std::vector<std::pair<double, double>> fields;
    double fieldReach = 0;

    bool selects(const std::string& id, double latitude, double longitude) const;
};

} // namespace sorrelby
