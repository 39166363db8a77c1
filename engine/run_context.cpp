/*
 * Takes one field through its steps in order, each leaving its results in the shared runContext
 * for the next: nearby stations, interpolated file, optional rainfall replacement, then model file
 * and exports. The station arrays and helper thread stay in the context between fields until
 * freeRunArrays drops them.
 */
#include "run_context.h"

#include "day_lines.h"
#include "interpolated_file.h"
#include "model_file.h"
#include "output_file.h"
#include "rainfall.h"

namespace sorrelby {

void sizeStationArrays(runContext& context, std::size_t n)
{
    for (auto& values : context.arrays.values)
        values.resize(n);
}

runHelper* fieldHelper(runContext& context)
{
    if (!context.helper && runHelper::pays())
        context.helper = std::make_shared<runHelper>();
    return context.helper.get();
}

void freeRunArrays(runContext& context) noexcept
{
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    for (auto& values : context.arrays.values)
        std::vector<double>().swap(values);
    std::vector<stationRec>().swap(context.nearStations);
    std::vector<stationRec>().swap(context.coopStations);
    std::vector<stationRec>().swap(context.mixStations);
    context.nearCount = 0;
    context.usedCount = 0;
    context.helper.reset();
}

std::string folderWithSeparator(const std::string& folderText) { return folderText + "/"; }

void processField(runContext& context)
{
    checkFieldName(context.fieldName);

    selectNearStations(context);
    if (context.nearCount == 0)
        return;
    writeInterpolatedFile(context);

    if (context.rainfallOption()) {
        switch (selectRainfallStations(context)) {
        // The field ends here with its interpolated file written, but no model file or exports.
        case rainfallOutcome::noCoopStation:
            return;
        case rainfallOutcome::note:
            noteNoCloserCoopStations(context);
            break;
        case rainfallOutcome::substitute:
            substituteRainfall(context);
            break;
        }
    }
    const bool model = context.modelOption();
    // With the model file the exports take the days as that step writes them; without it they
    // read the interpolated file.
    if (model && context.exports.any()) {
        modelExports exports(context);
        writeModelFile(context, &exports);
        // Reached only once writeModelFile has returned; if it throws, finish is skipped.
        exports.finish(context.fieldWthFile);
        return;
    }
    if (model)
        writeModelFile(context);
    // model is false here, since a field with both model file and exports returned above.
    if (context.exports.any())
        writeModelExports(context, model);
}

} // namespace sorrelby
