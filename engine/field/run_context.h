// runContext: the run-wide values every field reads, and the cache of station headers.
#pragma once

#include "core/folder_form.h"
#include "engine/field/export_options.h"
#include "engine/stations/station_position.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace sorrelby {

/// Header positions of a folder's station files, read once per run; index-aligned with the file
/// list, an entry empty until read and holding no position when the header could not be read.
struct StationHeaderCache {
    std::vector<std::optional<std::optional<StationPosition>>> entries;
    /// Why stations were left out that the user must hear of (a file that cannot be read, a name
    /// with a control character, a position off the globe), one text each as their headers are
    /// read; the run tells after each field those it has not told yet, so each is told once.
    std::vector<std::string> leftOut;
    void clear()
    {
        entries.clear();
        leftOut.clear();
    }
};

/// The run-wide values of one processing run, filled before its first field and then only read:
/// the steps take it const, and the fields processed at once share one.
struct runContext {
    double maxDistance = 50;
    std::string weatherFolder; ///< ends with "/"
    std::string outputFolder; ///< ends with "/"
    std::string rainfallFolder; ///< ends with "/"; only when the rainfall option is on at the start
    std::string settingsFolder; ///< ends with "/"; the run's work folder, where "temp.~" and "temp2.~" go
    std::vector<std::string> weatherFiles;
    std::vector<std::string> rainfallFiles;
    std::string decimalMark = "."; ///< for the coordinates on line 1 of the interpolated file

    /// The two options, asked for when their step is reached, field by field; where fields run at
    /// once they must give the same answer all run long.
    std::function<bool()> rainfallOption = [] { return false; };
    std::function<bool()> modelOption = [] { return true; };

    /// The crop-model files each field gets besides its own.
    ExportOptions exports;

    // Caches of the run, filled as the first field that needs them reaches them, so a run that never
    // needs one reads nothing for it. Where fields run at once, the pool fills them before its
    // workers start, and the workers only read them.
    mutable StationHeaderCache weatherHeaders;
    mutable StationHeaderCache rainfallHeaders;
    /// Device and inode of every listed station file, sorted, so that no field replaces or removes
    /// one.
    mutable std::vector<std::pair<dev_t, ino_t>> stationFileIds;
    mutable bool stationFilesIdentified = false;
};

/// Notes the device and inode of every listed station file (stationFileIds); processField does it
/// for the first field that writes anything.
void identifyStationFiles(const runContext& context);

/// Throws FieldError when path is one of the run's station files (stationFileIds), so that no field
/// replaces one.
void refuseStationFile(const runContext& context, const std::string& path);

} // namespace sorrelby
