// The station reader's buffer, lines, slow token paths and fast path for a whole day line.
#include "engine/stations/station_reader.h"

#include "core/errors.h"
#include "core/number_forms.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sorrelby {

namespace {
// Reads a station file through one 64 KiB buffer, giving out characters, lines, tokens and whole
// day lines while counting lines for messages. m_pos and m_end bound the unread part of the
// buffer, and m_bufferStart is the file offset of its first byte, which lets seek return to a
// saved position. fill replaces the buffer once it is used up. Day lines first go through
// readUsualNumberLine, which works inside the buffer, and fall back to reading token by token when
// it declines. A Ctrl-Z counts as the end of the file and is left unread.
constexpr std::size_t bufferSize = 1 << 16;
} // namespace

StationReader::StationReader(std::string path)
    : m_path(std::move(path))
    , m_buffer(bufferSize)
{
    // The parameter has been moved from, so the member is what holds the path now.
    open(m_path);
}

StationReader::StationReader(const std::string& path, std::string shownPath)
    : m_path(std::move(shownPath))
    , m_buffer(bufferSize)
{
    // Messages name the file by m_path, the shown path, while the file opened is the one at path.
    open(path);
}

void StationReader::open(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw StationFileError("cannot open " + quote(m_path) + ": " + std::strerror(errno));
    // A folder opens fine but cannot be read; say so now rather than at the first read.
    struct stat info { };
    if (::fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(m_fd);
        // The destructor does not run when a constructor throws, hence the close just before.
        throw StationFileError("cannot open " + quote(m_path) + ": it is a folder");
    }
}

StationReader::~StationReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Loads the next part of the file over the old one, so callers use it only when m_pos has reached
// m_end; unread bytes would be lost. At the end of the file it leaves an empty buffer and returns
// false, and a repeated call changes nothing.
bool StationReader::fill()
{
    ssize_t n;
    do
        n = ::read(m_fd, m_buffer.data(), m_buffer.size());
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw StationFileError("cannot read " + quote(m_path) + ": " + std::strerror(errno));
    // The old buffer's length has to be added before m_end changes: if the first read gave 65536
    // bytes, the second fill moves m_bufferStart from 0 to 65536.
    m_bufferStart += static_cast<std::int64_t>(m_end);
    m_pos = 0;
    m_end = static_cast<std::size_t>(n);
    return n > 0;
}

int StationReader::peekChar()
{
    if (m_pos >= m_end && !fill())
        return -1;
    unsigned char c = static_cast<unsigned char>(m_buffer[m_pos]);
    return c == ctrlZ ? -1 : c; // the reader never steps past a Ctrl-Z
}

int StationReader::readChar()
{
    int c = peekChar();
    if (c >= 0) {
        ++m_pos;
        if (c == '\n')
            ++m_line;
    }
    return c;
}

bool StationReader::seekEof()
{
    for (;;) {
        if (m_pos >= m_end && !fill())
            return true;
        unsigned char c = static_cast<unsigned char>(m_buffer[m_pos]);
        if (c == ctrlZ)
            return true;
        if (c >= 33)
            return false;
        if (c == '\n')
            ++m_line;
        ++m_pos;
    }
}

void StationReader::skipLine()
{
    for (;;) {
        if (m_pos >= m_end && !fill())
            return;
        const char* start = m_buffer.data() + m_pos;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', m_end - m_pos));
        const char* stop = newline ? newline : m_buffer.data() + m_end;
        // The search ends with this line, so a Ctrl-Z on a later line does not matter yet; one on
        // this line holds the reader there.
        if (std::memchr(start, ctrlZ, static_cast<std::size_t>(stop - start))) {
            while (m_buffer[m_pos] != static_cast<char>(ctrlZ))
                ++m_pos;
            return;
        }
        if (newline) {
            m_pos = static_cast<std::size_t>(newline - m_buffer.data()) + 1;
            ++m_line;
            return;
        }
        m_pos = m_end;
    }
}

