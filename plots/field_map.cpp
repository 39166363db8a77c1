// Drawing the map: graticule, stations, gauges, fields and their marks, selection, legend.
#include "plots/field_map.h"

#include "core/errors.h"
#include "engine/files/output_policy.h"
#include "plots/png_file.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace sorrelby {

namespace {

// Paints a scene of stations, gauges and fields through a projection onto whatever device the
// caller's painter uses. makeFieldMapScene runs the station choice for the fields and keeps the
// selected field's choice; drawFieldMap then paints from back to front, and the hit tests project
// the same positions to find what lies under a pixel. writeFieldMap picks a view, paints into
// memory and passes the bytes on to be written. The helpers share one painter and leave their pen,
// brush and font behind, so a step must set its own before it draws.
const QColor stationColour(31, 90, 180);
const QColor gaugeColour(200, 100, 0);
const QColor fieldColour(20, 120, 40);
const QColor markColour(200, 20, 30);
const QColor limitColour(110, 40, 150);
const QColor gridColour(215, 215, 215);
const QColor gridTextColour(90, 90, 90); // 7:1 on white

QFont mapFont(int pixels, bool bold = false)
{
    QFont font("Carlito");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// The two overloads let the itemAt template serve stations and fields alike.
GeoPoint position(const MapStation& s) { return { s.latitude, s.longitude }; }
GeoPoint position(const MapField& f) { return { f.latitude, f.longitude }; }

// The order matters: drawLegend casts the legend kinds 0, 1 and 2 straight to these values.
enum class Symbol { station, gauge, field };

// Draws with the painter's present pen and brush, so useSymbolStyle must come first. With r = 4
// the triangle reaches 4.8 pixels up and 3.2 down, the square has sides of 6.4 and the circle is 8
// across.
void drawSymbol(QPainter& painter, Symbol symbol, QPointF at, double r)
{
    switch (symbol) {
    case Symbol::station: {
        const QPointF corners[3]
            = { at + QPointF(0, -r * 1.2), at + QPointF(r, r * 0.8), at + QPointF(-r, r * 0.8) };
        painter.drawPolygon(corners, 3);
        break;
    }
    case Symbol::gauge:
        painter.drawRect(QRectF(at.x() - r * 0.8, at.y() - r * 0.8, r * 1.6, r * 1.6));
        break;
    case Symbol::field:
        painter.drawEllipse(at, r, r);
        break;
    }
}

// Kept apart from drawSymbol so that a loop over thousands of symbols sets the pen and brush once
// per kind.
void useSymbolStyle(QPainter& painter, Symbol symbol)
{
    const QColor colour = symbol == Symbol::station ? stationColour
        : symbol == Symbol::gauge                   ? gaugeColour
                                                    : fieldColour;
    painter.setPen(QPen(colour.darker(140), 1));
    painter.setBrush(colour);
}

/// The mark of a field: a ring for one outside its stations' triangle, a cross for one with none.
void drawMark(QPainter& painter, FieldMark mark, QPointF at)
{
    // The mark reaches 3 pixels past the symbol: with a radius of 4 the ring has a radius of 7,
    // which leaves the field's own circle visible inside it. FieldMark::none draws nothing but
    // still changes the pen and brush.
    const double r = mapSymbolRadius;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(markColour, 2));
    if (mark == FieldMark::extrapolated) {
        painter.drawEllipse(at, r + 3, r + 3);
    } else if (mark == FieldMark::noStation) {
        painter.drawLine(at + QPointF(-r - 3, -r - 3), at + QPointF(r + 3, r + 3));
        painter.drawLine(at + QPointF(-r - 3, r + 3), at + QPointF(r + 3, -r - 3));
    }
}

/// Text on a white patch, so that it stays legible over lines and symbols.
void drawLabel(QPainter& painter, QPointF at, const QString& label, Qt::Alignment align = Qt::AlignCenter)
{
    // Measures with the font the caller has set, and pads the text by 3 pixels at each side and 1
    // above and below. With AlignLeft, `at` is the middle of the patch's left edge; with other
    // alignments it is the patch's centre.
    const QFontMetricsF metrics(painter.font());
    QRectF box(0, 0, metrics.horizontalAdvance(label) + 6, metrics.height() + 2);
    if (align & Qt::AlignLeft)
        box.moveTopLeft(at - QPointF(0, box.height() / 2));
    else
        box.moveCenter(at);
    // No pen for the patch, or it would get a frame. The black pen and the white brush stay set
    // afterwards, so callers set their own again before drawing more.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, label);
}

QString degreeText(double value, double step, bool latitude)
{
    // Just enough decimals to tell neighbouring lines apart: a step of 0.5 gives ceil(0.30) = 1
    // and 0.05 gives ceil(1.30) = 2. The 1e-9 keeps a step of 0.1 at 1 decimal when rounding puts
    // its logarithm slightly above 1.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    const char* hemisphere = latitude ? (value < 0 ? "S" : "N") : (value < 0 ? "W" : "E");
    // Adding up steps can leave a tiny remainder where zero is meant. Anything below a millionth
    // of a step counts as the equator or prime meridian and gets no letter.
    if (std::abs(value) < step * 1e-6)
        hemisphere = "";
    return QString("%1\u00b0%2").arg(std::abs(value), 0, 'f', decimals).arg(hemisphere);
}

/// keepClear: where no latitude is labelled, since the legend would cover the label in part.
void drawGraticule(QPainter& painter, QSizeF size, const MapProjection& view, const QRectF& keepClear)
{
    const GeoPoint topLeft = view.unproject({ 0, 0 });
    const GeoPoint bottomRight = view.unproject({ size.width(), size.height() });
    // Some five lines across the shorter side.
    const double milesAcross = std::min(size.width(), size.height()) / view.pixelsPerMile();
    // A shorter side of 20 degrees asks roundStep for 4. The cap keeps lines at least every 10
    // degrees however far the view is zoomed out.
    const double step = std::min(roundStep(milesAcross / milesPerDegree / 5), 10.0);
    painter.setFont(mapFont(11));
    const QFontMetricsF metrics(painter.font());
    // Starts at the first multiple of step inside the view, so lines stay on round values during a
    // pan: a bottom edge at 41.3 with a step of 0.5 gives 83 * 0.5 = 41.5.
    for (double lat = std::ceil(bottomRight.latitude / step) * step; lat <= topLeft.latitude; lat += step) {
        // A view zoomed far out can reach past the poles, where there is no latitude to draw.
        if (lat < -90 || lat > 90)
            continue;
        // Clear of the longitudes along the top.
        const bool labelled = view.project({ lat, 0 }).y() > metrics.height() + 6;
        const double y = view.project({ lat, view.centre().longitude }).y();
        painter.setPen(QPen(gridColour, 1));
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
        painter.setPen(gridTextColour);
        const QString label = degreeText(lat, step, true);
        // The area the text will fill: its baseline is 2 pixels above the line, so its top is one
        // ascent higher. A label that would touch the legend is left out, while its line is still
        // drawn.
        const QRectF labelBox(
            3, y - 2 - metrics.ascent(), metrics.horizontalAdvance(label), metrics.height());
        if (labelled && !labelBox.intersects(keepClear))
            painter.drawText(QPointF(3, y - 2), label);
    }
    // In a view across the 180th meridian the east edge is the smaller number. With west 170 and
    // east -170 the loop runs to 190, and 185 is turned back into -175 for the projection and the
    // label.
    double west = topLeft.longitude, east = bottomRight.longitude;
    if (east < west)
        east += 360;
    for (double lon = std::ceil(west / step) * step; lon <= east; lon += step) {
        const double shown = lon > 180 ? lon - 360 : lon;
        const double x = view.project({ view.centre().latitude, shown }).x();
        painter.setPen(QPen(gridColour, 1));
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
        painter.setPen(gridTextColour);
        // The first 40 pixels belong to the latitude labels along the left edge; a line there goes
        // without its label.
        if (x > 40)
            painter.drawText(QPointF(x + 3, metrics.ascent() + 2), degreeText(shown, step, false));
    }
}

void drawScaleBar(QPainter& painter, QSizeF size, const MapProjection& view)
{
    // Aims at a fifth of the width: 1200 pixels at 2 pixels per mile ask for 120 miles. The length
    // is then worked out from the rounded miles, so the bar matches its label exactly.
    const double miles = roundStep(size.width() / 5 / view.pixelsPerMile());
    const double length = miles * view.pixelsPerMile();
    const QPointF right(size.width() - 20, size.height() - 20);
    const QPointF left = right - QPointF(length, 0);
    painter.setFont(mapFont(12));
    drawLabel(painter, (left + right) / 2 - QPointF(0, 14),
        QString("%1 mile%2").arg(miles, 0, 'g', 6).arg(miles == 1 ? "" : "s"));
    // Set after drawLabel, which leaves a thin black pen behind.
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(left, right);
    painter.drawLine(left - QPointF(0, 5), left + QPointF(0, 5));
    painter.drawLine(right - QPointF(0, 5), right + QPointF(0, 5));
}

// drawLegend reads kind in two ways: 0 to 2 are cast to Symbol, and 5 to 7, less 5, index its
// array of pens. A new kind needs a case there.
struct LegendRow {
    int kind; // 0 station, 1 gauge, 2 field, 3 outside, 4 none in range, 5 limit, 6 and 7 lines
    QString text;
};

// Five rows at least, six with rainfall or with a selection, eight with both. drawFieldMap builds
// the list once and gives it to both the graticule's legend box and the legend, so the two agree
// on the area covered.
std::vector<LegendRow> legendRows(const FieldMapScene& scene)
{
    std::vector<LegendRow> rows = { { 0, "Weather station" } };
    if (scene.rainfall)
        rows.push_back({ 1, "Rain gauge" });
    rows.push_back({ 2, "Field" });
    rows.push_back({ 3, "Field outside the triangle of its stations" });
    rows.push_back({ 4, "Field with no station in range" });
    rows.push_back({ 5, QString("Distance limit, %1 miles").arg(scene.maxDistance, 0, 'g', 10) });
    if (scene.selected) {
        rows.push_back({ 6, "Station the run uses: miles, weight" });
        if (scene.rainfall)
            rows.push_back({ 7, "Rain gauge whose rainfall it takes" });
    }
    return rows;
}

// The floor of 16 pixels holds the tallest symbol: a field's ring is 14 across, and its pen of 2
// adds a pixel at each side.
double legendLine(const QFontMetricsF& metrics) { return std::max(metrics.height(), 16.0) + 2; }

double legendTextWidth(const QFontMetricsF& metrics, const std::vector<LegendRow>& rows)
{
    double width = 0;
    for (const auto& row : rows)
        width = std::max(width, metrics.horizontalAdvance(row.text));
    return width;
}

/// The legend's frame, in the bottom left corner.
QRectF legendBox(QSizeF size, const std::vector<LegendRow>& rows)
{
    // Must be the font drawLegend uses, or the frame would not fit its text and the graticule
    // would keep the wrong area clear. Five rows of 18 pixels give a box 100 high that ends 10
    // above the bottom edge.
    const QFontMetricsF metrics(mapFont(12));
    const double line = legendLine(metrics);
    return QRectF(10, size.height() - 10 - line * rows.size() - 10, legendTextWidth(metrics, rows) + 48,
        line * rows.size() + 10);
}

void drawLegend(QPainter& painter, QSizeF size, const std::vector<LegendRow>& rows)
{
    painter.setFont(mapFont(12));
    const QFontMetricsF metrics(painter.font());
    const double width = legendTextWidth(metrics, rows);
    const double line = legendLine(metrics);
    const QRectF box = legendBox(size, rows);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRect(box);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The middle of row i, where the symbol is centred: with rows of 18 pixels the first is 5
        // + 9 = 14 below the frame's top.
        const QPointF at(box.left() + 16, box.top() + 5 + line * (i + 0.5));
        switch (rows[i].kind) {
        case 0:
        case 1:
        case 2: {
            const Symbol symbol = static_cast<Symbol>(rows[i].kind);
            useSymbolStyle(painter, symbol);
            drawSymbol(painter, symbol, at, mapSymbolRadius);
            break;
        }
        case 3:
        case 4:
            // Set again for each row, since the mark and the text of the row before have changed
            // the pen and brush.
            useSymbolStyle(painter, Symbol::field);
            drawSymbol(painter, Symbol::field, at, mapSymbolRadius);
            drawMark(painter, rows[i].kind == 3 ? FieldMark::extrapolated : FieldMark::noStation, at);
            break;
        default: {
            const QPen pens[3] = { QPen(limitColour, 2, Qt::DashLine), QPen(stationColour, 2),
                QPen(gaugeColour, 2, Qt::DashDotLine) };
            painter.setPen(pens[rows[i].kind - 5]);
            painter.drawLine(at - QPointF(10, 0), at + QPointF(10, 0));
        }
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(at.x() + 18, at.y() - line / 2, width + 4, line),
            Qt::AlignVCenter | Qt::AlignLeft, rows[i].text);
    }
}

