// The interpolated step: <field>.txt from the nearest stations, or its lines handed to a sink.
#pragma once

#include <string_view>

namespace sorrelby {

struct FieldWork;
struct runContext;

/// Writes <field>.txt from the first usedCount stations of nearStations and sets fieldElevation
/// and the names of <field>.txt and <field>.wth.
void writeInterpolatedFile(const runContext& context, FieldWork& fieldWork);

/// Takes the lines of a field's interpolated content as they are made, in place of the file.
class InterpolatedLineSink {
public:
    /// Lines 1 to 3 as written, without their CR LF; false when the sink cannot take this content.
    virtual bool takeHeader(std::string_view lineOne, std::string_view labelLine, std::string_view unitLine)
        = 0;
    /// One day line as written, its CR LF included; false as for takeHeader.
    virtual bool takeDay(std::string_view line) = 0;

protected:
    ~InterpolatedLineSink() = default;
};

/// With two or three stations, makes the field's interpolated content as writeInterpolatedFile
/// does, but hands its lines to sink and writes no file. Returns false as soon as the sink refuses
/// a line; the field's record then holds part of the days.
bool streamInterpolatedLines(const runContext& context, FieldWork& fieldWork, InterpolatedLineSink& sink);

} // namespace sorrelby