bool StationReader::readLineInto(std::string& out)
{
    // An empty line returns true with nothing appended; false is kept for the end of the file.
    if (peekChar() < 0)
        return false;
    for (;;) {
        if (m_pos >= m_end && !fill())
            break;
        const char* start = m_buffer.data() + m_pos;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', m_end - m_pos));
        const char* stop = newline ? newline : m_buffer.data() + m_end;
        if (const char* z
            = static_cast<const char*>(std::memchr(start, ctrlZ, static_cast<std::size_t>(stop - start)))) {
            out.append(start, z);
            m_pos = static_cast<std::size_t>(z - m_buffer.data());
            break;
        }
        out.append(start, stop);
        if (newline) {
            m_pos = static_cast<std::size_t>(newline - m_buffer.data()) + 1;
            ++m_line;
            break;
        }
        m_pos = m_end;
    }
    // Done after the loop because "\r" and "\n" may lie in different buffers.
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    return true;
}

// Appends what is left in the buffer, up to a Ctrl-Z, and not the whole rest of the file, so a
// caller that wants everything repeats it until it returns false.
bool StationReader::readRawInto(std::string& out)
{
    if (peekChar() < 0)
        return false;
    const char* start = m_buffer.data() + m_pos;
    std::size_t length = m_end - m_pos;
    if (const void* z = std::memchr(start, ctrlZ, length))
        length = static_cast<std::size_t>(static_cast<const char*>(z) - start);
    out.append(start, length);
    m_line += std::count(start, start + length, '\n');
    m_pos += length;
    return true;
}

std::string StationReader::readLine()
{
    std::string line;
    readLineInto(line);
    return line;
}

bool StationReader::findEquals(bool acrossLines)
{
    for (;;) {
        int c = peekChar();
        if (c < 0 || (c == '\n' && !acrossLines))
            return false;
        readChar();
        if (c == '=')
            return true;
    }
}

// Returns an empty view at the end of the file. Otherwise the view points into m_buffer or
// m_token, so it holds only until a later read refills or reassigns them.
std::string_view StationReader::readToken()
{
    if (!skipSeparatorsInBuffer() && seekEof())
        return {};
    std::size_t start = m_pos;
    for (;;) {
        if (m_pos >= m_end) {
            // The token runs past the buffer: keep what we have and read on.
            m_token.assign(m_buffer.data() + start, m_pos - start);
            for (;;) {
                if (m_pos >= m_end && !fill())
                    return m_token;
                unsigned char c = static_cast<unsigned char>(m_buffer[m_pos]);
                if (c < 33)
                    return m_token;
                // Without a bound, a long run without separators would be gathered into m_token up
                // to the end of the file.
                if (m_token.size() > 4096)
                    invalidNumber(m_token, "a number");
                m_token.push_back(static_cast<char>(c));
                ++m_pos;
            }
        }
        if (static_cast<unsigned char>(m_buffer[m_pos]) < 33)
            return std::string_view(m_buffer.data() + start, m_pos - start);
        ++m_pos;
    }
}

void StationReader::invalidNumber(std::string_view token, const char* what)
{
    throw InvalidNumberError("cannot read " + quote(m_path) + ": " + quoteToken(token) + " on line "
        + std::to_string(m_line) + " is not " + what);
}

int StationReader::readWholeSlow()
{
    std::string_view token = readToken();
    // An empty token means the end of the file and gives 0, which is why readNumberLine checks
    // seekEof before each number.
    if (token.empty())
        return 0;
    int value = 0;
    if (!parseWhole(token, value))
        invalidNumber(token, "a whole number");
    return value;
}

double StationReader::readRealSlow()
{
    std::string_view token = readToken();
    if (token.empty())
        return 0;
    double value = 0;
    if (!parseReal(token, value))
        invalidNumber(token, "a number");
    return value;
}

