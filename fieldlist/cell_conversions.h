// Turning cell texts into numbers, dates and Booleans, and serial day numbers into dates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorrelby {

/// Reads text as a number in the system's number format: decimalMark as the decimal separator
/// (a "." is then no separator), optional sign and exponent, spaces around it allowed.
bool readNumberText(std::string_view text, std::string_view decimalMark, double& value);

/// Reads a date in the form YYYY-MM-DD (a real calendar day) as days since 1970-01-01.
bool readIsoDate(std::string_view text, std::int32_t& day);

/// Reads a Boolean: TRUE or FALSE in any letter case, or a number (0 is false, any other true).
bool readBooleanText(std::string_view text, std::string_view decimalMark, bool& value);

/// YYYY-MM-DD with a four-digit year.
std::string isoDate(int year, int month, int day);

/// Calendar day (days since 1970-01-01) of a serial day number in the 1900 or 1904 date system;
/// false when the serial is no day from year 1 to 9999. The 1900 system's 29 February 1900,
/// which never was, is taken as 28 February.
bool serialToDay(double serial, bool date1904, std::int32_t& day);

/// Serial day number of a calendar day (and fraction of a day) in the given date system.
double dayToSerial(std::int32_t day, double fraction, bool date1904);

} // namespace sorrelby
