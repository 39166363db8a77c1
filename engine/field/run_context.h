#pragma once

#include "engine/field/export_options.h"
#include "engine/field/field_record.h"
#include "engine/field/rainfall.h"
#include "engine/field/station_selection.h"
#include "engine/files/work_files.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace sorrelby {

class RunHelper;

/// Per-station working values of a step: twelve arrays of one length, one entry per station.
struct stationArrays {
    static constexpr int count = 12;
    std::vector<double> values[count];

    std::size_t size() const { return values[0].size(); }
    std::vector<double>& operator[](int i) { return values[i]; }
    const std::vector<double>& operator[](int i) const { return values[i]; }
};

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

/// State of one processing run: run-wide inputs, then the current field and what its steps leave behind.
struct runContext {
    // Run-wide values, set once before the first field.
    double maxDistance = 50;
    std::string weatherFolder; ///< ends with "/"
    std::string outputFolder; ///< ends with "/"
    std::string rainfallFolder; ///< ends with "/"; only when the rainfall option is on at the start
    std::string settingsFolder; ///< ends with "/"; holds the work files "temp.~" and "temp2.~"
    std::vector<std::string> weatherFiles;
    std::vector<std::string> rainfallFiles;
    std::string decimalMark = "."; ///< for the coordinates on line 1 of the interpolated file

    /// The two options, asked for when their step is reached, field by field.
    std::function<bool()> rainfallOption = [] { return false; };
    std::function<bool()> modelOption = [] { return true; };

    /// The crop-model files each field gets besides its own, and what the run keeps of them.
    ExportOptions exports;
    ExportState exportNames;
    /// Told what a field's steps warn of (days left out of the exports); the field still succeeds.
    std::function<void(const std::string&)> fieldWarning = [](const std::string&) {};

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
    std::string fieldTxtFile; ///< <field>.txt in the output folder
    std::string fieldWthFile; ///< <field>.wth in the output folder

    /// While a later step still rewrites or removes the field's interpolated content, the steps keep
    /// it in this file of the run's own work folder rather than in <field>.txt, so the output folder
    /// never shows it half-made, nor another run's; set by processField, empty when not used.
    std::string fieldWorkFile;
    /// The step at work writes its result to fieldWorkFile (a later step follows), else to <field>.txt.
    bool fieldResultPrivate = false;
    /// Where the steps read the field's interpolated content, and where the step at work writes it.
    const std::string& fieldTextIn() const { return fieldWorkFile.empty() ? fieldTxtFile : fieldWorkFile; }
    const std::string& fieldTextOut() const { return fieldResultPrivate ? fieldWorkFile : fieldTxtFile; }

    // Left by the rainfall station selection.
    std::vector<stationRec> coopStations;
    std::vector<stationRec> mixStations;
    /// What the rainfall selection decided for the current field; empty when the step was not reached.
    std::optional<RainfallOutcome> rainfallDecision;

    stationArrays arrays;

    /// What the current field's steps made of it; reset by processField.
    FieldRecord record;

    // Station headers read once per run.
    StationHeaderCache weatherHeaders;
    StationHeaderCache rainfallHeaders;

    /// Device and inode of every listed station file, sorted, so that no field replaces or removes
    /// one; taken by the first field of the run.
    std::vector<std::pair<dev_t, ino_t>> stationFileIds;
    bool stationFilesIdentified = false;

    /// The run's helper thread, started by the first field that can use it.
    std::shared_ptr<RunHelper> helper;
    /// False where the machine's cores already go to fields processed at once: no helper then.
    bool readAhead = true;

    std::string tempFile() const { return settingsFolder + tempWorkName; }
    std::string modelTempFile() const { return settingsFolder + modelTempWorkName; }
    std::string fieldTempFile() const { return settingsFolder + fieldWorkName; }
};

/// Sets the length of all twelve station arrays; entries that remain keep their values.
void sizeStationArrays(runContext& context, std::size_t n);

/// Releases the station arrays, the three station lists and the helper thread at the end of a run.
void freeRunArrays(runContext& context) noexcept;

/// The run's helper thread, started now if it is not yet; null where it does not pay.
RunHelper* fieldHelper(runContext& context);

/// Notes the device and inode of every listed station file (stationFileIds); processField does it
/// for the first field that writes anything.
void identifyStationFiles(runContext& context);

/// Throws FieldError when path is one of the run's station files (stationFileIds), so that no field
/// replaces one.
void refuseStationFile(const runContext& context, const std::string& path);

/// Appends the path separator to a folder text, whether or not it ends with one.
std::string folderWithSeparator(const std::string& folderText);

} // namespace sorrelby
