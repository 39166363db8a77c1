// Making and removing work folders, taking their locks, and removing what dead runs left.
#include "engine/files/work_folder.h"

#include "core/errors.h"
#include "core/folder_form.h"
#include "engine/files/output_file.h"
#include "engine/files/pending_files.h"
#include "engine/files/work_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sorrelby {

WorkFolder::WorkFolder(const std::string& parent, const std::string& prefix)
{
    std::string pattern = withTrailingSeparator(parent) + prefix + "XXXXXX";
    // The longest name of a file in it is a hidden file of outputFile, in the work folder of a
    // field worker.
    const std::size_t longestName = fieldWorkerFolderName(maxFieldWorkers - 1).size() + longestHiddenName;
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

namespace {

/// Ends the lock file's list of folders, so that a list cut short by a kill is never trusted.
constexpr const char lockEnd[] = "end\n";
constexpr std::size_t tagLength = 6;

/// The folders named by a dead run's lock file, or nothing when the list is not complete.
std::optional<std::vector<std::string>> namedFolders(int fd)
{
    std::string content;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        content.append(chunk, static_cast<std::size_t>(n));
        if (content.size() > (std::size_t { 1 } << 20))
            return std::nullopt;
    }
    if (!content.ends_with(lockEnd))
        return std::nullopt;
    content.resize(content.size() - (sizeof lockEnd - 1));
    std::vector<std::string> folders;
    for (std::size_t at = 0; at < content.size();) {
        std::size_t end = content.find('\0', at);
        if (end == std::string::npos)
            return std::nullopt;
        folders.push_back(content.substr(at, end - at));
        at = end + 1;
    }
    return folders;
}

/// Removes the run's hidden files from folder: ".sorrelby-<tag>-" and six characters, files only.
void removeHiddenFiles(const std::string& folder, const std::string& tag)
{
    const std::string prefix = hiddenFilePrefix(tag);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + tagLength || !name.starts_with(prefix))
            continue;
        struct stat info { };
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

RunLock::RunLock(const std::string& workFolder, const std::vector<std::string>& hiddenFileFolders)
{
    const std::string folder = withTrailingSeparator(workFolder);
    const std::string name = folder.substr(0, folder.size() - 1);
    m_tag = name.size() >= tagLength ? name.substr(name.size() - tagLength) : name;
    const std::string path = folder + runLockName;
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        throw OutputFileError("cannot create " + quote(path) + ": " + std::strerror(errno));
    // The folders are named only once the lock is held: a lock free and a list complete mean a
    // dead run, never one still starting.
    std::string content;
    for (const auto& hidden : hiddenFileFolders) {
        std::error_code error;
        auto absolute = std::filesystem::absolute(hidden, error);
        content += error ? hidden : absolute.string();
        content += '\0';
    }
    content += lockEnd;
    int error = 0;
    if (::flock(m_fd, LOCK_EX) != 0)
        error = errno;
    else if (::write(m_fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        error = errno != 0 ? errno : ENOSPC;
    if (error != 0) {
        ::close(m_fd);
        ::unlink(path.c_str());
        throw OutputFileError("cannot write " + quote(path) + ": " + std::strerror(error));
    }
}

RunLock::~RunLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void removeDeadRuns(const std::string& parent, const std::string& prefix)
{
    const std::string folder = withTrailingSeparator(parent);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + tagLength && name.starts_with(prefix))
            candidates.emplace_back(name);
    }
    ::closedir(dir);

    for (const auto& name : candidates) {
        const std::string work = folder + name + "/";
        struct stat info { };
        // Only this user's own folders: another user's lock file could name any folder.
        if (::lstat((folder + name).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        const std::string lockPath = work + runLockName;
        int fd = ::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held { };
        struct stat named { };
        // The lock is ours and the file still the folder's (not one a faster tidier removed and a
        // new run of the same name made): the run is dead.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_uid == ::geteuid()
            && ::lstat(lockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino
            && held.st_dev == named.st_dev) {
            if (auto folders = namedFolders(fd)) {
                const std::string tag = name.substr(prefix.size());
                for (const auto& hidden : *folders)
                    removeHiddenFiles(hidden, tag);
                std::error_code ignored;
                std::filesystem::remove_all(work, ignored);
            }
        }
        ::close(fd);
    }
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

} // namespace sorrelby
