// StationReader: a station file read token by token through a fixed buffer.
#pragma once

#include "engine/stations/short_numbers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorrelby {

/// The byte that ends a station file wherever it stands (Ctrl-Z, the old DOS end of file).
inline constexpr unsigned char ctrlZ = 26;

/// A station file read token by token: numbers are whitespace-separated tokens read across line
/// ends, a line end is LF (a bare CR only separates), Ctrl-Z ends the file, a number asked for
/// after the end reads as 0. Streams through a fixed buffer; never holds the file.
class StationReader {
public:
    explicit StationReader(std::string path);
    /// Reads path and names shownPath in its messages: a field's work copy is named after the
    /// field's own file, which the user knows.
    StationReader(const std::string& path, std::string shownPath);
    ~StationReader();
    StationReader(const StationReader&) = delete;
    StationReader& operator=(const StationReader&) = delete;

    /// The file as messages name it.
    const std::string& path() const { return m_path; }

    /// Next character, or -1 at the end of the file.
    int readChar();
    /// Next character without taking it, or -1 at the end.
    int peekChar();
    /// Skips blanks, TABs and line ends; true when nothing else is left.
    bool seekEof();
    /// Skips to just after the next line end.
    void skipLine();
    /// The rest of the current line without its line end (a CR right before the LF is dropped).
    std::string readLine();
    /// Appends the rest of the current line (without line end) to out; false at the end of the file.
    bool readLineInto(std::string& out);
    /// Appends the next stretch of raw bytes (up to a Ctrl-Z) to out; false when none is left.
    bool readRawInto(std::string& out);
    /// Reads characters of the current line until an "=" is taken; false when the line (or file)
    /// ends first. With acrossLines, the search goes on past line ends to the end of the file.
    bool findEquals(bool acrossLines);

    /// A whole number token (32-bit signed); 0 at the end of the file.
    int readWhole();
    /// A real number token; 0 at the end of the file.
    double readReal();
    /// Reads wholeCount whole numbers, then realCount reals, then skips the rest of the line: the
    /// same as the single reads in turn, with a fast path for a line that holds them all. Values
    /// missing on the line come from the next; throws InvalidNumberError when the file ends first.
    void readNumberLine(int* wholes, int wholeCount, double* reals, int realCount);
    /// readNumberLine's quick path alone: true when the next line lies whole in the buffer and
    /// holds the numbers as usual short tokens (no Ctrl-Z on it), and then stands after it; false
    /// otherwise, having skipped at most the separators before the line.
    bool readUsualNumberLine(int* wholes, int wholeCount, double* reals, int realCount);

    /// Where the next character stands: byte offset and line number (from 1), for seek().
    struct Position {
        std::int64_t offset = 0;
        std::int64_t line = 1;
    };
    Position tell() const { return { m_bufferStart + static_cast<std::int64_t>(m_pos), m_line }; }
    void seek(Position where);
    void rewind() { seek({}); }
    /// Line number (from 1) of the next character, for messages.
    std::int64_t line() const { return m_line; }

private:
    void open(const std::string& path);
    bool fill();
    bool skipSeparatorsInBuffer();
    std::string_view readToken();
    int readWholeSlow();
    double readRealSlow();
    [[noreturn]] void invalidNumber(std::string_view token, const char* what);

    std::string m_path;
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::int64_t m_bufferStart = 0;
    std::int64_t m_line = 1;
    std::string m_token;
};

inline bool StationReader::skipSeparatorsInBuffer()
{
    // Skip separators inside the buffer without a call per character; false when the buffer ran
    // out or a Ctrl-Z stands next, which the callers leave to seekEof.
    const char* data = m_buffer.data();
    while (m_pos < m_end) {
        unsigned char c = static_cast<unsigned char>(data[m_pos]);
        if (c >= 33)
            return true;
        if (c == ctrlZ)
            return false;
        if (c == '\n')
            ++m_line;
        ++m_pos;
    }
    return false;
}

inline int StationReader::readWhole()
{
    if (skipSeparatorsInBuffer()) {
        const char* p = m_buffer.data() + m_pos;
        int value = 0;
        if (detail::parseShortWhole(p, m_buffer.data() + m_end, value)) {
            m_pos = static_cast<std::size_t>(p - m_buffer.data());
            return value;
        }
    }
    return readWholeSlow();
}

inline double StationReader::readReal()
{
    if (skipSeparatorsInBuffer()) {
        const char* p = m_buffer.data() + m_pos;
        double value = 0;
        if (detail::parseShortReal(p, m_buffer.data() + m_end, value)) {
            m_pos = static_cast<std::size_t>(p - m_buffer.data());
            return value;
        }
    }
    return readRealSlow();
}

} // namespace sorrelby
