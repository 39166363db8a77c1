// Writing numbers in fixed, general and whole form, rounded as the files need, and parsing tokens.
#include "core/number_forms.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace sorrelby {

namespace {

constexpr double powersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11 };

constexpr std::uint64_t wholePowersOfTen[20] = { 1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL,
    1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
    10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
    1000000000000000000ULL, 10000000000000000000ULL };

char* writeDigits(char* out, bool negative, std::uint64_t value, int decimals)
{
    // The digits go straight to their places, right to left: copying out a text built a byte at
    // a time would make the processor wait on reading back bytes it has only just written.
    int digits = 1;
    while (digits < 20 && value >= wholePowersOfTen[digits])
        ++digits;
    const int wholeDigits = digits > decimals ? digits - decimals : 1;
    char* const end = out + (negative ? 1 : 0) + wholeDigits + (decimals > 0 ? decimals + 1 : 0);
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (negative)
        *--p = '-';
    return end;
}

// The exact rule: expand to 18 significant digits (17 decimals below 10), then cut after the
// wanted decimal, rounding half up on the digit string.
void appendFixedSlow(std::string& out, double magnitude, int decimals)
{
    char buffer[400];
    std::string whole;
    std::string fraction;
    if (magnitude < 10) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 17);
        std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
        auto dot = text.find('.');
        whole = text.substr(0, dot);
        fraction = text.substr(dot + 1);
    } else {
        auto result
            = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17);
        std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
        auto e = text.find('e');
        std::string mantissa;
        mantissa += text[0];
        mantissa += text.substr(2, e - 2);
        int exponent = 0;
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
        std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (intDigits >= mantissa.size()) {
            whole = mantissa + std::string(intDigits - mantissa.size(), '0');
        } else {
            whole = mantissa.substr(0, intDigits);
            fraction = mantissa.substr(intDigits);
        }
    }
    if (fraction.size() < static_cast<std::size_t>(decimals) + 1)
        fraction.append(static_cast<std::size_t>(decimals) + 1 - fraction.size(), '0');
    std::string kept = whole + fraction.substr(0, static_cast<std::size_t>(decimals));
    if (fraction[static_cast<std::size_t>(decimals)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    std::size_t wholeCount = kept.size() - static_cast<std::size_t>(decimals);
    out.append(kept, 0, wholeCount);
    if (decimals > 0) {
        out += '.';
        out.append(kept, wholeCount, std::string::npos);
    }
}

} // namespace

std::string generalForm(double value, std::string_view decimalMark)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    auto dot = text.find('.');
    if (dot != std::string::npos && decimalMark != ".")
        text.replace(dot, 1, decimalMark);
    return text;
}

