// The order of a field's steps, and where their files wait until each step is done.
#include "engine/field/process_field.h"

#include "engine/field/interpolated_file.h"
#include "engine/field/model_exports.h"
#include "engine/field/model_file.h"
#include "engine/field/rainfall.h"
#include "engine/field/station_selection.h"
#include "engine/files/output_file.h"
#include "engine/parallel/day_lines.h"

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace sorrelby {

namespace {

/// Removes the field's private work file at the end of the field, however it ends.
class FieldWorkScope {
public:
    explicit FieldWorkScope(FieldWork& fieldWork)
        : m_fieldWork(fieldWork)
    {
    }
    ~FieldWorkScope()
    {
        if (!m_fieldWork.fieldWorkFile.empty())
            ::unlink(m_fieldWork.fieldWorkFile.c_str());
        m_fieldWork.fieldWorkFile.clear();
        m_fieldWork.fieldResultPrivate = false;
    }
    FieldWorkScope(const FieldWorkScope&) = delete;
    FieldWorkScope& operator=(const FieldWorkScope&) = delete;

    /// Whether the work file holds the field's latest content, which <field>.txt does not yet.
    void holdsField(bool holds) { m_holdsField = holds; }

    /// After a failed step: the content the field has so far becomes its <field>.txt. A failure to
    /// move it gives way to the step's own error, which the caller passes on.
    void keepAsFieldText() noexcept
    {
        if (!m_holdsField)
            return;
        m_holdsField = false;
        try {
            replaceFile(m_fieldWork.fieldWorkFile, m_fieldWork.fieldTxtFile, m_fieldWork.helper());
            m_fieldWork.record.outputFile = m_fieldWork.fieldTxtFile;
        } catch (const std::exception&) {
        }
    }

private:
    FieldWork& m_fieldWork;
    bool m_holdsField = false;
};

void finishModelFile(FieldWork& fieldWork, std::optional<ModelExports>& exports)
{
    fieldWork.record.outputFile = fieldWork.fieldWthFile;
    // A <field>.txt of an earlier run goes, as the model step's own would.
    removeFile(fieldWork.fieldTxtFile, fieldWork.helper());
    if (exports)
        exports->finish(fieldWork.fieldWthFile);
}

void finishField(
    const runContext& context, FieldWork& fieldWork, bool rainfall, bool model, FieldWorkScope& work)
{
    if (rainfall) {
        fieldWork.record.rainfallSelected = true;
        RainfallOutcome outcome = selectRainfallStations(context, fieldWork);
        fieldWork.rainfallDecision = outcome;
        if (outcome == RainfallOutcome::noCoopStation) {
            // <field>.txt as the interpolated step wrote it is the field's file.
            replaceFile(fieldWork.fieldWorkFile, fieldWork.fieldTxtFile, fieldWork.helper());
            work.holdsField(false);
            fieldWork.record.outputFile = fieldWork.fieldTxtFile;
            // No model file follows, but the crop-model users still get the field: its exports
            // come from that file, with its interpolated rainfall.
            if (context.exports.any())
                writeModelExports(context, fieldWork, false);
            return;
        }
        model = context.modelOption();
        fieldWork.fieldResultPrivate = model;
        if (outcome == RainfallOutcome::note) {
            noteNoCloserCoopStations(context, fieldWork);
        } else {
            substituteRainfall(context, fieldWork);
            fieldWork.record.rainfallReplaced = true;
            fieldWork.record.rainfallStations.assign(fieldWork.mixStations.begin(),
                fieldWork.mixStations.begin()
                    + static_cast<std::ptrdiff_t>(std::min<std::size_t>(fieldWork.mixStations.size(), 3)));
        }
        work.holdsField(model);
        if (!model)
            fieldWork.record.outputFile = fieldWork.fieldTxtFile;
    }
    if (model) {
        // The exports take the days as the model step writes them.
        std::optional<ModelExports> exports;
        if (context.exports.any())
            exports.emplace(context, fieldWork);
        writeModelFile(context, fieldWork, exports ? &*exports : nullptr);
        work.holdsField(false);
        finishModelFile(fieldWork, exports);
    } else if (context.exports.any()) {
        // Without the model file the exports read the field's final <field>.txt.
        writeModelExports(context, fieldWork, false);
    }
}

/// Names the field's files; one that is a station file of the run is refused before anything is
/// written.
void nameGuardedFieldFiles(const runContext& context, FieldWork& fieldWork)
{
    nameFieldFiles(context, fieldWork);
    if (!context.stationFilesIdentified)
        identifyStationFiles(context);
    refuseStationFile(context, fieldWork.fieldTxtFile);
    refuseStationFile(context, fieldWork.fieldWthFile);
    if (context.exports.apsim)
        refuseStationFile(context, fieldFilePath(context, fieldWork.fieldName, ".met"));
    if (context.exports.dssat && !context.exports.dssatNames) // a DSSAT name is known at the end
        refuseStationFile(
            context, fieldFilePath(context, fieldWork.fieldName, dssatFileEnding(context.modelOption())));
    if (context.exports.csv)
        refuseStationFile(context, fieldFilePath(context, fieldWork.fieldName, ".csv"));
}

/// The steps after the selection, for a field with a station in range.
void writeFieldFiles(const runContext& context, FieldWork& fieldWork)
{
    // Nothing runs between the steps of one field, so reading an option ahead of its step sees
    // what the step itself would: the model option is asked once the rainfall step knows it runs.
    const bool rainfall = context.rainfallOption();
    bool model = !rainfall && context.modelOption();

    FieldWorkScope work(fieldWork);
    if (rainfall || model) {
        fieldWork.fieldWorkFile = fieldWork.fieldTempFile();
        fieldWork.fieldResultPrivate = true;
    }
    if (model && !rainfall) {
        // The model file straight from the interpolated step's lines, where that is sure to give
        // what reading them back would; else the steps in turn below.
        const FieldRecord before = fieldWork.record;
        std::optional<ModelExports> exports;
        if (context.exports.any())
            exports.emplace(context, fieldWork);
        if (writeModelFileFromSteps(context, fieldWork, exports ? &*exports : nullptr)) {
            finishModelFile(fieldWork, exports);
            return;
        }
        fieldWork.record = before;
    }
    writeInterpolatedFile(context, fieldWork);
    // outputFile names a file only once it is in the output folder, so that a field that fails
    // later is known to leave it there.
    if (!fieldWork.fieldResultPrivate)
        fieldWork.record.outputFile = fieldWork.fieldTxtFile;
    // Until a later step writes <field>.txt itself, the field's content is the work file's: a
    // later step that fails leaves it there as <field>.txt, as when the steps wrote it in place.
    work.holdsField(fieldWork.fieldResultPrivate);
    try {
        finishField(context, fieldWork, rainfall, model, work);
    } catch (...) {
        work.keepAsFieldText();
        throw;
    }
}

} // namespace

FieldResult processField(const runContext& context, FieldWork& fieldWork)
{
    fieldWork.rainfallDecision.reset();
    fieldWork.record = {};
    checkFieldName(fieldWork.fieldName);
    checkFieldFileName(context.outputFolder, fieldWork.fieldName);
    fieldWork.fieldWorkFile.clear();
    fieldWork.fieldResultPrivate = false;

    selectNearStations(context, fieldWork);
    if (fieldWork.nearCount > 0) {
        fieldWork.record.stations.assign(
            fieldWork.nearStations.begin(), fieldWork.nearStations.begin() + fieldWork.usedCount);
        nameGuardedFieldFiles(context, fieldWork);
        writeFieldFiles(context, fieldWork);
    }
    return resultOf(fieldWork);
}

} // namespace sorrelby
