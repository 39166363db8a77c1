// The forms of a folder's text with its trailing path separator.
#include "core/folder_form.h"

namespace sorrelby {

std::string withTrailingSeparator(std::string folder)
{
    if (!folder.ends_with('/'))
        folder += '/';
    return folder;
}

std::string folderWithSeparator(const std::string& folderText) { return folderText + "/"; }

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : withTrailingSeparator(folder) + name;
}

} // namespace sorrelby
