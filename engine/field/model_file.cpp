// Writing <field>.wth: its header and days, read back from <field>.txt or taken as the steps go.
#include "engine/field/model_file.h"

#include "core/dates.h"
#include "core/number_forms.h"
#include "engine/field/day_table.h"
#include "engine/field/field_work.h"
#include "engine/field/interpolated_file.h"
#include "engine/field/model_exports.h"
#include "engine/field/run_context.h"
#include "engine/files/output_file.h"
#include "engine/parallel/day_lines.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace sorrelby {

namespace {

// The table's columns after Year and DOY. Each keeps the label and decimals of the interpolated
// file: a value of up to 15 digits read back and written again with its own decimals gives its
// text back, so such texts are copied as they are.
constexpr DayValue modelColumns[dayValueCount] = { solarValue, tmaxValue, tminValue, rhValue,
    precipitationValue, etrValue, windValue, soilTemperatureValue };

// The value of a fixed form just written, as reading its text gives it. Up to 15 digits, the
// digits and the power of ten are exact doubles, so their one quotient is the correctly rounded
// value of the text; longer forms go through from_chars.
double readBack(const char* begin, const char* end)
{
    static constexpr double powersOfTen[] = { 1, 10, 100, 1000 };
    const char* p = begin;
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = -1;
    for (; p != end; ++p) {
        if (*p == '.') {
            decimals = 0;
            continue;
        }
        if (*p < '0' || *p > '9') {
            count = 16; // not a plain fixed form
            break;
        }
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++count;
        if (decimals >= 0)
            ++decimals;
    }
    if (count > 15 || decimals > 3) {
        double value = 0;
        std::from_chars(begin, end, value);
        return value;
    }
    const double value = static_cast<double>(digits) / powersOfTen[decimals < 0 ? 0 : decimals];
    return negative ? -value : value;
}

} // namespace

int GetTimeZone(double longitude)
{
    double hours = std::trunc(longitude / 15);
    if (!(hours > std::numeric_limits<int>::min() && hours < std::numeric_limits<int>::max()))
        return 0; // no longitude on earth gets here; keeps the conversion defined for any input
    return static_cast<int>(hours);
}

namespace {

// Lines 1 to 4 of the model file: the field's line 1 as it stands, then its place and the table's head.
void writeModelHeader(const FieldWork& fieldWork, OutputFile& work, std::string_view lineOne)
{
    work.writeLine(lineOne);
    std::string line = fixedForm(fieldWork.fieldLatitude, 2);
    line += '\t';
    appendFixed(line, fieldWork.fieldLongitude, 2);
    line += '\t';
    appendFixed(line, fieldWork.fieldElevation, 0);
    line += '\t';
    appendWhole(line, GetTimeZone(fieldWork.fieldLongitude));
    line += "\t(Lat, long, elevation (m), timezone)";
    work.writeLine(line);
    std::string labels = "Year\tDOY";
    for (DayValue column : modelColumns)
        labels.append("\t").append(dayValues[column].label);
    work.writeLine(labels);
    std::string units = "\t";
    for (DayValue column : modelColumns)
        units.append("\t").append(dayValues[column].stationUnit);
    work.writeLine(units);
}

// One day's line of the model file from the numbers of the field's day line (on line `line`); a
// rainfall written above the bound is counted as missing in record.
void writeModelDay(OutputFile& work, const StationDate& date, std::int32_t number, const double* reals,
    bool oneStation, ModelExports* exports, std::int64_t line, FieldRecord& record)
{
    std::string& buffer = work.buffer();
    appendWhole(buffer, date.year);
    buffer += '\t';
    const int doy = dayOfYear(date.year, date.month, date.day);
    appendWhole(buffer, doy);
    // The exports take the values as written here. Two or three stations' values have these
    // decimals already; a station's own values are read back from their text.
    double written[dayValueCount];
    for (DayValue column : modelColumns) {
        buffer += '\t';
        const std::size_t at = buffer.size();
        appendFixed(buffer, reals[column], dayValues[column].decimals);
        if ((exports && oneStation) || column == precipitationValue)
            written[column] = readBack(buffer.data() + at, buffer.data() + buffer.size());
    }
    if (written[precipitationValue] > rainfallBound)
        ++record.rainfallMissing;
    buffer.append("\r\n", 2);
    if (exports) // the .wth has one header line more than the .txt
        exports->addModelDay(date.year, date.month, doy, number, oneStation ? written : reals, line + 1);
    work.flushIfFull();
}

bool plainLine(std::string_view line)
{
    return line.find_first_of(std::string_view("\n\x1a", 2)) == std::string_view::npos;
}

// Takes the several-station day lines as the interpolated step makes them and writes the model
// file's lines at once, with the numbers that reading the line back would give: each token parsed
// by the very routine the reader's usual path uses. Anything that path would not take refuses
// the line, and the field goes the file-based way.
class ModelLineSink final : public InterpolatedLineSink {
public:
    ModelLineSink(FieldWork& fieldWork, ModelExports* exports)
        : m_fieldWork(fieldWork)
        , m_exports(exports)
    {
    }

