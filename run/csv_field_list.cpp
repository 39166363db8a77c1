#include "run/csv_field_list.h"

#include "core/errors.h"
#include "core/number_forms.h"

#include <csv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <unordered_map>

namespace sorrelby {

namespace {

/// What the parser's callbacks build; errors are kept, not thrown, since the callbacks run
/// inside the C library.
struct CsvReading {
    std::vector<std::string> values;
    long rowNumber = 0;
    std::string error;
    std::vector<std::string> names;
    std::vector<std::array<std::string, 2>> coordinates;
    std::vector<long> rowNumbers;
};

void endOfValue(void* text, std::size_t size, void* data)
{
    auto& reading = *static_cast<CsvReading*>(data);
    reading.values.emplace_back(static_cast<const char*>(text), size);
}

bool sameIgnoringCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

constexpr const char* expectedHeader = "name,latitude,longitude";

/// The header row must name the three columns, so that a file of another layout is not read
/// as a list; a UTF-8 byte order mark before it is left out.
std::string headerProblem(std::vector<std::string>& values)
{
    if (!values.empty() && values[0].rfind("\xEF\xBB\xBF", 0) == 0)
        values[0].erase(0, 3);
    if (values.size() == 3 && sameIgnoringCase(values[0], "name") && sameIgnoringCase(values[1], "latitude")
        && sameIgnoringCase(values[2], "longitude"))
        return {};
    std::string found;
    for (const auto& value : values)
        found += (found.empty() ? "" : ",") + value;
    return "the first row must be the header " + std::string(expectedHeader) + " (any letter case), not "
        + quote(found);
}

void endOfRow(int, void* data)
{
    auto& reading = *static_cast<CsvReading*>(data);
    ++reading.rowNumber;
    if (reading.rowNumber == 1 && reading.error.empty())
        reading.error = headerProblem(reading.values);
    if (reading.rowNumber > 1 && reading.error.empty()) {
        if (reading.values.size() != 3)
            reading.error = "row " + std::to_string(reading.rowNumber) + " has "
                + std::to_string(reading.values.size()) + " values, not name,latitude,longitude";
        else {
            reading.names.push_back(std::move(reading.values[0]));
            reading.coordinates.push_back({ std::move(reading.values[1]), std::move(reading.values[2]) });
            reading.rowNumbers.push_back(reading.rowNumber);
        }
    }
    reading.values.clear();
}

// RFC 4180: blanks belong to the value; only the coordinates are trimmed when read.
int noBlanks(unsigned char) { return 0; }

std::string parseError(csv_parser& parser, long rowNumber)
{
    int error = csv_error(&parser);
    std::string what = error == CSV_EPARSE ? "a quote that is not closed, or one inside an unquoted value"
                                           : csv_strerror(error);
    return what + ", in row " + std::to_string(rowNumber);
}

std::string trimmed(const std::string& text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string coordinateRange(double limit) { return generalForm(-limit) + " to " + generalForm(limit); }

CsvFieldList::CsvFieldList(const std::string& path)
    : m_path(path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SorrelbyError("cannot open " + quote(path) + ": " + std::strerror(errno));
    std::unique_ptr<int, void (*)(int*)> owner(&fd, [](int* open) { ::close(*open); });
    read(fd, {});
}

CsvFieldList::CsvFieldList(int fd, std::string_view start, const std::string& name)
    : m_path(name)
{
    read(fd, start);
}

void CsvFieldList::read(int fd, std::string_view start)
{
    const std::string& path = m_path;
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw SorrelbyError("cannot read " + quote(path) + ": out of memory");
    std::unique_ptr<csv_parser, void (*)(csv_parser*)> owner(&parser, &csv_free);
    csv_set_space_func(&parser, &noBlanks);

    CsvReading reading;
    auto fail
        = [&](const std::string& why) { throw SorrelbyError("cannot read " + quote(path) + ": " + why); };
    auto parse = [&](const char* bytes, std::size_t size) {
        if (size > 0 && csv_parse(&parser, bytes, size, endOfValue, endOfRow, &reading) != size)
            fail(parseError(parser, reading.rowNumber + 1));
        if (!reading.error.empty())
            fail(reading.error);
    };

    parse(start.data(), start.size());
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(std::strerror(errno));
        if (got == 0)
            break;
        parse(buffer, static_cast<std::size_t>(got));
    }
    if (csv_fini(&parser, endOfValue, endOfRow, &reading) != 0)
        fail(parseError(parser, reading.rowNumber + 1));
    if (!reading.error.empty())
        fail(reading.error);
    if (reading.names.empty())
        throw SorrelbyError("no fields in " + quote(path) + (reading.rowNumber == 0 ? ": it is empty" : ""));

    m_names = std::move(reading.names);
    m_rows.reserve(m_names.size());
    std::unordered_map<std::string_view, long> firstRows;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        m_rows.push_back({ std::move(reading.coordinates[i][0]), std::move(reading.coordinates[i][1]),
            reading.rowNumbers[i] });
        auto [first, added] = firstRows.try_emplace(m_names[i], reading.rowNumbers[i]);
        if (!added)
            m_rows.back().earlier = first->second;
    }
}

std::optional<int> CsvFieldList::findFieldRow(int index, const std::string& fieldName)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_names.size() && m_names[index] == fieldName) {
        // Both rows would make the same files: the later one is refused, not written over the first.
        if (const Row& r = m_rows[static_cast<std::size_t>(index)]; r.earlier != 0)
            throw SorrelbyError(quote(m_path) + " row " + std::to_string(r.number) + ": the name "
                + quote(fieldName) + " is already the name of row " + std::to_string(r.earlier));
        return index;
    }
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == fieldName)
            return static_cast<int>(i);
    return std::nullopt;
}

std::pair<double, double> CsvFieldList::readFieldCoordinates(int index)
{
    const Row& r = m_rows.at(static_cast<std::size_t>(index));
    auto number = [&](const std::string& text, const char* what, double limit) {
        double value = 0;
        if (!parseReal(trimmed(text), value))
            throw SorrelbyError(quote(m_path) + " row " + std::to_string(r.number) + ": the " + what + " "
                + quote(text) + " is not a number");
        if (!(value >= -limit && value <= limit))
            throw SorrelbyError(quote(m_path) + " row " + std::to_string(r.number) + ": the " + what + " "
                + quote(text) + " lies outside " + coordinateRange(limit));
        return value;
    };
    return { number(r.latitude, "latitude", 90), number(r.longitude, "longitude", 180) };
}

} // namespace sorrelby
