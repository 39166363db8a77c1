// Reading a GSOD (Global Surface Summary of the Day) CSV file into a station record.
#pragma once

#include "import/completion.h"
#include "import/selection.h"
#include "import/source_files.h"
#include "import/station_record.h"

#include <optional>

namespace sorrelby {

/// Reads a GSOD (Global Surface Summary of the Day) CSV file, one station's days of one year:
/// the columns are found by the names of the header line. MAX and MIN in degrees Fahrenheit,
/// PRCP in inches, WDSP in knots (taken to 2 m from 10 m); DEWP gives the day's mean relative
/// humidity. 9999.9 (temperatures), 999.9 (wind) and 99.99 (PRCP) are missing, and so is a PRCP
/// whose attribute is "I" (no report). Each value is checked as checkedValue says, and of a day
/// given twice the first is kept. Nothing when the selection does not take the station.
/// Throws SourceFileError naming the file and line of anything out of that layout.
std::optional<StationRecord> readGsod(
    const SourceFile& file, const Selection& selection, const Period& period);

} // namespace sorrelby
