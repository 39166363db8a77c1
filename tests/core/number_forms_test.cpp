// Numbers to text and back: the fixed, whole and general forms, and whole and real tokens.
#include "core/number_forms.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

using namespace sorrelby;

// Compares the number writers and readers with worked tables, and with the standard library on
// large sets of random input. The writers differ in how they round: fixedForm takes halves away
// from zero, and wholeForm takes them to even. The readers accept a token only if all of it is a
// number in range; they return whether it was, and put the number in their second argument.
TEST(NumberForms, FixedFormRoundsHalvesAwayOnTheDecimalExpansion)
{
    struct Case {
        const char* name;
        double value;
        int decimals;
        const char* text;
    };
    // 12.25 is held exactly, so it is a true half and gives 12.3, where rounding to even would
    // give 12.2. 0.35 is held as 0.34999999999999997..., below the half, and gives 0.3. A negative
    // value keeps its sign even when it rounds to zero, and 999.96 carries into a fourth whole
    // digit.
    const Case cases[] = {
        { "exact half", 12.25, 1, "12.3" },
        { "half to whole", 2.5, 0, "3" },
        { "negative half", -2.5, 0, "-3" },
        { "stored just below half", 0.35, 1, "0.3" },
        { "stored below half, 2 decimals", 2.675, 2, "2.67" },
        { "18-digit expansion reaches the half", 0.015, 2, "0.02" },
        { "18-digit expansion reaches the half again", 0.045, 2, "0.05" },
        { "negative rounding to zero", -0.04, 1, "-0.0" },
        { "negative zero", -0.0, 1, "-0.0" },
        { "zero", 0.0, 1, "0.0" },
        { "distance 12.34", 12.34, 1, "12.3" },
        { "distance 12.36", 12.36, 1, "12.4" },
        { "humidity without decimal mark", 45.6, 0, "46" },
        { "padded decimals", 2, 3, "2.000" },
        { "carry into a new digit", 999.96, 1, "1000.0" },
        { "small value", 0.0004, 3, "0.000" },
        { "large value", 1e20, 1, "100000000000000000000.0" },
        { "negative large", -123456789.125, 2, "-123456789.13" },
        { "latitude", 40, 2, "40.00" },
        { "longitude", -100, 2, "-100.00" },
        { "elevation", 612.4, 0, "612" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixedForm(c.value, c.decimals), c.text);
    }
}

TEST(NumberForms, FixedFormAwayFromHalvesMatchesCorrectRounding)
{
    // Away from a half both rounding rules agree, so std::to_chars is the reference here; the
    // values span every digit count and decimal count the short and the long writers take.
    std::mt19937_64 random(1215);
    for (int i = 0; i < 300000; ++i) {
        int decimals = static_cast<int>(random() % 9);
        std::uint64_t mantissa = random() % (std::uint64_t(1) << (1 + random() % 50));
        // The division below leaves one digit more than is printed, so a last digit of 5 is the
        // half where the two rules may part. With 2 decimals, 1235 would be 1.235 and is passed
        // over, while 1236 is 1.236 and must give 1.24.
        if (mantissa % 10 == 5)
            continue; // a half, or nearly
        double value = static_cast<double>(mantissa) / std::pow(10.0, decimals + 1);
        if (random() % 2)
            value = -value;
        char expected[64];
        auto end
            = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed, decimals)
                  .ptr;
        ASSERT_EQ(fixedForm(value, decimals), std::string(expected, end)) << mantissa << " " << decimals;
    }
}

TEST(NumberForms, WholeFormTakesHalvesToEven)
{
    // 612.5 and 613.5 both go to the even neighbour, 612 and 614. Unlike fixedForm, a negative
    // value that rounds to zero loses its sign, and -2.5 gives -2 instead of -3.
    EXPECT_EQ(wholeForm(612.5), "612");
    EXPECT_EQ(wholeForm(613.5), "614");
    EXPECT_EQ(wholeForm(357), "357");
    EXPECT_EQ(wholeForm(-0.4), "0");
    EXPECT_EQ(wholeForm(-2.5), "-2");
    EXPECT_EQ(wholeForm(192.3), "192");
}

