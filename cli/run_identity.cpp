// The options of a run and the identity of its list, as shard reports and the output folder record them.
#include "cli/run_identity.h"

#include "core/errors.h"
#include "core/folder_form.h"
#include "core/number_forms.h"
#include "engine/files/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <zlib.h>

namespace sorrelby {

namespace {

constexpr const char* recordTitle = "sorrelby-cli run options";

std::string recordPath(const std::string& outputFolder)
{
    return withTrailingSeparator(outputFolder) + runRecordName;
}

/// Word number i (from 0) of a line of blank-separated words; empty past the last.
std::string word(const std::string& line, std::size_t i)
{
    std::size_t at = 0;
    for (;; --i) {
        std::size_t end = line.find(' ', at);
        if (i == 0)
            return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos)
            return {};
        at = end + 1;
    }
}

} // namespace

std::string runOptionsText(const CliOptions& options, std::optional<int> miles)
{
    const ExportOptions& exports = options.exports;
    std::string names;
    for (auto [on, name] :
        { std::pair { exports.dssat, "dssat" }, { exports.apsim, "apsim" }, { exports.csv, "csv" } })
        if (on)
            names += (names.empty() ? "" : "+") + std::string(name);
    // A distance that is no number never gets a field file; its text stands for itself then.
    std::string text = "distance=" + (miles ? std::to_string(*miles) : options.distance)
        + " rainfall=" + (options.rainfallFolder ? "on" : "off") + " model=" + (options.model ? "on" : "off")
        + " exports=" + (names.empty() ? "-" : names);
    if (exports.dssat)
        text += " dssat-insi=" + (exports.dssatInsi.empty() ? "-" : exports.dssatInsi) + " dssat-refht="
            + generalForm(exports.referenceHeight) + " dssat-wndht=" + generalForm(exports.windHeight);
    return text;
}

void ListChecksum::add(const std::string& name)
{
    // The NUL after each name keeps "ab","c" apart from "a","bc".
    m_crc = static_cast<std::uint32_t>(
        crc32(crc32(m_crc, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())),
            reinterpret_cast<const Bytef*>(""), 1));
}

std::string ListChecksum::text() const
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(m_crc));
    return std::string("list=") + hex;
}

std::optional<std::pair<std::string, std::string>> firstDifference(const std::string& a, const std::string& b)
{
    for (std::size_t i = 0;; ++i) {
        std::string x = word(a, i);
        std::string y = word(b, i);
        if (x != y)
            return std::pair { x.empty() ? "nothing" : x, y.empty() ? "nothing" : y };
        if (x.empty())
            return std::nullopt;
    }
}

std::optional<std::string> readRunRecord(const std::string& outputFolder)
{
    const std::string path = recordPath(outputFolder);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return std::nullopt;
        throw SorrelbyError("cannot open " + quote(path) + ": " + std::strerror(errno));
    }
    // Two short lines; a longer one is no record of this program's and differs from any options.
    std::string title(64, '\0');
    std::string options(1024, '\0');
    in.getline(title.data(), static_cast<std::streamsize>(title.size()));
    title.resize(std::strlen(title.c_str()));
    in.getline(options.data(), static_cast<std::streamsize>(options.size()));
    options.resize(std::strlen(options.c_str()));
    for (std::string* line : { &title, &options })
        if (line->ends_with('\r'))
            line->pop_back();
    if (in.bad())
        throw SorrelbyError("cannot read " + quote(path) + ": " + std::strerror(errno));
    return title == recordTitle ? options : std::string("unreadable");
}

void writeRunRecord(const std::string& outputFolder, const std::string& options)
{
    if (readRunRecord(outputFolder) == options)
        return;
    OutputFile file(recordPath(outputFolder));
    file.writeLine(recordTitle);
    file.writeLine(options);
    file.commit();
}

} // namespace sorrelby