char* writeFixed(char* out, double value, int decimals)
{
    static constexpr double fastLimits[]
        = { 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7, 1e6, 1e5, 1e4 };
    bool negative = std::signbit(value);
    double magnitude = std::fabs(value);
    if (decimals < 0)
        decimals = 0;
    if (decimals < 12 && magnitude < fastLimits[decimals]) {
        // Fast path: away from a half, the scaled value decides the digits on its own. The margin
        // covers the product's rounding and the 18-digit expansion.
        double scaled = magnitude * powersOfTen[decimals];
        auto lower = static_cast<std::uint64_t>(scaled); // below 1e15, so exact and the floor
        double rest = scaled - static_cast<double>(lower);
        double margin = scaled * 1e-15 + 1e-13;
        if (std::fabs(rest - 0.5) > margin)
            return writeDigits(out, negative, lower + (rest > 0.5 ? 1 : 0), decimals);
    }
    std::string text;
    if (negative)
        text += '-';
    if (!std::isfinite(magnitude))
        text += std::isnan(magnitude) ? "nan" : "inf";
    else
        appendFixedSlow(text, magnitude, decimals);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

void appendFixed(std::string& out, double value, int decimals)
{
    char text[fixedFormMaxLength];
    out.append(text, static_cast<std::size_t>(writeFixed(text, value, decimals) - text));
}

std::string fixedForm(double value, int decimals)
{
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

char* writeWhole(char* out, long long value) { return std::to_chars(out, out + 24, value).ptr; }

void appendWhole(std::string& out, long long value)
{
    char text[24];
    out.append(text, static_cast<std::size_t>(writeWhole(text, value) - text));
}

std::string wholeForm(double value)
{
    double rounded = std::nearbyint(value); // the default rounding mode takes halves to even
    if (std::fabs(rounded) < 9.0e18)
        return std::to_string(static_cast<long long>(rounded));
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

bool parseWhole(std::string_view token, int& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    if (i == token.size())
        return false;
    std::int64_t magnitude = 0;
    for (; i < token.size(); ++i) {
        char c = token[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            return false;
    }
    if (!negative && magnitude > 2147483647LL)
        return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

namespace {

/// A real's token read apart: its first 19 significant digits as a whole number, and the power of
/// ten that scales them.
struct DecimalDigits {
    std::uint64_t mantissa = 0;
    int significantDigits = 0; // digits from the first non-zero one on
    long long decimalExponent = 0;
};

/// Reads digits, an optional "." with digits, and an optional exponent from p to end into digits;
/// false when there is no digit before the exponent, an exponent without digits, or anything after.
bool scanDecimal(const char* p, const char* const end, DecimalDigits& digits)
{
    int droppedDigits = 0; // integer digits past 19 significant ones, not in the mantissa
    int count = 0;
    int fractionDigits = 0;
    auto takeDigit = [&](char c, bool inFraction) {
        ++count;
        if (c != '0' || digits.significantDigits > 0) {
            if (digits.significantDigits < 19) {
                digits.mantissa = digits.mantissa * 10 + static_cast<unsigned>(c - '0');
                if (inFraction)
                    ++fractionDigits;
            } else if (!inFraction) {
                ++droppedDigits;
            }
            ++digits.significantDigits;
        } else if (inFraction) {
            ++fractionDigits; // leading zeros of the fraction still shift the value
        }
    };
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        takeDigit(*p, false);
    if (p < end && *p == '.') {
        ++p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            takeDigit(*p, true);
    }
    if (count == 0)
        return false;
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        const char* exponentStart = p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
        if (p == exponentStart)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    digits.decimalExponent = exponent - fractionDigits + droppedDigits;
    return p == end;
}

/// The value of the scanned number [text, end), correctly rounded; 0 when it is too small for a
/// double, and false when it is too large or no finite number.
bool decimalValue(const DecimalDigits& digits, const char* text, const char* end, double& parsed)
{
    parsed = 0;
    const long long decimalExponent = digits.decimalExponent;
    if (digits.mantissa == 0) {
        parsed = 0;
    } else if (digits.significantDigits <= 15 && decimalExponent >= -22 && decimalExponent <= 22) {
        // Both operands are exact, so one rounding gives the correctly rounded value.
        static constexpr double exact[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
        double m = static_cast<double>(digits.mantissa);
        parsed = decimalExponent < 0 ? m / exact[-decimalExponent] : m * exact[decimalExponent];
    } else {
        auto result = std::from_chars(text, end, parsed);
        if (result.ec == std::errc::result_out_of_range) {
            // Too small for a double is zero; too large is no number.
            const int significantDigits = digits.significantDigits;
            long long magnitude
                = significantDigits + decimalExponent - (significantDigits > 19 ? significantDigits - 19 : 0);
            if (magnitude > 0)
                return false;
            parsed = 0;
        } else if (result.ec != std::errc() || result.ptr != end) {
            return false;
        }
    }
    return std::isfinite(parsed);
}

} // namespace

bool parseReal(std::string_view token, double& value)
{
    const char* p = token.data();
    const char* const end = p + token.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    DecimalDigits digits;
    double parsed = 0;
    if (!scanDecimal(p, end, digits) || !decimalValue(digits, p, end, parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace sorrelby
