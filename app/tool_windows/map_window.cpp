// Tools, "Map of fields and stations": the map, its zoom and pan, and the panel beside it.
#include "app/tool_windows/map_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace sorrelby;

namespace {

/// A notch of the wheel or a press of + or -.
constexpr double zoomStep = 1.25;
/// An arrow key moves the map by this share of the view.
constexpr double panShare = 0.1;

} // namespace

// Draws fields and stations as an interactive map and keeps one selected field in step between
// canvas, side panel and the caller's list. The canvas turns wheel, mouse and key input into
// changes of its projection, and a click on a field into fieldClicked; it only reads the scene,
// which the window owns. The window answers through selectField, which writes the selection into
// the scene before panel and canvas show it. A selection from outside enters by selectItem and
// takes the same path without emitting itemClicked, so list and map do not keep answering each
// other.
TFieldMapCanvas::TFieldMapCanvas(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("MapCanvas1");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(320, 240);
    setToolTip(" "); // tooltips are answered per symbol in event()
}

void TFieldMapCanvas::setScene(const FieldMapScene* scene)
{
    m_scene = scene;
    fitView();
}

// Clearing m_moved makes later resizes fit again until the next zoom or pan. Without a scene the
// projection stays as it was.
void TFieldMapCanvas::fitView()
{
    if (m_scene)
        m_view = MapProjection::fitting(m_scene->points(), size());
    m_moved = false;
    update();
}

void TFieldMapCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_scene)
        drawFieldMap(painter, size(), *m_scene, m_view);
}

void TFieldMapCanvas::resizeEvent(QResizeEvent* event)
{
    // Until the user zooms or pans, the map fits the canvas; after that a new size keeps the scale
    // and the centre where it was.
    if (!m_moved) {
        fitView();
        return;
    }
    const QPointF moved = QPointF(event->size().width() - event->oldSize().width(),
                              event->size().height() - event->oldSize().height())
        / 2;
    // Half the growth keeps the centre: from 800x600 to 1000x700 the map moves by (100, 50), so
    // what stood at (400, 300) lands on the new centre (500, 350).
    m_view = m_view.panned(moved);
}

void TFieldMapCanvas::zoom(QPointF at, double factor)
{
    // Between a few feet and the whole earth across the view.
    const double pixelsPerMile = m_view.pixelsPerMile() * factor;
    // A step past either limit is refused whole, not clamped. On an 800x600 canvas the lower limit
    // is 600 / 25000 = 0.024 pixels per mile.
    if (pixelsPerMile > 5000 || pixelsPerMile * 25000 < std::min(width(), height()))
        return;
    m_view = m_view.zoomed(at, factor);
    m_moved = true;
    update();
}

void TFieldMapCanvas::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units for a common wheel notch and less for finer wheels. A delta of 60 is
    // half a notch and zooms by 1.25^0.5, about 1.118, so two of them make one full step; a
    // negative delta zooms out.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        zoom(event->position(), std::pow(zoomStep, notches));
    event->accept();
}

void TFieldMapCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressedAt = event->position();
    m_lastDrag = event->position();
    m_dragged = false;
}

void TFieldMapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking also delivers moves with no button down; these must not pan.
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    // A small slip of a click is no drag.
    if (!m_dragged
        && (event->position() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragged = true;
    setCursor(Qt::ClosedHandCursor);
    // At the first move past the threshold m_lastDrag is still the press point, so the map catches
    // up the whole distance and the grabbed spot stays under the pointer.
    m_view = m_view.panned(event->position() - m_lastDrag);
    m_moved = true;
    m_lastDrag = event->position();
    update();
}

void TFieldMapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressedAt)
        return QWidget::mouseReleaseEvent(event);
    unsetCursor();
    // Only a press that never became a drag selects, so panning across a field leaves the
    // selection alone.
    if (!m_dragged && m_scene)
        if (auto field = fieldAt(*m_scene, m_view, event->position()))
            emit fieldClicked(*field);
    m_pressedAt.reset();
}

