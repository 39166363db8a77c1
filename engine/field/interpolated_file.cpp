// Writing <field>.txt: line 1 naming its stations, then days weighted from them or copied from one.
#include "engine/field/interpolated_file.h"

#include "core/errors.h"
#include "core/number_forms.h"
#include "engine/field/day_table.h"
#include "engine/field/field_work.h"
#include "engine/field/run_context.h"
#include "engine/files/output_file.h"
#include "engine/parallel/day_lines.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace sorrelby {

namespace {

// Indices into the station arrays while this step uses them.
constexpr int elevationArray = 0, rawWeightArray = 1, weightArray = 2, firstValueArray = 3;

std::string lineOneStart(const runContext& context, const FieldWork& fieldWork, double elevation)
{
    return fieldWork.fieldName + ", Lat(deg)=" + generalForm(fieldWork.fieldLatitude, context.decimalMark)
        + ", Long(deg)=" + generalForm(fieldWork.fieldLongitude, context.decimalMark)
        + ", Elev(m)=" + wholeForm(elevation);
}

// Month, day and year at the start of a copied day line, for the record only; zeros where a
// number is missing.
StationDate leadingDate(const std::string& line)
{
    int numbers[3] = {};
    std::size_t at = 0;
    for (int& number : numbers) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            break;
        std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        if (!parseWhole(std::string_view(line).substr(at, end - at), number))
            break;
        at = end;
    }
    return { numbers[0], numbers[1], numbers[2] };
}

// Names the station whose line stands out: with three stations the farthest when the other two
// agree, else the first that differs from the date written (the farthest station's).
void noteDateMismatch(FieldWork& fieldWork, const StationDate* dates, int n)
{
    DateMismatch& mismatch = fieldWork.record.weatherDates;
    if (mismatch.count++ > 0)
        return;
    const StationDate& written = dates[n - 1];
    int odd = 0;
    if (n == 3 && sameDate(dates[0], dates[1]))
        odd = 2;
    else
        while (odd < n - 1 && sameDate(dates[odd], written))
            ++odd;
    mismatch.written = written;
    mismatch.held = dates[odd];
    mismatch.paired = odd == n - 1 ? dates[0] : written;
    mismatch.station = fieldWork.nearStations[static_cast<std::size_t>(odd)].fileName;
}

// Days from startDay to the last day every used station holds, for the message of a cut record.
std::int64_t sharedDays(const FieldWork& fieldWork, std::int32_t startDay)
{
    std::optional<std::int32_t> end;
    for (int i = 0; i < fieldWork.usedCount; ++i) {
        auto last = lastRecordDay(fieldWork.nearStations[static_cast<std::size_t>(i)].path());
        if (!last)
            return 0;
        end = end ? std::min(*end, *last) : *last;
    }
    return end && *end >= startDay ? *end - startDay + 1 : 0;
}

// Whether a station's day line, copied as it stands, holds a rainfall above the bound: the
// precipitation is its eleventh number, after the four whole ones and six values.
bool missingRainfallOn(std::string_view line)
{
    constexpr int precipitationToken = 4 + precipitationValue;
    std::size_t at = 0;
    for (int token = 0; at < line.size(); ++token) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos)
            return false;
        std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        double value = 0;
        if (token == precipitationToken)
            return parseReal(line.substr(at, end - at), value) && value > rainfallBound;
        at = end;
    }
    return false;
}

// A day line the copy keeps though several stations' day loop would stop at it: the run warns of it.
void noteBadLine(const std::string& path, std::string_view line, int lineNumber, FieldRecord& record)
{
    if (auto bad = badDayToken(line))
        record.keptBadLine = quote(path) + ": " + quoteToken(bad->token) + " on line "
            + std::to_string(lineNumber) + " is not " + bad->what;
}

