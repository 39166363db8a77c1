// The checks of the main window's boxes before a run or the map, without a window.
#pragma once

#include <QObject>

class RunChecksTest : public QObject {
    Q_OBJECT
private slots:
    void eachFaultNamesItsBox_data();
    void eachFaultNamesItsBox();
    void easternLongitudeAmongWesternStations_data();
    void easternLongitudeAmongWesternStations();
    void mapChecksDistanceAndStationBoxesOnly_data();
    void mapChecksDistanceAndStationBoxesOnly();
    void stepBoxDropsTheColon();
};
