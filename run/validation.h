// Leave-one-out validation of a station network: each station made from its neighbours.
#pragma once

#include "core/day_values.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

/// The eight daily values of the weather layout, in file order (core/day_values.h).
inline constexpr int validationColumnCount = dayValueCount;
inline constexpr int precipitationColumn = precipitationValue;
/// Their labels and their units, as the station files' unit line means them.
inline constexpr std::array<const char*, dayValueCount> validationColumnNames = [] {
    std::array<const char*, dayValueCount> names {};
    for (int k = 0; k < dayValueCount; ++k)
        names[static_cast<std::size_t>(k)] = dayValues[k].label;
    return names;
}();
inline constexpr std::array<const char*, dayValueCount> validationColumnUnits = [] {
    std::array<const char*, dayValueCount> units {};
    for (int k = 0; k < dayValueCount; ++k)
        units[static_cast<std::size_t>(k)] = dayValues[k].unit;
    return units;
}();

/// Rainfall at or below this many millimetres counts as a dry day.
inline constexpr double wetDayThreshold = 0.2;

/// Running sums over (observed, interpolated) pairs of one column; merges exactly.
class ErrorStats {
public:
    void add(double observed, double interpolated);
    void merge(const ErrorStats& other);

    std::int64_t count() const { return m_count; }
    /// Each below is NaN without pairs; correlation also when either side does not vary.
    double meanAbsoluteError() const;
    double bias() const; ///< mean of interpolated minus observed
    double rootMeanSquareError() const;
    double correlation() const;
    /// Share of days on which both are wet (above wetDayThreshold) or both dry.
    double wetDryAgreement() const;

private:
    std::int64_t m_count = 0;
    double m_sumError = 0;
    double m_sumAbsError = 0;
    double m_sumSquaredError = 0;
    // Sums of the values less the first pair, so that the correlation keeps its digits.
    double m_shiftObserved = 0;
    double m_shiftInterpolated = 0;
    double m_sumX = 0;
    double m_sumY = 0;
    double m_sumXX = 0;
    double m_sumYY = 0;
    double m_sumXY = 0;
    std::int64_t m_wetDryAgree = 0;
};

/// The two station networks that can be validated.
enum class ValidationNetwork { weather, rainfall };
const char* networkName(ValidationNetwork network);

/// One station left out and interpolated from the others at its own position.
struct StationValidation {
    ValidationNetwork network = ValidationNetwork::weather;
    std::string fileName;
    double latitude = 0;
    double longitude = 0; ///< east positive
    bool validated = false;
    std::string reason; ///< why not, when not validated; a note on a validated gauge
    double nearestMiles = 0; ///< to the nearest remaining station that fed the values
    int stationsUsed
        = 0; ///< weather stations for the weather network, rainfall stations (S) for the rainfall one
    std::array<ErrorStats, validationColumnCount> columns; ///< the rainfall network fills Precip only
    /// Columns its own file marks as estimated ("*" on line 2): no measurement to score against, so
    /// they are left out of its scores.
    std::array<bool, validationColumnCount> estimated {};
    std::vector<std::pair<float, float>>
        samples[validationColumnCount]; ///< (observed, interpolated) kept for plots
};

/// Distance bands to the nearest remaining station, in miles: [0,10), [10,25), [25,50), [50,...).
inline constexpr int distanceBandCount = 4;
inline constexpr const char* distanceBandNames[distanceBandCount] = { "0-10", "10-25", "25-50", "50+" };
int distanceBand(double miles);

/// One line of the summary: a network's column over one band, or over all stations (band -1).
struct ValidationSummaryRow {
    ValidationNetwork network = ValidationNetwork::weather;
    int column = 0;
    int band = -1;
    int stations = 0;
    ErrorStats stats;
    int estimated = 0; ///< validated stations whose own file marks the column estimated, left out
};

/// "estimated at N stations, left out": what a summary shows of the stations left out of a row.
std::string estimatedLeftOutText(int stations);

/// The note of a station's column that its own file marks as estimated, before the station's note.
std::string estimatedColumnNote(const std::string& reason);

struct ValidationReport {
    double maxDistance = 50;
    bool cancelled = false;
    std::vector<StationValidation> stations;

    /// Per network and column: all stations, then each band that holds a station. Pairs of all
    /// validated stations are pooled.
    std::vector<ValidationSummaryRow> summary() const;
};

/// The field file a validation leaves in its work folder between stations.
inline constexpr const char* validationWorkFile = "validation.txt";

struct ValidationInputs {
    std::string weatherFolder; ///< with or without a trailing "/"
    std::optional<std::string> rainfallFolder; ///< the COOP gauges, each left out in turn
    double maxDistance = 50;
    /// Pairs kept per station and column for the plots, spread evenly over the record; 0 keeps none.
    std::size_t samplesPerColumn = 200;
    /// An empty folder of the caller's for the work files (ending with "/"); none: a private one.
    std::string workFolder;
};

/// Called before each station with how many are done, how many in all and the next station's
/// name; returning false stops the validation (the report then holds the stations done).
using ValidationProgress = std::function<bool(int done, int total, const std::string& station)>;

/// Leaves each station out in turn and compares what the engine interpolates at its position, as
/// a run writes it, with the station's own record on the days both hold. Throws SorrelbyError
/// when a folder cannot be listed or the work folder cannot be made; a station that cannot be
/// validated is reported as such.
ValidationReport validateStations(const ValidationInputs& inputs, const ValidationProgress& progress = {});

/// The names of the CSV files that writeValidationCsv writes.
inline constexpr const char* validationStationsFile = "validation-stations.csv";
inline constexpr const char* validationSummaryFile = "validation-summary.csv";

/// validation-stations.csv and validation-summary.csv in folder (with or without a trailing "/"),
/// each keeping the mode of the file it replaces.
void writeValidationCsv(const ValidationReport& report, const std::string& folder);

/// The summary as a text table, for a terminal.
std::string summaryTable(const ValidationReport& report);

} // namespace sorrelby
