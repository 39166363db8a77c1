// The checks of the main window's boxes before a run or the map, worded once for both.
#include "app/models/run_checks.h"

#include "core/input_rules.h"
#include "engine/field/run_context.h"
#include "engine/field/station_selection.h"
#include "engine/stations/station_file.h"
#include "run/processing_run.h"

#include <QFileInfo>

#include <tuple>
#include <vector>

namespace sorrelby {

namespace {

// Looks at the texts of the window's boxes and words the first problem it finds; an empty string
// means none was found. preRunProblem goes from the distance and the list through the folders and
// the typed field to the output folder, while mapProblem asks only for a distance and filled
// station folder boxes. The captions passed in name the box at fault. stationsOnlyWestAndFar reads
// the station files to notice a longitude typed without its minus sign.
QString quoted(const QString& text) { return "\"" + text + "\""; }

QString distanceProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions)
{
    return captions.distance + ": the distance must be a whole number of miles above 0, not "
        + quoted(boxes.distance) + ".";
}

/// An empty box would stand for the file-system root.
QString emptyFolderProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions, bool outputToo)
{
    // The third value says whether the box counts at all: the rainfall folder only with its option
    // on, the output folder only for a run. The order here is the order in which empty boxes are
    // reported.
    for (const auto& [text, name, used] : { std::tuple { boxes.weatherFolder, captions.weatherFolder, true },
             std::tuple { boxes.rainfallFolder, captions.rainfallFolder, boxes.rainfallOption },
             std::tuple { boxes.outputFolder, captions.outputFolder, outputToo } })
        if (used && text.isEmpty())
            return name + ": the box is empty: choose a folder first.";
    return {};
}

QString weatherFolderProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions)
{
    const QString& weather = boxes.weatherFolder;
    if (!QFileInfo(weather).isDir())
        return captions.weatherFolder + ": the folder " + quoted(weather) + " does not exist.";
    std::vector<std::string> stations;
    // A listing that throws leaves stations empty, so a folder that cannot be listed gets the same
    // message as one without station files.
    try {
        stations = listStationFiles(folderWithSeparator(weather.toStdString()));
    } catch (const std::exception&) {
    }
    if (stations.empty())
        return QString(noWeatherFilesMessage) + "\n\n" + captions.weatherFolder + ": the folder "
            + quoted(weather) + " holds no station files (*.TXT).";
    return {};
}

/// The typed field: coordinates within the earth's ranges, and no eastern longitude where every
/// station lies far to the west.
QString typedFieldProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions, int distance)
{
    const QString longitudeBox = captions.field + captions.longitude + ": " + quoted(boxes.longitude);
    const auto latitude = readLatitude(boxes.latitude.toStdString(), boxes.decimalMark);
    // Only a number out of range is reported here; text that is no number passes on without a
    // message.
    if (latitude.fault == InputFault::outOfRange)
        return captions.field + captions.latitude + ": " + quoted(boxes.latitude)
            + " is not between -90 and 90.";
    const auto longitude = readLongitude(boxes.longitude.toStdString(), boxes.decimalMark);
    if (longitude.fault == InputFault::outOfRange)
        return longitudeBox + " is not between -180 and 180.";
    try {
        // The folder is read only for a valid latitude and a longitude above 0, which spares the
        // usual western field that work. The suggestion drops a typed plus sign: "+96.5" becomes
        // "-96.5".
        if (latitude && longitude && longitude.value > 0
            && stationsOnlyWestAndFar(folderWithSeparator(boxes.weatherFolder.toStdString()), latitude.value,
                longitude.value, distance))
            return longitudeBox
                + " lies east of Greenwich, but every station of the weather folder lies west of it"
                + " and none within " + QString::number(distance)
                + " miles. Longitude must be a negative value for western hemisphere: did you mean "
                + quoted("-" + QString(boxes.longitude).trimmed().remove('+')) + "?";
    } catch (const std::exception&) {
    }
    return {};
}

