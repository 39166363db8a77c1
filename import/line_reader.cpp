#include "import/line_reader.h"

namespace sorrelby {

LineReader::LineReader(std::function<std::size_t(char*, std::size_t)> fill)
    : m_fill(std::move(fill))
{
}

bool LineReader::next(std::string& line)
{
    constexpr std::size_t blockSize = 1 << 16;
    for (;;) {
        std::size_t end = m_buffer.find('\n', m_at);
        if (end != std::string::npos || (m_ended && m_at < m_buffer.size())) {
            if (end == std::string::npos)
                end = m_buffer.size();
            line.assign(m_buffer, m_at, end - m_at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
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
