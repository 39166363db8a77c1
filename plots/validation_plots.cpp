// Drawing the validation plots' panels, and writing them as PNG files beside the report.
#include "plots/validation_plots.h"

#include "core/errors.h"
#include "core/folder_form.h"
#include "engine/files/output_policy.h"
#include "plots/axis_ticks.h"
#include "plots/offscreen.h"
#include "plots/png_file.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace sorrelby {

namespace {

// The four columns the plots show, with their titles; the units are the day values' own.
struct PlottedColumn {
    // One index reaches into dayValues, a station's samples and columns, and the column of the
    // summary rows, so all of these must keep the same order of columns.
    int column;
    const char* title;
    // UTF-8 text; the panels decode it with QString::fromUtf8 before it goes into a label.
    const char* unit;
};
// The order here is the order of the panels: entries 0 and 1 fill the upper row, 2 and 3 the lower
// one. Both plots loop over exactly four entries.
const PlottedColumn plottedColumns[4] = {
    { tmaxValue, "Tmax", dayValues[tmaxValue].unit },
    { tminValue, "Tmin", dayValues[tminValue].unit },
    { precipitationValue, "Precipitation", dayValues[precipitationValue].unit },
    { solarValue, "Solar radiation", dayValues[solarValue].unit },
};

// The two network colours mean the same in both plots; darker shades of them serve for text and
// outlines. bandColour is used only for the weather stations' pooled lines, which must stand out
// from their own circles.
const QColor weatherColour(31, 119, 180);
const QColor rainfallColour(230, 120, 20);
const QColor bandColour(170, 20, 40);
const QColor gridColour(225, 225, 225);

// Sized in pixels, not points, because the margins and offsets around the text are pixel counts
// too and must not shift with the device's resolution. Qt substitutes another font where Carlito
// is not installed, so positions are measured with font metrics.
QFont plotFont(int pixels, bool bold = false)
{
    QFont font("Carlito");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

/// A panel's plotting area and its data ranges.
class Panel {
public:
    // Each high must differ from its low, since at() divides by the span; the callers widen empty
    // or single-valued ranges first. The painter is held by reference and must outlive the panel.
    Panel(QPainter& painter, QRectF frame, double xLow, double xHigh, double yLow, double yHigh)
        : m_painter(painter)
        , m_xLow(xLow)
        , m_xHigh(xHigh)
        , m_yLow(yLow)
        , m_yHigh(yHigh)
    {
        // The margins hold what axes() draws outside the area: tick labels and the turned label on
        // the left, the title above, tick labels and the x label below. A frame 600 pixels wide
        // leaves 600 - 72 - 16 = 512 for the data.
        m_area = frame.adjusted(72, 40, -16, -52);
    }

    // Maps a data point linearly to pixels. Image y grows downwards, so the y fraction is taken
    // off the bottom edge: yLow lands on the bottom and yHigh on the top. Values outside the
    // ranges map outside the area, which is why the data is drawn between clip() and unclip().
    QPointF at(double x, double y) const
    {
        double fx = (x - m_xLow) / (m_xHigh - m_xLow);
        double fy = (y - m_yLow) / (m_yHigh - m_yLow);
        return { m_area.left() + fx * m_area.width(), m_area.bottom() - fy * m_area.height() };
    }

    // Draws everything but the data, and so comes before it: grid lines drawn later would cross
    // the points. The outer save and restore give the caller back its pen, brush and font.
    void axes(const QString& title, const QString& xLabel, const QString& yLabel)
    {
        QPainter& p = m_painter;
        p.save();
        p.setFont(plotFont(14));
        QFontMetricsF metrics(p.font());
        for (double x : axisTicks(m_xLow, m_xHigh)) {
            QPointF point = at(x, m_yLow);
            p.setPen(QPen(gridColour, 1));
            p.drawLine(QPointF(point.x(), m_area.top()), QPointF(point.x(), m_area.bottom()));
            p.setPen(Qt::black);
            p.drawLine(point, point + QPointF(0, 5));
            QString label = tickText(x);
            // drawText takes the baseline, not the top, of the text; adding the ascent puts the
            // label's top 8 pixels below the axis, clear of the 5 pixel tick.
            p.drawText(
                QPointF(point.x() - metrics.horizontalAdvance(label) / 2, point.y() + 8 + metrics.ascent()),
                label);
        }
        for (double y : axisTicks(m_yLow, m_yHigh)) {
            QPointF point = at(m_xLow, y);
            p.setPen(QPen(gridColour, 1));
            p.drawLine(QPointF(m_area.left(), point.y()), QPointF(m_area.right(), point.y()));
            p.setPen(Qt::black);
            p.drawLine(point, point - QPointF(5, 0));
            QString label = tickText(y);
            // Right-aligned to end 8 pixels left of the axis; a baseline about half an ascent
            // below the tick centres the digits on it.
            p.drawText(QPointF(point.x() - 8 - metrics.horizontalAdvance(label),
                           point.y() + metrics.ascent() / 2 - 1),
                label);
        }
        // The border comes after the grid lines, which would otherwise paint over it where a tick
        // falls on an edge. Without NoBrush, a brush left set by the caller would fill the area
        // and hide the grid.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_area);
        p.setFont(plotFont(16));
        QFontMetricsF labelMetrics(p.font());
        p.drawText(
            QPointF(m_area.center().x() - labelMetrics.horizontalAdvance(xLabel) / 2, m_area.bottom() + 44),
            xLabel);
        // The origin moves to the label's lower end, half its length below the middle of the area,
        // and the turn by -90 degrees then makes the text run upwards from there. The inner
        // restore undoes the turn before the title is drawn.
        p.save();
        p.translate(m_area.left() - 56, m_area.center().y() + labelMetrics.horizontalAdvance(yLabel) / 2);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), yLabel);
        p.restore();
        p.setFont(plotFont(18, true));
        p.drawText(QPointF(m_area.left(), m_area.top() - 12), title);
        p.restore();
    }

