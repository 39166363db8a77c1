// The import's station selection: each criterion, and distances as the run measures them.
#include "import/selection.h"

#include "core/great_circle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorrelby;

TEST(Selection, EveryCriterionGivenMustHold)
{
    Selection circle;
    circle.latitude = 40;
    circle.longitude = -100;
    circle.distance = 50;
    Selection box;
    box.box = { 30, 170, 40, -170 }; // across the 180th meridian
    Selection fields;
    fields.fields = { { 40, -100 }, { 45, -90 } };
    fields.fieldReach = 50 + 30;
    Selection both = circle;
    both.ids = { "A", "B" };
    struct Case {
        const char* name;
        const Selection& selection;
        const char* id;
        double latitude, longitude;
        bool selected;
    };
    const Case cases[] = {
        { "nothing given takes every station", Selection {}, "Z", -89, 179, true },
        { "within the distance", circle, "Z", 40.5, -100, true },
        { "beyond it: 0.8 degrees of latitude are 55 miles", circle, "Z", 40.8, -100, false },
        { "inside a box that spans the meridian, west of it", box, "Z", 35, 175, true },
        { "inside it, east of the meridian", box, "Z", 35, -175, true },
        { "outside it", box, "Z", 35, 0, false },
        { "south of it", box, "Z", 29.9, 175, false },
        { "near the first field", fields, "Z", 41.1, -100, true }, // 76 miles
        { "near the second field", fields, "Z", 45, -91, true },
        { "beyond the reach of both", fields, "Z", 41.2, -100, false }, // 83 miles
        { "a listed id within the distance", both, "B", 40, -100, true },
        { "an id not listed", both, "C", 40, -100, false },
        { "a listed id too far", both, "A", 45, -100, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.selection.selects(c.id, c.latitude, c.longitude), c.selected);
    }
}

TEST(Selection, DistanceAsTheRunMeasuresIt)
{
    // The run's formula: 57.2958 degrees per radian, an earth of 3963.1 miles, and never 0.
    EXPECT_NEAR(*greatCircleMiles(40, -100, 41, -100), 3963.1 / 57.2958, 1e-6);
    EXPECT_DOUBLE_EQ(*greatCircleMiles(40, -100, 40, -100), 0.001);
    // A circle holds exactly the stations at or within its distance, as the run measures it.
    Selection circle;
    circle.latitude = 40;
    circle.longitude = -100;
    circle.distance = *greatCircleMiles(40, -100, 40.5, -99.5);
    EXPECT_TRUE(circle.selects("A", 40.5, -99.5));
    circle.distance = std::nextafter(circle.distance, 0.0);
    EXPECT_FALSE(circle.selects("A", 40.5, -99.5));
    // A station whose distance cannot be computed lies within no circle.
    EXPECT_FALSE(circle.selects("A", std::numeric_limits<double>::quiet_NaN(), -99.5));
}
