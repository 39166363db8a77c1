// The main window's Tools menu, made in the order its actions are shown.
#include "app/main_window/tools_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace sorrelby {

namespace {

// Builds the Tools menu and hands back pointers to its actions, which the menu itself owns. Items
// appear in the order of the calls, so moving a call moves its item; the export actions are added
// as a group between the run report and the station tools. No action is connected here, so each
// does nothing until the caller wires it up.
QAction* addAction(QMenu* menu, const QString& text, const char* name, bool checkable = false)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    // A checkable action starts unchecked, so a saved choice has to be applied by the caller
    // afterwards.
    action->setCheckable(checkable);
    return action;
}

/// The crop-model files a run writes besides the fields' own.
void addExports(QMenu* tools, ToolsMenu& menu)
{
    tools->addSeparator();
    menu.exportDssat = addAction(tools, "Export &DSSAT weather file (.WTH)", "ExportDSSAT1", true);
    menu.exportApsim = addAction(tools, "Export &APSIM weather file (.met)", "ExportAPSIM1", true);
    menu.exportCsv = addAction(tools, "Export C&SV file (.csv)", "ExportCSV1", true);
    menu.exportCsv->setToolTip("Every value of each day under an ISO date, with a header row naming each "
                               "column and its unit, for R or pandas");
}

} // namespace

ToolsMenu createToolsMenu(QMenuBar* bar, QMenu* help, const QString& runReportName)
{
    ToolsMenu menu;
    // Before Help, as menus usually stand.
    auto* tools = menu.menu = new QMenu("&Tools", bar->parentWidget());
    tools->setObjectName("Tools1");
    // The bar takes no ownership, so deleting the menu is left to the parent given above. If help
    // is not in bar, Tools goes to the end.
    bar->insertMenu(help->menuAction(), tools);
    // The keyboard's way to "Select field list file (in Excel)".
    menu.openFieldList = addAction(tools, "&Open field list...", "OpenFieldList1");
    menu.openFieldList->setShortcut(QKeySequence::Open);
    tools->addSeparator();
    menu.checkStationFolders = addAction(tools, "&Check station folders...", "CheckStationFolders1");
    menu.runReport = addAction(tools, "Write a run &report", "RunReport1", true);
    menu.runReport->setToolTip(QString("Each run writes \"%1\" into the output folder").arg(runReportName));
    addExports(tools, menu);
    tools->addSeparator();
    menu.validateStationNetwork = addAction(tools, "&Validate station network...", "ValidateStationNetwork1");
    menu.importStationRecords = addAction(tools, "&Import station records...", "ImportStationRecords1");
    menu.mapOfFieldsAndStations = addAction(tools, "&Map of fields and stations", "MapOfFieldsAndStations1");
    menu.resultsOfTheLastRun = addAction(tools, "Results of the &last run", "ResultsOfTheLastRun1");
    menu.resultsOfTheLastRun->setEnabled(false);
    tools->addSeparator();
    menu.quit = addAction(tools, "&Quit", "Quit1");
    // Spelled out as keys because QKeySequence::Quit has no binding on Windows.
    menu.quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    return menu;
}

} // namespace sorrelby
