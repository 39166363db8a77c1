// Writing output files: the buffer, the hidden file beside the target, the rename, the removal.
#include "engine/files/output_file.h"

#include "core/errors.h"
#include "engine/files/pending_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelby {

namespace {

mode_t fileMode()
{
    // Files get what the user's umask allows, as any new file would. The kernel tells the mask
    // without changing it, so no other thread's new file ever sees a changed one.
    static const mode_t mode = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
        mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string nameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A reference to a file about to be replaced or removed, so that freeing its blocks and pages
// happens where the closer closes it rather than in the rename or unlink; -1 without a closer or
// a file. An O_PATH descriptor opens nothing, so a FIFO or device there is never touched.
int holdReplaced(const std::string& path, DescriptorCloser* closer)
{
    return closer ? ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
}

void releaseReplaced(int fd, DescriptorCloser* closer)
{
    if (fd >= 0)
        closer->closeLater(fd);
}

std::string hiddenTag;

} // namespace

void setHiddenFileTag(const std::string& tag) { hiddenTag = tag; }

std::string hiddenFilePrefix(const std::string& tag)
{
    return tag.empty() ? std::string(".sorrelby-") : ".sorrelby-" + tag + "-";
}

void checkFieldFileName(const std::string& outputFolder, const std::string& fieldName)
{
    // Every file of a field is its name and a four-byte ending.
    const std::string first = fieldName + ".txt";
    long nameMax = ::pathconf(outputFolder.empty() ? "." : outputFolder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && first.size() > static_cast<std::size_t>(nameMax))
        throw OutputFileError(
            "cannot create " + quote(outputFolder + first) + ": " + std::strerror(ENAMETOOLONG));
}

void checkFieldName(const std::string& fieldName)
{
    bool bad = fieldName.empty() || fieldName == "." || fieldName == "..";
    for (unsigned char c : fieldName)
        if (c == '/' || c == '\\' || c < 32 || c == 127)
            bad = true;
    if (bad)
        throw FieldError("the field name " + quote(fieldName)
            + " cannot be a file name: it is empty, \".\" or \"..\", or holds \"/\", \"\\\" or a control "
              "character");
}

OutputFile::OutputFile(std::string target, bool replaceAtEnd)
    : m_target(std::move(target))
{
    if (replaceAtEnd) {
        std::string folder = folderOf(m_target);
        // A hidden name of its own length, so that any name the folder takes works as a target; a
        // name it refuses is reported now, by the target's name, before anything is written.
        long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        if (nameMax > 0 && nameOf(m_target).size() > static_cast<std::size_t>(nameMax))
            throw OutputFileError("cannot create " + quote(m_target) + ": " + std::strerror(ENAMETOOLONG));
        m_writePath = (folder == "/" ? "" : folder) + "/" + hiddenFilePrefix(hiddenTag) + "XXXXXX";
        pendingFiles::CreationGuard guard;
        m_fd = ::mkostemp(m_writePath.data(), O_CLOEXEC);
        if (m_fd >= 0) {
            m_pendingSlot = pendingFiles::add(m_writePath.c_str());
            ::fchmod(m_fd, fileMode());
        }
    } else {
        m_writePath = m_target;
        pendingFiles::CreationGuard guard;
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (m_fd < 0) {
        int error = errno;
        m_writePath.clear();
        throw OutputFileError("cannot create " + quote(m_target) + ": " + std::strerror(error));
    }
    m_buffer.reserve(flushSize + 4096);
}

void OutputFile::keepTargetMode()
{
    struct stat info { };
    // A symbolic link is replaced itself: its target's mode is not the link's.
    if (m_writePath != m_target && ::lstat(m_target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::fchmod(m_fd, info.st_mode & 07777);
}

OutputFile::~OutputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_writePath.empty() && m_writePath != m_target)
        ::unlink(m_writePath.c_str());
    pendingFiles::remove(m_pendingSlot);
}

void OutputFile::fail(const std::string& what, int error)
{
    throw OutputFileError(what + " " + quote(m_target) + ": " + std::strerror(error));
}

void OutputFile::flush()
{
    writeAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void OutputFile::writeLarge(std::string_view text)
{
    flush();
    writeAll(text.data(), text.size());
}

void OutputFile::writeAll(const char* data, std::size_t length)
{
    std::size_t left = length;
    while (left > 0) {
        ssize_t n = ::write(m_fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write", errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

void OutputFile::overwriteStart(std::string_view text)
{
    flush();
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pwrite(m_fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void OutputFile::appendFile(int fd, const std::string& what)
{
    flush();
    loff_t from = 0;
    for (;;) {
        ssize_t n = ::copy_file_range(fd, &from, m_fd, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            fail("cannot write", errno);
        break; // no copy in the kernel between these files: through the buffer
    }
    for (;;) {
        std::size_t at = m_buffer.size();
        m_buffer.resize(at + flushSize);
        ssize_t n = ::pread(fd, m_buffer.data() + at, flushSize, from);
        m_buffer.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw OutputFileError("cannot read " + what + ": " + std::strerror(errno));
        if (n == 0)
            return;
        from += n;
        flush();
    }
}

void OutputFile::commit(DescriptorCloser* closer)
{
    flush();
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail("cannot write", errno);
    if (m_writePath == m_target) {
        m_committed = true;
        return;
    }
    int replaced = holdReplaced(m_target, closer);
    int error = 0;
    {
        // The rename can make a work file that a hard stop must find (temp.~ in a worker's folder).
        pendingFiles::CreationGuard guard;
        if (::rename(m_writePath.c_str(), m_target.c_str()) != 0)
            error = errno;
    }
    if (error != 0) {
        if (replaced >= 0)
            ::close(replaced);
        fail("cannot replace", error);
    }
    m_committed = true;
    pendingFiles::remove(m_pendingSlot);
    m_pendingSlot = -1;
    releaseReplaced(replaced, closer);
}

void replaceFile(const std::string& from, const std::string& target, DescriptorCloser* closer)
{
    int replaced = holdReplaced(target, closer);
    if (::rename(from.c_str(), target.c_str()) == 0) {
        releaseReplaced(replaced, closer);
        return;
    }
    int error = errno;
    if (replaced >= 0)
        ::close(replaced);
    if (error != EXDEV)
        throw OutputFileError(
            "cannot move " + quote(from) + " to " + quote(target) + ": " + std::strerror(error));

    // Another file system: copy beside the target first, so the target is replaced in one rename.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw OutputFileError("cannot read " + quote(from) + ": " + std::strerror(errno));
    try {
        OutputFile out(target);
        std::string& buffer = out.buffer();
        char chunk[1 << 16];
        for (;;) {
            ssize_t n = ::read(in, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw OutputFileError("cannot read " + quote(from) + ": " + std::strerror(errno));
            if (n == 0)
                break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            out.flushIfFull();
        }
        out.commit(closer);
    } catch (...) {
        ::close(in);
        throw;
    }
    ::close(in);
    ::unlink(from.c_str());
}

bool renameOnto(const std::string& from, const std::string& target, DescriptorCloser* closer)
{
    int replaced = holdReplaced(target, closer);
    if (::rename(from.c_str(), target.c_str()) == 0) {
        releaseReplaced(replaced, closer);
        return true;
    }
    if (replaced >= 0)
        ::close(replaced);
    return false;
}

void removeFile(const std::string& path, DescriptorCloser* closer)
{
    int removed = holdReplaced(path, closer);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        int error = errno;
        if (removed >= 0)
            ::close(removed);
        throw OutputFileError("cannot remove " + quote(path) + ": " + std::strerror(error));
    }
    releaseReplaced(removed, closer);
}

} // namespace sorrelby
