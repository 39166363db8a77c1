#pragma once

namespace sorrelby {

struct runContext;

/// Time zone in whole hours: longitude / 15, truncated toward zero.
int GetTimeZone(double longitude);

/// Turns <field>.txt into <field>.wth in the crop models' layout, then removes <field>.txt.
void writeModelFile(runContext& context);

} // namespace sorrelby
