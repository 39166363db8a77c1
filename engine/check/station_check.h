// Checking station files as a run reads them: findings, each file's summary, the findings' CSV.
#pragma once

#include "engine/field/day_table.h"
#include "engine/files/output_file.h"
#include "engine/files/output_policy.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorrelby {

/// How much a finding matters: an error makes a run fail on the station, a warning changes what a
/// run makes of it without failing.
enum class FindingSeverity { warning, error };

/// "warning" or "error".
const char* severityText(FindingSeverity severity);

/// One thing the checker found in a station file or across a folder.
struct StationFinding {
    std::string folder; ///< the folder as given, ending with "/"
    std::string station; ///< file name inside the folder
    std::int64_t line = 0; ///< line of the file, 0 when the finding is about no one line
    std::string date; ///< month/day/year of the day line, empty when none
    const char* check = ""; ///< the check's fixed name, e.g. "missing day"
    std::string value; ///< what was found, in words and numbers
    FindingSeverity severity = FindingSeverity::warning;
};

/// Takes the checker's findings one at a time, in the order FolderCheck::findings keeps them. The
/// finding handed over lives only for the call.
class FindingSink {
public:
    virtual void add(const StationFinding& finding) = 0;

protected:
    ~FindingSink() = default;
};

/// What the station selection does with a station's header.
enum class HeaderUse { used, skipped, fails };

/// "used", "skipped" or "fails".
const char* headerUseText(HeaderUse use);

/// The checker's summary of one station file.
struct StationSummary {
    std::string folder;
    std::string station;
    HeaderUse use = HeaderUse::used;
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
struct FolderCheck {
    std::vector<StationSummary> stations;
    std::deque<StationFinding> findings; ///< in station order, then line order; folder-wide last
    int errors() const;
    int warnings() const;
};

/// Day lines in a row that hold the same value before they count as a stuck sensor.
inline constexpr int stuckRunDays = 10;

/// Checks one station file as a run would read it. rainfallKind: false for the full weather kind
/// (files of the weather folder), true for a file of the rainfall folder (kind from its line 2).
/// Appends its findings and returns its summary.
StationSummary checkStationFile(const std::string& folder, const std::string& fileName, bool rainfallFolder,
    std::deque<StationFinding>& findings);
/// The same, handing each finding to findings as it is made.
StationSummary checkStationFile(
    const std::string& folder, const std::string& fileName, bool rainfallFolder, FindingSink& findings);

/// Checks every station file of the weather folder and, when given, of the rainfall folder, then
/// the stations across both: identical positions and records that overlap no other. progress is
/// told (files done, files in all) after each file. Throws SorrelbyError when a folder cannot be listed.
FolderCheck checkStationFolders(const std::string& weatherFolder,
    const std::optional<std::string>& rainfallFolder,
    const std::function<void(std::size_t, std::size_t)>& progress = {});
/// The same, handing each finding to findings as it is made and keeping none: the result's
/// findings stay empty, its stations' counts are whole. Memory does not grow with the findings.
FolderCheck checkStationFolders(const std::string& weatherFolder,
    const std::optional<std::string>& rainfallFolder, FindingSink& findings,
    const std::function<void(std::size_t, std::size_t)>& progress = {});

/// One CSV row per finding: folder,station,line,date,check,value,severity; written through a hidden
/// file and a rename, under the output policy with the folders checked as its inputs. Throws
/// OutputFileError naming the file (OutputRefusedError where the policy refuses it).
void writeFindingsCsv(const FolderCheck& check, const std::string& path, const OutputInputs& checked);

/// The same CSV file written row by row as the findings come: the header at once, the file in
/// place at commit(). Throws OutputFileError naming the file.
class FindingsCsvWriter final : public FindingSink {
public:
    explicit FindingsCsvWriter(std::string path);
    void add(const StationFinding& finding) override;
    void commit() { m_file.commit(); }

private:
    OutputFile m_file;
};

/// The clear-sky solar radiation in MJ/m2 for a latitude (degrees), day of the year and elevation
/// (metres): the extraterrestrial radiation times 0.75 + 2e-5 per metre.
double clearSkyRadiation(double latitude, int dayOfYear, double elevation);

} // namespace sorrelby
