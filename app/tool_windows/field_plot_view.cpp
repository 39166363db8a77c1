// The plot of a field's file in a window, zoomed by the wheel or a drag.
#include "app/tool_windows/field_plot_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace sorrelby {

namespace {
constexpr std::int32_t shortestRange = 7; ///< days: closer than a week, the bars say nothing more
}

FieldPlotView::FieldPlotView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(420, 260);
    setMouseTracking(false);
    setToolTip("Wheel: zoom about the date under the pointer. Drag: zoom to those dates. "
               "Double click: every day");
}

void FieldPlotView::setData(FieldPlotData data)
{
    m_data = std::move(data);
    m_message.clear();
    // A zoom belongs to the days of the data it was made on, so new data starts unzoomed.
    m_range.reset();
    update();
}

void FieldPlotView::setMessage(const QString& text)
{
    m_data = {};
    m_message = text;
    m_range.reset();
    update();
}

// Built anew at each call from the present size, data and range, so the mouse handlers map x to
// days just as the plot is drawn, even after a resize.
FieldPlotLayout FieldPlotView::layout() const { return FieldPlotLayout(m_data, QRectF(rect()), m_range); }

PlotRange FieldPlotView::shown() const { return layout().range(); }

void FieldPlotView::resetZoom()
{
    m_range.reset();
    update();
}

void FieldPlotView::zoomTo(PlotRange range)
{
    if (m_data.days.empty())
        return;
    // Takes the days to be in date order, as the ends of the record are read from the first and
    // last entries.
    const std::int32_t first = m_data.days.front().dayNumber;
    const std::int32_t last = m_data.days.back().dayNumber;
    if (range.last < range.first)
        std::swap(range.first, range.last);
    // A short range grows to a week about its middle: days 10 to 12 have middle 11 and become 8 to
    // 14.
    if (range.last - range.first + 1 < shortestRange) {
        std::int32_t middle = range.first + (range.last - range.first) / 2;
        range = { middle - shortestRange / 2, middle - shortestRange / 2 + shortestRange - 1 };
    }
    // Kept inside the record, moved rather than cut where it can be.
    const std::int32_t length = range.last - range.first;
    // With a record of days 100 to 200, a request for 95 to 114 moves to 100 to 119, and 190 to
    // 209 moves to 181 to 200. One longer than the record ends up as 100 to 200.
    if (range.first < first)
        range = { first, first + length };
    if (range.last > last)
        range = { std::max(first, last - length), last };
    range.first = std::max(range.first, first);
    // The whole record is stored as no range, which is how range() tells that every day is shown.
    // A record shorter than a week thus cannot be zoomed.
    if (range.first <= first && range.last >= last)
        m_range.reset();
    else
        m_range = range;
    update();
}

void FieldPlotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_data.days.empty()) {
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, m_message);
        return;
    }
    drawFieldPlot(painter, m_data, QRectF(rect()), m_range);
    // The band spans both panels, and min and max let the drag run to the left as well.
    if (m_dragFrom) {
        const QRectF panel = layout().temperatureArea();
        QRectF band(QPointF(std::min(*m_dragFrom, m_dragTo), panel.top()),
            QPointF(std::max(*m_dragFrom, m_dragTo), layout().precipitationArea().bottom()));
        painter.fillRect(band, QColor(40, 120, 170, 50));
    }
}

void FieldPlotView::wheelEvent(QWheelEvent* event)
{
    if (m_data.days.empty())
        return;
    // Qt gives 120 for one notch of a common wheel; finer devices give fractions, which the power
    // below takes as they are.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    const FieldPlotLayout now = layout();
    const PlotRange range = now.range();
    // A pointer in the margin counts as the nearest shown day.
    const double at = std::clamp(now.dayAt(event->position().x()), double(range.first), double(range.last));
    // Each notch forward shows a fifth fewer days, the date under the pointer staying put.
    const double factor = std::pow(0.8, notches);
    // For days 100 to 200 with the pointer at 120, one notch forward shrinks 20 and 80 to 16 and
    // 64, giving 104 to 184. The pointer is still a fifth of the way along.
    const double before = at - range.first;
    const double after = range.last - at;
    zoomTo({ std::int32_t(std::floor(at - before * factor)), std::int32_t(std::ceil(at + after * factor)) });
    event->accept();
}

void FieldPlotView::mousePressEvent(QMouseEvent* event)
{
    // Both ends are set, or the band would first stretch to where the last drag ended.
    if (event->button() == Qt::LeftButton && !m_data.days.empty())
        m_dragFrom = m_dragTo = event->position().x();
}

void FieldPlotView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom)
        return;
    m_dragTo = event->position().x();
    update();
}

void FieldPlotView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragFrom || event->button() != Qt::LeftButton)
        return;
    // Copied before the reset, which takes the band away at the next repaint.
    const double from = *m_dragFrom;
    m_dragFrom.reset();
    const double to = event->position().x();
    // A click is no drag.
    if (std::abs(to - from) >= 4) {
        const FieldPlotLayout now = layout();
        zoomTo({ std::int32_t(std::lround(now.dayAt(std::min(from, to)))),
            std::int32_t(std::lround(now.dayAt(std::max(from, to)))) });
    }
    update();
}

// Qt sends the second press of a double click here and not to mousePressEvent, so it starts no
// drag.
void FieldPlotView::mouseDoubleClickEvent(QMouseEvent*) { resetZoom(); }

} // namespace sorrelby
