#pragma once

#include "engine/field/model_exports.h"

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace sorrelby {

/// What a file the command line writes besides the fields' files (--report, check --csv) must not
/// replace: the files of the input folders and the field list.
struct GuardedInputs {
    std::vector<std::pair<const char*, std::string>> folders; ///< ("weather folder", its path), ...
    std::string fieldList; ///< the --fields file; empty or "-" for none
};

/// Empty when path may receive option's file, else why not, as the message's text after
/// "sorrelby-cli: ": path is a folder, a file of an input folder or the field list (compared by
/// device and inode, so a link or another spelling is found too), or a read-only file (its mode
/// bits, so root is refused as well).
std::string refusedOutputFile(
    const std::string& option, const std::string& path, const GuardedInputs& inputs);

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
