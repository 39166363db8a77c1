// Tools, "Map of fields and stations": the map window and its canvas.
#pragma once

#include "app/tool_windows/map_field_panel.h"
#include "plots/field_map.h"
#include "run/field_map.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>

/// The map itself: draws a scene in a view that the wheel and +/- zoom and a drag or the arrow
/// keys pan; a pointer on a symbol shows its name; a click on a field asks for it to be selected.
class TFieldMapCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TFieldMapCanvas(QWidget* parent = nullptr);

    /// The scene stays the caller's and must outlive the canvas; the view fits it anew.
    void setScene(const sorrelby::FieldMapScene* scene);
    const sorrelby::MapProjection& view() const { return m_view; }
    /// Shows every field and station again.
    void fitView();

signals:
    void fieldClicked(std::size_t field);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void zoom(QPointF at, double factor);

    const sorrelby::FieldMapScene* m_scene = nullptr;
    sorrelby::MapProjection m_view;
    bool m_moved = false; ///< zoomed or panned since the map was last fitted
    std::optional<QPointF> m_pressedAt; ///< where the left button went down
    QPointF m_lastDrag;
    bool m_dragged = false;
};

/// Tools, "Map of fields and stations": the fields of the loaded list (or the typed field) and the
/// station files of Steps 4a and 4b on a map, with the selected field's stations or story beside it.
class TMapWindow : public QDialog {
    Q_OBJECT
public:
    /// Reads the folders' station headers as a run does; throws SorrelbyError when a folder cannot be
    /// listed. items holds each field's index in the main window's list (or -1), for fieldClicked.
    TMapWindow(const QString& weatherFolder, const QString& rainfallFolder, int distance,
        std::vector<sorrelby::MapField> fields, std::vector<int> items, QWidget* parent = nullptr);
    ~TMapWindow() override;

    TFieldMapCanvas* canvas() const { return m_canvas; }
    const sorrelby::FieldMapScene& scene() const { return m_scene; }
    TMapFieldPanel* fieldPanel() const { return m_panel; }

    /// The session's last run (null for none): a field it made from the map's inputs shows its story.
    void setRunResults(std::shared_ptr<const sorrelby::RunResults> results,
        sorrelby::ResultsWindow::ValidationSource validation);

public slots:
    /// Selects the field that stands for list item `item`; none when no field does.
    void selectItem(int item);
    /// Selects field `field` of the scene, on the map and in the panel.
    void selectField(std::size_t field);

signals:
    /// A field was clicked on the map: item is its index in the main window's list, -1 for the typed field.
    void itemClicked(int item);

private:
    std::unique_ptr<sorrelby::FieldMapStations> m_stations;
    sorrelby::FieldMapScene m_scene;
    std::vector<int> m_items;
    TFieldMapCanvas* m_canvas;
    TMapFieldPanel* m_panel;
};
