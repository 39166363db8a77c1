// The Qt Test class of the results window.
#pragma once

#include <QObject>

/// The results of the last run, their plot and a field's story.
class ResultsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void showResultsAfterARun();
    void storyQuotesAValidationOfTheSameFolders_data();
    void storyQuotesAValidationOfTheSameFolders();
    void plotZooms();
    void missingRainfallAndEstimatedColumnsAreShown();
    void plotMarksMissingRainfall();
    void mapShowsTheStoryOfARunField_data();
    void mapShowsTheStoryOfARunField();
};
