// The exceptions Sorrelby raises, and how messages quote the names and tokens they show.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace sorrelby {

/// Root of every error Sorrelby raises; what() names the file or value at fault and why.
class SorrelbyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A station file that cannot be read, or that is not in the station layout.
class StationFileError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// A token of a station file that is not a valid number; ends day loops quietly.
class InvalidNumberError : public StationFileError {
public:
    using StationFileError::StationFileError;
};

/// An output or work file that cannot be created, written, moved or removed.
class OutputFileError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// A field that cannot be processed as given (a name that is no file name, dates that never meet).
class FieldError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// A name as messages and terminals show it: unchanged unless it holds a control character; then
/// written C-style (\n, \x1b, and \\ for a backslash), so that it can neither act on a terminal
/// nor cut a message short at a NUL.
inline std::string shownText(std::string_view text)
{
    bool control = false;
    for (unsigned char c : text)
        control = control || c < 32 || c == 127;
    if (!control)
        return std::string(text);
    std::string shown;
    for (unsigned char c : text) {
        static constexpr char letters[] = "abtnvfr"; // \a to \r, codes 7 to 13
        if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 7 && c <= 13) {
            shown += '\\';
            shown += letters[c - 7];
        } else if (c < 32 || c == 127) {
            static constexpr char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 15];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

/// Quotes a text for an error message: "B.TXT", control characters shown as shownText does.
inline std::string quote(const std::string& text) { return "\"" + shownText(text) + "\""; }

/// Bytes of a bad token that a message shows: enough to find it, never a whole line of junk.
inline constexpr std::size_t shownTokenLength = 40;

/// Quotes a token of an input file as quote() does; a longer one is cut after its first
/// shownTokenLength bytes (never inside a UTF-8 character) and ends in "...", so that a message
/// about a line of junk stays one short line.
inline std::string quoteToken(std::string_view token)
{
    if (token.size() <= shownTokenLength)
        return quote(std::string(token));
    std::size_t cut = shownTokenLength;
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80)
        --cut;
    return "\"" + shownText(token.substr(0, cut)) + "...\"";
}

} // namespace sorrelby
