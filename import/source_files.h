// The source files an import reads: plain, gzip-compressed, in folders and in tar archives.
#pragma once

#include "import/line_reader.h"

#include <functional>
#include <string>
#include <vector>

namespace sorrelby {

/// One file to read from a source: its name as messages show it, its own name without folders,
/// and its lines.
struct SourceFile {
    std::string shownName; ///< "folder/X.dly" or "archive.tar.gz:member"
    std::string baseName; ///< the last part of the name; never used as a path
    LineReader& lines;
};

/// Reads the sources in turn: a file as it is, a folder's regular files in name order, and a
/// ".tar", ".tar.gz" or ".tgz" archive as a stream, member by member, never unpacked; only regular
/// members are read, links and devices never. Any other file whose name ends in ".gz" is a single
/// gzip-compressed file and is uncompressed as it is read. wanted(baseName) says which files to read; read
/// gets each. A source that cannot be opened or read throws SourceFileError naming it (one that ends
/// early is said to be cut short); read's own errors go to its caller through onError with the
/// file's shown name, and the next file follows. Archives and compressed files inside an archive are
/// not read: after the archive, onError gets one error that counts them and names the first.
void readSourceFiles(const std::vector<std::string>& sources,
    const std::function<bool(const std::string&)>& wanted, const std::function<void(const SourceFile&)>& read,
    const std::function<void(const std::string& shownName, const std::exception&)>& onError);

/// True for a name that ends in ending, letter case ignored.
bool endsWithNoCase(const std::string& name, const std::string& ending);

} // namespace sorrelby
