// A window's layout kept proportional to its size against the design size.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace sorrelby {

/// Keeps a window's layout proportional: every control of its client area is placed, sized and
/// given a font in proportion to the client area's size against the design client size, then
/// afterResize() lets the window re-place what must not scale.
class ElasticForm : public QObject {
    Q_OBJECT
public:
    /// Takes the controls of client as they stand now as the layout at designClientSize, and the
    /// window's outer size at design as designFormSize.
    ElasticForm(QWidget* client, QSize designClientSize, QSize designFormSize, QObject* parent = nullptr);

    /// DesignFormWidth and DesignFormHeight: the outer size the window opens with (the size it had
    /// at the last close). Any values are taken; startFormSize() decides whether they are usable.
    void setDesignFormSize(int width, int height);
    QSize designFormSize() const { return m_designFormSize; }

    /// The outer size to open the window with inside an area of available: the design form size
    /// handed over, when it is at least half the outer size at design (bounded by available);
    /// otherwise standard, the size that shows the client area at its design size.
    QSize startFormSize(const QSize& standard, const QSize& available) const;

signals:
    void afterResize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect design;
        int fontPixels;
    };

    void rescale();

    QWidget* m_client;
    QSize m_designClientSize;
    QSize m_defaultFormSize;
    QSize m_designFormSize;
    bool m_handedOver = false;
    std::vector<Control> m_controls;
};

} // namespace sorrelby
