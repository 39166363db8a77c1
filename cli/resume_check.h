// --resume: a field whose files an earlier run finished told from one to process again.
#pragma once

#include "engine/field/model_exports.h"

#include <ctime>
#include <string>
#include <vector>

namespace sorrelby {

/// --resume: tells a field whose files an earlier run finished from one it must process again.
///
/// Every file of a field is written under a hidden name and renamed into place whole, so a file
/// that exists is complete; what an interrupted field can leave is a missing file, or an earlier
/// <field>.txt beside the model file that replaces it. A field is done when each of its
/// final files exists, none of its transient files does, and none of its files changed before the
/// newest change of a station file or station folder of the run (a station added, changed or
/// removed since can change any field) or of the run record (options other than the files').
/// Change times, not modification times: a user can set a file's modification time back, never
/// its change time. That costs a few stat calls per field and reads no file.
class ResumeCheck {
public:
    /// Throws SorrelbyError naming a station folder that cannot be listed. record: the run record
    /// of the output folder, whose change time counts as an input's.
    ResumeCheck(std::string outputFolder, bool model, const ExportOptions& exports,
        const std::vector<std::string>& stationFolders, const std::string& record);

    /// True when fieldName's files are complete and up to date. Never throws: a doubt is "no".
    bool done(const std::string& fieldName) const;

private:
    std::string m_outputFolder; ///< ends with "/"
    std::vector<std::string> m_finalEndings;
    std::vector<std::string> m_transientEndings;
    timespec m_newestInput {}; ///< the latest change of a station file or folder
    timespec m_recordChanged {}; ///< of the run record
};

} // namespace sorrelby
