/*
 * Stores the window's settings as plain text in which a value is known by its line position alone.
 * Reading takes twelve lines in a fixed order, and a shorter file is accepted. Writing puts out
 * the same twelve in the same order, first to a new file beside the old one, which is then renamed
 * over it. A change to the order on one side must be made on the other too. Failures to open, read
 * or replace the file leave as SettingsError.
 */
#include "app/settings_file.h"

#include "core/errors.h"
#include "core/number_forms.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sorrelby {

namespace {

// The standard does not bind file streams to set errno, so a zero gets words of its own.
std::string lastSystemError() { return errno ? std::strerror(errno) : "unknown error"; }

/// The next line without its line end (CR LF or LF); false at the end of the file.
bool nextLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    // The file is opened in binary, so the CR of a CR LF pair is still here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

/// A text for one line of the file: a line break inside it would move every later line.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace

std::optional<int> readWholeNumberLine(const std::string& line)
{
    std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::nullopt;
    std::size_t end = begin;
    // The first word ends at a blank, a control character or 32 characters; what follows it is
    // ignored, so " 640 wide" passes on "640". The cast keeps bytes above 127 in the word where
    // char is signed.
    while (end < line.size() && end - begin < 32 && static_cast<unsigned char>(line[end]) > 32)
        ++end;
    int value = 0;
    if (!parseWhole(std::string_view(line).substr(begin, end - begin), value))
        return std::nullopt;
    return value;
}

SettingsValues readSettingsFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SettingsError("cannot open " + quote(path) + ": " + lastSystemError());

    SettingsValues values;
    std::string line;
    // A line missing at the end of the file reads as 0 or as empty text.
    auto wholeNumber = [&]() -> std::optional<int> {
        // A line that is there but blank gives nullopt, unlike a missing one.
        return nextLine(in, line) ? readWholeNumberLine(line) : std::optional<int>(0);
    };
    auto text = [&]() -> std::string { return nextLine(in, line) ? line : std::string(); };

    values.width = wholeNumber();
    values.height = wholeNumber();
    values.distance = wholeNumber();
    values.workbookPath = text();
    values.weatherFolder = text();
    values.rainfallOption = wholeNumber();
    values.rainfallFolder = text();
    values.outputFolder = text();
    values.modelOption = wholeNumber();
    // Lines added after the ninth keep their control's default when an older file lacks them.
    values.runReport = nextLine(in, line) ? readWholeNumberLine(line) : std::nullopt;
    values.dssatExport = nextLine(in, line) ? readWholeNumberLine(line) : std::nullopt;
    values.apsimExport = nextLine(in, line) ? readWholeNumberLine(line) : std::nullopt;
    // Reaching the end sets eof and fail but not bad, so a short file passes.
    if (in.bad())
        throw SettingsError("cannot read " + quote(path) + ": " + lastSystemError());
    return values;
}

void writeSettingsFile(const std::string& path, const SettingsLines& lines)
{
    namespace fs = std::filesystem;
    const std::string newPath = path + ".new";
    // Removes the partial file, then throws. The removal's own error is dropped so that the first
    // reason is the one reported.
    auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        fs::remove(newPath, ignored);
        throw SettingsError("cannot write " + quote(path) + ": " + reason);
    };

    errno = 0;
    std::ofstream out(newPath, std::ios::binary | std::ios::trunc);
    if (!out)
        fail(lastSystemError());
    const std::string crlf = "\r\n";
    out << wholeForm(lines.width) << crlf << wholeForm(lines.height) << crlf << oneLine(lines.distanceText)
        << crlf << oneLine(lines.workbookPath) << crlf << oneLine(lines.weatherFolder) << crlf
        << (lines.rainfallOption ? "1" : "0") << crlf << oneLine(lines.rainfallFolder) << crlf
        << oneLine(lines.outputFolder) << crlf << (lines.modelOption ? "1" : "0") << crlf
        << (lines.runReport ? "1" : "0") << crlf << (lines.dssatExport ? "1" : "0") << crlf
        << (lines.apsimExport ? "1" : "0") << crlf;
    // Closing flushes the buffer, so a full disk may show up here; hence the second test before
    // the rename.
    out.close();
    if (!out)
        fail(lastSystemError());

    std::error_code ec;
    // The old settings stay in place until the new file is complete.
    fs::rename(newPath, path, ec);
    if (ec)
        fail(ec.message());
}

} // namespace sorrelby
