#pragma once

namespace sorrelby {

struct runContext;

/// Writes <field>.txt from the first usedCount stations of nearStations and sets fieldElevation
/// and the names of <field>.txt and <field>.wth.
void writeInterpolatedFile(runContext& context);

} // namespace sorrelby
