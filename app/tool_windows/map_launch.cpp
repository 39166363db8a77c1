// The map of fields and stations drawn for the main window and tied to its field list.
#include "app/tool_windows/map_launch.h"

#include "app/tool_windows/map_window.h"

#include <QApplication>
#include <QListWidget>

namespace sorrelby {

// Builds the map under a wait cursor, which is restored on failure too, and links it with the list
// both ways: a click on the map selects the row, and a new row selects the item on the map.
TMapWindow* openMapWindow(MapLaunch launch, QListWidget* list, QWidget* parent)
{
    TMapWindow* map = nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        map = new TMapWindow(launch.weatherFolder, launch.rainfallFolder, launch.distance,
            std::move(launch.fields.fields), std::move(launch.fields.items), parent);
    } catch (const std::exception&) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    QObject::connect(map, &TMapWindow::itemClicked, list, [list](int item) {
        if (item >= 0 && item < list->count())
            list->setCurrentRow(item);
    });
    QObject::connect(list, &QListWidget::currentRowChanged, map, &TMapWindow::selectItem);
    // Handed over before the first selection below, so the run's results are there when a field is
    // selected.
    map->setRunResults(std::move(launch.results), std::move(launch.validation));
    if (launch.typedField)
        map->selectField(0);
    else
        map->selectItem(list->currentRow());
    return map;
}

} // namespace sorrelby
