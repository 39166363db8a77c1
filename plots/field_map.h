// The map of fields and stations: its scene, its drawing, what lies under a pixel, its file.
#pragma once

#include "plots/map_geometry.h"
#include "run/field_map.h"

#include <QPainter>

#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

/// What the map of fields and stations shows.
struct FieldMapScene {
    std::vector<MapStation> stations;
    std::vector<MapField> fields;
    std::vector<FieldMark> marks; ///< one per field
    double maxDistance = 50; ///< miles
    bool rainfall = false; ///< the rainfall folder is in use
    std::optional<std::size_t> selected; ///< index into fields
    FieldChoice choice; ///< the selected field's stations and gauges

    /// Every position the map should show at first.
    std::vector<GeoPoint> points() const;
};

/// The scene of the folders' stations and these fields, each field marked; the field of index
/// `selected` (when given) with its stations and gauges. Runs the selection once per field.
FieldMapScene makeFieldMapScene(
    FieldMapStations& stations, std::vector<MapField> fields, std::optional<std::size_t> selected);

/// Half the side of a station's or field's symbol, in pixels.
inline constexpr double mapSymbolRadius = 4;

/// Draws the scene into the rectangle (0, 0, size) of painter's device: graticule, stations, gauges,
/// fields with their marks, the selected field's distance limit and lines to its stations labelled
/// with distance and weight, the scale bar and the legend.
void drawFieldMap(QPainter& painter, QSizeF size, const FieldMapScene& scene, const MapProjection& view);

/// The index of the field whose symbol is under pixel, the nearest when several are; none when none is.
std::optional<std::size_t> fieldAt(const FieldMapScene& scene, const MapProjection& view, QPointF pixel);
/// The index of the station or gauge whose symbol is under pixel, as fieldAt.
std::optional<std::size_t> stationAt(const FieldMapScene& scene, const MapProjection& view, QPointF pixel);

/// Writes the map at size as a PNG or, for a name ending in ".svg", an SVG file, through a hidden
/// file that replaces path when complete. The view holds the selected field's distance limit and
/// stations, or every field and station when none is selected. Draws offscreen when the program has no
/// QGuiApplication. Throws SorrelbyError naming a file it cannot write or a name with another ending.
void writeFieldMap(const FieldMapScene& scene, const std::string& path, QSize size = { 1200, 900 });

} // namespace sorrelby
