// Rainfall substitution: the mixed station list, the gauges' days in millimetres, the new file.
#include "engine/field/rainfall.h"

#include "core/errors.h"
#include "core/number_forms.h"
#include "engine/field/day_table.h"
#include "engine/field/field_work.h"
#include "engine/field/run_context.h"
#include "engine/field/station_selection.h"
#include "engine/files/output_file.h"
#include "engine/parallel/day_lines.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

namespace sorrelby {

namespace {

// Indices into the station arrays while the substitution uses them.
enum : int { rawWeightArray = 0, weightArray = 1, rainfallArray = 2, secondDepthArray = 3 };

// The day's rainfall in millimetres (0 above the bound) from the values after the four whole
// numbers of a data line of a rainfall station by its kind, and the second depth as read; zeroed
// counts the days the bound sets to 0. Depths too large for millimetres are an error of the
// station's file, like a token that is no number.
double stationRainfall(
    const DayNumbers& day, int kind, double& secondDepth, const StationReader& file, std::int64_t& zeroed)
{
    const int count = rainfallValueCount(kind);
    double rainfall = 0;
    secondDepth = 0;
    if (kind == 1) {
        rainfall = day.reals[6]; // the precipitation in millimetres
    } else {
        double depth = day.reals[count - 2];
        secondDepth = day.reals[count - 1];
        rainfall = gaugeMillimetres(depth, secondDepth);
        if (!std::isfinite(rainfall))
            throw InvalidNumberError("cannot read " + quote(file.path()) + ": the rainfall on line "
                + std::to_string(day.line) + " is too large to convert to millimetres");
    }
    if (rainfall > rainfallBound) {
        ++zeroed;
        return 0;
    }
    return rainfall;
}

// Copies the rest of reader's file, line by line, each line ended by CR LF.
void copyRemainingLines(StationReader& reader, OutputFile& out)
{
    std::string& buffer = out.buffer();
    while (reader.readLineInto(buffer)) {
        buffer.append("\r\n", 2);
        out.flushIfFull();
    }
}

} // namespace

int rainfallValueCount(int kind) { return kind == 1 ? 7 : kind == 2 ? 4 : 2; }

double gaugeMillimetres(double depth, double secondDepth)
{
    return millimetresPerInch * depth + millimetresPerInch * secondDepth / 10;
}

void ifCOOPstationsInMixStations(
    std::vector<stationRec> coopStations, std::vector<stationRec> mixStations, bool& found)
{
    found = false;
    const std::size_t mixCount = std::min<std::size_t>(mixStations.size(), 3);
    const std::size_t coopCount = std::min<std::size_t>(coopStations.size(), 3);
    for (std::size_t i = 0; i < mixCount; ++i)
        for (std::size_t j = 0; j < coopCount; ++j)
            if (mixStations[i].fileName == coopStations[j].fileName
                && mixStations[i].folder == coopStations[j].folder)
                found = true;
}

RainfallOutcome selectRainfallStations(const runContext& context, FieldWork& fieldWork)
{
    fieldWork.coopStations.clear();
    fieldWork.mixStations.clear();
    fieldWork.coopStations = stationsInRange(context, fieldWork.fieldLatitude, fieldWork.fieldLongitude,
        context.rainfallFolder, context.rainfallFiles, context.rainfallHeaders, LongitudeSearch::lineOne);
    if (fieldWork.coopStations.empty())
        return RainfallOutcome::noCoopStation;

    sortAllStations(fieldWork.coopStations);
    const std::size_t coopCount = std::min<std::size_t>(fieldWork.coopStations.size(), 3);
    const std::size_t primaryCount
        = std::min(static_cast<std::size_t>(std::max(fieldWork.usedCount, 0)), fieldWork.nearStations.size());
    fieldWork.mixStations.assign(
        fieldWork.nearStations.begin(), fieldWork.nearStations.begin() + primaryCount);
    fieldWork.mixStations.insert(fieldWork.mixStations.end(), fieldWork.coopStations.begin(),
        fieldWork.coopStations.begin() + coopCount);
    sortAllStations2(fieldWork.mixStations);

    const std::size_t rainfallStations = std::min<std::size_t>(fieldWork.mixStations.size(), 3);
    if (fieldWork.arrays.size() != rainfallStations)
        sizeStationArrays(fieldWork, rainfallStations);

    bool found = false;
    ifCOOPstationsInMixStations(fieldWork.coopStations, fieldWork.mixStations, found);
    return found ? RainfallOutcome::substitute : RainfallOutcome::note;
}

int rainfallFileKind(const stationRec& station, const std::string& weatherFolder)
{
    if (station.folder == weatherFolder)
        return 1;
    StationReader reader(station.path());
    reader.skipLine();
    // Search line 2 for the marker as it streams by; no prefix of "T-High" recurs inside it.
    static constexpr char marker[] = "T-High";
    constexpr int markerLength = sizeof marker - 1;
    int matched = 0;
    for (;;) {
        int c = reader.readChar();
        if (c < 0 || c == '\n')
            return 3;
        if (c == marker[matched])
            ++matched;
        else
            matched = c == marker[0] ? 1 : 0;
        if (matched == markerLength)
            return 2;
    }
}

namespace {

// The rainfall stations of a substitution, at most three, each with its kind and an open reader.
struct RainfallStations {
    int n = 0;
    std::array<int, 3> kinds {};
    std::array<std::unique_ptr<StationReader>, 3> readers;
};

FieldError noDayLineFrom(const FieldWork& fieldWork, std::int32_t day)
{
    return FieldError(quote(fieldWork.fieldTxtFile) + " has no day line from " + dateText(day) + " on");
}

// Every rainfall station's kind and first date; returns the latest of these, the common start.
std::int32_t openRainfallStations(
    const runContext& context, const FieldWork& fieldWork, RainfallStations& rain)
{
    for (int k = 0; k < rain.n; ++k) {
        const stationRec& station = fieldWork.mixStations[static_cast<std::size_t>(k)];
        rain.kinds[k] = rainfallFileKind(station, context.weatherFolder);
        rain.readers[k] = std::make_unique<StationReader>(station.path());
    }
    return latestFirstDate(rain.readers.data(), rain.n);
}

// Lines 1 to 3 of the field's content as they stand, line 1 with the rainfall stations named.
struct HeaderLines {
    std::string lineOne;
    std::string labelLine;
    std::string unitLine;
};

// Reads lines 1 to 3 of <field>.txt into lines; returns the field's first day and leaves field at
// its first day line.
std::int32_t readHeaderLines(
    const FieldWork& fieldWork, int n, std::int32_t commonStart, StationReader& field, HeaderLines& lines)
{
    lines.lineOne = field.readLine();
    lines.labelLine = field.readLine();
    lines.unitLine = field.readLine();
    auto dayLine = field.tell();
    if (field.seekEof())
        throw noDayLineFrom(fieldWork, commonStart);
    std::int64_t firstLine = field.line();
    std::int32_t firstDay = checkedDayNumber(readDate(field), field, firstLine);
    field.seek(dayLine);

    std::string& lineOne = lines.lineOne;
    lineOne += "; Rainfall data interpolated from ";
    appendWhole(lineOne, n);
    lineOne += " stations: ";
    for (int k = 0; k < n; ++k) {
        const stationRec& station = fieldWork.mixStations[static_cast<std::size_t>(k)];
        lineOne += station.fileName;
        lineOne += ", ";
        appendFixed(lineOne, station.distance, 1);
        lineOne += "miles; ";
    }
    return firstDay;
}

std::string periodText(const std::string& startText, const std::string& endText)
{
    return " for the period from " + startText + " to " + endText;
}

// The day lines before the common start keep their rainfall.
void copyDaysBefore(std::int32_t commonStart, StationReader& field, OutputFile& temp)
{
    std::string& buffer = temp.buffer();
    while (!field.seekEof()) {
        std::int64_t line = field.line();
        StationDate date = readDate(field);
        std::int32_t day = checkedDayNumber(date, field, line);
        appendDateColumns(buffer, date);
        field.readLineInto(buffer);
        buffer.append("\r\n", 2);
        temp.flushIfFull();
        if (day >= commonStart - 1)
            break;
    }
}

// The day loop: lines of all files paired by position from the common start, each day's
// rainfall the stations' weighted sum. The rainfall stations' lines are read ahead on the run's
// helper thread. Leaves field at the first line not replaced; returns the last day replaced.
// The lines are paired by position; the field's file holds the date written. The first line on
// which a station's date differs is noted.
void noteRainfallDateMismatch(FieldRecord& record, const std::vector<stationRec>& stations,
    const StationDate* held, int n, const StationDate& date)
{
    for (int k = 0; k < n; ++k) {
        if (sameDate(held[k], date))
            continue;
        if (record.rainfallDates.count++ == 0)
            record.rainfallDates = { 1, date, stations[k].fileName, held[k], date };
        break;
    }
}

// A day line of the field's file: its date, the fourth whole number of a one-station file, the
// eight day values.
void appendFieldDay(std::string& buffer, const StationDate& date, const int* fourth, const double* values)
{
    appendDateColumns(buffer, date);
    if (fourth) {
        buffer += '\t';
        appendWhole(buffer, *fourth);
    }
    for (int v = 0; v < dayValueCount; ++v) {
        buffer += '\t';
        appendFixed(buffer, values[v], dayValues[v].decimals);
    }
    buffer.append("\r\n", 2);
}

// The day's rainfall from the rainfall stations' values in the arrays, weighted, in place of the
// field's own: a day the field's file had without rainfall gets theirs now.
double replacedRainfall(FieldWork& fieldWork, int n, double fieldRainfall)
{
    if (fieldRainfall > rainfallBound && fieldWork.record.rainfallMissing > 0)
        --fieldWork.record.rainfallMissing;
    double rainfall = 0;
    for (int k = 0; k < n; ++k)
        rainfall += fieldWork.arrays[rainfallArray][k] * fieldWork.arrays[weightArray][k];
    return rainfall;
}

// Whether the reading of any of the n stations ends after its last line read.
bool anyEndsAfter(std::array<std::unique_ptr<DayLineReader>, 3>& days, int n)
{
    bool ended = false;
    for (int k = 0; k < n && !ended; ++k)
        ended = days[k]->endsAfter();
    return ended;
}

StationDate replaceDays(FieldWork& fieldWork, RainfallStations& rain, const std::string& startText,
    StationReader& field, OutputFile& temp)
{
    const int n = rain.n;
    auto& arrays = fieldWork.arrays;
    const bool oneStation = fieldWork.usedCount == 1;
    RunHelper* helper = fieldWork.helper();
    std::array<std::unique_ptr<DayLineReader>, 3> days;
    for (int k = 0; k < n; ++k)
        days[k]
            = std::make_unique<DayLineReader>(*rain.readers[k], 4, rainfallValueCount(rain.kinds[k]), helper);
    auto lineStart = field.tell();
    bool replaced = false;
    StationDate lastDate;
    for (;;) {
        StationDate date;
        int fourth = 0;
        double values[dayValueCount];
        StationDate held[3];
        try {
            for (int k = 0; k < n; ++k) {
                const DayNumbers& day = days[k]->next();
                held[k] = { day.wholes[0], day.wholes[1], day.wholes[2] };
                arrays[rainfallArray][k] = stationRainfall(day, rain.kinds[k], arrays[secondDepthArray][k],
                    *rain.readers[k], fieldWork.record.rainfallZeroed);
            }
            int wholes[4] = {};
            field.readNumberLine(wholes, oneStation ? 4 : 3, values, dayValueCount);
            date = { wholes[0], wholes[1], wholes[2] };
            fourth = wholes[3];
        } catch (const InvalidNumberError& error) {
            // The day that failed and every later line keep their rainfall; the run warns of it.
            field.seek(lineStart);
            if (!replaced)
                throw FieldError("no rainfall could be replaced in " + quote(fieldWork.fieldTxtFile)
                    + " from " + startText + ": " + error.what());
            fieldWork.record.rainfallCut = RainfallCut { error.what(), lastDate };
            break;
        }
        noteRainfallDateMismatch(fieldWork.record, fieldWork.mixStations, held, n, date);
        values[precipitationValue] = replacedRainfall(fieldWork, n, values[precipitationValue]);

        appendFieldDay(temp.buffer(), date, oneStation ? &fourth : nullptr, values);
        temp.flushIfFull();
        replaced = true;
        lastDate = date;

        lineStart = field.tell();
        if (anyEndsAfter(days, n) || field.seekEof()) {
            field.seek(lineStart);
            break;
        }
    }
    return lastDate;
}

// The final content, with the period on line 1, replaces <field>.txt in one rename: a second
// pass over the work file, for a line 1 written there without the period (lineOne null) or with
// a guessed period of the wrong length (lineOne the line without it).
void writeWithPeriod(FieldWork& fieldWork, const std::string* lineOne, const std::string& period)
{
    StationReader work(fieldWork.tempFile());
    OutputFile result(fieldWork.fieldTextOut());
    if (lineOne) {
        work.skipLine();
        result.writeLine(*lineOne + period);
    } else {
        result.writeLine(work.readLine() + period);
    }
    // Every later line of the work file was written here with its CR LF: copy the bytes as they are.
    while (work.readRawInto(result.buffer()))
        result.flushIfFull();
    result.commit(fieldWork.helper());
}

// Puts the new content in temp in place of the field's. guessed: its line 1 ends with the period up
// to guessedEnd, rewritten in place when the true end's text is as long.
void putRainfallFile(FieldWork& fieldWork, OutputFile& temp, const std::string& lineOne, bool guessed,
    const std::string& guessedEnd, const std::string& endText, const std::string& period)
{
    if (guessed && endText.size() == guessedEnd.size()) {
        if (endText != guessedEnd)
            temp.overwriteStart(lineOne + period);
        temp.commit(fieldWork.helper());
        // Where the rename cannot be made, the copy meets what the file-based way meets.
        if (!renameOnto(fieldWork.tempFile(), fieldWork.fieldTextOut(), fieldWork.helper()))
            writeWithPeriod(fieldWork, &lineOne, period);
    } else {
        temp.commit(fieldWork.helper());
        writeWithPeriod(fieldWork, guessed ? &lineOne : nullptr, period);
    }
}

} // namespace

void substituteRainfall(const runContext& context, FieldWork& fieldWork)
{
    const std::size_t count = std::min<std::size_t>(fieldWork.mixStations.size(), 3);
    if (count == 0)
        throw FieldError("no rainfall station was chosen for " + quote(fieldWork.fieldTxtFile));
    if (fieldWork.arrays.size() != count)
        sizeStationArrays(fieldWork, count);
    RainfallStations rain;
    rain.n = static_cast<int>(count);
    std::int32_t commonStart = openRainfallStations(context, fieldWork, rain);

    // Line 1 ends with the period replaced, known only at the end: the file is written in one go
    // with the end guessed as the field's last day, and line 1 rewritten in place when the true
    // end's text is as long; else the content is copied once more behind the right line 1.
    std::string startText;
    std::string endText;
    const std::string guessedEnd = dateText(fieldWork.record.lastDay);
    HeaderLines lines;
    bool guessed = false;
    OutputFile temp(fieldWork.tempFile());
    {
        StationReader field(fieldWork.fieldTextIn(), fieldWork.fieldTxtFile);
        const std::int32_t firstDay = readHeaderLines(fieldWork, rain.n, commonStart, field, lines);
        if (firstDay >= commonStart)
            commonStart = firstDay;
        startText = dateText(commonStart);
        // A line 1 that reading it back would cut (a station name with a line end or Ctrl-Z)
        // keeps the way through the work file in full.
        guessed = lines.lineOne.find_first_of(std::string_view("\n\x1a", 2)) == std::string::npos;
        temp.writeLine(guessed ? lines.lineOne + periodText(startText, guessedEnd) : lines.lineOne);
        temp.writeLine(lines.labelLine);
        temp.writeLine(lines.unitLine);
        if (firstDay < commonStart)
            copyDaysBefore(commonStart, field, temp);

        auto lineStart = field.tell();
        if (field.seekEof())
            throw noDayLineFrom(fieldWork, commonStart);
        field.seek(lineStart);

        // Every station stands before its line for the common start.
        for (int k = 0; k < rain.n; ++k)
            alignStationFile(*rain.readers[k], commonStart);
        auto& arrays = fieldWork.arrays;
        inverseDistanceWeights(fieldWork.mixStations, rain.n, arrays[rawWeightArray], arrays[weightArray]);

        // The end text names the last day whose rainfall was replaced.
        endText = dateText(replaceDays(fieldWork, rain, startText, field, temp));

        // The rest of <field>.txt as it stands.
        copyRemainingLines(field, temp);
    }
    for (auto& reader : rain.readers)
        reader.reset();
    putRainfallFile(
        fieldWork, temp, lines.lineOne, guessed, guessedEnd, endText, periodText(startText, endText));
}

void noteNoCloserCoopStations(const runContext&, FieldWork& fieldWork)
{
    {
        StationReader field(fieldWork.fieldTextIn(), fieldWork.fieldTxtFile);
        OutputFile temp(fieldWork.tempFile());
        temp.writeLine(field.readLine()
            + ". No COOP stations are closer than the three Tessaly stations already selected.");
        copyRemainingLines(field, temp);
        temp.commit(fieldWork.helper());
    }
    replaceFile(fieldWork.tempFile(), fieldWork.fieldTextOut(), fieldWork.helper());
}

} // namespace sorrelby
