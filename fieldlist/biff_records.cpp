// Reading BIFF records with their CONTINUE records, and BIFF8 strings as UTF-8.
#include "fieldlist/biff_records.h"

#include "fieldlist/utf8.h"
#include "fieldlist/workbook_error.h"

#include <gsf/gsf-input.h>

#include <cstring>

namespace sorrelby {

namespace {

// Walks a BIFF stream record by record and decodes the bytes of the current one. BiffRecords holds
// that record's body and at most one header read ahead to learn whether a CONTINUE follows;
// RecordCursor keeps only a position in the body and, where allowed, has it replaced by the
// CONTINUE's. Call next() before reading fields, and start a new cursor for each record, because
// next() resets no cursor. Reads past the end throw a WorkbookError giving the record's type and
// offset.
std::string hex4(std::uint16_t value)
{
    const char* digits = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

std::string utf8FromUtf16(const std::vector<std::uint16_t>& units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            // A surrogate pair makes one code point; in hex, D83D DE00 gives 10000 + (3D << 10) +
            // 200 = 1F600.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Half a pair has no character of its own, so U+FFFD takes its place and the rest of
            // the text is kept.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace

BiffRecords::BiffRecords(GsfInput* stream)
    : m_stream(stream)
{
}

bool BiffRecords::readHeader(std::uint16_t& type, std::uint16_t& size, std::uint64_t& offset)
{
    // Taken before the read, so that it marks the header itself, which is where seek() must land.
    offset = static_cast<std::uint64_t>(gsf_input_tell(m_stream));
    std::uint8_t header[4];
    if (!gsf_input_read(m_stream, sizeof header, header))
        return false; // fewer than four bytes left: the stream's end
    type = static_cast<std::uint16_t>(header[0] | header[1] << 8);
    size = static_cast<std::uint16_t>(header[2] | header[3] << 8);
    return true;
}

void BiffRecords::readBody(std::uint16_t size)
{
    m_data.resize(size);
    if (size > 0 && !gsf_input_read(m_stream, size, m_data.data()))
        throw WorkbookError("record " + hex4(m_type) + " at offset " + std::to_string(m_offset)
            + " of the workbook stream runs past its end");
}

bool BiffRecords::next()
{
    std::uint16_t size = 0;
    if (m_peeked) {
        // The stream already stands behind the header read ahead, so only the body is left to
        // read.
        m_peeked = false;
        m_type = m_peekedType;
        m_offset = m_peekedOffset;
        size = m_peekedSize;
    } else if (!readHeader(m_type, size, m_offset)) {
        m_data.clear();
        return false;
    }
    readBody(size);
    return true;
}

bool BiffRecords::continueRecord()
{
    if (!m_peeked) {
        if (!readHeader(m_peekedType, m_peekedSize, m_peekedOffset))
            return false;
        // Stays set when the record is no CONTINUE: next() must then take this header, or it would
        // read body bytes as a header.
        m_peeked = true;
    }
    if (m_peekedType != continueType)
        return false;
    return next();
}

void BiffRecords::seek(std::uint64_t offset)
{
    // A header read ahead belongs to the old place; next() would join it to the bytes at the new
    // offset.
    m_peeked = false;
    // An offset equal to the size passes, and next() then reports the end. gsf_input_seek returns
    // true on failure.
    if (offset > static_cast<std::uint64_t>(gsf_input_size(m_stream))
        || gsf_input_seek(m_stream, static_cast<gsf_off_t>(offset), G_SEEK_SET))
        throw WorkbookError(
            "a sheet starts at offset " + std::to_string(offset) + ", beyond the end of the workbook stream");
}

bool RecordCursor::moveOn()
{
    if (!m_continues || !m_records.continueRecord())
        return false;
    m_position = 0;
    return true;
}

void RecordCursor::tooShort() const
{
    throw WorkbookError("record " + hex4(m_records.type()) + " at offset "
        + std::to_string(m_records.offset()) + " of the workbook stream is too short");
}

std::uint8_t RecordCursor::u8()
{
    // A loop, because a CONTINUE may itself be empty.
    while (m_position >= m_records.size())
        if (!moveOn())
            tooShort();
    return m_records.data()[m_position++];
}

std::uint16_t RecordCursor::u16()
{
    // The low byte needs a statement of its own: within one expression the order of the two u8()
    // calls would be open.
    std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | u8() << 8);
}

std::uint32_t RecordCursor::u32()
{
    std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
}

double RecordCursor::f64()
{
    std::uint64_t bits = u32();
    bits |= static_cast<std::uint64_t>(u32()) << 32;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RecordCursor::skip(std::uint64_t count)
{
    while (count > 0) {
        if (m_position >= m_records.size() && !moveOn())
            tooShort();
        std::uint64_t step = std::min<std::uint64_t>(count, m_records.size() - m_position);
        m_position += static_cast<std::size_t>(step);
        count -= step;
    }
}

bool RecordCursor::atEnd()
{
    // Asking may already move the cursor into the next CONTINUE, replacing the current record's
    // bytes.
    while (m_position >= m_records.size())
        if (!moveOn())
            return true;
    return false;
}

std::string RecordCursor::unicodeChars(std::uint32_t count)
{
    std::uint8_t flags = u8();
    std::uint32_t runs = (flags & 0x08) ? u16() : 0;
    std::uint32_t extra = (flags & 0x04) ? u32() : 0;
    bool twoBytes = flags & 0x01;
    std::vector<std::uint16_t> units;
    units.reserve(count);
    while (units.size() < count) {
        std::size_t unitSize = twoBytes ? 2 : 1;
        if (m_records.size() - m_position < unitSize) {
            // Characters go on in a CONTINUE record, which starts with their new width.
            if (!moveOn())
                tooShort();
            // Only characters get a new width byte after a boundary; skip() and bytes() carry on
            // with the first byte.
            twoBytes = u8() & 0x01;
            continue;
        }
        const std::uint8_t* p = m_records.data() + m_position;
        std::size_t available = (m_records.size() - m_position) / unitSize;
        std::size_t take = std::min<std::size_t>(available, count - units.size());
        for (std::size_t i = 0; i < take; ++i)
            units.push_back(twoBytes ? static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8) : p[i]);
        m_position += take * unitSize;
    }
    // Each run takes 4 bytes, so 2 runs and 10 extra bytes skip 18. The sum is 64-bit because
    // extra alone can fill 32 bits.
    skip(std::uint64_t { runs } * 4 + extra);
    return utf8FromUtf16(units);
}

std::string RecordCursor::bytes(std::uint32_t count)
{
    std::string out;
    out.reserve(count);
    while (out.size() < count) {
        if (m_position >= m_records.size() && !moveOn())
            tooShort();
        std::size_t take = std::min<std::size_t>(count - out.size(), m_records.size() - m_position);
        out.append(reinterpret_cast<const char*>(m_records.data() + m_position), take);
        m_position += take;
    }
    return out;
}

} // namespace sorrelby
