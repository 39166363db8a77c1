// The input rules: the distance limit and coordinates as every front end judges them.
#include "core/input_rules.h"

#include <gtest/gtest.h>

using namespace sorrelby;

// Checks the rules that turn typed text into a distance or a coordinate, and the words that report
// a refused value. Each reader returns a result holding a fault and a value, which counts as true
// only when there is no fault. A number that breaks a limit is still returned beside its fault,
// while a text that is no number promises no value.
TEST(InputRules, DistanceIsAWholeNumberOfMilesAboveZero)
{
    struct Case {
        const char* text;
        InputFault fault;
        int miles;
    };
    // The whole text must be the number, so a leading space or a decimal part is refused.
    // 2147483648 is one more than a 32-bit int holds, and counts as no number rather than as a
    // number out of range.
    const Case cases[] = {
        { "50", InputFault::none, 50 },
        { "+12", InputFault::none, 12 },
        { "1", InputFault::none, 1 },
        { "0", InputFault::notAboveZero, 0 },
        { "-7", InputFault::notAboveZero, -7 },
        { "fifty", InputFault::notANumber, 0 },
        { "", InputFault::notANumber, 0 },
        { "12.5", InputFault::notANumber, 0 },
        { " 50", InputFault::notANumber, 0 },
        { "2147483648", InputFault::notANumber, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto distance = readDistance(c.text);
        EXPECT_EQ(distance.fault, c.fault);
        EXPECT_EQ(static_cast<bool>(distance), c.fault == InputFault::none);
        // For "-7" the fault is notAboveZero and the value is still -7, so it is compared too.
        if (c.fault != InputFault::notANumber) {
            EXPECT_EQ(distance.value, c.miles);
        }
    }
}

TEST(InputRules, AValueFaultNamesItsInputAndWhatItTakes)
{
    struct Case {
        const char* input;
        const char* value;
        const char* wanted;
        const char* words;
    };
    // The "4O" case ends in a capital letter O, not a zero. An empty value still shows its quotes,
    // so the reader can see that nothing was given.
    const Case cases[] = {
        { "--distance", "0", distanceWanted, "--distance \"0\": give a whole number of miles above 0" },
        { "--distance", "12.5", distanceWanted, "--distance \"12.5\": give a whole number of miles above 0" },
        { "--distance", "", distanceWanted, "--distance \"\": give a whole number of miles above 0" },
        { "--lat", "4O", latitudeWanted, "--lat \"4O\": give a latitude from -90 to 90" },
        { "--lon", "-181", longitudeWanted, "--lon \"-181\": give a longitude from -180 to 180" },
        // A text is shown, never acted on, by the terminal that shows the message.
        { "--distance", "5\x1b[2J", distanceWanted,
            "--distance \"5\\x1b[2J\": give a whole number of miles above 0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valueFaultText(c.input, c.value, c.wanted), c.words);
    }
}

TEST(InputRules, CoordinatesLieOnTheEarth)
{
    struct Case {
        const char* name;
        // Both readers have this signature, so one table can drive the two of them.
        RuleResult<double> (*rule)(std::string_view, std::string_view);
        const char* text;
        const char* decimalMark;
        InputFault fault;
        double value;
    };
    // The limits themselves are allowed: -90 and 180 pass, and 90.0001 does not. The given decimal
    // mark replaces the dot instead of joining it, so "40,25" is 40.25 with a comma as the mark
    // and no number with a dot. "1e999" overflows a double, which makes it notANumber, not
    // outOfRange.
    const Case cases[] = {
        { "latitude at the pole", readLatitude, "-90", ".", InputFault::none, -90 },
        { "latitude beyond the pole", readLatitude, "90.0001", ".", InputFault::outOfRange, 90.0001 },
        { "latitude with an exponent", readLatitude, "4e1", ".", InputFault::none, 40 },
        { "latitude that is no number", readLatitude, "north", ".", InputFault::notANumber, 0 },
        { "latitude too large for a double", readLatitude, "1e999", ".", InputFault::notANumber, 0 },
        { "latitude with the regional mark", readLatitude, "40,25", ",", InputFault::none, 40.25 },
        { "latitude with a dot where the mark is a comma", readLatitude, "40.25", ",", InputFault::notANumber,
            0 },
        { "latitude with a comma where the mark is a dot", readLatitude, "40,25", ".", InputFault::notANumber,
            0 },
        { "longitude at the date line", readLongitude, "180", ".", InputFault::none, 180 },
        { "longitude beyond the date line", readLongitude, "-180.5", ".", InputFault::outOfRange, -180.5 },
        { "longitude a latitude could not be", readLongitude, "-99.5", ".", InputFault::none, -99.5 },
        { "longitude that is no number", readLongitude, "nan", ".", InputFault::notANumber, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto coordinate = c.rule(c.text, c.decimalMark);
        EXPECT_EQ(coordinate.fault, c.fault);
        // A coordinate out of range keeps its value, here 90.0001 and -180.5. For notANumber the
        // value in the table is only a filler.
        if (c.fault != InputFault::notANumber) {
            EXPECT_EQ(coordinate.value, c.value);
        }
    }
}
