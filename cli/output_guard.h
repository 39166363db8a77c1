// Which files a run writes for its fields, so that no other output may replace them.
#pragma once

#include "engine/field/model_exports.h"
#include "engine/files/output_policy.h"

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace sorrelby {

/// The endings of the files a run writes for a field, in the output folder.
std::vector<std::string> fieldFileEndings(bool model, const ExportOptions& exports);

/// Tells whether path is a file the run writes into outputFolder for one of its fields: the name of
/// a field and one of endings, in that folder (compared by name where the file does not exist yet,
/// by device and inode where it does), or a DSSAT file name of --dssat-names. The fields are given
/// one at a time, so that a list of any length can be checked as it is read.
class RunFileGuard {
public:
    /// remedy ends the refusal's text.
    RunFileGuard(std::string option, std::string path, const std::string& outputFolder,
        std::vector<std::string> endings, bool dssatNames, std::string remedy = "give another file");

    /// Empty unless path is a file of --dssat-names, else why not, as the message's text after
    /// "sorrelby-cli: ".
    std::string refusedAlone() const;
    /// Empty unless path is one of fieldName's files, else why not.
    std::string refusedFor(const std::string& fieldName) const;

private:
    std::string refused(const std::string& runFile) const;

    std::string m_option;
    std::string m_path;
    std::string m_outputFolder; ///< ends with "/"
    std::vector<std::string> m_endings;
    bool m_dssatNames;
    std::string m_remedy;
    bool m_outputExists = false;
    bool m_inOutput = false; ///< path is in the output folder
    bool m_exists = false;
    std::string m_name; ///< path's file name
    struct stat m_file { };
};

} // namespace sorrelby
