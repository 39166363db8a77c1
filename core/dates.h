// Calendar dates as day numbers since 1970-01-01, and the day of the year.
#pragma once

#include <cstdint>

namespace sorrelby {

/// True for a calendar date with a year from 1 to 9999.
bool isCalendarDate(int year, int month, int day);
/// Days since 1970-01-01 of a calendar date (not checked).
std::int32_t dayNumber(int year, int month, int day);
/// The calendar date of a day number.
void civilFromDays(std::int32_t days, int& year, int& month, int& day);
/// 1 for 1 January, up to 365 or 366.
int dayOfYear(int year, int month, int day);

} // namespace sorrelby
