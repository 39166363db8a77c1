#pragma once

#include "station_selection.h"

#include <cstdint>
#include <string>
#include <string>
#include <string_view>
#include <vector>

namespace sorrelby {

/// A station file read token by token: numbers are whitespace-separated tokens read across line
/// ends, a line end is LF (a bare CR only separates), Ctrl-Z ends the file, a number asked for
/// after the end reads as 0. Streams through a fixed buffer; never holds the file.
class stationReader {
public:
    explicit stationReader(std::string path);
    ~stationReader();
    stationReader(const stationReader&) = delete;
    stationReader& operator=(const stationReader&) = delete;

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
    struct position {
        std::int64_t offset = 0;
        std::int64_t line = 1;
    };
    position tell() const { return {m_bufferStart + static_cast<std::int64_t>(m_pos), m_line}; }
    void seek(position where);
    void rewind() { seek({}); }
    /// Line number (from 1) of the next character, for messages.
    std::int64_t line() const { return m_line; }

private:
    static constexpr unsigned char ctrlZ = 26;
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


// The day loops read numbers by the million: the usual tokens are parsed in place, inline.

namespace detail {
// The quotients of short mantissas by 10, 100 and 1000, divided once at compile time (correctly
// rounded like the run-time division) so the day loops need no division for the usual values.
struct shortQuotientTable {
    static constexpr int decimals = 3;
    static constexpr int count = 4096;
    double values[decimals][count];
};
constexpr shortQuotientTable makeShortQuotients()
{
    shortQuotientTable table {};
    double power = 1;
    for (int d = 0; d < shortQuotientTable::decimals; ++d) {
        power *= 10;
        for (int m = 0; m < shortQuotientTable::count; ++m)
            table.values[d][m] = m / power;
    }
    return table;
}
inline constexpr shortQuotientTable shortQuotients = makeShortQuotients();

/// mantissa / 10^fractionDigits, correctly rounded, for a mantissa of at most 15 digits.
inline double shortDecimal(std::uint64_t mantissa, int fractionDigits)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (fractionDigits > 0 && fractionDigits <= shortQuotients.decimals &&
        mantissa < static_cast<std::uint64_t>(shortQuotients.count))
        return shortQuotients.values[fractionDigits - 1][mantissa];
    return static_cast<double>(mantissa) / powers[fractionDigits];
}

} // namespace detail

inline bool stationReader::skipSeparatorsInBuffer()
{
    // Skip separators inside the buffer without a call per character; false when the buffer ran
    // out or a Ctrl-Z stands next, which the callers leave to seekEof.
    const char* data = m_buffer.data();
    while (m_pos < m_end) {
        unsigned char c = static_cast<unsigned char>(data[m_pos]);
        if (c >= 33)
            return true;
        if (c == stationReader::ctrlZ)
            return false;
        if (c == '\n')
            ++m_line;
        ++m_pos;
    }
    return false;
}

namespace detail {

/// The usual whole-number token at p: a sign and up to nine digits, ended by a character below
/// code 33 before end. Moves p past it; false (p unspecified) for anything else. Without
/// checkEnd the caller knows such a character stands before end (a line's "\n"), and the scan
/// leaves out the bounds checks.
template <bool checkEnd = true>
inline bool parseShortWhole(const char*& p, const char* end, int& value)
{
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const char* digits = p;
    int result = 0;
    while ((!checkEnd || p < end) && *p >= '0' && *p <= '9' && p - digits < 9)
        result = result * 10 + (*p++ - '0');
    if (p == digits || (checkEnd && p >= end) || static_cast<unsigned char>(*p) >= 33)
        return false;
    value = negative ? -result : result;
    return true;
}

/// The usual real token at p: up to 15 digits with an optional fraction, no exponent, ended by a
/// character below code 33 before end. Mantissa and power of ten are exact, so the one division
/// (or table entry) rounds correctly. Moves p past it; false for anything else. checkEnd as for
/// parseShortWhole.
template <bool checkEnd = true>
inline bool parseShortReal(const char*& p, const char* end, double& value)
{
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    while ((!checkEnd || p < end) && *p >= '0' && *p <= '9') {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        ++digits;
    }
    if ((!checkEnd || p < end) && *p == '.') {
        ++p;
        while ((!checkEnd || p < end) && *p >= '0' && *p <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
            ++digits;
            ++fractionDigits;
        }
    }
    if (digits == 0 || digits > 15 || (checkEnd && p >= end) || static_cast<unsigned char>(*p) >= 33)
        return false;
    double result = shortDecimal(mantissa, fractionDigits);
    value = negative ? -result : result;
    return true;
}

} // namespace detail

inline int stationReader::readWhole()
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

inline double stationReader::readReal()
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

/// A calendar date as the station files write it.
struct stationDate {
    int month = 0;
    int day = 0;
    int year = 0;
};

/// Elevation in metres from the value after the third "=" of line 1, read from the top of the
/// reader's file; 0 when line 1 has fewer. Leaves the reader somewhere on line 1.
double readStationElevation(stationReader& reader);

/// Skips lines 1 to 3 and reads month, day and year of the first data line as a day number.
/// Throws StationFileError when they are no calendar date.
std::int32_t readFirstDate(stationReader& reader);

/// Reads month, day and year at the reader's position (the rest of the line untouched).
stationDate readDate(stationReader& reader);

/// The day number of a date read from reader's file; throws StationFileError naming the file and
/// line when it is no calendar date (years 1 to 9999).
std::int32_t checkedDayNumber(const stationDate& date, const stationReader& reader, std::int64_t line);

/// month/day/year without leading zeros, as messages and notes write dates.
std::string dateText(std::int32_t dayNumber);
std::string dateText(const stationDate& date);

/// Positions the reader so that the next data line read is the one for startDay: it stops at the
/// day before startDay (and stands after it) or at startDay (and stands before it). Throws
/// FieldError naming the file and date when neither is found or no line follows.
void alignStationFile(stationReader& reader, std::int32_t startDay);

/// Station file names of a folder: names ending in ".txt" in any case, regular files only, no
/// hidden files, in ascending byte order. Throws SorrelbyError when the folder cannot be listed.
std::vector<std::string> listStationFiles(const std::string& folder);

} // namespace sorrelby
