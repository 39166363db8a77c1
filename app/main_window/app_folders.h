// The application's folders: start, documents, settings, and the platform's shell folders.
#pragma once

#include <string>

namespace sorrelby {

/// Shell folder identifiers of getWindowsSpecialFolderPath.
constexpr int CSIDL_PERSONAL = 5; ///< the user's documents folder
constexpr int CSIDL_LOCAL_APPDATA = 28; ///< the per-user local application data folder

/// The platform's counterpart of a Windows shell folder, without a trailing separator; the folder
/// is not created. Throws SorrelbyError "Could not find the folder path." when there is none.
std::string getWindowsSpecialFolderPath(int csidl);

/// Folders and paths worked out once at start-up.
struct AppFolders {
    std::string startFolder; ///< working directory at start, ends with "/"
    std::string manualFile; ///< startFolder + "User instruction.pdf"
    std::string documentsFolder; ///< no trailing "/"
    std::string settingsFolder; ///< local application data + "/Sorrelby/"
    std::string settingsFile; ///< settingsFolder + "Settings.stg"
    std::string tempFile; ///< settingsFolder + "temp.~"
};

/// startFolder and manualFile.
void findStartFolder(AppFolders& folders);
/// documentsFolder. Throws as getWindowsSpecialFolderPath.
void findDocumentsFolder(AppFolders& folders);
/// settingsFolder (created when missing, outcome not checked), settingsFile and tempFile.
void findSettingsFolder(AppFolders& folders);

} // namespace sorrelby
