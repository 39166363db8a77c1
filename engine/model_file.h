#pragma once

namespace sorrelby {

struct runContext;

/// Time zone in whole hours: longitude / 15, truncated toward zero.
int GetTimeZone(double longitude);

/// Turns the field's interpolated content (fieldTextIn: <field>.txt, or the run's private copy of it)
/// into <field>.wth in the crop models' layout, then removes it.
void writeModelFile(runContext& context);

} // namespace sorrelby
