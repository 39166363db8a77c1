// The map's projection fitted, zoomed and panned; distance rings, a field's mark, round steps.
#include "plots/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorrelby {

namespace {

double wrapped(double longitude)
{
    while (longitude > 180)
        longitude -= 360;
    while (longitude < -180)
        longitude += 360;
    return longitude;
}

/// The narrowest run of longitudes, going east from the first to the second (which may pass 180),
/// that holds every point: all round the circle but its widest gap between two neighbours. Points
/// on both sides of the date line so lie side by side, as a run measures their distance.
std::pair<double, double> longitudeSpan(const std::vector<GeoPoint>& points)
{
    std::vector<double> longitudes;
    for (const auto& p : points)
        longitudes.push_back(wrapped(p.longitude));
    std::sort(longitudes.begin(), longitudes.end());
    double west = longitudes.front();
    double east = longitudes.back();
    double widestGap = west + 360 - east;
    for (std::size_t i = 0; i + 1 < longitudes.size(); ++i)
        if (longitudes[i + 1] - longitudes[i] > widestGap) {
            widestGap = longitudes[i + 1] - longitudes[i];
            west = longitudes[i + 1];
            east = longitudes[i] + 360;
        }
    return { west, east };
}

} // namespace

MapProjection::MapProjection(GeoPoint centre, double pixelsPerMile, QPointF centrePixel)
    : m_centre(centre)
    , m_pixelsPerMile(pixelsPerMile)
    , m_cosCentre(std::max(std::cos(centre.latitude / degreesPerRadian), 0.01))
    , m_centrePixel(centrePixel)
{
}

MapProjection MapProjection::fitting(const std::vector<GeoPoint>& points, QSizeF size)
{
    const QPointF middle(size.width() / 2, size.height() / 2);
    if (points.empty())
        return MapProjection({ 0, 0 }, std::min(size.width(), size.height()) / 200, middle);
    double south = 90, north = -90;
    for (const auto& p : points) {
        south = std::min(south, p.latitude);
        north = std::max(north, p.latitude);
    }
    const auto [west, east] = longitudeSpan(points);
    GeoPoint centre { (south + north) / 2, wrapped((west + east) / 2) };
    const double cosCentre = std::max(std::cos(centre.latitude / degreesPerRadian), 0.01);
    const double wide = std::max((east - west) * cosCentre * milesPerDegree, 1e-6);
    const double high = std::max((north - south) * milesPerDegree, 1e-6);
    // A tenth of the size as margin, and no closer than 200 miles across for a lone point.
    double pixelsPerMile = std::min(size.width() * 0.9 / wide, size.height() * 0.9 / high);
    pixelsPerMile = std::min(pixelsPerMile, std::min(size.width(), size.height()) / 200);
    return MapProjection(centre, pixelsPerMile, middle);
}

QPointF MapProjection::project(GeoPoint point) const
{
    const double east = wrapped(point.longitude - m_centre.longitude) * m_cosCentre * milesPerDegree;
    const double north = (point.latitude - m_centre.latitude) * milesPerDegree;
    return { m_centrePixel.x() + east * m_pixelsPerMile, m_centrePixel.y() - north * m_pixelsPerMile };
}

GeoPoint MapProjection::unproject(QPointF pixel) const
{
    const double east = (pixel.x() - m_centrePixel.x()) / m_pixelsPerMile;
    const double north = (m_centrePixel.y() - pixel.y()) / m_pixelsPerMile;
    return { m_centre.latitude + north / milesPerDegree,
        wrapped(m_centre.longitude + east / (m_cosCentre * milesPerDegree)) };
}

MapProjection MapProjection::zoomed(QPointF pixel, double factor) const
{
    MapProjection view = *this;
    view.m_pixelsPerMile = m_pixelsPerMile * factor;
    view.m_centrePixel = pixel + (m_centrePixel - pixel) * factor;
    return view;
}

MapProjection MapProjection::panned(QPointF delta) const
{
    MapProjection view = *this;
    view.m_centrePixel += delta;
    return view;
}

TrianglePlace trianglePlace(GeoPoint field, const std::array<GeoPoint, 3>& corners)
{
    const double cosField = std::cos(field.latitude / degreesPerRadian);
    std::array<QPointF, 3> p;
    for (std::size_t i = 0; i < 3; ++i)
        p[i] = { wrapped(corners[i].longitude - field.longitude) * cosField * milesPerDegree,
            (corners[i].latitude - field.latitude) * milesPerDegree };
    // The field is the origin: its side of each edge is the sign of the edge's cross product with it.
    // Within a thousandth of a mile of an edge counts as on it, so that coordinates typed to a few
    // decimals between two stations are not split by rounding.
    constexpr double onEdgeMiles = 1e-3;
    bool positive = false, negative = false, edge = false;
    for (std::size_t i = 0; i < 3; ++i) {
        const QPointF a = p[i], b = p[(i + 1) % 3];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const double cross = a.x() * b.y() - a.y() * b.x(); // (b - a) x (origin - a)
        if (length == 0 || std::abs(cross) / length <= onEdgeMiles) {
            // On the edge's line: on the edge itself only between its ends.
            const double along
                = length == 0 ? 0 : -(a.x() * (b.x() - a.x()) + a.y() * (b.y() - a.y())) / length;
            if (along >= -onEdgeMiles && along <= length + onEdgeMiles
                && (length > 0 || std::hypot(a.x(), a.y()) <= onEdgeMiles))
                edge = true;
            continue;
        }
        (cross > 0 ? positive : negative) = true;
    }
    if (positive && negative)
        return TrianglePlace::outside;
    if (edge)
        return TrianglePlace::onEdge;
    // A flat triangle has no inside; a point on its line but beyond its ends lies outside.
    return positive || negative ? TrianglePlace::inside : TrianglePlace::outside;
}

std::vector<GeoPoint> distanceRing(GeoPoint centre, double miles, int points)
{
    const double angle = miles / earthRadiusMiles;
    const double phi = centre.latitude / degreesPerRadian;
    std::vector<GeoPoint> ring;
    ring.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        const double bearing = 2 * M_PI * i / points;
        const double phi2 = std::asin(
            std::sin(phi) * std::cos(angle) + std::cos(phi) * std::sin(angle) * std::cos(bearing));
        const double lambda = std::atan2(std::sin(bearing) * std::sin(angle) * std::cos(phi),
            std::cos(angle) - std::sin(phi) * std::sin(phi2));
        ring.push_back({ phi2 * degreesPerRadian, wrapped(centre.longitude + lambda * degreesPerRadian) });
    }
    return ring;
}

FieldMark fieldMark(GeoPoint field, const FieldChoice& choice, const std::vector<MapStation>& stations)
{
    if (choice.stations.empty())
        return FieldMark::noStation;
    // One or two stations make no triangle: the field takes their values, weighted, not extrapolated.
    if (choice.stations.size() < 3)
        return FieldMark::none;
    std::array<GeoPoint, 3> corners;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& s = stations[choice.stations[i].station];
        corners[i] = { s.latitude, s.longitude };
    }
    return trianglePlace(field, corners) == TrianglePlace::outside ? FieldMark::extrapolated
                                                                   : FieldMark::none;
}

double roundStep(double about)
{
    if (!(about > 0))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(about)));
    double step = power;
    for (double factor : { 2.0, 5.0 })
        if (power * factor <= about)
            step = power * factor;
    return step;
}

} // namespace sorrelby