void writeOneStation(const runContext& context, FieldWork& fieldWork)
{
    const stationRec& station = fieldWork.nearStations[0];
    StationReader reader(station.path());
    fieldWork.fieldElevation = readStationElevation(reader);
    reader.rewind();
    OutputFile out(fieldWork.fieldTextOut());
    out.writeLine(lineOneStart(context, fieldWork, fieldWork.fieldElevation)
        + ", data of: " + station.fileName + ", " + fixedForm(station.distance, 1) + "miles");
    reader.skipLine();
    std::string& buffer = out.buffer();
    // The lines are copied as they stand; the record keeps the last one that holds a date.
    std::string lastDayLine;
    for (int line = 2;; ++line) {
        std::size_t mark = buffer.size();
        if (!reader.readLineInto(buffer))
            break;
        if (buffer.size() > mark && buffer.back() == '\r')
            buffer.pop_back(); // a CR left over when the buffer split the CR LF
        if (line == 2)
            fieldWork.record.estimated = { estimatedColumnsOf(std::string_view(buffer).substr(mark)) };
        if (line > 3 && buffer.find_first_not_of(" \t\r", mark) != std::string::npos) {
            lastDayLine.assign(buffer, mark);
            if (fieldWork.record.days++ == 0)
                fieldWork.record.firstDay = leadingDate(lastDayLine);
            if (missingRainfallOn(lastDayLine))
                ++fieldWork.record.rainfallMissing;
            if (!fieldWork.record.keptBadLine)
                noteBadLine(station.path(), lastDayLine, line, fieldWork.record);
        }
        buffer.append("\r\n", 2);
        out.flushIfFull();
    }
    fieldWork.record.lastDay = leadingDate(lastDayLine);
    out.commit(fieldWork.helper());
}

// Without a sink the lines go to the field's interpolated file; with one, to the sink only.
// Opens the readers of the field's stations at their day lines for the common first day, which it
// returns; reads their elevations, the nearest station's label and unit lines, the weights and the
// field's elevation.
std::int32_t openStations(FieldWork& fieldWork, std::array<std::unique_ptr<StationReader>, 3>& readers,
    std::string& labelLine, std::string& unitLine)
{
    const int n = fieldWork.usedCount;
    if (fieldWork.arrays.size() != static_cast<std::size_t>(n))
        sizeStationArrays(fieldWork, static_cast<std::size_t>(n));
    auto& arrays = fieldWork.arrays;
    // One reader per station serves its elevation too: the rewinds stay inside the first buffer.
    for (int i = 0; i < n; ++i) {
        readers[i] = std::make_unique<StationReader>(fieldWork.nearStations[i].path());
        arrays[elevationArray][i] = readStationElevation(*readers[i]);
    }

    // Label and unit lines of the nearest station, then every station's first date.
    readers[0]->rewind();
    readers[0]->skipLine();
    labelLine = readers[0]->readLine();
    unitLine = readers[0]->readLine();
    fieldWork.record.estimated = { estimatedColumnsOf(labelLine) };
    for (int i = 1; i < n; ++i)
        fieldWork.record.estimated.push_back(readEstimatedColumns(*readers[i]));
    for (int i = 0; i < n; ++i)
        readers[i]->rewind();
    const std::int32_t startDay = latestFirstDate(readers.data(), n);
    for (int i = 0; i < n; ++i)
        alignStationFile(*readers[i], startDay);

    inverseDistanceWeights(fieldWork.nearStations, n, arrays[rawWeightArray], arrays[weightArray]);
    fieldWork.fieldElevation = 0;
    for (int i = 0; i < n; ++i)
        fieldWork.fieldElevation += arrays[elevationArray][i] * arrays[weightArray][i];
    return startDay;
}

std::string severalStationsLineOne(const runContext& context, const FieldWork& fieldWork)
{
    const int n = fieldWork.usedCount;
    std::string lineOne = lineOneStart(context, fieldWork, fieldWork.fieldElevation) + ", interpolated from "
        + std::to_string(n) + " stations: ";
    for (int i = 0; i < n; ++i) {
        lineOne += fieldWork.nearStations[i].fileName + ", "
            + fixedForm(fieldWork.nearStations[i].distance, 1) + "miles";
        if (i < 2)
            lineOne += "; ";
    }
    return lineOne;
}

// The next day line of each of the n stations into the arrays, its date into dates; returns the
// date written, the farthest station's. A precipitation above the bound counts as 0.
inline StationDate readStationDays(std::array<std::unique_ptr<DayLineReader>, 3>& days, int n,
    stationArrays& arrays, StationDate* dates, FieldRecord& record)
{
    StationDate date;
    for (int i = 0; i < n; ++i) {
        const DayNumbers& day = days[i]->next();
        date = { day.wholes[0], day.wholes[1], day.wholes[2] };
        dates[i] = date;
        for (int k = 0; k < dayValueCount; ++k)
            arrays[firstValueArray + k][i] = day.reals[k];
        if (arrays[firstValueArray + precipitationValue][i] > rainfallBound) {
            arrays[firstValueArray + precipitationValue][i] = 0;
            ++record.precipitationZeroed;
        }
    }
    return date;
}

