// What a field's steps noticed in its day lines: dates out of step, records and rainfall cut short.
#pragma once

#include "engine/field/station_rec.h"
#include "engine/stations/estimated_columns.h"
#include "engine/stations/station_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

/// Day lines of one step whose paired lines hold different dates: the lines are paired by position
/// from the common first day, so a missing or repeated day in one file shifts it against the others.
struct DateMismatch {
    std::int64_t count = 0; ///< day lines on which the dates differ
    StationDate written; ///< the date written on the first such line
    std::string station; ///< the station file whose line stands out there
    StationDate held; ///< the date that station's line holds
    StationDate paired; ///< the date of the lines it is paired with
};

/// A record that ends early: the day loop met a line it cannot read and wrote the days before it.
struct RecordCut {
    std::string reason; ///< the reader's message: the station file, the token and its line
    std::int64_t sharedDays = 0; ///< days from the first day line to the last day every station holds
};

/// A rainfall substitution that ends early: the day loop met a gauge's line it cannot read, and the
/// days from there on keep the rainfall the field's file had.
struct RainfallCut {
    std::string reason; ///< the reader's message: the gauge's file, the token and its line
    StationDate lastReplaced; ///< the last day whose rainfall was replaced
};

/// What the steps of processField made of the current field, for the run's warnings and report.
/// Filled as a by-product of the reads the steps make anyway.
struct FieldRecord {
    std::vector<stationRec> stations; ///< the stations used, nearest first
    std::vector<stationRec> rainfallStations; ///< the stations whose rainfall replaced the field's
    StationDate firstDay; ///< the first and last day line written to <field>.txt
    StationDate lastDay;
    std::int64_t days = 0; ///< day lines written
    DateMismatch weatherDates; ///< the interpolation's pairing of the stations' lines
    DateMismatch rainfallDates; ///< the rainfall substitution's pairing with the field's file
    std::int64_t precipitationZeroed = 0; ///< station precipitation values above 300 mm taken as 0
    std::int64_t rainfallZeroed = 0; ///< rainfall station values above 300 mm taken as 0
    /// Days whose rainfall is missing (above 300 mm, as the steps read it) in the field's final file:
    /// a one-station copy keeps the station's missing days.
    std::int64_t rainfallMissing = 0;
    /// The columns each station used marks as estimated, in the order of stations.
    std::vector<EstimatedColumns> estimated;
    bool rainfallSelected = false; ///< the rainfall step ran
    bool rainfallReplaced = false; ///< it replaced the rainfall from COOP gauges
    std::string outputFile; ///< the file the field ends with, empty when none was written
    std::string dssatFile; ///< the name of its DSSAT file, empty when none was written
    std::optional<RecordCut> cut; ///< set when the interpolation's day loop ended at a bad line
    /// The one-station copy's first day line that the day reader could not read (the station file,
    /// the token and its line, as the reader says it); the copy keeps it as it stands.
    std::optional<std::string> keptBadLine;
    std::optional<RainfallCut> rainfallCut; ///< set when the substitution's day loop ended at a bad line
};

inline bool sameDate(const StationDate& a, const StationDate& b)
{
    return a.month == b.month && a.day == b.day && a.year == b.year;
}

} // namespace sorrelby
