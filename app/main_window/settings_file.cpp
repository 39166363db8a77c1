// The settings file read and written line by line, each line standing alone.
#include "app/main_window/settings_file.h"

#include "core/errors.h"
#include "core/number_forms.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace sorrelby {

namespace {

std::string lastSystemError() { return errno ? std::strerror(errno) : "unknown error"; }

enum class LineRead { line, tooLong, end };

/// The next line without its line end (CR LF or LF). A line longer than settingsLineLimit is
/// skipped to its end without being held.
LineRead nextLine(std::istream& in, std::string& line)
{
    line.clear();
    bool any = false;
    char c = 0;
    while (in.get(c)) {
        any = true;
        if (c == '\n')
            break;
        if (line.size() > settingsLineLimit) { // room for the limit and a CR
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            line.clear();
            return LineRead::tooLong;
        }
        line += c;
    }
    if (!any)
        return LineRead::end;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > settingsLineLimit) {
        line.clear();
        return LineRead::tooLong;
    }
    return LineRead::line;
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
    // A line missing at the end of the file reads as 0 or as empty text; a line too long gives no
    // value and no text, as a line that holds none.
    auto wholeNumber = [&]() -> std::optional<int> {
        switch (nextLine(in, line)) {
        case LineRead::line:
            return readWholeNumberLine(line);
        case LineRead::tooLong:
            return std::nullopt;
        case LineRead::end:
            break;
        }
        return 0;
    };
    auto text = [&]() -> std::string { return nextLine(in, line) == LineRead::line ? line : std::string(); };
    auto addedLine = [&]() -> std::optional<int> {
        return nextLine(in, line) == LineRead::line ? readWholeNumberLine(line) : std::nullopt;
    };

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
    values.runReport = addedLine();
    values.dssatExport = addedLine();
    values.apsimExport = addedLine();
    values.csvExport = addedLine();
    if (in.bad())
        throw SettingsError("cannot read " + quote(path) + ": " + lastSystemError());
    return values;
}

void writeSettingsFile(const std::string& path, const SettingsLines& lines)
{
    namespace fs = std::filesystem;
    const std::string newPath = path + ".new";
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
        << (lines.apsimExport ? "1" : "0") << crlf << (lines.csvExport ? "1" : "0") << crlf;
    out.close();
    if (!out)
        fail(lastSystemError());

    std::error_code ec;
    fs::rename(newPath, path, ec);
    if (ec)
        fail(ec.message());
}

} // namespace sorrelby
