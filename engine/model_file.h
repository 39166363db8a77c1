#pragma once

namespace sorrelby {

struct runContext;
class modelExports;

/// Time zone in whole hours: longitude / 15, truncated toward zero.
int GetTimeZone(double longitude);

/// Turns the field's interpolated content (fieldTextIn: <field>.txt, or the run's private copy of it)
/// into <field>.wth in the crop models' layout, then removes it. With exports, each day also goes to
/// them with the values as the .wth gives them.
void writeModelFile(runContext& context, modelExports* exports = nullptr);

} // namespace sorrelby
