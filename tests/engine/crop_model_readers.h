// Readers of the DSSAT and APSIM weather files, for tests that read a run's exports back.
#pragma once

// Readers of the two crop-model weather formats, written from the formats' own descriptions and
// not from the code that writes them, so that the tests read the files as the models do.

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

/// A DSSAT .WTH file as DSSAT's weather reader takes it (Weather/IPWTH_alt.for, Utilities/READS.for
/// of DSSAT/dssat-csm-os): lines of at most 120 characters; blank lines and "!" lines skipped; the
/// first "@" line names the station values of the next line, the second the daily columns. A
/// value is read list-directed from the columns under its header: from two past the end of the
/// header before it to the header's last character. The date is the number in columns 1 to 5.
/// A value that cannot be read is -99.
/// -99 is DSSAT's missing value: a value that cannot be read is -99 too.
struct DssatDay {
    int date = 0; ///< YYDDD
    std::map<std::string, double> values;
    bool missing(const std::string& name) const { return values.at(name) == -99; }
};
struct DssatFile {
    std::string title; ///< the "*" line
    std::vector<std::string> comments; ///< the "!" lines, without the "!"
    std::map<std::string, std::string> stationText; ///< each station value's columns, trimmed
    std::map<std::string, double> station;
    std::vector<DssatDay> days;
};

namespace cropModelReaders {

struct Header {
    std::string name;
    std::size_t first; ///< 0-based
    std::size_t last;
};

inline std::vector<Header> parseHeaders(const std::string& line)
{
    std::vector<Header> headers;
    std::size_t start = 0;
    bool spaces = true;
    std::size_t i = 1;
    for (; i < line.size(); ++i) {
        if (line[i] == '!')
            break;
        if (line[i] == ' ') {
            if (spaces)
                continue;
            headers.push_back({ "", start, i - 1 });
            start = i + 1;
            spaces = true;
        } else {
            spaces = false;
        }
    }
    std::size_t end = i;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    headers.push_back({ "", start, end - 1 });
    for (auto& h : headers) {
        std::string text = line.substr(h.first, h.last - h.first + 1);
        if (&h == &headers.front())
            text = line.substr(1, h.last);
        std::size_t b = text.find_first_not_of(' ');
        std::size_t e = text.find_last_not_of(" .");
        h.name = b == std::string::npos ? "" : text.substr(b, e - b + 1);
    }
    return headers;
}

inline std::string window(const std::string& line, const Header& h)
{
    if (h.first >= line.size())
        return "";
    std::string text = line.substr(h.first, h.last - h.first + 1);
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    return b == std::string::npos ? "" : text.substr(b, e - b + 1);
}

/// A decimal number and nothing else, whatever the locale.
inline std::optional<double> number(const std::string& text)
{
    std::size_t at = !text.empty() && text[0] == '+' ? 1 : 0;
    double value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

/// Fortran's list-directed read of one real: the first item up to a blank or comma.
inline double listDirected(const std::string& text)
{
    std::string item = text.substr(0, text.find_first_of(" ,"));
    if (item.empty())
        return -99;
    return number(item).value_or(-99);
}

inline std::vector<std::string> lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<std::string> result;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(line);
    }
    return result;
}

} // namespace cropModelReaders

