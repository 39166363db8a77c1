// The map's geometry: the projection, zoom, fitting and the distance ring.
#include "engine/field/station_selection.h"
#include "plots/map_geometry.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <cmath>

using namespace sorrelby;

// Pixels count downwards, so a point further north has a smaller y. Distances east and west shrink
// with the cosine of the centre's latitude, not of the point's own.
TEST(MapProjection, PlacesPointsByMilesFromTheCentre)
{
    const MapProjection view({ 40, -100 }, 2, QPointF(300, 200));
    // 57.2958 is the number of degrees in a radian.
    const double cos40 = std::cos(40 / 57.2958);
    struct Case {
        const char* name;
        GeoPoint point;
        QPointF pixel;
    };
    // From -100 to 179 is 279 degrees going east, but only 81 going west. The projection takes the
    // shorter way, so the last point lies left of the centre, at 279 - 360 = -81 degrees.
    const Case cases[] = {
        { "the centre", { 40, -100 }, { 300, 200 } },
        { "a degree north", { 41, -100 }, { 300, 200 - 2 * milesPerDegree } },
        { "a degree west, scaled at the centre", { 40, -101 }, { 300 - 2 * milesPerDegree * cos40, 200 } },
        { "across the date line", { 40, 179 }, { 300 + 2 * milesPerDegree * cos40 * (279 - 360), 200 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF at = view.project(c.point);
        EXPECT_NEAR(at.x(), c.pixel.x(), 1e-9);
        EXPECT_NEAR(at.y(), c.pixel.y(), 1e-9);
        // The way back must bring the longitude into the usual range again: the point across the
        // date line returns as 179, not as -181.
        const GeoPoint back = view.unproject(at);
        EXPECT_NEAR(back.latitude, c.point.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.point.longitude, 1e-9);
    }
}

// The point under the cursor is read in the old view and projected in the new one, where it must
// fall on the same pixel. The factor multiplies the scale: 2 pixels per mile times 1.5 gives 3.
TEST(MapProjection, ZoomKeepsThePointUnderTheCursor)
{
    const MapProjection view({ 40, -100 }, 2, QPointF(300, 200));
    const QPointF cursor(120, 330);
    const GeoPoint under = view.unproject(cursor);
    const MapProjection zoomed = view.zoomed(cursor, 1.5);
    EXPECT_NEAR(zoomed.project(under).x(), cursor.x(), 1e-9);
    EXPECT_NEAR(zoomed.project(under).y(), cursor.y(), 1e-9);
    EXPECT_DOUBLE_EQ(zoomed.pixelsPerMile(), 3);
}

TEST(MapProjection, FittingShowsEveryPoint)
{
    const std::vector<GeoPoint> points = { { 39.1, -84.5 }, { 41.5, -81.7 }, { 40.0, -83.0 } };
    const QSizeF size(800, 600);
    const MapProjection view = MapProjection::fitting(points, size);
    for (const auto& p : points) {
        const QPointF at = view.project(p);
        EXPECT_TRUE(QRectF(QPointF(0, 0), size).contains(at)) << at.x() << ", " << at.y();
    }
}

// The ring is measured with distanceInMile(), from the station selection's header, so that the
// circle drawn and the stations chosen agree about the limit. The centres lie in both hemispheres,
// one of them far north, where a degree of longitude is short.
TEST(DistanceRing, EveryPointLiesAtTheLimitAsTheRunMeasuresIt)
{
    for (GeoPoint centre : { GeoPoint { 40, -100 }, GeoPoint { 62.5, 25 }, GeoPoint { -33.9, 151.2 } })
        for (double miles : { 1.0, 50.0, 250.0 }) {
            SCOPED_TRACE(std::to_string(centre.latitude) + " " + std::to_string(miles));
            const auto ring = distanceRing(centre, miles);
            ASSERT_EQ(ring.size(), 180u);
            // The tolerance grows with the limit: at 50 miles it is 0.00005 of a mile.
            for (const auto& p : ring)
                EXPECT_NEAR(distanceInMile(centre.latitude, centre.longitude, p.latitude, p.longitude), miles,
                    miles * 1e-6);
        }
}

TEST(DistanceRing, AtTheCentreLatitudeItsRadiusIsTheLimitInPixels)
{
    const MapProjection view({ 40, -100 }, 3, QPointF(300, 300));
    const auto ring = distanceRing({ 40, -100 }, 50);
    // Each extreme starts far beyond the other side, so the first point replaces all four. North
    // is the smallest y, as pixels count downwards.
    double west = 1e9, east = -1e9, north = 1e9, south = -1e9;
    for (const auto& p : ring) {
        const QPointF at = view.project(p);
        west = std::min(west, at.x());
        east = std::max(east, at.x());
        north = std::min(north, at.y());
        south = std::max(south, at.y());
    }
    // 150 pixels each way; the east-west span a little wider where the ring reaches north.
    EXPECT_NEAR(300 - north, 150, 0.01);
    EXPECT_NEAR(south - 300, 150, 0.01);
    EXPECT_NEAR(east - 300, 150, 1.5);
    EXPECT_NEAR(300 - west, 150, 1.5);
}

// A corner counts as on the edge, as does a point between two corners.
TEST(TrianglePlace, InsideOnAnEdgeAndOutside)
{
    // Two stations on the 40th parallel and one north of their middle.
    const std::array<GeoPoint, 3> triangle
        = { GeoPoint { 40, -100 }, GeoPoint { 40, -99 }, GeoPoint { 41, -99.5 } };
    // Three stations in a line enclose no area. Every point of the endless line through them, also
    // one beyond its ends, gives zero in a test of which side it lies on, so the ends have to be
    // checked as well.
    const std::array<GeoPoint, 3> flat
        = { GeoPoint { 40, -100 }, GeoPoint { 40, -99.5 }, GeoPoint { 40, -99 } };
    struct Case {
        const char* name;
        GeoPoint field;
        std::array<GeoPoint, 3> corners;
        TrianglePlace place;
    };
    const Case cases[] = {
        { "inside", { 40.3, -99.5 }, triangle, TrianglePlace::inside },
        { "on the southern edge between two stations", { 40, -99.5 }, triangle, TrianglePlace::onEdge },
        { "at a station", { 41, -99.5 }, triangle, TrianglePlace::onEdge },
        { "just south of the southern edge", { 39.99, -99.5 }, triangle, TrianglePlace::outside },
        { "beside the triangle, level with it", { 40.5, -98.5 }, triangle, TrianglePlace::outside },
        { "on the line of a flat triangle", { 40, -99.7 }, flat, TrianglePlace::onEdge },
        { "on that line beyond its ends", { 40, -98 }, flat, TrianglePlace::outside },
        { "off a flat triangle", { 40.2, -99.5 }, flat, TrianglePlace::outside },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trianglePlace(c.field, c.corners), c.place);
    }
}

// The field at 39.8 comes up three times, with three, two and no stations, and gets a different
// mark each time. The mark therefore depends on the choice as well as on the place.
TEST(FieldMark, MarksAFieldOutsideItsStationsAndOneWithoutStations)
{
    const std::vector<MapStation> stations = {
        { "A.TXT", 40, -100, false },
        { "B.TXT", 40, -99, false },
        { "C.TXT", 41, -99.5, false },
    };
    // Builds a choice from indices into stations above, each 10 miles away and of equal weight:
    // three indices give 1/3 each. With no index the loop does not run, so nothing is divided by
    // zero.
    auto chosen = [](std::vector<std::size_t> indices) {
        FieldChoice choice;
        for (auto i : indices)
            choice.stations.push_back({ i, 10, 1.0 / static_cast<double>(indices.size()) });
        return choice;
    };
    struct Case {
        const char* name;
        GeoPoint field;
        FieldChoice choice;
        FieldMark mark;
    };
    const Case cases[] = {
        { "inside its three stations", { 40.3, -99.5 }, chosen({ 0, 1, 2 }), FieldMark::none },
        { "on an edge of its three stations", { 40, -99.5 }, chosen({ 0, 1, 2 }), FieldMark::none },
        { "outside its three stations", { 39.8, -99.5 }, chosen({ 0, 1, 2 }), FieldMark::extrapolated },
        { "two stations make no triangle", { 39.8, -99.5 }, chosen({ 0, 1 }), FieldMark::none },
        { "no station in range", { 39.8, -99.5 }, chosen({}), FieldMark::noStation },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fieldMark(c.field, c.choice, stations), c.mark);
    }
}
