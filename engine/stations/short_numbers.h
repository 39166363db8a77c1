// Parsing the usual short number tokens of day lines in place, without a division.
#pragma once

#include <cstdint>

namespace sorrelby {

// The day loops read numbers by the million: the usual tokens are parsed in place, inline.

namespace detail {
// The quotients of short mantissas by 10, 100 and 1000, divided once at compile time (correctly
// rounded like the run-time division) so the day loops need no division for the usual values.
struct ShortQuotientTable {
    static constexpr int decimals = 3;
    static constexpr int count = 4096;
    double values[decimals][count];
};
constexpr ShortQuotientTable makeShortQuotients()
{
    ShortQuotientTable table {};
    double power = 1;
    for (int d = 0; d < ShortQuotientTable::decimals; ++d) {
        power *= 10;
        for (int m = 0; m < ShortQuotientTable::count; ++m)
            table.values[d][m] = m / power;
    }
    return table;
}
inline constexpr ShortQuotientTable shortQuotients = makeShortQuotients();

/// mantissa / 10^fractionDigits, correctly rounded, for a mantissa of at most 15 digits.
inline double shortDecimal(std::uint64_t mantissa, int fractionDigits)
{
    static constexpr double powers[]
        = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
    if (fractionDigits > 0 && fractionDigits <= shortQuotients.decimals
        && mantissa < static_cast<std::uint64_t>(shortQuotients.count))
        return shortQuotients.values[fractionDigits - 1][mantissa];
    return static_cast<double>(mantissa) / powers[fractionDigits];
}

/// The usual whole-number token at p: a sign and up to nine digits, ended by a character below
/// code 33 before end. Moves p past it; false (p unspecified) for anything else. Without
/// checkEnd the caller knows such a character stands before end (a line's "\n"), and the scan
/// leaves out the bounds checks.
template <bool checkEnd = true> inline bool parseShortWhole(const char*& p, const char* end, int& value)
{
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const char* digits = p;
    int result = 0;
    while ((!checkEnd || p < end) && *p >= '0' && *p <= '9' && p - digits < 9)
        result = result * 10 + (*p++ - '0');
    if (p == digits || (checkEnd && p >= end) || static_cast<unsigned char>(*p) >= 33)
        return false;
    value = negative ? -result : result;
    return true;
}

/// The usual real token at p: up to 15 digits with an optional fraction, no exponent, ended by a
/// character below code 33 before end. Mantissa and power of ten are exact, so the one division
/// (or table entry) rounds correctly. Moves p past it; false for anything else. checkEnd as for
/// parseShortWhole.
template <bool checkEnd = true> inline bool parseShortReal(const char*& p, const char* end, double& value)
{
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    while ((!checkEnd || p < end) && *p >= '0' && *p <= '9') {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        ++digits;
    }
    if ((!checkEnd || p < end) && *p == '.') {
        ++p;
        while ((!checkEnd || p < end) && *p >= '0' && *p <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
            ++digits;
            ++fractionDigits;
        }
    }
    if (digits == 0 || digits > 15 || (checkEnd && p >= end) || static_cast<unsigned char>(*p) >= 33)
        return false;
    double result = shortDecimal(mantissa, fractionDigits);
    value = negative ? -result : result;
    return true;
}

} // namespace detail

} // namespace sorrelby
