// Numbers as the files write and read them: general, fixed and whole forms, and their parsing.
#pragma once

#include <string>
#include <string_view>

namespace sorrelby {

/// Shortest text with at most 15 significant digits, no trailing zeros (C's "%.15g" shape),
/// with the given decimal mark: 40 gives "40", -99.5 gives "-99.5".
std::string generalForm(double value, std::string_view decimalMark = ".");

/// Exactly `decimals` digits after a "." (none when 0), halves away from zero as decided on the
/// value's 18-significant-digit expansion; a "-" for every negative value, -0.04 giving "-0.0".
std::string fixedForm(double value, int decimals);
/// Appends the fixed form to out.
void appendFixed(std::string& out, double value, int decimals);
/// Room a fixed form with up to 11 decimals may take: the digits of any double and its sign.
constexpr std::size_t fixedFormMaxLength = 340;
/// Writes the fixed form at out (room for fixedFormMaxLength characters); returns its end. The
/// hot path of the day loops, which build a whole line before appending it.
char* writeFixed(char* out, double value, int decimals);

/// Appends a whole number in plain decimal digits.
void appendWhole(std::string& out, long long value);
/// Writes a whole number at out (room for 24 characters); returns its end.
char* writeWhole(char* out, long long value);

/// Nearest whole number, halves to even, as a plain integer.
std::string wholeForm(double value);

/// Parses a whole-number token: optional sign and digits within the 32-bit signed range.
bool parseWhole(std::string_view token, int& value);
/// Parses a real-number token: optional sign, digits with an optional "." and fraction ("5." and
/// ".5" included), optional exponent; false for anything else or a value too large for a double.
bool parseReal(std::string_view token, double& value);

} // namespace sorrelby
