// The estimates of missing columns against the published worked examples.
#include "import/estimates.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorrelby;

namespace {

// The day of FAO-56 Example 18 (Uccle, Brussels, 6 July): the worked inputs and results.
constexpr double exampleTmax = 21.5, exampleTmin = 12.3;
constexpr double exampleSolar = 22.07, exampleClearSky = 30.90, exampleVapour = 1.409;
constexpr double exampleWind = 2.078, exampleElevation = 100;

} // namespace

TEST(Estimates, WorkedValuesOfThePublishedExamples)
{
    struct Case {
        const char* name;
        double value;
        double expected;
        double tolerance; // half a unit of the last digit printed in the example
    };
    const Case cases[] = {
        { "FAO-56 ex. 3: e0 at 24.5 C", saturationVapourPressure(24.5), 3.075, 0.0005 },
        { "FAO-56 ex. 3: e0 at 15 C", saturationVapourPressure(15), 1.705, 0.0005 },
        { "FAO-56 ex. 5: ea from RHmean 68 % at 25 and 18 C", vapourPressureFromHumidity(25, 18, 68), 1.78,
            0.005 },
        { "FAO-56 ex. 8: Ra at 20 S on 3 September", extraterrestrialRadiation(-20, 246), 32.2, 0.05 },
        { "FAO-56 ex. 18: Ra at 50 48' N on 6 July", extraterrestrialRadiation(50.8, 187), 41.09, 0.005 },
        { "FAO-56 ex. 18: Rso at 100 m", clearSkyRadiation(41.09, 100), 30.90, 0.005 },
        { "FAO-56 ex. 15: Rs from a 11.8 C range at 45 43' N in mid July",
            hargreavesRadiation(26.6, 14.8, extraterrestrialRadiation(45.72, 196), 1e9, 0.16), 22.3, 0.1 },
        { "FAO-56 ex. 14: 3.2 m/s at 10 m to 2 m", windAtTwoMetres(3.2, 10), 2.4, 0.05 },
        { "FAO-56 ex. 18: Rn",
            netRadiation(exampleTmax, exampleTmin, exampleSolar, exampleClearSky, exampleVapour), 13.28,
            0.005 },
        { "FAO-56 ex. 18: ETo with the short-crop constants",
            standardizedReferenceEt({ exampleTmax, exampleTmin, exampleSolar, exampleClearSky, exampleVapour,
                                        exampleWind, exampleElevation },
                900, 0.34),
            3.9, 0.05 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.value, c.expected, c.tolerance);
    }
}

TEST(Estimates, RadiationStaysBetweenZeroAndClearSky)
{
    const double ra = extraterrestrialRadiation(40, 180);
    const double clearSky = clearSkyRadiation(ra, 300);
    // A desert day's range would give more than the sky lets through; a range below 0 (a bad
    // record) gives nothing rather than a root of a negative number.
    EXPECT_DOUBLE_EQ(hargreavesRadiation(45, 5, ra, clearSky, 0.16), clearSky);
    EXPECT_DOUBLE_EQ(hargreavesRadiation(10, 12, ra, clearSky, 0.16), 0.0);
    // Polar night and polar day: no sunrise gives 0, no sunset a finite value.
    EXPECT_DOUBLE_EQ(extraterrestrialRadiation(80, 355), 0.0);
    EXPECT_GT(extraterrestrialRadiation(80, 172), 40.0);
}

TEST(Estimates, HumidityWithTheDewPointAtTheMinimum)
{
    // The mean of 100 % at Tmin and 100 e0(Tmin) / e0(Tmax) at Tmax (FAO-56 ex. 3's pressures).
    EXPECT_NEAR(humidityFromMinimum(24.5, 15), (100 + 100 * 1.705 / 3.075) / 2, 0.01);
    // Tmax below Tmin in a record never gives more than 100 %.
    EXPECT_DOUBLE_EQ(humidityFromMinimum(10, 12), 100.0);
}

TEST(Estimates, TallReferenceIsNeverNegative)
{
    // A cold, humid, dark day: the long-wave loss outweighs the sun.
    ReferenceDay day { -5, -15, 0.5, 5, saturationVapourPressure(-15), 0.5, 0 };
    EXPECT_GE(tallReferenceEt(day), 0.0);
}
