// The map of fields and stations as the main window opens it: drawn, then tied to its field list.
#pragma once

#include "app/models/map_fields.h"
#include "app/tool_windows/results_window.h"

#include <QString>

#include <memory>

class QListWidget;
class QWidget;
class TMapWindow;

namespace sorrelby {

/// What the map is drawn from and what it opens on.
struct MapLaunch {
    QString weatherFolder;
    QString rainfallFolder; ///< empty: no rain gauges
    int distance = 0;
    MapFields fields;
    bool typedField = false; ///< opens on the typed field, else on the list's current item
    /// The session's last run and validation, whose stories the map tells.
    std::shared_ptr<const RunResults> results;
    ResultsWindow::ValidationSource validation;
};

/// Draws the map under a wait cursor and ties it to list both ways: a click on the map selects the
/// field's item, an item made current selects its field. Not shown yet; throws as TMapWindow does.
TMapWindow* openMapWindow(MapLaunch launch, QListWidget* list, QWidget* parent);

} // namespace sorrelby
