// The records of an .xls workbook's BIFF stream, and a cursor over their fields and strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _GsfInput GsfInput;

namespace sorrelby {

/// The records of a BIFF stream (the workbook stream of an .xls compound file), read one at a
/// time into a buffer of their own size, never beyond the stream's end.
class BiffRecords {
public:
    static constexpr std::uint16_t continueType = 0x003C;

    /// Reads stream, which must outlive this object.
    explicit BiffRecords(GsfInput* stream);

    /// Moves to the next record; false at the end of the stream.
    bool next();
    /// When the next record is a CONTINUE, makes it the current record and returns true.
    bool continueRecord();
    /// Goes to the record starting at offset; next() then reads it.
    void seek(std::uint64_t offset);

    std::uint16_t type() const { return m_type; }
    std::uint64_t offset() const { return m_offset; }
    const std::uint8_t* data() const { return m_data.data(); }
    std::size_t size() const { return m_data.size(); }

private:
    bool readHeader(std::uint16_t& type, std::uint16_t& size, std::uint64_t& offset);
    void readBody(std::uint16_t size);

    GsfInput* m_stream;
    std::uint16_t m_type = 0;
    std::uint64_t m_offset = 0;
    std::vector<std::uint8_t> m_data;
    bool m_peeked = false; // a header read ahead by continueRecord() and not yet taken
    std::uint16_t m_peekedType = 0, m_peekedSize = 0;
    std::uint64_t m_peekedOffset = 0;
};

/// Reads the fields of the current record, little-endian, failing at its end; when continues is
/// set, a read that reaches the end goes on into a following CONTINUE record, as the shared string
/// table and long strings do.
class RecordCursor {
public:
    RecordCursor(BiffRecords& records, bool continues)
        : m_records(records)
        , m_continues(continues)
    {
    }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    double f64();
    void skip(std::uint64_t count);
    /// True when nothing is left, not even in a following CONTINUE record.
    bool atEnd();
    /// Bytes left in the current record.
    std::size_t left() const { return m_records.size() - m_position; }

    /// A BIFF8 string whose character count was just read: option flags, then the characters (one
    /// or two bytes each, switching at CONTINUE boundaries), then rich-text runs and phonetic data,
    /// which are skipped. Gives UTF-8.
    std::string unicodeChars(std::uint32_t count);
    /// count bytes of 8-bit text as they stand.
    std::string bytes(std::uint32_t count);

private:
    bool moveOn();
    [[noreturn]] void tooShort() const;

    BiffRecords& m_records;
    bool m_continues;
    std::size_t m_position = 0;
};

} // namespace sorrelby
