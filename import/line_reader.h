// The lines of an archive's file, read a block at a time, up to a longest line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sorrelby {

/// The longest line an archive's file may hold, in bytes. The longest line of any layout the
/// import reads is a GHCN-Daily .dly line of 269 bytes (GSOD, Daymet and POWER lines are a few
/// hundred at most), so no real file comes near it; a file that is none (a gigabyte without a line
/// end) fails at it, having held no more.
inline constexpr std::size_t importLineLimit = 65536;

/// Lines of a file or archive member, read a block at a time; CR LF and LF both end a line.
class LineReader {
public:
    /// fill reads up to size bytes into data and returns how many, 0 at the end; it throws on
    /// failure. shownName names the file in the message about a line longer than maxLength.
    explicit LineReader(std::function<std::size_t(char* data, std::size_t size)> fill,
        std::string shownName = {}, std::size_t maxLength = importLineLimit);
    /// The next line without its end; false at the end of the file. Throws SourceFileError naming
    /// the file and line when a line is longer than the limit.
    bool next(std::string& line);
    /// The number of the line next() gave last, from 1.
    long lineNumber() const { return m_lineNumber; }

private:
    std::function<std::size_t(char*, std::size_t)> m_fill;
    std::string m_shownName;
    std::size_t m_maxLength;
    std::string m_buffer;
    std::size_t m_at = 0;
    bool m_ended = false;
    long m_lineNumber = 0;
};

} // namespace sorrelby