    /// Lines of text in the upper left corner of the area.
    void note(const QStringList& lines, const QColor& colour, int row = 0)
    {
        // row counts the lines already standing in the corner, so a second call with row 1 writes
        // below the first instead of over it.
        m_painter.save();
        m_painter.setFont(plotFont(14));
        QFontMetricsF metrics(m_painter.font());
        for (int i = 0; i < lines.size(); ++i) {
            QPointF where(
                m_area.left() + 8, m_area.top() + 6 + metrics.ascent() + (row + i) * metrics.height());
            QRectF box(where.x() - 2, where.y() - metrics.ascent(), metrics.horizontalAdvance(lines[i]) + 4,
                metrics.height());
            // Mostly opaque white (210 of 255) keeps the text readable over a dense cloud while
            // the points behind still show faintly.
            m_painter.fillRect(box, QColor(255, 255, 255, 210));
            m_painter.setPen(colour);
            m_painter.drawText(where, lines[i]);
        }
        m_painter.restore();
    }

    void clip() { m_painter.setClipRect(m_area); }
    // Switches clipping off altogether; a clip the painter had before clip() does not come back.
    void unclip() { m_painter.setClipping(false); }
    const QRectF& area() const { return m_area; }

private:
    QPainter& m_painter;
    QRectF m_area;
    double m_xLow, m_xHigh, m_yLow, m_yHigh;
};

// Two by two panels below the header, index 0 to 3 row by row. With a size of 1200 by 1000 and top
// 60, each is 600 by 470, and index 2 starts at (0, 530). The integer division index / 2 picks the
// row.
QRectF panelFrame(QSize size, int index, double top)
{
    double width = size.width() / 2.0;
    double height = (size.height() - top) / 2.0;
    return QRectF((index % 2) * width, top + (index / 2) * height, width, height);
}