// The eight weighted values of the day, each after a TAB, at p; returns their end.
inline char* writeWeightedValues(char* p, const stationArrays& arrays, int n)
{
    for (int k = 0; k < dayValueCount; ++k) {
        double value = 0;
        for (int i = 0; i < n; ++i)
            value += arrays[firstValueArray + k][i] * arrays[weightArray][i];
        *p++ = '\t';
        p = writeFixed(p, value, dayValues[k].decimals);
    }
    return p;
}

// The three header lines to the sink, or else to out; false when the sink takes no more.
bool putHeader(InterpolatedLineSink* sink, std::optional<OutputFile>& out, const std::string& lineOne,
    const std::string& labelLine, const std::string& unitLine)
{
    if (sink)
        return sink->takeHeader(lineOne, labelLine, unitLine);
    out->writeLine(lineOne);
    out->writeLine(labelLine);
    out->writeLine(unitLine);
    return true;
}

// Whether the reading of any of the n stations ends after its last line read.
inline bool anyEndsAfter(std::array<std::unique_ptr<DayLineReader>, 3>& days, int n)
{
    bool ended = false;
    for (int i = 0; i < n; ++i)
        ended = ended || days[i]->endsAfter();
    return ended;
}

bool writeSeveralStations(const runContext& context, FieldWork& fieldWork, InterpolatedLineSink* sink)
{
    const int n = fieldWork.usedCount;
    auto& arrays = fieldWork.arrays;
    std::array<std::unique_ptr<StationReader>, 3> readers;
    std::string labelLine;
    std::string unitLine;
    const std::int32_t startDay = openStations(fieldWork, readers, labelLine, unitLine);

    std::optional<OutputFile> out;
    if (!sink)
        out.emplace(fieldWork.fieldTextOut());
    if (!putHeader(sink, out, severalStationsLineOne(context, fieldWork), labelLine, unitLine))
        return false;

    // Month, day, year, the fourth whole number (not used) and the eight daily values. The other
    // stations' lines are read ahead on the run's helper thread; the nearest station's are read
    // here, and by the helper only when it has time to spare, since this thread also writes.
    RunHelper* helper = fieldWork.helper();
    std::array<std::unique_ptr<DayLineReader>, 3> days;
    for (int i = 0; i < n; ++i)
        days[i] = std::make_unique<DayLineReader>(*readers[i], 4, dayValueCount, helper, i == 0);

    FieldRecord& record = fieldWork.record;
    for (;;) {
        StationDate date;
        StationDate dates[3];
        try {
            date = readStationDays(days, n, arrays, dates, record);
        } catch (const InvalidNumberError& error) {
            // A bad token ends the record at the day before; the run tells how much is missing.
            record.cut = RecordCut { error.what(), sharedDays(fieldWork, startDay) };
            break;
        }
        // The lines are paired by position; the written date is the farthest station's.
        if (!sameDate(dates[0], date) || !sameDate(dates[1], date))
            noteDateMismatch(fieldWork, dates, n);
        if (record.days++ == 0)
            record.firstDay = date;
        record.lastDay = date;
        // The whole line is built in place, then appended once.
        char line[dateColumnsMaxLength + dayValueCount * (fixedFormMaxLength + 1) + 2];
        char* p = writeWeightedValues(writeDateColumns(line, date), arrays, n);
        *p++ = '\r';
        *p++ = '\n';
        const std::string_view written(line, static_cast<std::size_t>(p - line));
        if (sink) {
            if (!sink->takeDay(written))
                return false;
        } else {
            out->write(written);
        }

        if (anyEndsAfter(days, n))
            break;
    }
    if (out)
        out->commit(helper);
    return true;
}

} // namespace

void writeInterpolatedFile(const runContext& context, FieldWork& fieldWork)
{
    nameFieldFiles(context, fieldWork);
    if (fieldWork.usedCount == 1)
        writeOneStation(context, fieldWork);
    else
        writeSeveralStations(context, fieldWork, nullptr);
}

bool streamInterpolatedLines(const runContext& context, FieldWork& fieldWork, InterpolatedLineSink& sink)
{
    nameFieldFiles(context, fieldWork);
    return writeSeveralStations(context, fieldWork, &sink);
}

} // namespace sorrelby
