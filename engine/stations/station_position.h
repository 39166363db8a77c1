// Where a station lies, as its header line gives it.
#pragma once

namespace sorrelby {

/// Position of a station as its header gives it; empty when the header cannot be read.
struct StationPosition {
    double latitude = 0;
    double longitude = 0; // east positive, already negated from the file
};

} // namespace sorrelby
