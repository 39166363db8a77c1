// Reading a station file's dates and elevation, finding a start day, listing a folder's stations.
#include "engine/stations/station_file.h"

#include "core/dates.h"
#include "core/errors.h"
#include "core/number_forms.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace sorrelby {

// Takes elevation, dates and the last recorded day from station files, and lists the station files
// of a folder. Dates share one path: readDate takes three whole numbers from a StationReader, and
// checkedDayNumber turns them into a day number or throws with the file and line. Neighbouring
// days differ by 1 in that form, which alignStationFile relies on. Reading moves the caller's
// reader, so where one call stops is where the next one starts.
double readStationElevation(StationReader& reader)
{
    reader.rewind();
    for (int i = 0; i < 3; ++i)
        if (!reader.findEquals(false))
            return 0; // no elevation on line 1
    return reader.readReal();
}

StationDate readDate(StationReader& reader)
{
    StationDate date;
    date.month = reader.readWhole();
    date.day = reader.readWhole();
    date.year = reader.readWhole();
    return date;
}

std::string dateText(const StationDate& date)
{
    return std::to_string(date.month) + "/" + std::to_string(date.day) + "/" + std::to_string(date.year);
}

std::string dateText(std::int32_t days)
{
    StationDate date;
    civilFromDays(days, date.year, date.month, date.day);
    return dateText(date);
}

std::int32_t checkedDayNumber(const StationDate& date, const StationReader& reader, std::int64_t line)
{
    if (!isCalendarDate(date.year, date.month, date.day))
        throw StationFileError("cannot read " + quote(reader.path()) + ": " + dateText(date) + " on line "
            + std::to_string(line) + " is not a calendar date");
    return dayNumber(date.year, date.month, date.day);
}

std::int32_t readFirstDate(StationReader& reader)
{
    // There is no rewind here, so the reader has to stand at the top of the file.
    for (int i = 0; i < 3; ++i)
        reader.skipLine();
    if (reader.seekEof())
        throw StationFileError("cannot read " + quote(reader.path()) + ": it has no data line");
    // Taken after seekEof has passed any blank lines and before the date is read, so a message
    // names the line the date starts on.
    std::int64_t line = reader.line();
    return checkedDayNumber(readDate(reader), reader, line);
}

void alignStationFile(StationReader& reader, std::int32_t startDay)
{
    reader.rewind();
    for (int i = 0; i < 3; ++i)
        reader.skipLine();
    for (;;) {
        if (reader.seekEof())
            throw NoCommonDayError(quote(reader.path()) + " holds neither the start date "
                + dateText(startDay) + " nor the day before it");
        auto lineStart = reader.tell();
        std::int32_t day = checkedDayNumber(readDate(reader), reader, lineStart.line);
        reader.skipLine();
        // On the day before, say 2/28/2021 for a start on 3/1/2021, the reader has already passed
        // that line, and it remains to check that something follows.
        if (day == startDay - 1) {
            if (reader.seekEof())
                throw NoCommonDayError(quote(reader.path()) + " ends on " + dateText(day)
                    + ", the day before the start date " + dateText(startDay));
            return;
        }
        if (day == startDay) {
            // The date has been consumed by now; going back to the saved position lets the caller
            // read this line whole and restores the line count too.
            reader.seek(lineStart);
            return;
        }
    }
}

std::optional<std::int32_t> lastRecordDay(const std::string& path)
{
    std::optional<std::int32_t> last;
    try {
        StationReader reader(path);
        for (int i = 0; i < 3; ++i)
            reader.skipLine();
        while (!reader.seekEof()) {
            try {
                StationDate date = readDate(reader);
                // An impossible date leaves last as it was, and a later line replaces an earlier
                // one even if its day is smaller.
                if (isCalendarDate(date.year, date.month, date.day))
                    last = dayNumber(date.year, date.month, date.day);
            } catch (const InvalidNumberError&) {
            }
            reader.skipLine();
        }
    } catch (const SorrelbyError&) {
        return last; // read as far as it goes
    }
    return last;
}

std::optional<BadToken> badDayToken(std::string_view line)
{
    constexpr int wholes = 4;
    constexpr int numbers = wholes + 8;
    std::size_t at = 0;
    for (int i = 0; i < numbers; ++i) {
        while (at < line.size() && static_cast<unsigned char>(line[at]) < 33)
            ++at;
        if (at == line.size())
            return std::nullopt;
        std::size_t end = at;
        while (end < line.size() && static_cast<unsigned char>(line[end]) >= 33)
            ++end;
        const std::string_view token = line.substr(at, end - at);
        int whole = 0;
        double real = 0;
        // With "7 1 2020 x" the token at i = 3 is still due to be a whole number, so "x" comes
        // back with that wording; from i = 4 on, reals are accepted.
        if (i < wholes ? !parseWhole(token, whole) : !parseReal(token, real))
            return BadToken { token, i < wholes ? "a whole number" : "a number" };
        at = end;
    }
    return std::nullopt;
}

std::vector<std::string> listStationFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw SorrelbyError("cannot list the folder " + quote(folder) + ": " + ec.message());
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().string();
        // Five characters are the least that a name ending in ".txt" needs, and the check also
        // keeps the subtraction below from wrapping around.
        if (name.size() < 5 || name[0] == '.')
            continue;
        std::string suffix = name.substr(name.size() - 4);
        std::transform(suffix.begin(), suffix.end(), suffix.begin(),
            [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        if (suffix != ".txt")
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        names.push_back(std::move(name));
    }
    // A failed increment sets the iterator to the end, so the loop may finish without reaching its
    // own check; throwing here keeps a partial listing from passing as complete.
    if (ec)
        throw SorrelbyError("cannot list the folder " + quote(folder) + ": " + ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace sorrelby
