// The great-circle distance: known distances, and the exact bits of the selection's own formula.
#include "core/errors.h"
#include "core/great_circle.h"
#include "engine/field/station_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace sorrelby;

namespace {

// The selection's formula as it was written out in full: the shared one must give its bits, or a
// station at the limit would change sides.
double selectionFormula(double latitude1, double longitude1, double latitude2, double longitude2)
{
    double phi1 = latitude1 / 57.2958;
    double phi2 = latitude2 / 57.2958;
    double deltaLambda = longitude1 / 57.2958 - longitude2 / 57.2958;
    double c = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(deltaLambda);
    double distance = 0;
    if (!(c >= 1.0))
        distance = std::atan2(std::sqrt((1 + c) * (1 - c)), c) * 3963.1;
    return distance == 0 ? 0.001 : distance;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(GreatCircle, KnownDistances)
{
    struct Case {
        const char* name;
        double latitude1, longitude1, latitude2, longitude2;
        double miles;
    };
    const Case cases[] = {
        { "one degree north", 40, -100, 41, -100, 69.169 },
        { "half a degree north and east", 40, -100, 40.5, -99.5, 43.507 },
        { "one degree west", 40, -100, 40, -101, 52.986 },
        // The rounded degree makes 359 degrees of longitude no whole turn less one degree.
        { "across the date line", 0, 179.5, 0, -179.5, 69.178 },
        { "south of the equator", -33.9, 18.4, -34.9, 18.4, 69.169 },
        { "a quarter of the earth", 0, 0, 0, 90, 6225.2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto miles = greatCircleMiles(c.latitude1, c.longitude1, c.latitude2, c.longitude2);
        ASSERT_TRUE(miles);
        EXPECT_NEAR(*miles, c.miles, c.miles > 1000 ? 0.05 : 0.0005);
        EXPECT_EQ(*miles, *greatCircleMiles(c.latitude2, c.longitude2, c.latitude1, c.longitude1));
    }
    EXPECT_DOUBLE_EQ(milesPerDegree, 3963.1 / 57.2958);
}

TEST(GreatCircle, NeverZeroAndEmptyWhenNotComputable)
{
    EXPECT_EQ(greatCircleMiles(40, -100, 40, -100), coincidentMiles);
    EXPECT_EQ(coincidentMiles, 0.001);
    // So close that the cosine rounds to 1.
    EXPECT_EQ(greatCircleMiles(40, -100, 40, -100 + 1e-12), coincidentMiles);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(greatCircleMiles(nan, -100, 40, -100));
    EXPECT_FALSE(greatCircleMiles(40, -100, 40, nan));
    EXPECT_THROW(distanceInMile(nan, -100, 40, -100), SorrelbyError);
}

TEST(GreatCircle, BitIdenticalToTheSelectionFormula)
{
    // Fields and stations over the globe, near and far, in both orders; every one computable.
    int compared = 0;
    for (double latitude1 = -89.75; latitude1 < 90; latitude1 += 7.3)
        for (double longitude1 = -179.9; longitude1 < 180; longitude1 += 11.7)
            for (double latitude2 : { latitude1, latitude1 + 0.0137, latitude1 - 0.731, -latitude1 * 0.5 })
                for (double longitude2 : { longitude1, longitude1 + 0.0213, longitude1 - 1.09, 100.0 }) {
                    const double expected = selectionFormula(latitude1, longitude1, latitude2, longitude2);
                    const auto miles = greatCircleMiles(latitude1, longitude1, latitude2, longitude2);
                    ASSERT_TRUE(miles)
                        << latitude1 << ", " << longitude1 << " to " << latitude2 << ", " << longitude2;
                    ASSERT_TRUE(sameBits(*miles, expected))
                        << latitude1 << ", " << longitude1 << " to " << latitude2 << ", " << longitude2
                        << ": " << *miles << " against " << expected;
                    ASSERT_TRUE(
                        sameBits(distanceInMile(latitude1, longitude1, latitude2, longitude2), expected));
                    ++compared;
                }
    EXPECT_GT(compared, 10000);
}
