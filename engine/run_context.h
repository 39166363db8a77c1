#pragma once

#include "model_exports.h"
#include "station_selection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

class runHelper;

/// Per-station working values of a step: twelve arrays of one length, one entry per station.
struct stationArrays {
    static constexpr int count = 12;
    std::vector<double> values[count];

    std::size_t size() const { return values[0].size(); }
    std::vector<double>& operator[](int i) { return values[i]; }
    const std::vector<double>& operator[](int i) const { return values[i]; }
};

/// Position of a station as its header gives it; empty when the header cannot be read.
struct stationPosition {
    double latitude = 0;
    double longitude = 0; // east positive, already negated from the file
};

/// Header positions of a folder's station files, read once per run; index-aligned with the file
/// list, an entry empty until read and holding no position when the header could not be read.
struct stationHeaderCache {
    std::vector<std::optional<std::optional<stationPosition>>> entries;
    void clear() { entries.clear(); }
};

/// State of one processing run: run-wide inputs, then the current field and what its steps leave behind.
struct runContext {
    // Run-wide values, set once before the first field.
    double maxDistance = 50;
    std::string weatherFolder;  ///< ends with "/"
    std::string outputFolder;   ///< ends with "/"
    std::string rainfallFolder; ///< ends with "/"; only when the rainfall option is on at the start
    std::string settingsFolder; ///< ends with "/"; holds the work files "temp.~" and "temp2.~"
    std::vector<std::string> weatherFiles;
    std::vector<std::string> rainfallFiles;
    std::string decimalMark = "."; ///< for the coordinates on line 1 of the interpolated file

    /// The two options, asked for when their step is reached, field by field.
    std::function<bool()> rainfallOption = [] { return false; };
    std::function<bool()> modelOption = [] { return true; };

    /// The crop-model files each field gets besides its own, and what the run keeps of them.
    exportOptions exports;
    exportState exportNames;
    /// Told what a field's steps warn of (days left out of the exports); the field still succeeds.
    std::function<void(const std::string&)> fieldWarning = [](const std::string&) { };

    // The current field.
    std::string fieldName;
    double fieldLatitude = 0;
    double fieldLongitude = 0;

    // Left by the station selection.
    std::vector<stationRec> nearStations;
    int nearCount = 0;
    int usedCount = 0;

    // Left by the interpolated weather file step.
    double fieldElevation = 0;
    std::string fieldTxtFile;
    std::string fieldWthFile;

    // Left by the rainfall station selection.
    std::vector<stationRec> coopStations;
    std::vector<stationRec> mixStations;

    stationArrays arrays;

    // Station headers read once per run.
    stationHeaderCache weatherHeaders;
    stationHeaderCache rainfallHeaders;

    /// The run's helper thread, started by the first field that can use it.
    std::shared_ptr<runHelper> helper;

    std::string tempFile() const { return settingsFolder + "temp.~"; }
    std::string modelTempFile() const { return settingsFolder + "temp2.~"; }
};

/// Sets the length of all twelve station arrays; entries that remain keep their values.
void sizeStationArrays(runContext& context, std::size_t n);

/// Releases the station arrays, the three station lists and the helper thread at the end of a run.
void freeRunArrays(runContext& context) noexcept;

/// The run's helper thread, started now if it is not yet; null where it does not pay.
runHelper* fieldHelper(runContext& context);

/// Makes the files of the current field: selection, interpolated file, rainfall, model file, and
/// the crop-model exports asked for.
/// Returns normally after an early end (no station in range); any error of a step propagates.
void processField(runContext& context);

/// Appends the path separator to a folder text, whether or not it ends with one.
std::string folderWithSeparator(const std::string& folderText);

} // namespace sorrelby
