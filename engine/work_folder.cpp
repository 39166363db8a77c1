#include "engine/work_folder.h"

#include "core/errors.h"
#include "engine/pending_files.h"
#include "engine/work_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace sorrelby {

WorkFolder::WorkFolder(const std::string& parent, const std::string& prefix)
{
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += prefix + "XXXXXX";
    // The longest name of a file in it is a hidden ".sorrelby-XXXXXX" of outputFile, in the work
    // folder of a field worker.
    const std::size_t longestName = fieldWorkerFolderName(maxFieldWorkers - 1).size() + 16;
    if (pattern.size() + 1 + longestName >= static_cast<std::size_t>(pendingFiles::pathSize))
        throw OutputFileError("cannot create a work folder in " + quote(parent) + ": the path is too long");
    if (!::mkdtemp(pattern.data()))
        throw OutputFileError(
            "cannot create a work folder in " + quote(parent) + ": " + std::strerror(errno));
    m_folder = pattern + "/";
}

WorkFolder::~WorkFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

} // namespace sorrelby