namespace {

// Token reads for a line known to end in "\n" inside the buffer: false for anything but the usual
// short token, for a token beyond the line, or for a Ctrl-Z (which ends the file) in the way; the
// caller then reads the line the general way.
bool skipToToken(const char*& p, const char* lineEnd)
{
    while (static_cast<unsigned char>(*p) < 33 && p < lineEnd) {
        if (*p == ctrlZ)
            return false;
        ++p;
    }
    return p < lineEnd;
}

// The line ends in "\n" at lineEnd, so a token found on it is always ended before lineEnd + 1.
bool wholeInLine(const char*& p, const char* lineEnd, int& value)
{
    return skipToToken(p, lineEnd) && detail::parseShortWhole<false>(p, lineEnd + 1, value);
}

bool realInLine(const char*& p, const char* lineEnd, double& value)
{
    return skipToToken(p, lineEnd) && detail::parseShortReal<false>(p, lineEnd + 1, value);
}

} // namespace

// Parses the line in place and returns false when, for instance, it is not wholly in the buffer or
// holds an unusual token. wholes and reals may be partly written by then, but m_pos moves past the
// line only on success, so readNumberLine can read the same line again and overwrite them.
bool StationReader::readUsualNumberLine(int* wholes, int wholeCount, double* reals, int realCount)
{
    if (skipSeparatorsInBuffer()) {
        const char* begin = m_buffer.data() + m_pos;
        std::size_t length = m_end - m_pos;
        const char* lineEnd = static_cast<const char*>(std::memchr(begin, '\n', length));
        if (lineEnd) {
            const char* p = begin;
            bool usual = true;
            for (int i = 0; usual && i < wholeCount; ++i)
                usual = wholeInLine(p, lineEnd, wholes[i]);
            for (int i = 0; usual && i < realCount; ++i)
                usual = realInLine(p, lineEnd, reals[i]);
            // The rest of the line is skipped, but never past a Ctrl-Z.
            if (usual && std::memchr(p, ctrlZ, static_cast<std::size_t>(lineEnd - p)))
                usual = false;
            if (usual) {
                m_pos = static_cast<std::size_t>(lineEnd + 1 - m_buffer.data());
                ++m_line;
                return true;
            }
        }
    }
    return false;
}

void StationReader::readNumberLine(int* wholes, int wholeCount, double* reals, int realCount)
{
    if (readUsualNumberLine(wholes, wholeCount, reals, realCount))
        return;
    // A line cut off by the end of the file is no day: the record ends before it, as at a token that
    // is not a number, rather than taking the missing values as 0.
    std::int64_t firstLine = 0;
    // seekEof also crosses line ends, so the numbers may run on over several lines; firstLine
    // keeps the line of the first one for the message.
    auto beforeValue = [&](int index) {
        if (seekEof())
            throw InvalidNumberError("cannot read " + quote(m_path) + ": the day line on line "
                + std::to_string(index == 0 ? m_line : firstLine)
                + " ends with the file before it holds all its numbers");
        if (index == 0)
            firstLine = m_line;
    };
    for (int i = 0; i < wholeCount; ++i) {
        beforeValue(i);
        wholes[i] = readWhole();
    }
    for (int i = 0; i < realCount; ++i) {
        beforeValue(wholeCount + i);
        reals[i] = readReal();
    }
    skipLine();
}

void StationReader::seek(Position where)
{
    m_line = where.line;
    // The upper bound is included: at exactly m_end the buffer is used up, and the next fill reads
    // from the offset where the descriptor already stands.
    if (where.offset >= m_bufferStart && where.offset <= m_bufferStart + static_cast<std::int64_t>(m_end)) {
        m_pos = static_cast<std::size_t>(where.offset - m_bufferStart);
        return;
    }
    if (::lseek(m_fd, where.offset, SEEK_SET) < 0)
        throw StationFileError("cannot read " + quote(m_path) + ": " + std::strerror(errno));
    // With m_end at 0 the next fill adds nothing to m_bufferStart, which so stays the offset of
    // the first byte it loads.
    m_bufferStart = where.offset;
    m_pos = m_end = 0;
}

} // namespace sorrelby
