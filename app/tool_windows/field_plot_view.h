// The plot of a field's file in a window, with zoom by dates.
#pragma once

#include "plots/field_plot.h"

#include <QWidget>

#include <optional>

namespace sorrelby {

/// The plot of a field's file in a window: the wheel zooms about the date under the pointer, a
/// drag across the plot zooms to the dates it spans, a double click shows every day again.
class FieldPlotView : public QWidget {
    Q_OBJECT
public:
    explicit FieldPlotView(QWidget* parent = nullptr);

    /// Shows data over all its days.
    void setData(FieldPlotData data);
    /// Shows no plot but a line of text (why there is none).
    void setMessage(const QString& text);
    const FieldPlotData& data() const { return m_data; }
    const QString& message() const { return m_message; }
    /// The days shown; none while every day is.
    const std::optional<PlotRange>& range() const { return m_range; }
    /// The layout as last drawn at the widget's size.
    FieldPlotLayout layout() const;

public slots:
    void resetZoom();
    /// Shows the days from first to last (within the data; at least a week).
    void zoomTo(PlotRange range);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    PlotRange shown() const;

    FieldPlotData m_data;
    QString m_message;
    std::optional<PlotRange> m_range;
    std::optional<double> m_dragFrom; ///< x where a drag began
    double m_dragTo = 0;
};

} // namespace sorrelby