void TFieldMapCanvas::keyPressEvent(QKeyEvent* event)
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double stepX = width() * panShare, stepY = height() * panShare;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(middle, zoomStep);
        break;
    case Qt::Key_Minus:
        zoom(middle, 1 / zoomStep);
        break;
    // An arrow looks that way: the map moves the other.
    case Qt::Key_Left:
        m_view = m_view.panned({ stepX, 0 });
        break;
    case Qt::Key_Right:
        m_view = m_view.panned({ -stepX, 0 });
        break;
    case Qt::Key_Up:
        m_view = m_view.panned({ 0, stepY });
        break;
    case Qt::Key_Down:
        m_view = m_view.panned({ 0, -stepY });
        break;
    case Qt::Key_Home:
    case Qt::Key_0:
        fitView();
        break;
    default:
        // Returning here leaves m_moved untouched and lets keys such as Escape reach the dialog.
        return QWidget::keyPressEvent(event);
    }
    // This also runs after fitView() for Home and 0, so it must leave the flag false for them;
    // otherwise the next resize would no longer fit the map.
    m_moved = event->key() != Qt::Key_Home && event->key() != Qt::Key_0;
    update();
}

bool TFieldMapCanvas::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !m_scene)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QString name;
    // Fields are asked first, so where a field and a station overlap the field's name shows.
    if (auto field = fieldAt(*m_scene, m_view, help->pos()))
        name = "Field " + QString::fromStdString(m_scene->fields[*field].name);
    else if (auto station = stationAt(*m_scene, m_view, help->pos()))
        name = QString(m_scene->stations[*station].gauge ? "Rain gauge " : "Weather station ")
            + QString::fromStdString(m_scene->stations[*station].name);
    if (name.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), name, this);
    return true;
}

TMapWindow::TMapWindow(const QString& weatherFolder, const QString& rainfallFolder, int distance,
    std::vector<MapField> fields, std::vector<int> items, QWidget* parent)
    : QDialog(parent)
    , m_stations(std::make_unique<FieldMapStations>(
          weatherFolder.toStdString(), rainfallFolder.toStdString(), static_cast<double>(distance)))
    , m_items(std::move(items))
    , m_canvas(new TFieldMapCanvas(this))
    , m_panel(new TMapFieldPanel(
          { weatherFolder.toStdString(),
              rainfallFolder.isEmpty() ? std::nullopt : std::optional(rainfallFolder.toStdString()),
              distance },
          this))
{
    setObjectName("MapWindow1");
    setWindowTitle("Map of fields and stations");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The scene starts with no field selected. Entry i of m_items belongs to field i of the scene,
    // so the two must keep the same order.
    m_scene = makeFieldMapScene(*m_stations, std::move(fields), std::nullopt);
    QString hintText
        = "Wheel or +/- zooms, a drag or the arrow keys move the map, Home shows it all; click a "
          "field to select it.";
    // Files a run would leave out are not on the map either; the station check says why.
    if (const auto leftOut = m_stations->leftOut(); !leftOut.empty())
        hintText += QString("\n%1 station file%2 left out, as a run leaves %3 out: Tools, \"Check station "
                            "folders...\" says why.")
                        .arg(leftOut.size())
                        .arg(leftOut.size() == 1 ? " is" : "s are")
                        .arg(leftOut.size() == 1 ? "it" : "them");
    auto* hint = new QLabel(hintText, this);
    hint->setObjectName("MapHint1");
    hint->setWordWrap(true);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_canvas);
    splitter->addWidget(m_panel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({ 760, 300 });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(hint);
    resize(1180, 720);
    // The canvas keeps this address, so later selections change m_scene in place and need only a
    // repaint.
    m_canvas->setScene(&m_scene);
    m_panel->showField(m_scene);
    connect(m_canvas, &TFieldMapCanvas::fieldClicked, this, [this](std::size_t field) {
        selectField(field);
        emit itemClicked(field < m_items.size() ? m_items[field] : -1);
    });
    m_canvas->setFocus();
}

TMapWindow::~TMapWindow() = default;

void TMapWindow::selectItem(int item)
{
    auto found = std::find(m_items.begin(), m_items.end(), item);
    // Fields without a list item hold -1 in m_items; the check keeps a call with -1, meaning no
    // item, from selecting one of them.
    if (item >= 0 && found != m_items.end())
        selectField(static_cast<std::size_t>(found - m_items.begin()));
}

void TMapWindow::setRunResults(
    std::shared_ptr<const RunResults> results, ResultsWindow::ValidationSource validation)
{
    m_panel->setRunResults(std::move(results), std::move(validation));
    m_panel->showField(m_scene);
}

void TMapWindow::selectField(std::size_t field)
{
    if (field >= m_scene.fields.size())
        return;
    m_scene.selected = field;
    // The station choice depends on the field's position, so it is made anew for each selection,
    // before the panel reads the scene.
    m_scene.choice = m_stations->choose(m_scene.fields[field].latitude, m_scene.fields[field].longitude);
    m_panel->showField(m_scene);
    m_canvas->update();
}
