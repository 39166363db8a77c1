// The one rule for every file a command or a window writes: what it may not replace, and how it is
// written.
#pragma once

#include "core/errors.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace sorrelby {

/// A folder a command reads files from: every file whose name ends in one of endings (letter case
/// ignored, hidden files aside) is read as `reads`.
struct InputFolder {
    std::string what; ///< "weather folder"
    std::string path;
    std::vector<std::string> endings; ///< ".txt"
    std::string reads; ///< "a station file"
};

/// What a command reads, so that none of it is replaced by what it writes.
struct OutputInputs {
    std::vector<std::pair<std::string, std::string>> files; ///< ("field list", its path), ...
    std::vector<InputFolder> folders;

    /// A folder of station files: its "*.txt" files are read as station files.
    OutputInputs& stationFolder(std::string what, std::string path);
    /// A file read; an empty path or "-" (standard input) is none.
    OutputInputs& file(std::string what, std::string path);
};

/// An output the policy refuses; what() is the text after the program's name.
class OutputRefusedError : public OutputFileError {
public:
    using OutputFileError::OutputFileError;
};

/// Empty when path may receive option's file, else why not, as the message's text after
/// "sorrelby-cli: " (option may be empty, as in a window). Refused: a folder; a file of an input
/// folder or an input file, compared by device and inode, so that a link, a hardlink or another
/// spelling is found too; a name in an input folder that the command would read there; a read-only
/// file; a file in a read-only folder. Read-only goes by the mode bits, so root is refused as well.
std::string refusedOutput(const std::string& option, const std::string& path, const OutputInputs& inputs);

/// Throws OutputRefusedError with refusedOutput's text unless it is empty.
void checkOutput(const std::string& option, const std::string& path, const OutputInputs& inputs);

/// No write permission in the mode bits of path for whoever runs the program; root goes by any
/// write bit. False when path does not exist.
bool readOnlyPath(const std::string& path);

/// True when both are the one file: the same device and inode.
bool sameFile(const struct stat& a, const struct stat& b);
/// True when both paths exist and name the one file, however spelt (links, hardlinks, "../").
bool sameFile(const std::string& path, const std::string& other);
/// The folder a path's file is in, "." for a bare name.
std::string folderOf(const std::string& path);

/// Writes bytes (a finished picture) to path through a hidden file beside it and one rename, with
/// the mode of the file replaced; a symbolic link at path is replaced, never its target. Throws
/// OutputFileError naming path.
void writeWholeFile(const std::string& path, std::string_view bytes);

} // namespace sorrelby
