// Reading a CSV field list: its rows, names and coordinates, with the faults named.
#include "run/csv_field_list.h"

#include "core/errors.h"
#include "core/number_forms.h"
#include "engine/files/work_folder.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <limits>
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
    std::size_t rowBytes = 0; ///< of the row being read, its values and their commas
    std::string error;
    std::deque<CsvFieldRow> rows; ///< read and not yet taken: at most a buffer's worth
};

std::string rowTooLong(long rowNumber)
{
    return "row " + std::to_string(rowNumber) + " is longer than " + std::to_string(fieldListRowLimit)
        + " bytes";
}

void endOfValue(void* text, std::size_t size, void* data)
{
    auto& reading = *static_cast<CsvReading*>(data);
    reading.rowBytes += size + 1;
    if (reading.rowBytes > fieldListRowLimit) {
        if (reading.error.empty())
            reading.error = rowTooLong(reading.rowNumber + 1);
        reading.values.clear();
        return;
    }
    reading.values.emplace_back(static_cast<const char*>(text), size);
}

/// The parser's value buffer grows by this alone: past the row limit it fails, so that a value
/// never ends (no quote or line end to close it) costs no more than the limit.
thread_local bool valueTooLong = false;

void* boundedRealloc(void* block, std::size_t size)
{
    if (size > fieldListRowLimit) {
        valueTooLong = true;
        return nullptr;
    }
    return std::realloc(block, size);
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
        + quoteToken(found);
}

void endOfRow(int, void* data)
{
    auto& reading = *static_cast<CsvReading*>(data);
    ++reading.rowNumber;
    reading.rowBytes = 0;
    if (reading.rowNumber == 1 && reading.error.empty())
        reading.error = headerProblem(reading.values);
    if (reading.rowNumber > 1 && reading.error.empty()) {
        if (reading.values.size() != 3)
            reading.error = "row " + std::to_string(reading.rowNumber) + " has "
                + std::to_string(reading.values.size()) + " values, not name,latitude,longitude";
        else
            reading.rows.push_back({ std::move(reading.values[0]), std::move(reading.values[1]),
                std::move(reading.values[2]), reading.rowNumber });
    }
    reading.values.clear();
}

// RFC 4180: blanks belong to the value; only the coordinates are trimmed when read.
int noBlanks(unsigned char) { return 0; }