inline DssatFile readDssatFile(const std::string& path)
{
    using namespace cropModelReaders;
    DssatFile file;
    std::vector<Header> stationHeaders;
    std::vector<Header> dayHeaders;
    bool stationLineRead = false;
    for (std::string line : lines(path)) {
        if (line.size() > 120)
            line.resize(120);
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        if (line[0] == '!') {
            file.comments.push_back(line.substr(1));
            continue;
        }
        if (line[0] == '*') {
            file.title = line;
            continue;
        }
        if (line[0] == '@') {
            if (stationHeaders.empty())
                stationHeaders = parseHeaders(line);
            else if (dayHeaders.empty())
                dayHeaders = parseHeaders(line);
            else
                throw std::runtime_error(path + ": a third header line");
            continue;
        }
        if (!stationLineRead && dayHeaders.empty()) {
            if (stationHeaders.empty())
                throw std::runtime_error(path + ": a data line before the station header");
            for (const auto& h : stationHeaders) {
                file.stationText[h.name] = window(line, h);
                if (h.name != "INSI")
                    file.station[h.name] = listDirected(window(line, h));
            }
            stationLineRead = true;
            continue;
        }
        if (dayHeaders.empty())
            throw std::runtime_error(path + ": a data line before the daily header");
        DssatDay day;
        std::string date = line.substr(0, 5);
        if (date.find_first_not_of("0123456789 ") != std::string::npos)
            throw std::runtime_error(path + ": no date in columns 1-5 of \"" + line + "\"");
        day.date = std::atoi(date.c_str());
        for (std::size_t k = 1; k < dayHeaders.size(); ++k)
            day.values[dayHeaders[k].name] = listDirected(window(line, dayHeaders[k]));
        file.days.push_back(day);
    }
    return file;
}

/// DSSAT's check of a day it simulates (DailyWeatherCheck in Weather/IPWTH_alt.for): 0 when the
/// day is taken, else the weather error that ends the simulation there: 2 for SRAD below 0 or above
/// 100, 3 for RAIN below 0 (so a missing -99 rainfall stops it rather than being read as rain), 4 for
/// TMAX and TMIN both 0, 6 for TMAX below TMIN.
inline int dssatDayError(const DssatDay& day)
{
    const double srad = day.values.at("SRAD");
    const double tmax = day.values.at("TMAX");
    const double tmin = day.values.at("TMIN");
    if (srad < 0 || srad > 100)
        return 2;
    if (day.values.at("RAIN") < 0)
        return 3;
    if (tmax == 0 && tmin == 0)
        return 4;
    if (tmax < tmin)
        return 6;
    return 0;
}

/// An APSIM .met file as APSIM's documentation describes it: "!" starts a comment, "[...]" a
/// section; "name = value (unit)" lines are constants; then a line of column names, a line of
/// units in parentheses, and one line of blank-separated values a day.
struct ApsimFile {
    std::string section;
    std::vector<std::string> comments;
    std::map<std::string, std::string> constants; ///< value text without the unit
    std::map<std::string, std::string> constantUnits;
    std::vector<std::string> columns;
    std::vector<std::string> units;
    std::vector<std::vector<double>> rows;
};

inline ApsimFile readApsimFile(const std::string& path)
{
    using namespace cropModelReaders;
    ApsimFile file;
    for (std::string line : lines(path)) {
        if (auto bang = line.find('!'); bang != std::string::npos) {
            file.comments.push_back(line.substr(bang + 1));
            line.resize(bang);
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (line[line.find_first_not_of(" \t")] == '[') {
            file.section = line;
            continue;
        }
        if (auto equals = line.find('='); equals != std::string::npos && file.columns.empty()) {
            std::string name = line.substr(0, equals);
            name.erase(name.find_last_not_of(" \t") + 1);
            std::string value = line.substr(equals + 1);
            std::string unit;
            if (auto paren = value.find('('); paren != std::string::npos) {
                unit = value.substr(paren);
                value.resize(paren);
            }
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            unit.erase(unit.find_last_not_of(" \t") + 1);
            file.constants[name] = value;
            file.constantUnits[name] = unit;
            continue;
        }
        std::istringstream words(line);
        std::vector<std::string> items;
        for (std::string w; words >> w;)
            items.push_back(w);
        if (file.columns.empty()) {
            file.columns = items;
        } else if (file.units.empty()) {
            file.units = items;
        } else {
            if (items.size() != file.columns.size())
                throw std::runtime_error(path + ": \"" + line + "\" has not one value a column");
            std::vector<double> row;
            for (const auto& item : items) {
                auto value = number(item);
                if (!value)
                    throw std::runtime_error(path + ": \"" + item + "\" is no number");
                row.push_back(*value);
            }
            file.rows.push_back(row);
        }
    }
    return file;
}
