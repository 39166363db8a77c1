// Reading a NASA POWER daily point CSV file into a station record.
#pragma once

#include "import/completion.h"
#include "import/source_files.h"
#include "import/station_record.h"

namespace sorrelby {

/// Reads a NASA POWER daily point CSV file: the header from "-BEGIN HEADER-" to "-END HEADER-"
/// gives the position, the elevation, the fill value and each parameter's unit; then the column
/// line (YEAR,DOY or YEAR,MO,DY and the parameters) and a line per day. Takes T2M_MAX, T2M_MIN,
/// RH2M, WS2M (else WS10M or WS50M, taken to 2 m), PRECTOTCORR (else PRECTOT) and
/// ALLSKY_SFC_SW_DWN, in the units the header states (a unit not known here, or none stated for a
/// column taken, is refused naming the header line); each value is checked as checkedValue says,
/// and of a day given twice the first is kept. The station id is made from the position. Throws
/// SourceFileError naming the file and line of anything out of that layout.
StationRecord readNasaPower(const SourceFile& file, const Period& period);

} // namespace sorrelby
