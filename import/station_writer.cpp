// The station file an import writes: its name, line 1 with the import's mark, labels and days.
#include "import/station_writer.h"

#include "core/dates.h"
#include "core/number_forms.h"

#include <fstream>

namespace sorrelby {

namespace {

// Leaves no tab after the day of the year; the caller puts one before each value.
void appendDate(std::string& line, std::int32_t dayNumber)
{
    int year, month, day;
    civilFromDays(dayNumber, year, month, day);
    appendWhole(line, month);
    line += '\t';
    appendWhole(line, day);
    line += '\t';
    appendWhole(line, year);
    line += '\t';
    appendWhole(line, dayOfYear(year, month, day));
}

} // namespace

bool writtenByImport(const std::string& path)
{
    // Line 1 only, and no more of it than a header line takes.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (char c; line.size() < 4096 && in.get(c) && c != '\n';)
        line += c;
    // The file is read as binary, so a Windows line end leaves a carriage return that would hide
    // the mark at the end.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.ends_with(importMark);
}

std::string stationFileName(const StationRecord& record) { return record.id + ".TXT"; }

std::string stationHeaderLine(const StationRecord& record)
{
    // Line 1's "=" signs mark the numbers, so a name may hold none; nor a line end.
    std::string name;
    // Taken as unsigned, bytes above 127 are kept; as negative chars they would pass for control
    // characters and turn into blanks.
    for (unsigned char c : record.name)
        name += (c == '=' || c < 32 || c == 127) ? ' ' : static_cast<char>(c);
    // A name made only of blanks and replaced characters becomes empty here, and the id then
    // stands alone.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    std::string line = name.empty() ? record.id : name + " (" + record.id + ")";
    line += "  Latitude = " + generalForm(record.latitude);
    // The record counts east as positive and the file west, so -83.75 is written as 83.75. Zero is
    // kept apart, since negating it would give a negative zero.
    line += "  Longitude = " + generalForm(record.longitude == 0 ? 0.0 : -record.longitude);
    line += "  Elevation = " + generalForm(isMissing(record.elevation) ? 0.0 : record.elevation);
    line += importMark;
    return line;
}

std::string weatherLabelLine(const StationRecord& record)
{
    std::string line = "Month\tDay\tYear\tDOY";
    bool anyEstimated = false;
    for (int column = 0; column < dayValueCount; ++column) {
        line += '\t';
        line += dayValues[column].label;
        // One estimated value anywhere in the record is enough to mark the whole column.
        if (record.counts[column].estimated > 0) {
            line += '*';
            anyEstimated = true;
        }
    }
    if (anyEstimated)
        line += "\t(* estimated, see the import report)";
    return line;
}

void writeStationFile(const StationRecord& record, StationKind kind, LineSink& sink)
{
    sink.writeLine(stationHeaderLine(record));
    if (kind == StationKind::weather) {
        sink.writeLine(weatherLabelLine(record));
        // Three tabs pass over the four date columns, which have no unit; each value then brings
        // its own tab, as in the label line and the day lines.
        std::string units = "\t\t\t";
        for (const auto& value : dayValues) {
            units += '\t';
            units += value.stationUnit;
        }
        sink.writeLine(units);
    } else {
        sink.writeLine("Month\tDay\tYear\tDOY\tPrecip\tSnow");
        sink.writeLine("\t\t\t\tin\tin");
    }
    std::string line;
    for (std::size_t i = 0; i < record.days.size(); ++i) {
        const DayValues& values = record.days[i];
        line.clear();
        // The date comes from the index alone, which works because the record holds its days
        // without holes.
        appendDate(line, record.firstDay + static_cast<std::int32_t>(i));
        if (kind == StationKind::weather) {
            for (int column = 0; column < dayValueCount; ++column) {
                line += '\t';
                // Only rainfall has a text for a missing value. The other columns go to
                // appendFixed as they are, so completion must have filled them before.
                if (column == precipitationValue && isMissing(values[column]))
                    line += missingRainfallText;
                else
                    appendFixed(line, values[column], dayValues[column].stationDecimals);
            }
        } else {
            line += '\t';
            if (isMissing(values[precipitationValue]))
                line += missingRainfallText;
            else
                appendFixed(line, values[precipitationValue] / 25.4, 3);
            line += "\t0";
        }
        sink.writeLine(line);
    }
}

} // namespace sorrelby