// Draws the two centred header lines and returns the y below them where the panels may start. The
// painter keeps the pen and font set here.
double headerHeight(QPainter& painter, QSize size, const QString& title, const QString& subtitle)
{
    painter.setPen(Qt::black);
    painter.setFont(plotFont(22, true));
    QFontMetricsF metrics(painter.font());
    painter.drawText(
        QPointF((size.width() - metrics.horizontalAdvance(title)) / 2, 10 + metrics.ascent()), title);
    painter.setFont(plotFont(15));
    QFontMetricsF small(painter.font());
    // The title's line starts at 10 and the subtitle's at 14 plus the title's height, a gap of 4
    // pixels; the ascent turns that top into a baseline.
    double y = 14 + metrics.height() + small.ascent();
    painter.drawText(QPointF((size.width() - small.horizontalAdvance(subtitle)) / 2, y), subtitle);
    return y + small.descent() + 6;
}

QString statLine(const char* what, const ErrorStats& stats, int column)
{
    QString line = QString("%1: %2 days, MAE %3, bias %4")
                       .arg(what)
                       .arg(stats.count())
                       .arg(stats.meanAbsoluteError(), 0, 'f', 2)
                       .arg(stats.bias(), 0, 'f', 2);
    // A correlation that is NaN is left out of the line rather than printed as "nan".
    if (!std::isnan(stats.correlation()))
        line += QString(", r %1").arg(stats.correlation(), 0, 'f', 3);
    // The agreement is a fraction shown as a whole percentage: 0.873 gives "wet/dry 87%".
    if (column == precipitationColumn)
        line += QString(", wet/dry %1%").arg(stats.wetDryAgreement() * 100, 0, 'f', 0);
    return line;
}

/// The pooled statistics of a network's column over all its stations, when it has any.
std::optional<ValidationSummaryRow> pooled(
    const std::vector<ValidationSummaryRow>& rows, ValidationNetwork network, int column)
{
    // A negative band marks the row that pools all distances; rows with band 0 and up belong to
    // single distance bands. Rows without days are passed over, so callers never print statistics
    // of nothing.
    for (const auto& row : rows)
        if (row.network == network && row.column == column && row.band < 0 && row.stats.count() > 0)
            return row;
    return std::nullopt;
}

int countValidated(const ValidationReport& report)
{
    int n = 0;
    for (const auto& station : report.stations)
        n += station.validated ? 1 : 0;
    return n;
}

