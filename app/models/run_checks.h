// The checks of the main window's boxes before a run or the map: one message per fault, naming the box.
#pragma once

#include <QString>

#include <string>

namespace sorrelby {

/// The boxes a run starts from, as the window holds them.
struct PreRunBoxes {
    QString distance;
    bool listMode = true;
    int listCount = 0; ///< items of the field list
    int checkedCount = 0; ///< of them ticked
    QString latitude; ///< the typed field, in single location mode
    QString longitude;
    QString weatherFolder;
    bool rainfallOption = false;
    QString rainfallFolder;
    QString outputFolder;
    std::string decimalMark = ".";
};

/// How the messages name each box: by its step and caption, as the window shows them.
struct PreRunCaptions {
    QString distance; ///< e.g. "Step 1, "Maximum distance of stations""
    QString list;
    QString weatherFolder;
    QString rainfallFolder;
    QString outputFolder;
    QString field; ///< "Step 2, "Single location", ": the typed field's boxes follow it
    QString latitude; ///< the caption of the latitude box
    QString longitude;
};

/// "Step 4a, "Select folder of source weather files"": how a message names a box from its step's
/// label ("Step 4a:") and its caption.
QString stepBox(const QString& stepLabel, const QString& caption);

/// The checks made before a run reads or writes anything: empty when the run may start, else one
/// message naming the box at fault, and why. A distance that is no number is left to the run, which
/// reports it with its own message.
QString preRunProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions);

/// The checks before the map opens: a whole distance above 0 and the station folders' boxes filled.
QString mapProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions);

/// True when every readable station of folder lies west of Greenwich and none lies within
/// maxDistance of the field: a western field typed with a positive longitude.
bool stationsOnlyWestAndFar(const std::string& folder, double latitude, double longitude, int maxDistance);

} // namespace sorrelby