// Needs scene.selected to be set and within fields; drawFieldMap checks this first. The ring goes
// down first, then lines, labels and names, and the field itself last.
void drawSelection(QPainter& painter, const FieldMapScene& scene, const MapProjection& view)
{
    const MapField& field = scene.fields[*scene.selected];
    const QPointF at = view.project(position(field));
    QPolygonF ring;
    // The ring's points are projected one by one, so the limit takes the shape the projection
    // gives it and need not be a true circle on screen.
    for (const auto& p : distanceRing(position(field), scene.maxDistance))
        ring << view.project(p);
    painter.setBrush(QColor(limitColour.red(), limitColour.green(), limitColour.blue(), 18));
    painter.setPen(QPen(limitColour, 2, Qt::DashLine));
    painter.drawPolygon(ring);

    painter.setFont(mapFont(12));
    const QFontMetricsF metrics(painter.font());
    // A distance of 12.34 and a weight of 0.4567 read "12.3 mi, w 0.457".
    auto weightText = [](const ChosenStation& c) {
        return QString("%1 mi, w %2").arg(c.distance, 0, 'f', 1).arg(c.weight, 0, 'f', 3);
    };
    // On a line too short to hold it, a label would hide the symbols: it goes after the name instead.
    auto onLine = [&](const ChosenStation& c) {
        // The line must be longer than the text plus 16 pixels: a label of 80 needs more than 96.
        // Both the line labels and the names ask this one test, so a weight is shown in exactly
        // one of the two places.
        const QPointF to = view.project(position(scene.stations[c.station]));
        return QLineF(at, to).length() > metrics.horizontalAdvance(weightText(c)) + 4 * mapSymbolRadius;
    };
    auto lines = [&](const std::vector<ChosenStation>& chosen, const QColor& colour, Qt::PenStyle style,
                     double labelAt) {
        // All lines of the list before any of its labels, or a later line would cross a label
        // already drawn.
        for (const auto& c : chosen) {
            const QPointF to = view.project(position(scene.stations[c.station]));
            painter.setPen(QPen(colour, 2, style));
            painter.drawLine(at, to);
        }
        for (const auto& c : chosen)
            if (onLine(c)) {
                const QPointF to = view.project(position(scene.stations[c.station]));
                drawLabel(painter, at + (to - at) * labelAt, weightText(c));
            }
    };
    // The labels sit at different fractions of their lines, 0.6 and 0.75 of the way from the
    // field, which helps to keep them apart where a station and a gauge lie in the same direction.
    lines(scene.choice.stations, stationColour, Qt::SolidLine, 0.6);
    lines(scene.choice.gauges, gaugeColour, Qt::DashDotLine, 0.75);
    // The chosen stations' names beside them.
    painter.setFont(mapFont(12, true));
    for (const auto* list : { &scene.choice.stations, &scene.choice.gauges })
        for (const auto& c : *list) {
            // The label starts 8 pixels right of the symbol's centre. On a short line it carries
            // the numbers too, as in "NAME: 3.2 mi, w 0.612".
            const QPointF to = view.project(position(scene.stations[c.station]));
            QString label = text(scene.stations[c.station].name);
            if (!onLine(c))
                label += ": " + weightText(c);
            drawLabel(painter, to + QPointF(mapSymbolRadius + 4, 0), label, Qt::AlignLeft);
        }
    // Drawn again over the line ends that meet at its centre, with a radius of 6 instead of 4. The
    // black pen must follow useSymbolStyle, which sets a pen of its own.
    useSymbolStyle(painter, Symbol::field);
    painter.setPen(QPen(Qt::black, 2));
    drawSymbol(painter, Symbol::field, at, mapSymbolRadius + 2);
    drawLabel(painter, at - QPointF(0, mapSymbolRadius + 14), text(field.name));
}

} // namespace

