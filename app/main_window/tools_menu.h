// The main window's Tools menu: its actions, in their order, before Help.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QMenuBar;

namespace sorrelby {

/// The Tools menu's actions; the window connects them.
struct ToolsMenu {
    QMenu* menu = nullptr;
    QAction* openFieldList = nullptr; ///< "Open field list...", Ctrl+O
    QAction* checkStationFolders = nullptr;
    QAction* runReport = nullptr; ///< checkable: each run writes a report
    QAction* exportDssat = nullptr; ///< checkable, as are the two below
    QAction* exportApsim = nullptr;
    QAction* exportCsv = nullptr;
    QAction* validateStationNetwork = nullptr;
    QAction* importStationRecords = nullptr;
    QAction* mapOfFieldsAndStations = nullptr;
    QAction* resultsOfTheLastRun = nullptr; ///< disabled until a run has ended
    QAction* quit = nullptr; ///< Ctrl+Q
};

/// Makes the Tools menu in bar before the menu help; runReportName is the report's file name, which
/// its action's tool tip gives.
ToolsMenu createToolsMenu(QMenuBar* bar, QMenu* help, const QString& runReportName);

} // namespace sorrelby
