// Reading a Daymet single-pixel daily CSV file into a station record.
#pragma once

#include "import/completion.h"
#include "import/source_files.h"
#include "import/station_record.h"

namespace sorrelby {

/// Reads a Daymet single-pixel daily CSV file: header lines with "Latitude:", "Longitude:" and
/// "Elevation:", then the column line (year, yday, and the variables with their units) and a line
/// per day. tmax and tmin in degrees Celsius, prcp in mm, srad (W/m2 over the daylight) times
/// dayl (s) as MJ/m2, and vp (Pa) as the day's mean relative humidity. Daymet's year has 365
/// days: the 31 December of a leap year is left out, so it is listed in record.leftOut for the
/// completion to fill. Each value is checked as checkedValue says, and of a day given twice the
/// first is kept. The station id is made from the position. Throws SourceFileError naming
/// the file and line of anything out of that layout.
StationRecord readDaymet(const SourceFile& file, const Period& period);

} // namespace sorrelby
