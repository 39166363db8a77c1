// The Qt Test class of the import dialog.
#pragma once

#include <QObject>

/// Tools -> "Import station records..." and its dialog.
class ImportDialogTest : public QObject {
    Q_OBJECT
private slots:
    void importsTheStationsNearTheLoadedFields_data();
    void importsTheStationsNearTheLoadedFields();
    void pointOrBoxSelectsTheDaymetPixel_data();
    void pointOrBoxSelectsTheDaymetPixel();
    void menuOpensTheDialogAndItsFoldersGoIntoSteps4aAnd4b();
    void cancelStopsBeforeTheNextFile();
    void missingChoicesAreSaid_data();
    void missingChoicesAreSaid();
};
