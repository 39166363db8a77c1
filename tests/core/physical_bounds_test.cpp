// The physical bounds of a day's values: the solar radiation's bound by place and day.
#include "core/physical_bounds.h"

#include <gtest/gtest.h>

using namespace sorrelby;

TEST(PhysicalBounds, BoundsOfTheSolarRadiationFollowThePlaceAndDay)
{
    // FAO-56 example 8: Ra 32.2 MJ/m2 at 20 S on 3 September; the bound leaves 5 % and 0.5.
    EXPECT_NEAR(solarRadiationRange(-20, 246).highest, 32.2 * 1.05 + 0.5, 0.06);
    // The polar night: nothing but the allowance.
    EXPECT_DOUBLE_EQ(solarRadiationRange(80, 355).highest, 0.5);
    EXPECT_DOUBLE_EQ(dailyValueRange(0, 0, 1).highest, 56.7);
    EXPECT_DOUBLE_EQ(dailyValueRange(6, 0, 1).highest, 1825);
}
