// The columns a station file's label line marks as estimated.
#pragma once

#include "core/day_values.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sorrelby {

class StationReader;

/// The daily values a station file's label line marks as estimated: bit k for DayValue k.
using EstimatedColumns = std::uint8_t;

inline bool isEstimated(EstimatedColumns columns, int value) { return (columns >> value) & 1u; }

/// The columns a label line (line 2) marks with "*" after their label, as the import writes them
/// ("RH*"); the rest of the line is free text.
EstimatedColumns estimatedColumnsOf(std::string_view labelLine);

/// The marks of a station file, from its line 2; leaves reader after line 2.
EstimatedColumns readEstimatedColumns(StationReader& reader);

/// The daily values' labels marked in columns, in file order, joined by ", ": "RH, WndSpd".
std::string estimatedLabels(EstimatedColumns columns);

} // namespace sorrelby
