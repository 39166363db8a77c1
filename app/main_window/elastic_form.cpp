// A window's layout kept proportional to its size: controls placed, sized and given fonts.
#include "app/main_window/elastic_form.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace sorrelby {

namespace {

// Scales a window's controls from geometry captured once at construction, so the client must
// already hold its controls at their design positions by then. Each resize of the client passes
// through the event filter to rescale(), which works from the captured values rather than the
// current ones, so rounding does not build up. The opening size takes a separate path: a size
// handed over is stored unchecked and judged only in startFormSize().
int scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

} // namespace

ElasticForm::ElasticForm(QWidget* client, QSize designClientSize, QSize designFormSize, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_designClientSize(designClientSize)
    , m_defaultFormSize(designFormSize)
    , m_designFormSize(designFormSize)
{
    for (QWidget* widget : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->isWindow())
            continue;
        const QFont font = widget->font();
        // A font set in points reports no pixel size, so it is converted at 96 dots per inch: 9
        // points give 12 pixels.
        int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96 / 72));
        m_controls.push_back({ widget, widget->geometry(), pixels });
    }
    client->installEventFilter(this);
}

void ElasticForm::setDesignFormSize(int width, int height)
{
    m_designFormSize = QSize(width, height);
    m_handedOver = true;
}

QSize ElasticForm::startFormSize(const QSize& standard, const QSize& available) const
{
    // 0 from a file cut short, or a size no window could have had: open as designed.
    const QSize least = m_defaultFormSize / 2;
    const QSize& wanted = m_designFormSize;
    // Either side below half is enough to refuse: for a default of 800 x 600, 399 x 700 gives
    // standard.
    if (!m_handedOver || wanted.width() < least.width() || wanted.height() < least.height())
        return standard;
    return available.isEmpty() ? wanted : wanted.boundedTo(available);
}

bool ElasticForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        rescale();
    return QObject::eventFilter(watched, event);
}

void ElasticForm::rescale()
{
    const QSize size = m_client->size();
    if (size.isEmpty() || m_designClientSize.isEmpty())
        return;
    const double scaleX = double(size.width()) / m_designClientSize.width();
    const double scaleY = double(size.height()) / m_designClientSize.height();
    // Text grows only as far as both directions allow, so that it still fits its control.
    const double fontScale = std::min(scaleX, scaleY);

    for (const Control& c : m_controls) {
        // The pointer turns null once its control is deleted.
        if (!c.widget)
            continue;
        const int left = scaled(c.design.left(), scaleX);
        const int top = scaled(c.design.top(), scaleY);
        // The far edge is scaled instead of the width, so controls that touch at design still
        // touch: at scale 1.5, left 3 and width 3 give edges 5 and 9.
        const int right = scaled(c.design.left() + c.design.width(), scaleX);
        const int bottom = scaled(c.design.top() + c.design.height(), scaleY);
        c.widget->setGeometry(left, top, std::max(1, right - left), std::max(1, bottom - top));
        const int pixels = std::max(1, scaled(c.fontPixels, fontScale));
        if (c.widget->font().pixelSize() != pixels) {
            QFont font = c.widget->font();
            font.setPixelSize(pixels);
            c.widget->setFont(font);
        }
    }
    emit afterResize();
}

} // namespace sorrelby