std::vector<GeoPoint> FieldMapScene::points() const
{
    std::vector<GeoPoint> all;
    all.reserve(stations.size() + fields.size());
    for (const auto& s : stations)
        all.push_back(position(s));
    for (const auto& f : fields)
        all.push_back(position(f));
    return all;
}

FieldMapScene makeFieldMapScene(
    FieldMapStations& stations, std::vector<MapField> fields, std::optional<std::size_t> selected)
{
    FieldMapScene scene;
    // The choices refer to stations by their index in this list, so it must not be sorted or
    // filtered afterwards.
    scene.stations = stations.stations();
    scene.fields = std::move(fields);
    scene.maxDistance = stations.maxDistance();
    scene.rainfall = stations.rainfall();
    scene.marks.reserve(scene.fields.size());
    for (std::size_t i = 0; i < scene.fields.size(); ++i) {
        const MapField& f = scene.fields[i];
        FieldChoice choice = stations.choose(f.latitude, f.longitude);
        // The mark is worked out before the choice is moved into the scene; the other way round it
        // would be judged from an emptied choice.
        scene.marks.push_back(fieldMark(position(f), choice, scene.stations));
        if (selected && *selected == i)
            scene.choice = std::move(choice);
    }
    // An index past the end is dropped: with three fields, a selected of 3 gives a scene with no
    // selection and an empty choice. writeFieldMap relies on this, as it indexes fields without a
    // check.
    if (selected && *selected < scene.fields.size())
        scene.selected = selected;
    return scene;
}

