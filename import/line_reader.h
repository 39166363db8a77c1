#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sorrelby {

/// Lines of a file or archive member, read a block at a time; CR LF and LF both end a line.
class LineReader {
public:
    /// fill reads up to size bytes into data and returns how many, 0 at the end; it throws on failure.
    explicit LineReader(std::function<std::size_t(char* data, std::size_t size)> fill);
    /// The next line without its end; false at the end of the file.
    bool next(std::string& line);
    /// The number of the line next() gave last, from 1.
    long lineNumber() const { return m_lineNumber; }

private:
    std::function<std::size_t(char*, std::size_t)> m_fill;
    std::string m_buffer;
    std::size_t m_at = 0;
    bool m_ended = false;
    long m_lineNumber = 0;
};

} // namespace sorrelby
