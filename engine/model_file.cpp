#include "engine/model_file.h"

#include "core/dates.h"
#include "engine/model_exports.h"
#include "engine/day_lines.h"
#include "core/number_forms.h"
#include "engine/output_file.h"
#include "engine/run_context.h"
#include "engine/station_file.h"
#include "engine/station_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sorrelby {

namespace {

// The table's columns: which of the eight daily values, and with how many decimals.
struct modelColumn {
    int value;
    int decimals;
};
constexpr modelColumn modelColumns[8] = {{5, 3}, {0, 1}, {1, 1}, {2, 0}, {6, 1}, {7, 1}, {3, 1}, {4, 3}};

// The value of a fixed form just written, as reading its text gives it. Up to 15 digits, the
// digits and the power of ten are exact doubles, so their one quotient is the correctly rounded
// value of the text; longer forms go through from_chars.
double readBack(const char* begin, const char* end)
{
    static constexpr double powersOfTen[] = {1, 10, 100, 1000};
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

void writeModelFile(runContext& context, modelExports* exports)
{
    const int timeZone = GetTimeZone(context.fieldLongitude);
    const bool oneStation = context.usedCount == 1;
    runHelper* helper = fieldHelper(context);
    {
        stationReader field(context.fieldTextIn());
        outputFile work(context.modelTempFile());
        work.writeLine(field.readLine());

        std::string line = fixedForm(context.fieldLatitude, 2);
        line += '\t';
        appendFixed(line, context.fieldLongitude, 2);
        line += '\t';
        appendFixed(line, context.fieldElevation, 0);
        line += '\t';
        appendWhole(line, timeZone);
        line += "\t(Lat, long, elevation (m), timezone)";
        work.writeLine(line);
        work.writeLine("Year\tDOY\tsolar\tTmax\tTmin\tRH\tPrecip\tETr\tWndSpd\tSoil_T");
        work.writeLine("\t\tMJ/m2\toC\toC\t%\tmm\tmm\tm/s\toC");

        field.skipLine();
        field.skipLine();
        std::string& buffer = work.buffer();
        if (!field.seekEof()) {
            // Month, day, year and, in a one-station file, the station's fourth number; then the
            // eight daily values. The lines are read ahead on the run's helper thread.
            dayLineReader days(field, oneStation ? 4 : 3, 8, helper);
            do {
                const dayNumbers& day = days.next();
                stationDate date {day.wholes[0], day.wholes[1], day.wholes[2]};
                const std::int32_t number = checkedDayNumber(date, field, day.line);

                appendWhole(buffer, date.year);
                buffer += '\t';
                const int doy = dayOfYear(date.year, date.month, date.day);
                appendWhole(buffer, doy);
                // The exports take the values as written here. Two or three stations' values have
                // these decimals already; a station's own values are read back from their text.
                double written[8];
                for (const modelColumn& column : modelColumns) {
                    buffer += '\t';
                    const std::size_t at = buffer.size();
                    appendFixed(buffer, day.reals[column.value], column.decimals);
                    if (exports && oneStation)
                        written[column.value] = readBack(buffer.data() + at, buffer.data() + buffer.size());
                }
                buffer.append("\r\n", 2);
                if (exports) // the .wth has one header line more than the .txt
                    exports->addModelDay(date.year, date.month, doy, number, oneStation ? written : day.reals,
                                         day.line + 1);
                work.flushIfFull();
            } while (!days.endsAfter());
        }
        work.commit(helper);
    }
    replaceFile(context.modelTempFile(), context.fieldWthFile, helper);
    removeFile(context.fieldTextIn(), helper);
}

} // namespace sorrelby
