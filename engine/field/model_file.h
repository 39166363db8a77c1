// The model step: <field>.wth in the crop models' layout, from <field>.txt or from the steps.
#pragma once

namespace sorrelby {

struct FieldWork;
struct runContext;
class ModelExports;

/// Time zone in whole hours: longitude / 15, truncated toward zero.
int GetTimeZone(double longitude);

/// Turns the field's interpolated content (fieldTextIn: <field>.txt, or the run's private copy of it)
/// into <field>.wth in the crop models' layout, then removes it. With exports, each day also goes to
/// them with the values as the .wth gives them.
void writeModelFile(const runContext& context, FieldWork& fieldWork, ModelExports* exports = nullptr);

/// The interpolated step and the model step in one go, for a field of two or three stations: the
/// model file's lines are made from the day lines as they are made, and no interpolated content is
/// written. Gives the same <field>.wth and exports' days as writeInterpolatedFile then
/// writeModelFile, and throws what the interpolated step throws. Returns false, having written
/// nothing, where the file-based way could differ (one station, a token or date read back
/// otherwise, a failure of its own writing); the record then holds part of the days.
bool writeModelFileFromSteps(
    const runContext& context, FieldWork& fieldWork, ModelExports* exports = nullptr);

} // namespace sorrelby
