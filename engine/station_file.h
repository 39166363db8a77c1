#pragma once

#include "station_selection.h"

#include <cstdint>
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
    /// True when no character is left.
    bool eof() { return peekChar() < 0; }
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

/// A calendar date as the station files write it.
struct stationDate {
    int month = 0;
    int day = 0;
    int year = 0;
};

/// Elevation in metres from the value after the third "=" of line 1; 0 when line 1 has fewer.
double readStationElevation(const std::string& path);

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
