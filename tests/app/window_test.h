// The Qt Test classes of the main window, its settings, the About window and runs from the window.
#pragma once

#include <QObject>

/// The main window: its controls, the two modes, the check list, the pickers and the re-placing.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void controlsAtDesign();
    void fontsAndColours();
    void focusOrderAndStart();
    void modeSwitching();
    void checkAllOnEmptyList();
    void loadEmptiesCount();
    void failedLoadKeepsList();
    void clickOnItemBoxRecounts();
    void enterChecksAll();
    void checkListColumns();
    void longNamesElidedWithTooltip();
    void darkPaletteContrast();
    void dropsOnTheWindow();
    void userManualBesideTheProgram();
    void windowIcon();
    void fieldListDialog();
    void keyboardShortcuts();
    void folderPickers();
    void rainfallOption();
    void replacingAfterResize_data();
    void replacingAfterResize();
};

/// Settings.stg and the folders, through the window's start and close.
class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void folders();
    void firstStart();
    void distanceLine_data();
    void distanceLine();
    void restoresEverything();
    void exportTogglesKept();
    void missingFolderIsForgotten();
    void rainfallFolderRestoredWhileOff();
    void fileCutShort();
    void windowSize_data();
    void windowSize();
    void sizeSteadyOverRestarts();
    void enlargedWindowWritesItsSize();
    void noWorkbookAtSavedPath();
    void unwritableSettingsStillCloses();
    void runReportToggleKept();
};

/// The About window.
class AboutWindowTest : public QObject {
    Q_OBJECT
private slots:
    void content();
    void closingEnablesMainWindow_data();
    void closingEnablesMainWindow();
    void noMinimiseOrMaximise();
    void freshWindowPerUse();
    void noCaretInMemos();
};

/// Runs through the window.
class WindowRunTest : public QObject {
    Q_OBJECT
private slots:
    void listRun();
    void runReportInTheOutputFolder();
    void checkStationFoldersDialog();
    void mapOfFieldsAndStations();
    void checkDialogStopsBetweenFiles_data();
    void checkDialogStopsBetweenFiles();
    void listRunWithFailure();
    void endOfRunBox();
    void nothingWrittenIsAWarning();
    void noRainGaugeInRangeWithTheCsvExport();
    void checksBeforeTheRun();
    void singleFieldRun();
    void badDistance();
    void refusedFolders_data();
    void refusedFolders();
    void closeDuringRun();
    void escapeClosesEveryDialog();
    void csvFieldListRun();
    void progressNamesTheField();
    void checkDialogColumnsAndFilters();
};