QImage blankImage(QSize size)
{
    // A QImage made from a size has uninitialised pixels, so the fill is needed for more than the
    // colour.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

void writePngFile(const QImage& image, const std::string& path)
{
    // The PNG is encoded whole into memory, and path is touched only by writeWholeFile afterwards:
    // a picture that cannot be encoded throws before that and leaves any file at path as it was.
    QBuffer file;
    if (!file.open(QIODevice::WriteOnly))
        throw SorrelbyError("cannot write " + quote(path) + ": the picture cannot be drawn");
    writePng(image, file, path);
    writeWholeFile(
        path, std::string_view(file.data().constData(), static_cast<std::size_t>(file.data().size())));
}

/// One column's panel of the scatter plot: each validated day's observed and interpolated value.
void drawScatterPanel(QPainter& painter, const ValidationReport& report,
    const std::vector<ValidationSummaryRow>& rows, const PlottedColumn& column, QRectF frame)
{
    // One range serves both axes, so that the 1:1 line is the panel's diagonal. With no samples
    // low stays above high, and the test below falls back to 0 to 1.
    double low = INFINITY, high = -INFINITY;
    for (const auto& station : report.stations)
        for (auto [x, y] : station.samples[column.column]) {
            low = std::min({ low, double(x), double(y) });
            high = std::max({ high, double(x), double(y) });
        }
    if (!(low <= high)) {
        low = 0;
        high = 1;
    }
    if (column.column == precipitationColumn)
        low = 0;
    // Pads by 4% of the span: 10 to 35 becomes 9 to 36. The tiny addend keeps the span above zero
    // when all values are equal. Precipitation starts at exactly 0 and is padded only at the top,
    // so 0 to 50 becomes 0 to 52.
    double pad = (high - low) * 0.04 + 1e-9;
    low = column.column == precipitationColumn ? 0 : low - pad;
    high += pad;
    Panel plot(painter, frame, low, high, low, high);
    QString unit = QString::fromUtf8(column.unit);
    plot.axes(column.title, "observed (" + unit + ")", "interpolated (" + unit + ")");
    plot.clip();
    painter.setPen(QPen(QColor(120, 120, 120), 1.5, Qt::DashLine));
    painter.drawLine(plot.at(low, low), plot.at(high, high));
    // Rain gauges are drawn second and lie on top. The low alpha lets overlapping days add up to a
    // darker spot, so density stays visible.
    for (auto network : { ValidationNetwork::weather, ValidationNetwork::rainfall }) {
        QColor colour = network == ValidationNetwork::weather ? weatherColour : rainfallColour;
        colour.setAlpha(70);
        // Plain squares: the clouds hold up to a hundred thousand days.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const auto& station : report.stations)
            if (station.network == network && station.validated)
                for (auto [x, y] : station.samples[column.column]) {
                    QPointF at = plot.at(x, y);
                    painter.fillRect(QRectF(at.x() - 1.5, at.y() - 1.5, 3, 3), colour);
                }
        // Set back on here because scatterPlot enables it only once, for all panels.
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    plot.unclip();
    // The rain gauges' line takes the top row when the weather stations have no pooled statistics.
    int row = 0;
    if (auto weather = pooled(rows, ValidationNetwork::weather, column.column)) {
        plot.note(
            { statLine("weather stations", weather->stats, column.column) }, weatherColour.darker(130), row);
        ++row;
    }
    if (auto rain = pooled(rows, ValidationNetwork::rainfall, column.column))
        plot.note({ statLine("rain gauges", rain->stats, column.column) }, rainfallColour.darker(130), row);
}

} // namespace

QImage scatterPlot(const ValidationReport& report, QSize size)
{
    QImage image = blankImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Summarised once and shared by the four panels.
    const auto rows = report.summary();
    double top = headerHeight(painter, size, "Observed against interpolated, each station left out in turn",
        QString("%1 of %2 stations validated within %3 miles; each point is one day")
            .arg(countValidated(report))
            .arg(report.stations.size())
            .arg(report.maxDistance));

    for (int i = 0; i < 4; ++i)
        drawScatterPanel(painter, report, rows, plottedColumns[i], panelFrame(size, i, top));
    return image;
}

namespace {

/// One column's panel of the error against distance: each station's MAE, and each band's pooled.
void drawMaePanel(QPainter& painter, const ValidationReport& report,
    const std::vector<ValidationSummaryRow>& rows, const PlottedColumn& column, QRectF frame)
{
    // Band b runs from bandEdges[b] to bandEdges[b + 1]; the last is open-ended. These edges must
    // agree with the bands of the summary rows, with the dotted lines drawn below and with the
    // wording of the plot's subtitle.
    const double bandEdges[distanceBandCount + 1] = { 0, 10, 25, 50, INFINITY };
    double xHigh = report.maxDistance;
    double yHigh = 0;
    for (const auto& station : report.stations)
        if (station.validated && station.columns[column.column].count() > 0) {
            xHigh = std::max(xHigh, station.nearestMiles);
            yHigh = std::max(yHigh, station.columns[column.column].meanAbsoluteError());
        }
    // The axis reaches at least maxDistance, and further when a station's nearest neighbour lies
    // beyond it; 50 miles gives an axis to 52. The minimum of 1 mile, and the height of 1 when no
    // error is above zero, keep both spans from being empty.
    xHigh = std::max(xHigh, 1.0) * 1.04;
    yHigh = yHigh > 0 ? yHigh * 1.1 : 1;
    Panel plot(painter, frame, 0, xHigh, 0, yHigh);
    QString unit = QString::fromUtf8(column.unit);
    plot.axes(column.title, "miles to the nearest remaining station", "MAE (" + unit + ")");
    plot.clip();
    painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
    for (double edge : { 10.0, 25.0, 50.0 })
        if (edge < xHigh)
            painter.drawLine(plot.at(edge, 0), plot.at(edge, yHigh));
    for (auto network : { ValidationNetwork::weather, ValidationNetwork::rainfall }) {
        QColor colour = network == ValidationNetwork::weather ? weatherColour : rainfallColour;
        painter.setPen(QPen(colour.darker(120), 1));
        colour.setAlpha(160);
        painter.setBrush(colour);
        for (const auto& station : report.stations)
            if (station.network == network && station.validated && station.columns[column.column].count() > 0)
                painter.drawEllipse(
                    plot.at(station.nearestMiles, station.columns[column.column].meanAbsoluteError()), 4.5,
                    4.5);
        // The pooled MAE of each band, over the band's width.
        painter.setPen(network == ValidationNetwork::weather
                ? QPen(bandColour, 3)
                : QPen(rainfallColour.darker(150), 3, Qt::DashLine));
        // Each band's line is level at its pooled MAE. The open last band is cut at the axis end:
        // with xHigh 52, band 3 is drawn from 50 to 52.
        for (const auto& row : rows)
            if (row.network == network && row.column == column.column && row.band >= 0
                && row.stats.count() > 0) {
                double from = bandEdges[row.band];
                double to = std::min(bandEdges[row.band + 1], xHigh);
                double mae = row.stats.meanAbsoluteError();
                painter.drawLine(plot.at(from, mae), plot.at(to, mae));
            }
    }
    painter.setBrush(Qt::NoBrush);
    plot.unclip();
    QStringList notes;
    if (auto weather = pooled(rows, ValidationNetwork::weather, column.column))
        notes << QString("weather stations: MAE %1 over all")
                     .arg(weather->stats.meanAbsoluteError(), 0, 'f', 2);
    if (auto rain = pooled(rows, ValidationNetwork::rainfall, column.column))
        notes << QString("rain gauges: MAE %1 over all").arg(rain->stats.meanAbsoluteError(), 0, 'f', 2);
    // With no pooled statistics the list is empty and nothing is drawn.
    plot.note(notes, Qt::black);
}

} // namespace

QImage maeDistancePlot(const ValidationReport& report, QSize size)
{
    QImage image = blankImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto rows = report.summary();
    double top
        = headerHeight(painter, size, "Mean absolute error against distance to the nearest remaining station",
            "points: one station each; lines: all days of a distance band pooled (0-10, 10-25, 25-50, 50+ "
            "miles)");

    for (int i = 0; i < 4; ++i)
        drawMaePanel(painter, report, rows, plottedColumns[i], panelFrame(size, i, top));
    return image;
}

void checkValidationReport(const std::string& option, const std::string& folder, const OutputInputs& inputs)
{
    // The names cover the report's two CSV files as well as the plots, though only the plots are
    // written here; a file added to the report needs its name in this list to be checked.
    for (const char* name :
        { validationStationsFile, validationSummaryFile, scatterPlotFile, maeDistancePlotFile })
        checkOutput(option, pathInFolder(folder, name), inputs);
}

void writeValidationPlots(const ValidationReport& report, const std::string& folder)
{
    // Must be made before the first text is drawn and live until the last, so it stands ahead of
    // both plots.
    OffscreenGui gui;
    writePngFile(scatterPlot(report), pathInFolder(folder, scatterPlotFile));
    // The scatter plot is already written by now, and stays in the folder if this one fails.
    writePngFile(maeDistancePlot(report), pathInFolder(folder, maeDistancePlotFile));
}

} // namespace sorrelby