TEST(NumberForms, GeneralFormHasFifteenDigitsAndTheGivenMark)
{
    EXPECT_EQ(generalForm(40), "40");
    EXPECT_EQ(generalForm(40.25), "40.25");
    EXPECT_EQ(generalForm(-99.5), "-99.5");
    // The sum is held as 0.30000000000000004, and fifteen significant digits drop the tail. The
    // 18-digit number two lines down does not fit in fifteen digits, so it is rounded and written
    // with an exponent.
    EXPECT_EQ(generalForm(0.1 + 0.2), "0.3");
    EXPECT_EQ(generalForm(1e21), "1e+21");
    EXPECT_EQ(generalForm(123456789012345678.0), "1.23456789012346e+17");
    EXPECT_EQ(generalForm(-83.942, ","), "-83,942");
    EXPECT_EQ(generalForm(7, ","), "7");
}

TEST(NumberForms, WholeTokens)
{
    struct Case {
        const char* token;
        bool valid;
        int value;
    };
    // The accepted range is that of a 32-bit int, both ends included. The lowest value is written
    // as a subtraction because 2147483648 by itself does not fit in an int.
    const Case cases[] = {
        { "12", true, 12 },
        { "+12", true, 12 },
        { "-0", true, 0 },
        { "2147483647", true, 2147483647 },
        { "-2147483648", true, -2147483647 - 1 },
        { "2147483648", false, 0 },
        { "12.5", false, 0 },
        { "", false, 0 },
        { "-", false, 0 },
        { "1a", false, 0 },
        { "1,0", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        // No case expects -1, so a parser that accepted a token without storing its value would be
        // noticed.
        int value = -1;
        EXPECT_EQ(parseWhole(c.token, value), c.valid);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(NumberForms, RealTokens)
{
    struct Case {
        const char* token;
        bool valid;
        double value;
    };
    // One digit on either side of the dot is enough, but a lone dot is not, and an exponent needs
    // a digit of its own. Too small and too large are treated differently: "1e-400" is accepted as
    // 0 and "1e400" is refused.
    const Case cases[] = {
        { "5.", true, 5 },
        { ".5", true, 0.5 },
        { "1e3", true, 1000 },
        { "1E-3", true, 0.001 },
        { "+2", true, 2 },
        { "-96.65", true, -96.65 },
        { "1e-400", true, 0 },
        { "0.1", true, 0.1 },
        { ".", false, 0 },
        { "e5", false, 0 },
        { "1e", false, 0 },
        { "1e+", false, 0 },
        { "1,5", false, 0 },
        { "1e400", false, 0 },
        { "0x1p3", false, 0 },
        { "nan", false, 0 },
        { "inf", false, 0 },
        { "12.5.3", false, 0 },
        { "40.85,", false, 0 },
        { "--1", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        double value = -1;
        EXPECT_EQ(parseReal(c.token, value), c.valid);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
    double negativeZero = 1;
    // This is the largest finite double. The next token lies far enough above it to round past the
    // range, so it is refused.
    EXPECT_TRUE(parseReal("1.7976931348623157e308", negativeZero));
    EXPECT_FALSE(parseReal("1.7976931348623159e308", negativeZero));
    // The smallest positive double must not be flushed to zero.
    ASSERT_TRUE(parseReal("4.9e-324", negativeZero));
    EXPECT_GT(negativeZero, 0);
    ASSERT_TRUE(parseReal("-0.0", negativeZero));
    // -0.0 compares equal to 0.0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(fixedForm(negativeZero, 1), "-0.0");
}

TEST(NumberForms, RealTokensRoundCorrectly)
{
    // The short-number fast path must agree with the library's correctly rounded conversion.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // At most 19 digits, cut below to a length from 1 to 20, so both short and long numbers
        // come up.
        std::uint64_t digits = random() % 10000000000000000000ull;
        int length = static_cast<int>(random() % 20) + 1;
        std::string text = std::to_string(digits).substr(0, static_cast<std::size_t>(length));
        // The dot may fall at either end, giving ".12" or "12." as well as "1.2".
        std::size_t dot = random() % (text.size() + 1);
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(dot), '.');
        if (random() % 3 == 0) {
            char exponent[8];
            // Exponents run from -30 to 29, so no value can overflow and each token has to be
            // accepted.
            auto end
                = std::to_chars(exponent, exponent + sizeof exponent, static_cast<int>(random() % 60) - 30)
                      .ptr;
            text.push_back('e');
            text.append(exponent, end);
        }
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        double value = -1;
        ASSERT_TRUE(parseReal(text, value)) << text;
        // The match must be exact, since a result one bit away would mean wrong rounding.
        ASSERT_EQ(value, expected) << text;
    }
}
