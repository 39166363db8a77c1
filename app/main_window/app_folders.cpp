// The application's folders: start, documents and settings, found per platform.
#include "app/main_window/app_folders.h"

#include "core/errors.h"
#include "core/folder_form.h"
#include "engine/files/work_files.h"

#include <QDir>
#include <QStandardPaths>

namespace sorrelby {

std::string getWindowsSpecialFolderPath(int csidl)
{
    QString path;
    if (csidl == CSIDL_PERSONAL)
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    else if (csidl == CSIDL_LOCAL_APPDATA)
        // The generic location, not one named after the program: the folder "Sorrelby" is added below.
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.isEmpty())
        throw SorrelbyError("Could not find the folder path.");
    return QDir::cleanPath(path).toStdString();
}

void findStartFolder(AppFolders& folders)
{
    folders.startFolder = withTrailingSeparator(QDir::currentPath().toStdString());
    folders.manualFile = folders.startFolder + "User instruction.pdf";
}

void findDocumentsFolder(AppFolders& folders)
{
    folders.documentsFolder = getWindowsSpecialFolderPath(CSIDL_PERSONAL);
}

void findSettingsFolder(AppFolders& folders)
{
    folders.settingsFolder = getWindowsSpecialFolderPath(CSIDL_LOCAL_APPDATA) + "/Sorrelby/";
    // All missing levels: on a fresh account the data folder itself may not exist yet.
    QDir().mkpath(QString::fromStdString(folders.settingsFolder));
    folders.settingsFile = folders.settingsFolder + "Settings.stg";
    folders.tempFile = folders.settingsFolder + tempWorkName;
}

} // namespace sorrelby
