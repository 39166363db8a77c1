// The field map's drawing: symbols at their places, the distance circle, labels, pointing.
#include "plots/field_map.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

using namespace sorrelby;

namespace {

/// Text needs a font database, which comes with a QGuiApplication.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "plots_tests";
    static char* argv[] = { name, nullptr };
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

QImage draw(const FieldMapScene& scene, const MapProjection& view, QSize size)
{
    ensureApplication();
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    drawFieldMap(painter, size, scene, view);
    return image;
}

/// The smallest rectangle holding every pixel that differs between two drawings of one size, within
/// the top `height` rows.
QRect changedPixels(const QImage& a, const QImage& b, int height = 1 << 30)
{
    QRect changed;
    for (int y = 0; y < std::min(a.height(), height); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

} // namespace

TEST(FieldMapDrawing, EachSymbolLiesAtItsProjectedPosition)
{
    const QSize size(500, 400);
    const MapProjection view({ 40, -100 }, 2, QPointF(250, 150));
    FieldMapScene empty;
    empty.rainfall = true; // the legend shows the same rows either way
    const GeoPoint where { 40.5, -99.5 };
    struct Case {
        const char* name;
        bool station;
        bool gauge;
    };
    const Case cases[] = {
        { "weather station", true, false },
        { "rain gauge", true, true },
        { "field", false, false },
    };
    const QImage before = draw(empty, view, size);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FieldMapScene scene = empty;
        if (c.station) {
            scene.stations.push_back({ "S.TXT", where.latitude, where.longitude, c.gauge });
        } else {
            scene.fields.push_back({ "F", where.latitude, where.longitude });
            scene.marks.push_back(FieldMark::none);
        }
        const QRect symbol = changedPixels(before, draw(scene, view, size));
        ASSERT_FALSE(symbol.isEmpty());
        const QPointF at = view.project(where);
        EXPECT_NEAR(QRectF(symbol).center().x(), at.x(), 1.5);
        EXPECT_NEAR(QRectF(symbol).center().y(), at.y(), 1.5);
        EXPECT_LE(symbol.width(), 2 * mapSymbolRadius + 3);
    }
}

TEST(FieldMapDrawing, TheSelectedFieldsCircleHasTheDistanceLimitAsRadius)
{
    // The legend, which grows by the selection's rows, stays below the circle.
    const QSize size(600, 700);
    const MapProjection view({ 40, -100 }, 2, QPointF(300, 250));
    FieldMapScene scene;
    scene.maxDistance = 50; // 100 pixels
    scene.fields.push_back({ "F", 40, -100 });
    scene.marks.push_back(FieldMark::noStation);
    const QImage unselected = draw(scene, view, size);
    scene.selected = 0;
    const QRect circle = changedPixels(unselected, draw(scene, view, size), 480);
    // The dashed ring's pen is 2 pixels wide, centred on the limit.
    EXPECT_NEAR(circle.left(), 300 - 100, 2);
    EXPECT_NEAR(circle.right(), 300 + 100, 2);
    EXPECT_NEAR(circle.top(), 250 - 100, 2);
    EXPECT_NEAR(circle.bottom(), 250 + 100, 2);
}

TEST(FieldMapDrawing, NoLatitudeIsLabelledHalfUnderTheLegend)
{
    // The map slides north a few pixels at a time, so that a parallel crosses every row of the
    // legend (five rows: y 290 to 390, its frame at x = 10); left of it only the grid's light lines
    // may show.
    const QSize size(500, 400);
    FieldMapScene scene;
    for (int shift = 0; shift < 30; ++shift) {
        SCOPED_TRACE(shift);
        const MapProjection view({ 40 + shift * 0.05, -100 }, 2, QPointF(250, 200));
        const QImage image = draw(scene, view, size);
        for (int y = size.height() - 95; y < size.height() - 10; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_GE(qGray(image.pixel(x, y)), 200) << "text at " << x << ", " << y;
    }
}

TEST(FieldMapDrawing, APointerFindsTheNearestSymbolUnderIt)
{
    const MapProjection view({ 40, -100 }, 2, QPointF(300, 250));
    FieldMapScene scene;
    scene.fields = { { "A", 40, -100 }, { "B", 40, -99.99 } }; // about 1.1 pixels apart
    scene.stations = { { "S.TXT", 40.5, -100, false } };
    const QPointF a = view.project({ 40, -100 });
    struct Case {
        const char* name;
        QPointF pixel;
        std::optional<std::size_t> field;
    };
    const Case cases[] = {
        { "on A", a, 0 },
        { "nearer B", a + QPointF(1.5, 0), 1 },
        { "beside both", a + QPointF(-mapSymbolRadius - 3, 0), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fieldAt(scene, view, c.pixel), c.field);
    }
    EXPECT_EQ(stationAt(scene, view, view.project({ 40.5, -100 }) + QPointF(1, 2)), 0u);
    EXPECT_EQ(stationAt(scene, view, a), std::nullopt);
}