void drawFieldMap(QPainter& painter, QSizeF size, const FieldMapScene& scene, const MapProjection& view)
{
    // Undoes the clip, hints, pens and fonts set below when the drawing is done, so the caller's
    // painter comes back as it was.
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    // Built before the graticule, which has to know where the legend will lie although the legend
    // is drawn last.
    const std::vector<LegendRow> legend = legendRows(scene);
    drawGraticule(painter, size, view, legendBox(size, legend));

    // Symbols outside the view are passed over: a pan redraws only what shows.
    const QRectF shown = QRectF(QPointF(0, 0), size).adjusted(-10, -10, 10, 10);
    // Thousands of symbols overlap anyway: without antialiasing they draw in two thirds of the time.
    painter.setRenderHint(QPainter::Antialiasing, scene.stations.size() + scene.fields.size() <= 2000);
    // Gauges are drawn over stations and fields over both, so where symbols overlap the field
    // stays visible. The margin of 10 pixels lets a symbol centred just outside still show its
    // edge.
    for (Symbol symbol : { Symbol::station, Symbol::gauge }) {
        useSymbolStyle(painter, symbol);
        for (const auto& s : scene.stations)
            if (s.gauge == (symbol == Symbol::gauge))
                if (const QPointF at = view.project(position(s)); shown.contains(at))
                    drawSymbol(painter, symbol, at, mapSymbolRadius);
    }
    useSymbolStyle(painter, Symbol::field);
    for (const auto& f : scene.fields)
        if (const QPointF at = view.project(position(f)); shown.contains(at))
            drawSymbol(painter, Symbol::field, at, mapSymbolRadius);
    // A pass of its own, so that no neighbouring field's symbol covers a mark. The second bound
    // protects a scene that holds fewer marks than fields.
    for (std::size_t i = 0; i < scene.fields.size() && i < scene.marks.size(); ++i)
        if (scene.marks[i] != FieldMark::none)
            if (const QPointF at = view.project(position(scene.fields[i])); shown.contains(at))
                drawMark(painter, scene.marks[i], at);
    // Back on whatever the number of symbols, since the selection, scale bar and legend are few
    // shapes.
    painter.setRenderHint(QPainter::Antialiasing);

    if (scene.selected && *scene.selected < scene.fields.size())
        drawSelection(painter, scene, view);
    drawScaleBar(painter, size, view);
    drawLegend(painter, size, legend);
    painter.restore();
}

