#pragma once

#include "engine/field/model_exports.h"

#include <string>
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

/// Empty unless path is a file the run writes into outputFolder for one of the fields: the name of
/// a field and one of endings, in that folder (compared by name where the file does not exist yet,
/// by device and inode where it does), or a DSSAT file name of --dssat-names. remedy ends the text.
std::string refusedRunFile(const std::string& option, const std::string& path,
    const std::string& outputFolder, const std::vector<std::string>& fieldNames,
    const std::vector<std::string>& endings, bool dssatNames,
    const std::string& remedy = "give another file");

} // namespace sorrelby
