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
    explicit FieldWorkScope(runContext& context)
        : m_context(context)
    {
    }
    ~FieldWorkScope()
    {
        if (!m_context.fieldWorkFile.empty())
            ::unlink(m_context.fieldWorkFile.c_str());
        m_context.fieldWorkFile.clear();
        m_context.fieldResultPrivate = false;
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
            replaceFile(m_context.fieldWorkFile, m_context.fieldTxtFile, fieldHelper(m_context));
            m_context.record.outputFile = m_context.fieldTxtFile;
        } catch (const std::exception&) {
        }
    }

private:
    runContext& m_context;
    bool m_holdsField = false;
};

void finishModelFile(runContext& context, std::optional<ModelExports>& exports)
{
    context.record.outputFile = context.fieldWthFile;
    // A <field>.txt of an earlier run goes, as the model step's own would.
    removeFile(context.fieldTxtFile, fieldHelper(context));
    if (exports)
        exports->finish(context.fieldWthFile);
}

void finishField(runContext& context, bool rainfall, bool model, FieldWorkScope& work)
{
    if (rainfall) {
        context.record.rainfallSelected = true;
        RainfallOutcome outcome = selectRainfallStations(context);
        context.rainfallDecision = outcome;
        if (outcome == RainfallOutcome::noCoopStation) {
            // <field>.txt as the interpolated step wrote it is the field's file.
            replaceFile(context.fieldWorkFile, context.fieldTxtFile, fieldHelper(context));
            work.holdsField(false);
            context.record.outputFile = context.fieldTxtFile;
            // No model file follows, but the crop-model users still get the field: its exports
            // come from that file, with its interpolated rainfall.
            if (context.exports.any())
                writeModelExports(context, false);
            return;
        }
        model = context.modelOption();
        context.fieldResultPrivate = model;
        if (outcome == RainfallOutcome::note) {
            noteNoCloserCoopStations(context);
        } else {
            substituteRainfall(context);
            context.record.rainfallReplaced = true;
            context.record.rainfallStations.assign(context.mixStations.begin(),
                context.mixStations.begin()
                    + static_cast<std::ptrdiff_t>(std::min<std::size_t>(context.mixStations.size(), 3)));
        }
        work.holdsField(model);
        if (!model)
            context.record.outputFile = context.fieldTxtFile;
    }
    if (model) {
        // The exports take the days as the model step writes them.
        std::optional<ModelExports> exports;
        if (context.exports.any())
            exports.emplace(context);
        writeModelFile(context, exports ? &*exports : nullptr);
        work.holdsField(false);
        finishModelFile(context, exports);
    } else if (context.exports.any()) {
        // Without the model file the exports read the field's final <field>.txt.
        writeModelExports(context, false);
    }
}

} // namespace

void processField(runContext& context)
{
    context.rainfallDecision.reset();
    context.record = {};
    checkFieldName(context.fieldName);
    checkFieldFileName(context.outputFolder, context.fieldName);
    context.fieldWorkFile.clear();
    context.fieldResultPrivate = false;

    selectNearStations(context);
    if (context.nearCount == 0)
        return;
    context.record.stations.assign(
        context.nearStations.begin(), context.nearStations.begin() + context.usedCount);

    context.fieldTxtFile = context.outputFolder + context.fieldName + ".txt";
    context.fieldWthFile = context.outputFolder + context.fieldName + ".wth";
    if (!context.stationFilesIdentified)
        identifyStationFiles(context);
    refuseStationFile(context, context.fieldTxtFile);
    refuseStationFile(context, context.fieldWthFile);
    if (context.exports.apsim)
        refuseStationFile(context, context.outputFolder + context.fieldName + ".met");
    if (context.exports.dssat && !context.exports.dssatNames) // a DSSAT name is known at the end
        refuseStationFile(context, context.outputFolder + context.fieldName + ".WTH");
    if (context.exports.csv)
        refuseStationFile(context, context.outputFolder + context.fieldName + ".csv");

    // Nothing runs between the steps of one field, so reading an option ahead of its step sees
    // what the step itself would: the model option is asked once the rainfall step knows it runs.
    const bool rainfall = context.rainfallOption();
    bool model = !rainfall && context.modelOption();

    FieldWorkScope work(context);
    if (rainfall || model) {
        context.fieldWorkFile = context.fieldTempFile();
        context.fieldResultPrivate = true;
    }
    if (model && !rainfall) {
        // The model file straight from the interpolated step's lines, where that is sure to give
        // what reading them back would; else the steps in turn below.
        const FieldRecord before = context.record;
        std::optional<ModelExports> exports;
        if (context.exports.any())
            exports.emplace(context);
        if (writeModelFileFromSteps(context, exports ? &*exports : nullptr)) {
            finishModelFile(context, exports);
            return;
        }
        context.record = before;
    }
    writeInterpolatedFile(context);
    // outputFile names a file only once it is in the output folder, so that a field that fails
    // later is known to leave it there.
    if (!context.fieldResultPrivate)
        context.record.outputFile = context.fieldTxtFile;
    // Until a later step writes <field>.txt itself, the field's content is the work file's: a
    // later step that fails leaves it there as <field>.txt, as when the steps wrote it in place.
    work.holdsField(context.fieldResultPrivate);
    try {
        finishField(context, rainfall, model, work);
    } catch (...) {
        work.keepAsFieldText();
        throw;
    }
}

} // namespace sorrelby
