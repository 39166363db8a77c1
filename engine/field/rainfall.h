// The rainfall step: choosing COOP rain gauges and putting their rainfall into <field>.txt.
#pragma once

#include "engine/field/rainfall_outcome.h"
#include "engine/field/station_rec.h"

#include <string>
#include <vector>

namespace sorrelby {

struct FieldWork;
struct runContext;

/// Finds the COOP stations in range, builds and sorts the mixed list, sizes the station arrays
/// to S and decides the outcome.
RainfallOutcome selectRainfallStations(const runContext& context, FieldWork& fieldWork);

/// True when one of the first three mixed stations is one of the first three COOP stations
/// (file name and folder compared exactly).
void ifCOOPstationsInMixStations(
    std::vector<stationRec> coopStations, std::vector<stationRec> mixStations, bool& found);

/// 1: a station of the weather folder; 2: line 2 holds "T-High"; 3: otherwise.
int rainfallFileKind(const stationRec& station, const std::string& weatherFolder);

/// How many numbers follow the four whole numbers on a data line of a station of this kind: the
/// values up to the precipitation, or a rain gauge's four or two.
int rainfallValueCount(int kind);

/// A rain gauge's day in millimetres: its depth and its second depth are inches, the second
/// counting at a tenth of its value.
double gaugeMillimetres(double depth, double secondDepth);

/// Replaces the rainfall of <field>.txt from the first S stations of the mixed list.
void substituteRainfall(const runContext& context, FieldWork& fieldWork);

/// Replaces <field>.txt by a copy whose line 1 says that no COOP station is closer.
void noteNoCloserCoopStations(const runContext& context, FieldWork& fieldWork);

} // namespace sorrelby
