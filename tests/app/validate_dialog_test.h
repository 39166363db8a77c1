// The Qt Test class of the validation dialog.
#pragma once

#include <QObject>

/// Tools -> "Validate station network..." and its dialog.
class ValidateDialogTest : public QObject {
    Q_OBJECT
private slots:
    void menuOpensTheDialogWithTheWindowsInputs();
    void validateShowsTheSummaryAndPlotsAndSavesTheReport();
    void estimatedColumnsAreLeftOutOfTheScores();
    void cancelStopsAfterTheStationInProgress();
    void closingDuringTheValidationClosesAfterIt();
    void badDistanceIsRefused_data();
    void badDistanceIsRefused();
};