    bool takeHeader(std::string_view lineOne, std::string_view labelLine, std::string_view unitLine) override
    {
        // Line 1 is read back up to its line end, lines 2 and 3 are skipped; a Ctrl-Z would end it all.
        if (!plainLine(lineOne) || !plainLine(labelLine) || !plainLine(unitLine))
            return false;
        return guarded([&] {
            m_work.emplace(m_fieldWork.modelTempFile());
            writeModelHeader(m_fieldWork, *m_work, lineOne);
        });
    }

    bool takeDay(std::string_view line) override
    {
        // The line is month, day, year and eight values, TAB-separated, and ends in CR LF.
        if (line.empty() || line.back() != '\n')
            return false;
        const char* p = line.data();
        const char* lineEnd = line.data() + line.size() - 1;
        int wholes[3];
        double reals[dayValueCount];
        std::string_view texts[dayValueCount];
        for (int& whole : wholes)
            if (!detail::parseShortWhole<false>(p, lineEnd + 1, whole) || *p++ != '\t')
                return false;
        for (int k = 0; k < 8; ++k) {
            const char* start = p;
            if (!detail::parseShortReal<false>(p, lineEnd + 1, reals[k]))
                return false;
            texts[k] = std::string_view(start, static_cast<std::size_t>(p - start));
            if (*p++ != (k < 7 ? '\t' : '\r'))
                return false;
        }
        if (p != lineEnd)
            return false;
        const StationDate date { wholes[0], wholes[1], wholes[2] };
        if (!isCalendarDate(date.year, date.month, date.day))
            return false;
        const std::int64_t lineNumber = m_line++;
        return guarded([&] {
            const int doy = dayOfYear(date.year, date.month, date.day);
            char line[2 * 24 + dayValueCount * (1 + 16 + 1) + 2];
            char* out = writeWhole(line, date.year);
            *out++ = '\t';
            out = writeWhole(out, doy);
            for (DayValue column : modelColumns) {
                *out++ = '\t';
                const std::string_view text = texts[column];
                out = std::copy(text.begin(), text.end(), out);
            }
            *out++ = '\r';
            *out++ = '\n';
            m_work->write(std::string_view(line, static_cast<std::size_t>(out - line)));
            if (reals[precipitationValue] > rainfallBound)
                ++m_fieldWork.record.rainfallMissing;
            if (m_exports) // the .wth has one header line more than the .txt
                m_exports->addModelDay(date.year, date.month, doy, dayNumber(date.year, date.month, date.day),
                    reals, lineNumber + 1);
        });
    }

    /// The model file in place of <field>.wth.
    void finish(RunHelper* helper)
    {
        m_work->commit(helper);
        m_work.reset();
        replaceFile(m_fieldWork.modelTempFile(), m_fieldWork.fieldWthFile, helper);
    }

private:
    // Whatever fails here goes the file-based way, which meets it where it would meet it.
    template <typename Work> bool guarded(Work&& work)
    {
        try {
            work();
            return true;
        } catch (const std::exception&) {
            m_work.reset();
            return false;
        }
    }

    FieldWork& m_fieldWork;
    ModelExports* m_exports;
    std::optional<OutputFile> m_work;
    std::int64_t m_line = 4; ///< the .txt line of the next day line
};

} // namespace

bool writeModelFileFromSteps(const runContext& context, FieldWork& fieldWork, ModelExports* exports)
{
    if (fieldWork.usedCount < 2)
        return false;
    ModelLineSink sink(fieldWork, exports);
    if (!streamInterpolatedLines(context, fieldWork, sink))
        return false;
    try {
        sink.finish(fieldWork.helper());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void writeModelFile(const runContext&, FieldWork& fieldWork, ModelExports* exports)
{
    const bool oneStation = fieldWork.usedCount == 1;
    RunHelper* helper = fieldWork.helper();
    {
        StationReader field(fieldWork.fieldTextIn(), fieldWork.fieldTxtFile);
        OutputFile work(fieldWork.modelTempFile());
        writeModelHeader(fieldWork, work, field.readLine());

        field.skipLine();
        field.skipLine();
        // The model file's own days count: its one decimal may take a value down to the bound.
        fieldWork.record.rainfallMissing = 0;
        if (!field.seekEof()) {
            // Month, day, year and, in a one-station file, the station's fourth number; then the
            // eight daily values. The lines are read ahead on the run's helper thread.
            DayLineReader days(field, oneStation ? 4 : 3, 8, helper);
            do {
                const DayNumbers& day = days.next();
                StationDate date { day.wholes[0], day.wholes[1], day.wholes[2] };
                const std::int32_t number = checkedDayNumber(date, field, day.line);
                writeModelDay(work, date, number, day.reals, oneStation, exports, day.line, fieldWork.record);
            } while (!days.endsAfter());
        }
        work.commit(helper);
    }
    replaceFile(fieldWork.modelTempFile(), fieldWork.fieldWthFile, helper);
    removeFile(fieldWork.fieldTextIn(), helper);
}

} // namespace sorrelby
