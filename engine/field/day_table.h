// What the day loops share: the missing-rainfall limit, date columns, first dates, station weights.
#pragma once

#include "core/day_values.h"
#include "core/number_forms.h"
#include "engine/stations/station_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorrelby {

struct stationRec;

// What the steps that write day lines of <field>.txt share: the table's columns and the way several
// stations' values become one.

/// Precipitation or rainfall above this many millimetres is no measurement: a run takes it as 0.
inline constexpr double rainfallBound = 300;
/// Rain gauges record inches; the day lines hold millimetres.
inline constexpr double millimetresPerInch = 25.4;

/// Room writeDateColumns may take.
inline constexpr std::size_t dateColumnsMaxLength = 3 * 24 + 2;

/// Writes month, day and year, tab-separated, at out; returns their end.
inline char* writeDateColumns(char* out, const StationDate& date)
{
    char* p = writeWhole(out, date.month);
    *p++ = '\t';
    p = writeWhole(p, date.day);
    *p++ = '\t';
    return writeWhole(p, date.year);
}

/// Appends month, day and year, tab-separated.
inline void appendDateColumns(std::string& out, const StationDate& date)
{
    char columns[dateColumnsMaxLength];
    out.append(columns, static_cast<std::size_t>(writeDateColumns(columns, date) - columns));
}

/// The latest of the first dates of n station files, as a day number; each reader is left after
/// its first day line's date.
std::int32_t latestFirstDate(const std::unique_ptr<StationReader>* readers, int n);

/// Weights of the first n stations by inverse distance squared: raw[i] = 1/d², weights[i] =
/// raw[i] over their sum, summed in station order.
void inverseDistanceWeights(
    const std::vector<stationRec>& stations, int n, std::vector<double>& raw, std::vector<double>& weights);

} // namespace sorrelby
