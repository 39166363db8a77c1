// The settings file: the lines the window keeps from one session to the next.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace sorrelby {

/// The settings file cannot be read or written; what() names the file and the reason.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The lines of "Settings.stg", as written at close: the nine of the first versions, then the
/// lines added since, each after the last so that older files still read.
struct SettingsLines {
    int width = 0; ///< 1: outer width of the main window
    int height = 0; ///< 2: outer height
    std::string distanceText; ///< 3: Edit1 as it stands
    std::string workbookPath; ///< 4: Edit2
    std::string weatherFolder; ///< 5: Edit4
    bool rainfallOption = false; ///< 6: CheckBox1
    std::string rainfallFolder; ///< 7: Edit5
    std::string outputFolder; ///< 8: Edit6
    bool modelOption = true; ///< 9: CheckBox2
    bool runReport = false; ///< 10: Tools, "Write a run report"
    bool dssatExport = false; ///< 11: Tools, the DSSAT weather file
    bool apsimExport = false; ///< 12: Tools, the APSIM weather file
    bool csvExport = false; ///< 13: Tools, the CSV file
};

/// The nine lines as read at start. A whole-number line that is there but holds no whole number
/// gives no value (its control keeps its design default); a line missing at the end of the file
/// reads as 0 or as empty text.
struct SettingsValues {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> distance;
    std::string workbookPath;
    std::string weatherFolder;
    std::optional<int> rainfallOption;
    std::string rainfallFolder;
    std::string outputFolder;
    std::optional<int> modelOption;
    std::optional<int> runReport; ///< none when the file ends before line 10 (an older file)
    std::optional<int> dssatExport; ///< none in a file written before these lines
    std::optional<int> apsimExport;
    std::optional<int> csvExport;
};

/// Reads a whole-number line: blanks and TABs skipped, then the characters up to the first one of
/// code 32 or below read as a signed decimal whole number; the rest of the line is ignored.
std::optional<int> readWholeNumberLine(const std::string& line);

/// The longest settings line read, in bytes without its line end: far above any path the system can
/// open, so that no line can make start-up hold more than this.
inline constexpr std::size_t settingsLineLimit = 65536;

/// Reads "Settings.stg". Each line is read as its own line, whatever an earlier line held; a line
/// longer than settingsLineLimit is passed over unread and gives its control's default.
/// Throws SettingsError when the file exists but cannot be read.
SettingsValues readSettingsFile(const std::string& path);

/// Writes the lines, each ended by CR LF. The file is replaced only once the new content is
/// complete. Throws SettingsError naming the file and the reason.
void writeSettingsFile(const std::string& path, const SettingsLines& lines);

} // namespace sorrelby
