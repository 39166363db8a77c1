// Cell conversions: numbers with a decimal mark, YYYY-MM-DD dates, Booleans, 1900 and 1904 days.
#include "fieldlist/cell_conversions.h"

#include "core/dates.h"
#include "core/number_forms.h"

#include <cmath>
#include <string>

namespace sorrelby {

namespace {

// Converts cell texts and serial day numbers to plain values and back, with calendar days counted
// from 1970-01-01. Text that does not convert gives false, not an exception. readBooleanText falls
// back on readNumberText, so both treat the decimal mark alike. serialToDay and dayToSerial share
// the two epochs and undo each other, except that serials 59 and 60 of the 1900 system both mean
// 28 February 1900.
std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The caller must make sure that at + 1 lies inside text; readIsoDate does so by its length check.
bool twoDigits(std::string_view text, std::size_t at, int& value)
{
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
        return false;
    value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}

// Serial numbers of day 0 of each date system, as days since 1970-01-01.
const std::int32_t epoch1900 = dayNumber(1899, 12, 30); // serials from 61 (1 March 1900) on
const std::int32_t epoch1904 = dayNumber(1904, 1, 1);

} // namespace

bool readNumberText(std::string_view text, std::string_view decimalMark, double& value)
{
    text = trimSpaces(text);
    if (decimalMark.empty() || decimalMark == ".")
        return parseReal(text, value);
    // With "," as the mark, "1.5" is refused here; parseReal would otherwise take its point as the
    // decimal separator.
    if (text.find('.') != std::string_view::npos)
        return false;
    auto mark = text.find(decimalMark);
    if (mark == std::string_view::npos)
        return parseReal(text, value);
    std::string converted;
    converted.reserve(text.size());
    // "1,5" becomes "1.5". Only the first mark is replaced; a second one stays in the text for
    // parseReal to judge.
    converted.append(text.substr(0, mark)).append(".").append(text.substr(mark + decimalMark.size()));
    return parseReal(converted, value);
}

bool readIsoDate(std::string_view text, std::int32_t& day)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int century = 0, years = 0, month = 0, dayOfMonth = 0;
    if (!twoDigits(text, 0, century) || !twoDigits(text, 2, years) || !twoDigits(text, 5, month)
        || !twoDigits(text, 8, dayOfMonth))
        return false;
    int year = century * 100 + years;
    if (!isCalendarDate(year, month, dayOfMonth))
        return false;
    day = dayNumber(year, month, dayOfMonth);
    return true;
}

bool readBooleanText(std::string_view text, std::string_view decimalMark, bool& value)
{
    std::string_view trimmed = trimSpaces(text);
    auto equalsIgnoringCase = [&](std::string_view word) {
        if (trimmed.size() != word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            char c = trimmed[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            // Only the cell's text is raised to upper case, so word must be given in capitals.
            if (c != word[i])
                return false;
        }
        return true;
    };
    if (equalsIgnoringCase("TRUE")) {
        value = true;
        return true;
    }
    if (equalsIgnoringCase("FALSE")) {
        value = false;
        return true;
    }
    double number = 0;
    if (!readNumberText(text, decimalMark, number))
        return false;
    value = number != 0;
    return true;
}

std::string isoDate(int year, int month, int day)
{
    // Holds for years 0 to 9999 and two-digit months and days; year 987 gives "0987".
    char text[11] = {
        static_cast<char>('0' + year / 1000 % 10),
        static_cast<char>('0' + year / 100 % 10),
        static_cast<char>('0' + year / 10 % 10),
        static_cast<char>('0' + year % 10),
        '-',
        static_cast<char>('0' + month / 10),
        static_cast<char>('0' + month % 10),
        '-',
        static_cast<char>('0' + day / 10),
        static_cast<char>('0' + day % 10),
        '\0',
    };
    return text;
}

bool serialToDay(double serial, bool date1904, std::int32_t& day)
{
    // Beyond these the day would leave the years 1 to 9999 in either system.
    if (!std::isfinite(serial) || serial < -700000 || serial > 3000000)
        return false;
    // Floor, not truncation, so that a time before day 0 stays on its own day: -0.25 gives -1. The
    // limits above keep the cast in range.
    auto whole = static_cast<std::int32_t>(std::floor(serial));
    if (date1904)
        day = epoch1904 + whole;
    else if (whole < 60)
        day = epoch1900 + 1 + whole; // before the fictitious 29 February 1900
    else if (whole == 60)
        day = epoch1900 + 60; // 29 February 1900 taken as 28 February
    else
        day = epoch1900 + whole;
    int year = 0, month = 0, dayOfMonth = 0;
    civilFromDays(day, year, month, dayOfMonth);
    // The limits above are wider than the allowed years, so the exact test is made on the finished
    // date.
    return year >= 1 && year <= 9999;
}

double dayToSerial(std::int32_t day, double fraction, bool date1904)
{
    // Day 60 after epoch1900 is 28 February 1900 and gives 59; day 61, 1 March, gives 61. The
    // whole part is thus never 60 in the 1900 system.
    std::int32_t whole = 0;
    if (date1904)
        whole = day - epoch1904;
    else if (day - epoch1900 >= 61)
        whole = day - epoch1900;
    else
        whole = day - epoch1900 - 1;
    return whole + fraction;
}

} // namespace sorrelby
