// LineReader: lines split out of blocks at CR LF or LF, and a line too long refused.
#include "import/line_reader.h"

#include "core/errors.h"
#include "import/station_record.h"

namespace sorrelby {

// Cuts a byte stream into lines through one buffer. next() searches for a LF from m_at on, and
// only when it finds none does it drop the consumed bytes and ask m_fill for another block. A fill
// of zero bytes marks the end, after which a last line without a LF is still given.
LineReader::LineReader(
    std::function<std::size_t(char*, std::size_t)> fill, std::string shownName, std::size_t maxLength)
    : m_fill(std::move(fill))
    , m_shownName(std::move(shownName))
    , m_maxLength(maxLength)
{
}

bool LineReader::next(std::string& line)
{
    constexpr std::size_t blockSize = 1 << 16;
    // With a limit of 10, ten bytes and a CR make length 11 and pass; eleven other bytes do not.
    auto tooLong = [this](std::size_t length) {
        // A CR before the LF is no part of the line.
        return length > m_maxLength + 1
            || (length == m_maxLength + 1 && m_buffer[m_at + m_maxLength] != '\r');
    };
    for (;;) {
        std::size_t end = m_buffer.find('\n', m_at);
        if (m_at >= m_buffer.size() && m_ended)
            return false;
        const std::size_t length = (end == std::string::npos ? m_buffer.size() : end) - m_at;
        if (tooLong(length))
            throw SourceFileError("cannot read " + quote(m_shownName) + ": line "
                + std::to_string(m_lineNumber + 1) + " is longer than " + std::to_string(m_maxLength)
                + " bytes");
        if (end != std::string::npos || (m_ended && m_at < m_buffer.size())) {
            if (end == std::string::npos)
                end = m_buffer.size();
            line.assign(m_buffer, m_at, end - m_at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // After a last line without a LF this is one past the buffer's size, which the end
            // test above accepts.
            m_at = end + 1;
            ++m_lineNumber;
            return true;
        }
        if (m_ended)
            return false;
        m_buffer.erase(0, m_at);
        m_at = 0;
        std::size_t old = m_buffer.size();
        m_buffer.resize(old + blockSize);
        std::size_t got = m_fill(m_buffer.data() + old, blockSize);
        m_buffer.resize(old + got);
        m_ended = got == 0;
    }
}

} // namespace sorrelby
