// The Qt Test class of the settings file.
#pragma once

#include <QObject>

// Declares the tests of reading and writing the settings file; Qt Test calls a slot ending in
// _data first, to fill the rows its test then runs through.
class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void wholeNumberLine_data();
    void wholeNumberLine();
    void readsNineLines();
    void eachLineStandsAlone_data();
    void eachLineStandsAlone();
    void cutShort_data();
    void cutShort();
    void lastLineWithoutLineEnd();
    void longLineGivesTheDefault_data();
    void longLineGivesTheDefault();
    void writesNineLinesWithCrLf();
    void roundTrip();
    void writeFailureNamesTheFile();
    void readFailureNamesTheFile();
};
