// The map's geometry: the projection, distance rings, a field's place against its stations.
#pragma once

#include "core/great_circle.h"
#include "run/field_map.h"

#include <QPointF>
#include <QSizeF>

#include <array>
#include <utility>
#include <vector>

namespace sorrelby {

/// A point on the earth: latitude, longitude (east positive), in degrees.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

/// The map's plane: equirectangular, with east-west distances scaled at the centre latitude, so
/// that around the centre a mile is the same length every way. Parallels and meridians stay straight
/// and projecting costs no trigonometry, which keeps a pan over many thousand symbols cheap.
class MapProjection {
public:
    MapProjection() = default;
    MapProjection(GeoPoint centre, double pixelsPerMile, QPointF centrePixel);

    /// The smallest view that holds every point with a margin, centred in size; a single point
    /// (or none) gets a view some 200 miles across. Points on both sides of the date line are
    /// shown the short way round, side by side.
    static MapProjection fitting(const std::vector<GeoPoint>& points, QSizeF size);

    QPointF project(GeoPoint point) const;
    GeoPoint unproject(QPointF pixel) const;

    GeoPoint centre() const { return m_centre; }
    double pixelsPerMile() const { return m_pixelsPerMile; }
    /// The same view with pixel staying where it is and everything else factor times larger.
    MapProjection zoomed(QPointF pixel, double factor) const;
    /// The same view moved by delta pixels.
    MapProjection panned(QPointF delta) const;

private:
    GeoPoint m_centre;
    double m_pixelsPerMile = 1;
    double m_cosCentre = 1;
    QPointF m_centrePixel;
};

/// Where a field lies against the triangle of three stations. Measured in a plane around the field
/// (miles east and north of it), so it does not change with the view.
enum class TrianglePlace { inside, onEdge, outside };
TrianglePlace trianglePlace(GeoPoint field, const std::array<GeoPoint, 3>& corners);

/// Points at exactly `miles` (as distanceInMile measures) from centre, all round: the distance limit
/// as the run applies it, whatever the projection does to a circle away from the map's centre.
std::vector<GeoPoint> distanceRing(GeoPoint centre, double miles, int points = 180);

/// What the map marks on a field.
enum class FieldMark {
    none,
    extrapolated, ///< outside the triangle of its three stations: its values are extrapolated
    noStation, ///< no station within the distance limit: the run makes no file
};
FieldMark fieldMark(GeoPoint field, const FieldChoice& choice, const std::vector<MapStation>& stations);

/// A step of 1, 2 or 5 times a power of ten near `about`: the scale bar's miles and the graticule's degrees.
double roundStep(double about);

} // namespace sorrelby