namespace {

template <typename Items>
std::optional<std::size_t> itemAt(const Items& items, const MapProjection& view, QPointF pixel)
{
    std::optional<std::size_t> found;
    // Compares squared distances, so no root is needed. The reach is 4 + 2 = 6 pixels, squared 36:
    // an offset of (3, 4) gives 25 and hits, (5, 5) gives 50 and misses.
    double best = (mapSymbolRadius + 2) * (mapSymbolRadius + 2);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QPointF d = view.project(position(items[i])) - pixel;
        const double squared = d.x() * d.x() + d.y() * d.y();
        // Each hit narrows the limit, so the nearest wins. On a tie the later item is taken, which
        // among fields is the one drawn on top.
        if (squared <= best) {
            best = squared;
            found = i;
        }
    }
    return found;
}

} // namespace

std::optional<std::size_t> fieldAt(const FieldMapScene& scene, const MapProjection& view, QPointF pixel)
{
    return itemAt(scene.fields, view, pixel);
}

std::optional<std::size_t> stationAt(const FieldMapScene& scene, const MapProjection& view, QPointF pixel)
{
    // Stations and gauges share one list and compete on distance alone; the index returned counts
    // both.
    return itemAt(scene.stations, view, pixel);
}

void writeFieldMap(const FieldMapScene& scene, const std::string& path, QSize size)
{
    const QString name = text(path);
    // The ending is checked before anything is set up or drawn, so a wrong name leaves no trace.
    const bool svg = name.endsWith(".svg", Qt::CaseInsensitive);
    if (!svg && !name.endsWith(".png", Qt::CaseInsensitive))
        throw SorrelbyError("cannot write " + quote(path) + ": the map is written as .png or .svg");
    // Text needs a font database, which comes with a QGuiApplication; offscreen, no display needed.
    std::optional<QGuiApplication> app;
    // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char programName[] = "sorrelby";
    static char* argv[] = { programName, nullptr };
    // Qt allows one application object per process, so one is made only when there is none. It is
    // declared ahead of the painters and so outlives them, and ends with this call.
    if (!QCoreApplication::instance()) {
        // A platform the user has chosen in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's messages are silenced only while the application object is built; the handler
        // before it is put back at once.
        QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        app.emplace(argc, argv);
        qInstallMessageHandler(previous);
    }
    // A selected field is shown with its distance limit and stations, large enough to read; else
    // everything.
    std::vector<GeoPoint> shown = scene.points();
    if (scene.selected) {
        const MapField& field = scene.fields[*scene.selected];
        shown = distanceRing(position(field), scene.maxDistance, 36);
        // The chosen stations join the ring's points, so each one is in view wherever it lies.
        for (const auto* list : { &scene.choice.stations, &scene.choice.gauges })
            for (const auto& c : *list)
                shown.push_back(position(scene.stations[c.station]));
    }
    const MapProjection view = MapProjection::fitting(shown, size);
    // Drawn in memory, then written through a hidden file and one rename: a half-written picture
    // never appears under its name, and a link there is replaced, never followed.
    QBuffer file;
    bool written = file.open(QIODevice::WriteOnly);
    if (written && svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(size);
        // The view box equals the size, so one drawing unit is one pixel and the layout matches
        // the PNG's.
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle("Map of fields and stations");
        QPainter painter(&generator);
        drawFieldMap(painter, size, scene, view);
        // Ending the painter completes the SVG text in the buffer, so it must happen before the
        // bytes are read below. Its result tells whether the drawing succeeded.
        written = painter.end();
    } else if (written) {
        // The new image holds undefined pixels, but drawFieldMap first fills the whole area with
        // white.
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        drawFieldMap(painter, size, scene, view);
        // The painter must let go of the image before it is encoded.
        painter.end();
        writePng(image, file, path);
    }
    if (!written)
        throw SorrelbyError("cannot write " + quote(path) + ": the picture cannot be drawn");
    // The view points into the buffer without a copy, so the buffer has to stay unchanged during
    // the call. The length is passed because a PNG contains zero bytes, which would cut a plain C
    // string short.
    writeWholeFile(
        path, std::string_view(file.data().constData(), static_cast<std::size_t>(file.data().size())));
}

} // namespace sorrelby
