// The output policy's checks: inputs compared by device and inode, read-only files and folders.
#include "engine/files/output_policy.h"

#include "core/folder_form.h"
#include "engine/files/output_file.h"

#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelby {

// Decides whether a path may receive output. checkOutput throws the text that refusedOutput
// returns, and an empty text means no objection. refusedOutput looks first at what already stands
// at the path, through refusedFile, then at the name and its folder, through refusedName; the
// first reason found becomes the message. Files and folders are matched by what stat reports
// rather than by spelling, so links and "../" make no difference.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folderOf(const std::string& path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare "out.png" has an empty parent path, and stat fails on an empty string, so without "."
    // refusedName would skip its folder checks.
    return folder.empty() ? std::string(".") : folder;
}

bool sameFile(const std::string& path, const std::string& other)
{
    struct stat a { };
    struct stat b { };
    // A path that stat cannot reach matches nothing, so two missing paths are not the same file.
    return ::stat(path.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && sameFile(a, b);
}

namespace {

/// The entry of folder that is the file `file` (found at path), empty when none is.
std::string entryThatIs(const std::string& folder, const struct stat& file, const std::string& path)
{
    std::string found;
    if (file.st_nlink == 1) {
        // One name only: the folder holds it when the file's own folder is that folder, so a
        // folder of many files is listed only for a file with hardlinks.
        std::error_code error;
        // Resolving links first finds the folder that really holds the file: for a link out.txt to
        // /in/a.txt, /in is compared and a.txt is the name reported.
        const auto real = std::filesystem::canonical(path, error);
        struct stat own { };
        struct stat input { };
        if (!error && ::stat(real.parent_path().c_str(), &own) == 0 && ::stat(folder.c_str(), &input) == 0
            && sameFile(own, input))
            found = withTrailingSeparator(folder) + real.filename().string();
        return found;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info { };
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)
            && sameFile(info, file)) {
            // Copied before closedir, because the entry's name belongs to the open directory
            // stream.
            found = withTrailingSeparator(folder) + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Just one class of mode bits counts: owner, else group, else others. With mode 0464 the owner
// gets true although the group may write, while root gets false because one write bit is set.
bool readOnly(const struct stat& info)
{
    const uid_t user = ::geteuid();
    if (user == 0)
        return (info.st_mode & 0222) == 0;
    if (info.st_uid == user)
        return (info.st_mode & S_IWUSR) == 0;
    // Tested apart from the list below, since POSIX leaves open whether getgroups includes the
    // effective group.
    bool inGroup = info.st_gid == ::getegid();
    gid_t groups[256];
    int count = ::getgroups(256, groups);
    for (int i = 0; i < count && !inGroup; ++i)
        inGroup = groups[i] == info.st_gid;
    return (info.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) == 0;
}

bool endsWithNoCase(const std::string& name, const std::string& ending)
{
    // The name must be longer than the ending, so a bare ".txt" does not match; this also keeps
    // the index below from wrapping.
    if (name.size() <= ending.size())
        return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char a = name[name.size() - ending.size() + i];
        char b = ending[i];
        // Folds ASCII letters only, whatever the locale: 'T' is 84, plus 32 gives 116, 't'. So
        // "Rain.TXT" matches ".txt".
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
            return false;
    }
    return true;
}

/// Why an existing file at path may not be replaced: it is an input, or read-only.
std::string refusedFile(
    const std::string& named, const std::string& path, const struct stat& info, const OutputInputs& inputs)
{
    // Inputs are checked before the mode bits, so a read-only input is reported as an input and
    // the user is not told to make it writable.
    for (const auto& folder : inputs.folders)
        if (auto entry = entryThatIs(folder.path, info, path); !entry.empty())
            return named + " would replace " + quote(entry) + " of the " + folder.what
                + ": give another file";
    for (const auto& [what, file] : inputs.files) {
        struct stat input { };
        // An input that does not exist cannot be the file replaced, so a failed stat passes on to
        // the next.
        if (::stat(file.c_str(), &input) == 0 && sameFile(info, input))
            return named + " would replace the " + what + " " + quote(file) + ": give another file";
    }
    if (readOnly(info))
        return named + " is read-only: make it writable or give another file";
    return {};
}

/// Why a name in path's folder would be read as input there, whether it exists yet or not.
std::string refusedName(const std::string& named, const std::string& path, const OutputInputs& inputs)
{
    struct stat parent { };
    // A folder that cannot be examined gives no objection here.
    if (::stat(folderOf(path).c_str(), &parent) != 0)
        return {};
    const std::string name = std::filesystem::path(path).filename().string();
    for (const auto& folder : inputs.folders) {
        struct stat input { };
        // The name is empty when the path ends in "/".
        if (name.empty() || name[0] == '.' || ::stat(folder.path.c_str(), &input) != 0
            || !sameFile(parent, input))
            continue;
        for (const auto& ending : folder.endings)
            if (endsWithNoCase(name, ending))
                return named + " would be read as " + folder.reads + " of the " + folder.what + " "
                    + quote(folder.path) + ": give another file";
    }
    // Applies to existing files too: the output arrives by a rename, which needs write permission
    // on the folder, not on the old file.
    if (readOnly(parent))
        return named + " is in the read-only folder " + quote(folderOf(path))
            + ": make it writable or give another file";
    return {};
}

} // namespace

OutputInputs& OutputInputs::stationFolder(std::string what, std::string path)
{
    folders.push_back({ std::move(what), std::move(path), { ".txt" }, "a station file" });
    return *this;
}

OutputInputs& OutputInputs::file(std::string what, std::string path)
{
    if (!path.empty() && path != "-")
        files.emplace_back(std::move(what), std::move(path));
    return *this;
}

std::string refusedOutput(const std::string& option, const std::string& path, const OutputInputs& inputs)
{
    const std::string named = option.empty() ? quote(path) : option + " " + quote(path);
    struct stat info { };
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return named + " is a folder: give a file name";
        // Devices and pipes skip the replacement checks but still go through refusedName.
        if (S_ISREG(info.st_mode))
            if (auto why = refusedFile(named, path, info, inputs); !why.empty())
                return why;
    }
    return refusedName(named, path, inputs);
}

void checkOutput(const std::string& option, const std::string& path, const OutputInputs& inputs)
{
    if (auto why = refusedOutput(option, path, inputs); !why.empty())
        throw OutputRefusedError(why);
}

bool readOnlyPath(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && readOnly(info);
}

void writeWholeFile(const std::string& path, std::string_view bytes)
{
    OutputFile file(path);
    file.keepTargetMode();
    file.write(bytes);
    // Comes last, so that an exception while writing leaves the target as it was.
    file.commit();
}

} // namespace sorrelby
