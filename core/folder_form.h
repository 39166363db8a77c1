// A folder's text with its trailing path separator, in the two forms the system uses.
#pragma once

#include <string>

namespace sorrelby {

/// The folder's text ending in one path separator: one is appended unless it ends with one already.
/// An empty text becomes "/", as the paths a user gives have always been read.
std::string withTrailingSeparator(std::string folder);

/// The run's own form: the separator is appended whether or not the text ends with one, so that
/// "out/" gives "out//". The run's files are named folder + name from this form, and the names it
/// writes into reports and messages keep it.
std::string folderWithSeparator(const std::string& folderText);

/// The path of name inside folder; an empty folder is the current one, and name is left alone.
std::string pathInFolder(const std::string& folder, const std::string& name);

} // namespace sorrelby
