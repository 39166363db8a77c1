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
/// final files exists, none of its transient files does, and none of its files is older than the
/// newest station file or station folder of the run (a station added, changed or removed since can
/// change any field). That costs a few stat calls per field and reads no file.
class ResumeCheck {
public:
    /// Throws SorrelbyError naming a station folder that cannot be listed.
    ResumeCheck(std::string outputFolder, bool model, const ExportOptions& exports,
        const std::vector<std::string>& stationFolders);

    /// True when fieldName's files are complete and up to date. Never throws: a doubt is "no".
    bool done(const std::string& fieldName) const;

private:
    std::string m_outputFolder; ///< ends with "/"
    std::vector<std::string> m_finalEndings;
    std::vector<std::string> m_transientEndings;
    timespec m_newestInput {};
};

} // namespace sorrelby
