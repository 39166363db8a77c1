// Station files' dates, elevation and day tokens, aligning a file on a day, a folder's listing.
#pragma once

#include "core/errors.h"
#include "engine/stations/station_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorrelby {

/// A calendar date as the station files write it.
struct StationDate {
    int month = 0;
    int day = 0;
    int year = 0;
};

/// Elevation in metres from the value after the third "=" of line 1, read from the top of the
/// reader's file; 0 when line 1 has fewer. Leaves the reader somewhere on line 1.
double readStationElevation(StationReader& reader);

/// Skips lines 1 to 3 and reads month, day and year of the first data line as a day number.
/// Throws StationFileError when they are no calendar date.
std::int32_t readFirstDate(StationReader& reader);

/// Reads month, day and year at the reader's position (the rest of the line untouched).
StationDate readDate(StationReader& reader);

/// The day number of a date read from reader's file; throws StationFileError naming the file and
/// line when it is no calendar date (years 1 to 9999).
std::int32_t checkedDayNumber(const StationDate& date, const StationReader& reader, std::int64_t line);

/// month/day/year without leading zeros, as messages and notes write dates.
std::string dateText(std::int32_t dayNumber);
std::string dateText(const StationDate& date);

/// The stations chosen for a field hold no day in common: one has no line from the start date on.
class NoCommonDayError : public FieldError {
public:
    using FieldError::FieldError;
};

/// Positions the reader so that the next data line read is the one for startDay: it stops at the
/// day before startDay (and stands after it) or at startDay (and stands before it). Throws
/// NoCommonDayError naming the file and date when neither is found or no line follows.
void alignStationFile(StationReader& reader, std::int32_t startDay);

/// The day of the last data line of path whose date can be read, or none; lines that cannot be
/// read are passed over. Streams the whole file: for messages about a record, not for the steps.
std::optional<std::int32_t> lastRecordDay(const std::string& path);

/// A token of a day line that the day reader cannot read, and what it should be.
struct BadToken {
    std::string_view token;
    const char* what; ///< "a whole number" or "a number", as the reader's message says
};

/// The first of the four whole numbers and eight values of a weather station's day line that is no
/// number, or none; a line with fewer tokens is judged on those it has.
std::optional<BadToken> badDayToken(std::string_view line);

/// Station file names of a folder: names ending in ".txt" in any case, regular files only, no
/// hidden files, in ascending byte order. Throws SorrelbyError when the folder cannot be listed.
std::vector<std::string> listStationFiles(const std::string& folder);

} // namespace sorrelby
