#pragma once

namespace sorrelby {

struct runContext;
class modelExports;

/// Time zone in whole hours: longitude / 15, truncated toward zero.
int GetTimeZone(double longitude);

/// Turns <field>.txt into <field>.wth in the crop models' layout, then removes <field>.txt. With
/// exports, each day also goes to them with the values as the .wth gives them.
void writeModelFile(runContext& context, modelExports* exports = nullptr);

} // namespace sorrelby
