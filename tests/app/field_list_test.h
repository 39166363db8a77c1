// The main window's field list without a window: loading a file, finding the check list's rows.
#pragma once

#include <QObject>

class FieldListTest : public QObject {
    Q_OBJECT
private slots:
    void loadsACsvListThenAWorkbook();
    void aFileThatIsNoListKeepsTheListBefore_data();
    void aFileThatIsNoListKeepsTheListBefore();
    void eachItemOfANameFindsItsOwnRow();
    void mapLeavesOffWhatCannotBeRead();
    void typedFieldOnTheMap_data();
    void typedFieldOnTheMap();
};
