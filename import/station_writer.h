// Writing a completed record as a station file, and telling the files an import wrote.
#pragma once

#include "import/completion.h"
#include "import/station_record.h"

#include <string>
#include <string_view>

namespace sorrelby {

/// Where the lines of a station file go; each line is given without its end.
class LineSink {
public:
    virtual void writeLine(std::string_view line) = 0;

protected:
    ~LineSink() = default;
};

/// The text a missing rainfall is written as: a run reads any depth above 300 mm as 0.
inline constexpr std::string_view missingRainfallText = "999.0";

/// The end of line 1 of every station file an import writes: tells its files from a user's own, so
/// that a later import replaces only its own. It holds no "=", so line 1 reads as before.
inline constexpr std::string_view importMark = "  (imported by Sorrelby)";

/// True when path is a station file an import wrote: its line 1 ends with importMark.
bool writtenByImport(const std::string& path);

/// The station file's name: the id and ".TXT".
std::string stationFileName(const StationRecord& record);

/// Line 1: the name and id, then "Latitude = ", "Longitude = " (west positive), "Elevation = " and
/// importMark.
std::string stationHeaderLine(const StationRecord& record);

/// Line 2 of the weather kind: the column labels, each estimated one marked with "*", and when
/// any is, the note that says so.
std::string weatherLabelLine(const StationRecord& record);

/// Writes a completed record as a station file of its kind: the weather kind with eight values a
/// day, or the plain rain-gauge kind with the depth in inches and a second depth of 0.
void writeStationFile(const StationRecord& record, StationKind kind, LineSink& sink);

} // namespace sorrelby
