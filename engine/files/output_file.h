// Output files written whole through a hidden file and a rename, and the checks of a field's names.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace sorrelby {

/// Throws FieldError unless the field name can be a file name inside the output folder: not
/// empty, not "." or "..", no "/", "\" or control character.
void checkFieldName(const std::string& fieldName);

/// Throws OutputFileError naming `<field>.txt` when the field's file names (the name and four
/// bytes: ".txt", ".wth", ".WTH", ".met") are longer than the output folder takes, so that such a
/// field fails before its steps read anything.
void checkFieldFileName(const std::string& outputFolder, const std::string& fieldName);

/// Hidden files of this process are named ".sorrelby-<tag>-" and six characters from here on, so
/// that a later run can tell them from the files of another run that is still alive. tag: six
/// letters or digits; set before any OutputFile is made. Without a tag: ".sorrelby-" and six.
void setHiddenFileTag(const std::string& tag);
/// The name of a hidden file beside a target before its six unique characters: ".sorrelby-" and,
/// with a tag, the tag and "-".
std::string hiddenFilePrefix(const std::string& tag);
/// The longest name of a hidden file.
inline constexpr std::size_t longestHiddenName = 23;

/// Takes over descriptors to close on another thread. Closing the last reference to a replaced
/// file frees its blocks and cached pages, which can take longer than writing a new one.
class DescriptorCloser {
public:
    virtual void closeLater(int fd) = 0;

protected:
    ~DescriptorCloser() = default;
};

/// A text file written through a buffer. With replaceAtEnd (the default) the content goes to a
/// hidden, unique file beside the target (".sorrelby-", the run's tag and six characters, whatever
/// the target's name) and replaces the target in one rename at commit(), so the target is never seen
/// half-written; without it the target itself is truncated and written. Without commit() the
/// hidden file is removed again; until then it is among the pendingFiles. Failures throw
/// OutputFileError naming the target.
class OutputFile {
public:
    explicit OutputFile(std::string target, bool replaceAtEnd = true);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& target() const { return m_target; }
    /// Gives the new file the permissions of the file it replaces, when there is one (a report the
    /// user made private stays private).
    void keepTargetMode();
    /// Appends text as it stands.
    void write(std::string_view text)
    {
        if (text.size() >= flushSize) { // straight to the file, not through the buffer
            writeLarge(text);
            return;
        }
        m_buffer.append(text);
        if (m_buffer.size() >= flushSize)
            flush();
    }
    /// Appends a line and its CR LF.
    void writeLine(std::string_view line)
    {
        m_buffer.append(line);
        m_buffer.append("\r\n", 2);
        if (m_buffer.size() >= flushSize)
            flush();
    }
    /// The pending bytes, for building a line in place; call flushIfFull() afterwards.
    std::string& buffer() { return m_buffer; }
    void flushIfFull()
    {
        if (m_buffer.size() >= flushSize)
            flush();
    }
    /// Writes text over the first text.size() bytes written, for a line 1 that is complete only
    /// at the end; those bytes must be a line of the same length.
    void overwriteStart(std::string_view text);
    /// Appends the whole content of the open file fd (read from its start), in the kernel where
    /// it can; what names fd in a failure's message.
    void appendFile(int fd, const std::string& what);
    /// Writes everything, closes, and (with replaceAtEnd) renames onto the target. With a closer,
    /// the file replaced is released on the closer's thread.
    void commit(DescriptorCloser* closer = nullptr);

private:
    static constexpr std::size_t flushSize = 1 << 16;
    void flush();
    void writeAll(const char* data, std::size_t length);
    void writeLarge(std::string_view text);
    [[noreturn]] void fail(const std::string& what, int error);

    std::string m_target;
    std::string m_writePath;
    int m_fd = -1;
    int m_pendingSlot = -1;
    bool m_committed = false;
    std::string m_buffer;
};

/// Replaces target by the finished file from: one rename when both lie on one file system, else a
/// copy to a hidden file beside target that is then renamed onto it; from is gone afterwards.
/// Throws OutputFileError naming the files; target is untouched on failure. With a closer, the
/// file replaced is released on the closer's thread.
void replaceFile(const std::string& from, const std::string& target, DescriptorCloser* closer = nullptr);

/// Replaces target by from in one rename, as replaceFile does on one file system; false, with
/// both left as they were, where the rename fails (another file system included).
bool renameOnto(const std::string& from, const std::string& target, DescriptorCloser* closer = nullptr);

/// Removes a file; throws OutputFileError naming it when it exists and cannot be removed. With a
/// closer, the file is released on the closer's thread.
void removeFile(const std::string& path, DescriptorCloser* closer = nullptr);

} // namespace sorrelby
