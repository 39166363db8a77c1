// The stations the field map takes: those that can lie within the limit wherever the circle reaches.
#include "engine/field/station_selection.h"
#include "run/field_map.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

using namespace sorrelby;

namespace {

/// The point `miles` from (latitude, longitude) on the bearing that takes it furthest east or west,
/// on the sphere distanceInMile measures.
std::pair<double, double> widestPoint(double latitude, double longitude, double miles)
{
    const double angle = miles / 3963.1, phi = latitude / 57.2958;
    std::pair<double, double> widest;
    double most = -1;
    for (int step = 0; step < 36000; ++step) {
        const double bearing = step * 2 * M_PI / 36000;
        const double phi2 = std::asin(
            std::sin(phi) * std::cos(angle) + std::cos(phi) * std::sin(angle) * std::cos(bearing));
        const double lambda = std::atan2(std::sin(bearing) * std::sin(angle) * std::cos(phi),
            std::cos(angle) - std::sin(phi) * std::sin(phi2));
        if (std::abs(lambda) > most) {
            most = std::abs(lambda);
            double east = longitude + lambda * 57.2958;
            east = east > 180 ? east - 360 : east < -180 ? east + 360 : east;
            widest = { phi2 * 57.2958, east };
        }
    }
    return widest;
}

std::string header(const std::pair<double, double>& at)
{
    // "." whatever the locale, as station files hold it.
    auto number = [](double value) {
        char text[32];
        return std::string(
            text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 9).ptr);
    };
    return crlf({ "X Lat= " + number(at.first) + " Long= " + number(-at.second) + " Elev= 250",
        "Month\tDay\tYear\tDOY\tTmax", "\t\t\t\toC", "1 1 2001 1 12.5" });
}

} // namespace

// The map takes only the stations that can lie within the limit to the run's selection: one just
// inside it, where the circle reaches furthest in longitude, is still chosen, and one just outside is not.
TEST(FieldMapStations, ChoosesAStationJustInsideTheLimitWhereverTheCircleReaches)
{
    struct Case {
        const char* name;
        double latitude, longitude, miles;
    };
    const Case cases[] = {
        { "mid-latitudes", 41.2, -83.6, 50 },
        { "far north", 68, 20, 120 },
        { "a circle holding the pole", 88.9, 0, 100 },
        { "across the date line", -12, 179.9, 40 },
        { "far south", -71, -60, 200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("weather/IN.TXT", header(widestPoint(c.latitude, c.longitude, c.miles * 0.999)));
        dir.write("weather/OUT.TXT", header(widestPoint(c.latitude, c.longitude, c.miles * 1.001)));
        FieldMapStations stations(dir.file("weather"), "", c.miles);
        const FieldChoice choice = stations.choose(c.latitude, c.longitude);
        ASSERT_EQ(choice.stations.size(), 1u);
        EXPECT_EQ(stations.stations()[choice.stations[0].station].name, "IN.TXT");
        // Across the date line the run's degree of the radian puts it a hundredth of a mile further.
        EXPECT_NEAR(choice.stations[0].distance, c.miles * 0.999, 0.02);
        EXPECT_EQ(choice.stations[0].weight, 1);
    }
}
