#pragma once

#include "engine/day_table.h"
#include "engine/output_file.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

/// How much a finding matters: an error makes a run fail on the station, a warning changes what a
/// run makes of it without failing.
enum class findingSeverity { warning, error };

/// "warning" or "error".
const char* severityText(findingSeverity severity);

/// One thing the checker found in a station file or across a folder.
struct stationFinding {
    std::string folder; ///< the folder as given, ending with "/"
    std::string station; ///< file name inside the folder
    std::int64_t line = 0; ///< line of the file, 0 when the finding is about no one line
    std::string date; ///< month/day/year of the day line, empty when none
    const char* check = ""; ///< the check's fixed name, e.g. "missing day"
    std::string value; ///< what was found, in words and numbers
    findingSeverity severity = findingSeverity::warning;
};

/// Takes the checker's findings one at a time, in the order folderCheck::findings keeps them. The
/// finding handed over lives only for the call.
class findingSink {
public:
    virtual void add(const stationFinding& finding) = 0;

protected:
    ~findingSink() = default;
};

/// What the station selection does with a station's header.
enum class headerUse { used, skipped, fails };

/// "used", "skipped" or "fails".
const char* headerUseText(headerUse use);

/// The checker's summary of one station file.
struct stationSummary {
    std::string folder;
    std::string station;
    headerUse use = headerUse::used;
    std::string useReason; ///< why it is skipped or fails; empty when used
    std::string kind; ///< "weather", "T-High" or "plain"
    std::optional<double> latitude;
    std::optional<double> longitude; ///< east positive, as a run uses it
    std::optional<std::int32_t> firstDay; ///< day numbers
    std::optional<std::int32_t> lastDay;
    std::int64_t dayLines = 0; ///< day lines a run reads before the record ends
    std::string endReason; ///< why the record ends before the end of the file; empty otherwise
    std::int64_t endLine = 0; ///< the line where it ends early
    std::int64_t unreadBytes = 0; ///< bytes of the file from that line on
    std::int64_t fileBytes = 0;
    int errors = 0;
    int warnings = 0;
    int missingDays = 0; ///< findings of days missing, repeated and out of order
    int repeatedDays = 0;
    int daysOutOfOrder = 0;
};

/// The findings of one or two folders, stations in folder and listing order.
struct folderCheck {
    std::vector<stationSummary> stations;
    std::deque<stationFinding> findings; ///< in station order, then line order; folder-wide last
    int errors() const;
    int warnings() const;
};

/// Day lines in a row that hold the same value before they count as a stuck sensor.
inline constexpr int stuckRunDays = 10;

/// Checks one station file as a run would read it. rainfallKind: false for the full weather kind
/// (files of the weather folder), true for a file of the rainfall folder (kind from its line 2).
/// Appends its findings and returns its summary.
stationSummary checkStationFile(const std::string& folder, const std::string& fileName, bool rainfallFolder,
    std::deque<stationFinding>& findings);
/// The same, handing each finding to findings as it is made.
stationSummary checkStationFile(
    const std::string& folder, const std::string& fileName, bool rainfallFolder, findingSink& findings);

/// Checks every station file of the weather folder and, when given, of the rainfall folder, then
/// the stations across both: identical positions and records that overlap no other. progress is
/// told (files done, files in all) after each file. Throws SorrelbyError when a folder cannot be listed.
folderCheck checkStationFolders(const std::string& weatherFolder,
    const std::optional<std::string>& rainfallFolder,
    const std::function<void(std::size_t, std::size_t)>& progress = {});
/// The same, handing each finding to findings as it is made and keeping none: the result's
/// findings stay empty, its stations' counts are whole. Memory does not grow with the findings.
folderCheck checkStationFolders(const std::string& weatherFolder,
    const std::optional<std::string>& rainfallFolder, findingSink& findings,
    const std::function<void(std::size_t, std::size_t)>& progress = {});

/// One CSV row per finding: folder,station,line,date,check,value,severity; written through a hidden
/// file and a rename. Throws OutputFileError naming the file.
void writeFindingsCsv(const folderCheck& check, const std::string& path);

/// The same CSV file written row by row as the findings come: the header at once, the file in
/// place at commit(). Throws OutputFileError naming the file.
class findingsCsvWriter final : public findingSink {
public:
    explicit findingsCsvWriter(std::string path);
    void add(const stationFinding& finding) override;
    void commit() { m_file.commit(); }

private:
    outputFile m_file;
};

/// The clear-sky solar radiation in MJ/m2 for a latitude (degrees), day of the year and elevation
/// (metres): the extraterrestrial radiation times 0.75 + 2e-5 per metre.
double clearSkyRadiation(double latitude, int dayOfYear, double elevation);

} // namespace sorrelby