std::string parseError(csv_parser& parser, long rowNumber)
{
    int error = csv_error(&parser);
    if (error == CSV_ENOMEM && valueTooLong)
        return rowTooLong(rowNumber);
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

/// The coordinates of a row; throws naming the file, row and value when one is no number or lies
/// outside the range of the earth.
std::pair<double, double> rowCoordinates(
    const std::string& path, long rowNumber, const std::string& latitude, const std::string& longitude)
{
    auto number = [&](const std::string& text, const char* what, double limit) {
        double value = 0;
        if (!parseReal(trimmed(text), value))
            throw SorrelbyError(quote(path) + " row " + std::to_string(rowNumber) + ": the " + what + " "
                + quoteToken(text) + " is not a number");
        if (!(value >= -limit && value <= limit))
            throw SorrelbyError(quote(path) + " row " + std::to_string(rowNumber) + ": the " + what + " "
                + quoteToken(text) + " lies outside " + coordinateRange(limit));
        return value;
    };
    return { number(latitude, "latitude", 90), number(longitude, "longitude", 180) };
}

std::string repeatedNameError(
    const std::string& path, long row, const std::string& name, long earlier, const std::string& earlierName)
{
    const std::string start = quote(path) + " row " + std::to_string(row) + ": the name " + quote(name);
    if (name == earlierName)
        return start + " is already the name of row " + std::to_string(earlier);
    return start + " differs from " + quote(earlierName) + ", the name of row " + std::to_string(earlier)
        + ", only in letter case: a file system that ignores it would take their files for one";
}

/// A name as a file system that ignores letter case compares it (ASCII letters; such file systems
/// fold others too, which names of fields seldom hold).
std::string foldedName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::string noFieldsError(const std::string& path, long rowsRead)
{
    return "no fields in " + quote(path) + (rowsRead == 0 ? ": it is empty" : "");
}

std::uint64_t nameHash(const std::string& name) { return std::hash<std::string> {}(foldedName(name)); }

int openToRead(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SorrelbyError("cannot open " + quote(path) + ": " + std::strerror(errno));
    return fd;
}

/// Writes all of data; throws naming the copy of the list.
void writeAll(int fd, const char* data, std::size_t size, const std::string& path)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw SorrelbyError("cannot keep a copy of " + quote(path) + " in " + quote(temporaryFolder())
                + ": " + std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

/// The rows of a CSV field list, a buffer at a time, checked as they are read.
class CsvRowReader {
public:
    /// start holds bytes already taken from fd; copyTo, when not -1, gets every byte read.
    CsvRowReader(int fd, std::string_view start, const std::string& path, int copyTo = -1)
        : m_fd(fd)
        , m_start(start)
        , m_path(path)
        , m_copyTo(copyTo)
    {
        if (csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
            throw SorrelbyError("cannot read " + quote(path) + ": out of memory");
        csv_set_space_func(&m_parser, &noBlanks);
        csv_set_realloc_func(&m_parser, &boundedRealloc);
    }
    ~CsvRowReader() { csv_free(&m_parser); }
    CsvRowReader(const CsvRowReader&) = delete;
    CsvRowReader& operator=(const CsvRowReader&) = delete;

    /// The next row after the header; false at the end of the file. Throws SorrelbyError naming the
    /// file and the row at fault.
    bool next(CsvFieldRow& row)
    {
        while (m_reading.rows.empty()) {
            if (m_finished)
                return false;
            fill();
        }
        row = std::move(m_reading.rows.front());
        m_reading.rows.pop_front();
        return true;
    }
    /// Rows read so far, the header included.
    long rowsRead() const { return m_reading.rowNumber; }

private:
    void fail(const std::string& why) { throw SorrelbyError("cannot read " + quote(m_path) + ": " + why); }

    void parse(const char* bytes, std::size_t size)
    {
        if (m_copyTo >= 0)
            writeAll(m_copyTo, bytes, size, m_path);
        valueTooLong = false;
        if (size > 0 && csv_parse(&m_parser, bytes, size, endOfValue, endOfRow, &m_reading) != size)
            fail(parseError(m_parser, m_reading.rowNumber + 1));
        if (!m_reading.error.empty())
            fail(m_reading.error);
    }

    void fill()
    {
        if (!m_start.empty()) {
            parse(m_start.data(), m_start.size());
            m_start = {};
            return;
        }
        ssize_t got = ::read(m_fd, m_buffer.get(), bufferSize);
        if (got < 0 && errno == EINTR)
            return;
        if (got < 0)
            fail(std::strerror(errno));
        if (got > 0) {
            parse(m_buffer.get(), static_cast<std::size_t>(got));
            return;
        }
        m_finished = true;
        valueTooLong = false;
        if (csv_fini(&m_parser, endOfValue, endOfRow, &m_reading) != 0)
            fail(parseError(m_parser, m_reading.rowNumber + 1));
        if (!m_reading.error.empty())
            fail(m_reading.error);
    }

    static constexpr std::size_t bufferSize = 1 << 16;
    int m_fd;
    std::string_view m_start;
    const std::string& m_path;
    int m_copyTo;
    csv_parser m_parser {};
    CsvReading m_reading;
    std::unique_ptr<char[]> m_buffer = std::make_unique<char[]>(bufferSize);
    bool m_finished = false;
};

std::string coordinateRange(double limit) { return generalForm(-limit) + " to " + generalForm(limit); }

CsvFieldList::CsvFieldList(const std::string& path)
    : m_path(path)
{
    int fd = openToRead(path);
    std::unique_ptr<int, void (*)(int*)> owner(&fd, [](int* open) { ::close(*open); });
    CsvRowReader reader(fd, {}, m_path);
    read(reader);
}

CsvFieldList::CsvFieldList(int fd, std::string_view start, const std::string& name)
    : m_path(name)
{
    CsvRowReader reader(fd, start, m_path);
    read(reader);
}

void CsvFieldList::read(CsvRowReader& reader)
{
    // Names that differ only in letter case name one set of files where letter case is ignored.
    std::unordered_map<std::string, std::size_t> firstItems;
    CsvFieldRow row;
    while (reader.next(row)) {
        auto [first, added] = firstItems.try_emplace(foldedName(row.name), m_names.size());
        m_rows.push_back({ std::move(row.latitude), std::move(row.longitude), row.number,
            added ? 0 : m_rows[first->second].number, added ? 0 : first->second });
        m_names.push_back(std::move(row.name));
    }
    if (m_names.empty())
        throw SorrelbyError(noFieldsError(m_path, reader.rowsRead()));
}

std::optional<int> CsvFieldList::findFieldRow(int index, const std::string& fieldName)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_names.size() && m_names[index] == fieldName) {
        // Both rows would make the same files: the later one is refused, not written over the first.
        if (const Row& r = m_rows[static_cast<std::size_t>(index)]; r.earlier != 0)
            throw SorrelbyError(
                repeatedNameError(m_path, r.number, fieldName, r.earlier, m_names[r.earlierItem]));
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
    return rowCoordinates(m_path, r.number, r.latitude, r.longitude);
}

CsvFieldStream::CsvFieldStream(const std::string& path)
    : m_path(path)
    , m_fd(openToRead(path))
{
    try {
        CsvRowReader reader(m_fd, {}, m_path);
        check(reader);
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

CsvFieldStream::CsvFieldStream(int fd, std::string_view start, const std::string& name)
    : m_path(name)
{
    const std::string folder = temporaryFolder();
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // A file system without unnamed files: a named one, removed at once.
        std::string name = folder + "/sorrelby-list-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0)
            ::unlink(name.c_str());
    }
    if (m_fd < 0)
        throw SorrelbyError(
            "cannot keep a copy of " + quote(name) + " in " + quote(folder) + ": " + std::strerror(errno));
    try {
        CsvRowReader reader(fd, start, m_path, m_fd);
        check(reader);
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

CsvFieldStream::~CsvFieldStream()
{
    m_reader.reset();
    ::close(m_fd);
}

void CsvFieldStream::check(CsvRowReader& reader)
{
    // A name's hash in place of the name: the check holds 8 bytes a row, and only for its own time.
    std::vector<std::uint64_t> hashes;
    CsvFieldRow row;
    while (reader.next(row)) {
        hashes.push_back(nameHash(row.name));
        if (hashes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw SorrelbyError("cannot read " + quote(m_path) + ": it holds more than "
                + std::to_string(std::numeric_limits<int>::max()) + " fields");
    }
    if (hashes.empty())
        throw SorrelbyError(noFieldsError(m_path, reader.rowsRead()));
    m_size = static_cast<int>(hashes.size());
    std::sort(hashes.begin(), hashes.end());
    for (auto at = std::adjacent_find(hashes.begin(), hashes.end()); at != hashes.end();
         at = std::adjacent_find(at + 1, hashes.end()))
        m_repeatedHashes.insert(*at);
}

void CsvFieldStream::moveTo(int index)
{
    if (index < 0 || index >= m_size)
        throw SorrelbyError(quote(m_path) + " holds no item " + std::to_string(index));
    if (index < m_index || !m_reader) {
        m_reader.reset();
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            throw SorrelbyError("cannot read " + quote(m_path) + " again: " + std::strerror(errno));
        m_reader = std::make_unique<CsvRowReader>(m_fd, std::string_view {}, m_path);
        m_index = -1;
    }
    while (m_index < index) {
        if (!m_reader->next(m_row))
            throw SorrelbyError("cannot read " + quote(m_path) + " again: it now ends before row "
                + std::to_string(index + 2));
        ++m_index;
        m_earlier = 0;
        if (m_repeatedHashes.contains(nameHash(m_row.name))) {
            auto [first, added] = m_firstRows.try_emplace(foldedName(m_row.name), m_row.number, m_row.name);
            if (!added && first->second.first < m_row.number) {
                m_earlier = first->second.first;
                m_earlierName = first->second.second;
            }
        }
    }
}

const std::string& CsvFieldStream::name(int index)
{
    moveTo(index);
    return m_row.name;
}

std::optional<int> CsvFieldStream::findFieldRow(int index, const std::string& fieldName)
{
    if (index >= 0 && index < m_size && name(index) == fieldName) {
        if (m_earlier != 0)
            throw SorrelbyError(repeatedNameError(m_path, m_row.number, fieldName, m_earlier, m_earlierName));
        return index;
    }
    for (int i = 0; i < m_size; ++i)
        if (name(i) == fieldName)
            return i;
    return std::nullopt;
}

std::pair<double, double> CsvFieldStream::readFieldCoordinates(int row)
{
    moveTo(row);
    return rowCoordinates(m_path, m_row.number, m_row.latitude, m_row.longitude);
}

} // namespace sorrelby
