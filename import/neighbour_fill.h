// Filling a station's gaps from its nearest neighbours of the same import.
#pragma once

#include "import/station_record.h"

#include <vector>

namespace sorrelby {

/// Fills from the other stations of an import what a station's own record lacks, before the
/// record is completed:
/// - a gap in its maximum or minimum temperature longer than fillDays, from the nearest station
///   within fillDistance miles that has the column on every day of the gap, shifted by the mean
///   difference between the two over the 15 days before and the 15 days after the gap (days both
///   have); without such days the next nearest is tried;
/// - a missing rainfall, from the nearest station within fillDistance with a value that day.
/// Only values read from a source are passed on, never filled ones. Each filled value is listed
/// in record.fromNeighbours, each temperature gap in record.notes with the station it came from.
void fillFromNeighbours(std::vector<StationRecord*>& records, int fillDays, double fillDistance);

} // namespace sorrelby
