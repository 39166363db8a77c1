// Calendar arithmetic: day numbers to dates and back, leap years, the day of the year.
#include "core/dates.h"

namespace sorrelby {

namespace {
// Converts between calendar dates and day counts by letting the year begin in March, which puts
// the leap day last, and by working in eras of 400 years, each 146097 days long. dayNumber and
// civilFromDays undo each other. Neither checks its input, so a date from outside goes through
// isCalendarDate first.
bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
constexpr int monthLengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
} // namespace

bool isCalendarDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // February has 29 days in 2000 but 28 in 1900.
    int length = monthLengths[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
    return day <= length;
}

std::int32_t dayNumber(int year, int month, int day)
{
    // Days from civil (proleptic Gregorian), counted from 1970-01-01.
    int y = year - (month <= 2 ? 1 : 0);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yearOfEra = y - era * 400;
    // March counts as month 0; for 1 April, (153 * 1 + 2) / 5 gives the 31 days before it.
    int dayOfYearShifted = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYearShifted;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int32_t days, int& year, int& month, int& day)
{
    days += 719468;
    // The shift makes the division round down for negative days: -1 falls in era -1.
    int era = (days >= 0 ? days : days - 146096) / 146097;
    int dayOfEra = days - era * 146097;
    int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int dayOfYearShifted = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int monthShifted = (5 * dayOfYearShifted + 2) / 153;
    day = dayOfYearShifted - (153 * monthShifted + 2) / 5 + 1;
    month = monthShifted < 10 ? monthShifted + 3 : monthShifted - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

int dayOfYear(int year, int month, int day)
{
    return dayNumber(year, month, day) - dayNumber(year, 1, 1) + 1;
}

} // namespace sorrelby