/// The output folder: there, writable, and none of the station folders, whose files it could replace.
QString outputFolderProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions)
{
    const QString& output = boxes.outputFolder;
    const QFileInfo outputInfo(output);
    if (!outputInfo.isDir())
        return captions.outputFolder + ": the folder " + quoted(output) + " does not exist.";
    if (!outputInfo.isWritable())
        return captions.outputFolder + ": the folder " + quoted(output) + " cannot be written to.";
    const auto sameAs
        = [&](const QString& input) { return isSameFolder(output.toStdString(), input.toStdString()); };
    if (sameAs(boxes.weatherFolder))
        return captions.outputFolder + ": the folder is the folder of " + captions.weatherFolder
            + ", so its station files could be replaced. Choose another output folder.";
    // The rainfall folder matters only with its option on; otherwise its box may hold anything.
    if (boxes.rainfallOption && sameAs(boxes.rainfallFolder))
        return captions.outputFolder + ": the folder is the folder of " + captions.rainfallFolder
            + ", so its station files could be replaced. Choose another output folder.";
    return {};
}

} // namespace

QString stepBox(const QString& stepLabel, const QString& caption)
{
    // Drops the label's last character after trimming: "Step 3: " with caption "Distance" gives
    // Step 3, "Distance". The trimmed label must not be empty.
    return stepLabel.trimmed().chopped(1) + ", \"" + caption + "\"";
}

QString preRunProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions)
{
    const auto distance = readDistance(boxes.distance.toStdString());
    // A distance that is no number ends the checks with an empty answer, so an empty result does
    // not prove that the folders were looked at. mapProblem does word this case.
    if (distance.fault == InputFault::notANumber)
        return {};
    if (!distance)
        return distanceProblem(boxes, captions);
    // A run over no field would end at once with nothing to show for it.
    if (boxes.listMode && boxes.checkedCount == 0)
        return captions.list
            + (boxes.listCount == 0 ? ": the list is empty: load a field list in Step 2 first."
                                    : ": no field is ticked: tick the fields to process first.");
    // Empty boxes come before the folder tests, and the weather folder before the typed field,
    // whose check reads the stations in it.
    if (QString problem = emptyFolderProblem(boxes, captions, true); !problem.isEmpty())
        return problem;
    if (QString problem = weatherFolderProblem(boxes, captions); !problem.isEmpty())
        return problem;
    if (!boxes.listMode)
        if (QString problem = typedFieldProblem(boxes, captions, distance.value); !problem.isEmpty())
            return problem;
    if (boxes.rainfallOption && !QFileInfo(boxes.rainfallFolder).isDir())
        return captions.rainfallFolder + ": the folder " + quoted(boxes.rainfallFolder) + " does not exist.";
    return outputFolderProblem(boxes, captions);
}

QString mapProblem(const PreRunBoxes& boxes, const PreRunCaptions& captions)
{
    if (!readDistance(boxes.distance.toStdString()))
        return distanceProblem(boxes, captions);
    return emptyFolderProblem(boxes, captions, false);
}

bool stationsOnlyWestAndFar(const std::string& folder, double latitude, double longitude, int maxDistance)
{
    std::vector<std::string> files;
    try {
        files = listStationFiles(folder);
    } catch (const std::exception&) {
        return false;
    }
    bool any = false;
    for (const std::string& file : files) {
        // A station whose position cannot be read is passed over and does not set any.
        const auto position = readStationPosition(folder + file, LongitudeSearch::acrossLines);
        if (!position)
            continue;
        any = true;
        // One station at longitude 0 or east of it is enough to make an eastern field plausible.
        if (position->longitude >= 0)
            return false;
        try {
            // Written as a negated "greater than" so that a distance that is not a number counts
            // as near and ends the search without a complaint.
            if (!(distanceInMile(latitude, longitude, position->latitude, position->longitude) > maxDistance))
                return false;
        } catch (const std::exception&) {
        }
    }
    // False when no station gave a position, so a folder without readable positions does not
    // question the longitude.
    return any;
}

} // namespace sorrelby
