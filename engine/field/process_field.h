// processField: every step of one field, from the station selection to the crop-model exports.
#pragma once

#include "engine/field/field_work.h"
#include "engine/field/run_context.h"

namespace sorrelby {

/// Makes the files of the field in fieldWork: selection, interpolated file, rainfall, model file,
/// and the crop-model exports asked for; returns what it made of it (resultOf).
/// Returns normally after an early end (no station in range); any error of a step propagates, and
/// fieldWork then holds what the field made before it.
/// What a later step rewrites or removes stays in the work folder until that step is done; a field
/// whose <field>.txt or <field>.wth is one of the run's station files fails before anything is written.
FieldResult processField(const runContext& context, FieldWork& fieldWork);

} // namespace sorrelby
