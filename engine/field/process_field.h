#pragma once

#include "engine/field/run_context.h"

namespace sorrelby {

/// Makes the files of the current field: selection, interpolated file, rainfall, model file, and
/// the crop-model exports asked for.
/// Returns normally after an early end (no station in range); any error of a step propagates.
/// What a later step rewrites or removes stays in the work folder until that step is done; a field
/// whose <field>.txt or <field>.wth is one of the run's station files fails before anything is written.
void processField(runContext& context);

} // namespace sorrelby
