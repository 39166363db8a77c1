// One field's work (its state, files and the run's services) and the result processField returns.
#pragma once

#include "engine/field/export_options.h"
#include "engine/field/field_record.h"
#include "engine/field/rainfall_outcome.h"
#include "engine/field/station_rec.h"
#include "engine/files/work_files.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

class RunHelper;
struct runContext;

/// Per-station working values of a step: twelve arrays of one length, one entry per station.
struct stationArrays {
    static constexpr int count = 12;
    std::vector<double> values[count];

    std::size_t size() const { return values[0].size(); }
    std::vector<double>& operator[](int i) { return values[i]; }
    const std::vector<double>& operator[](int i) const { return values[i]; }
};

/// The read-ahead helper of a run in turn: started when a field first asks for it, where the
/// machine has a core to spare, and kept for the fields after it.
class ReadAheadHelper {
public:
    RunHelper* get();
    void stop() noexcept { m_helper.reset(); }

private:
    std::shared_ptr<RunHelper> m_helper;
};

/// One field's own state: what its steps leave for the next, its files, and the run's services it
/// uses. Only that field's steps change it; a run keeps one per thread and starts it afresh for
/// each field, so the buffers it holds serve the next field.
struct FieldWork {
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
    /// it in this file of the field's work folder rather than in <field>.txt, so the output folder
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
    /// What the rainfall selection decided; empty when the step was not reached.
    std::optional<RainfallOutcome> rainfallDecision;

    stationArrays arrays;

    /// What the field's steps made of it.
    FieldRecord record;
    /// What the field's steps warned of (days left out of the exports), in order; the field still
    /// succeeds.
    std::vector<std::string> warnings;

    // Services of the run.
    /// Folder of the work files "temp.~", "temp2.~" and "field.~", ending with "/": the run's own,
    /// or a pool worker's.
    std::string workFolder;
    /// The run's read-ahead helper; none where the cores already go to fields processed at once.
    ReadAheadHelper* readAhead = nullptr;
    /// The DSSAT name claim and the memory of the export bodies.
    ExportState exportNames;

    RunHelper* helper() const { return readAhead ? readAhead->get() : nullptr; }
    void warn(const std::string& text) { warnings.push_back(text); }
    std::string tempFile() const { return workFolder + tempWorkName; }
    std::string modelTempFile() const { return workFolder + modelTempWorkName; }
    std::string fieldTempFile() const { return workFolder + fieldWorkName; }

    /// Starts the field at the given place: what an earlier field left is cleared, the services stay.
    void startField(std::string name, double latitude, double longitude);
};

/// What processField made of a field, for the run's summary, report and messages.
struct FieldResult {
    std::string fieldName;
    double latitude = 0;
    double longitude = 0;
    FieldRecord record;
    int nearCount = 0; ///< stations within the distance; 0: the field got no file
    std::optional<RainfallOutcome> rainfallDecision;
    std::vector<std::string> warnings;
};

/// The result of a field's work: after processField returned, or after it threw, when the work
/// holds what the field made before its error.
FieldResult resultOf(const FieldWork& work);

/// Sets the length of all twelve station arrays; entries that remain keep their values.
void sizeStationArrays(FieldWork& work, std::size_t n);

/// Releases the station arrays and the three station lists at the end of a run.
void freeRunArrays(FieldWork& work) noexcept;

/// A file of the output folder, by its name.
std::string outputFilePath(const runContext& context, const std::string& fileName);

/// <field><extension> in the output folder: every file of a field is named here.
std::string fieldFilePath(const runContext& context, const std::string& fieldName, const char* extension);

/// Names the field's <field>.txt and <field>.wth.
void nameFieldFiles(const runContext& context, FieldWork& work);

} // namespace sorrelby
