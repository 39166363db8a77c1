/*
 * Reads a CSV field list into memory on construction, then answers name lookups and coordinate
 * reads from that copy. Blocks of the file pass through libcsv, whose callbacks gather a row's
 * values and, at its end, move a valid row into three parallel lists; the constructor turns these
 * into names and rows sharing one index. A fault found in a callback waits in the reading until
 * the constructor looks at it. Coordinates stay text until asked for.
 */
#include "csv_field_list.h"

#include "errors.h"
#include "number_forms.h"

#include <csv.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sorrelby {

namespace {

    /// What the parser's callbacks build; errors are kept, not thrown, since the callbacks run
    /// inside the C library.
    struct csvReading {
        std::vector<std::string> values;
        long rowNumber = 0;
        std::string error;
        std::vector<std::string> names;
        std::vector<std::array<std::string, 2>> coordinates;
        std::vector<long> rowNumbers;
    };

    void endOfValue(void* text, std::size_t size, void* data)
    {
        auto& reading = *static_cast<csvReading*>(data);
        reading.values.emplace_back(static_cast<const char*>(text), size);
    }

    // The header is counted but neither checked nor stored. After a fault, later rows are counted
    // but dropped, so the first fault is the one kept. libcsv passes over empty lines without
    // calling this, so the number counts rows, not lines.
    void endOfRow(int, void* data)
    {
        auto& reading = *static_cast<csvReading*>(data);
        ++reading.rowNumber;
        if (reading.rowNumber > 1 && reading.error.empty()) {
            if (reading.values.size() != 3)
                reading.error = "row " + std::to_string(reading.rowNumber) + " has " +
                                std::to_string(reading.values.size()) + " values, not name,latitude,longitude";
            else {
                reading.names.push_back(std::move(reading.values[0]));
                reading.coordinates.push_back({ std::move(reading.values[1]), std::move(reading.values[2]) });
                reading.rowNumbers.push_back(reading.rowNumber);
            }
        }
        // Cleared for the header and faulty rows too, or the next row would start with their
        // values.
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

    // Text of blanks alone gives an empty string. For " 41.2 " first is 1 and the last kept
    // character is at 4, so 4 characters are taken.
    std::string trimmed(const std::string& text)
    {
        auto first = text.find_first_not_of(" \t");
        if (first == std::string::npos)
            return {};
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    }

} // namespace

csvFieldList::csvFieldList(const std::string& path)
    : m_path(path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw SorrelbyError("cannot open " + quote(path) + ": " + std::strerror(errno));

    csv_parser parser;
    // CSV_STRICT makes a stray quote in an unquoted value an error; CSV_STRICT_FINI makes csv_fini
    // fail on a quote left open at the end.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw SorrelbyError("cannot read " + quote(path) + ": out of memory");
    std::unique_ptr<csv_parser, void (*)(csv_parser*)> owner(&parser, &csv_free);
    csv_set_space_func(&parser, &noBlanks);

    csvReading reading;
    auto fail = [&](const std::string& why) { throw SorrelbyError("cannot read " + quote(path) + ": " + why); };

    char buffer[1 << 16];
    for (;;) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        // A count below got means the parser stopped at a fault; rowNumber counts finished rows,
        // so the faulty one is the next.
        if (got > 0 && csv_parse(&parser, buffer, got, endOfValue, endOfRow, &reading) != got)
            fail(parseError(parser, reading.rowNumber + 1));
        if (!reading.error.empty())
            fail(reading.error);
        // A short read is the end or a failure, and ferror tells which. A file of exactly 65536
        // bytes takes a second read, which gets 0 and ends the loop.
        if (got < sizeof buffer) {
            if (std::ferror(file.get()))
                fail(std::strerror(errno));
            break;
        }
    }
    // A last row without a line break is handed over here, so the callbacks may still record a
    // fault to look at.
    if (csv_fini(&parser, endOfValue, endOfRow, &reading) != 0)
        fail(parseError(parser, reading.rowNumber + 1));
    if (!reading.error.empty())
        fail(reading.error);

    m_names = std::move(reading.names);
    m_rows.reserve(m_names.size());
    for (std::size_t i = 0; i < m_names.size(); ++i)
        m_rows.push_back({ std::move(reading.coordinates[i][0]), std::move(reading.coordinates[i][1]),
            reading.rowNumbers[i] });
}

// The given index is tried first, so of two rows named alike each is found at its own index; an
// index that does not fit falls back to the first row of that name.
std::optional<int> csvFieldList::findFieldRow(int index, const std::string& fieldName)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_names.size() && m_names[index] == fieldName)
        return index;
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == fieldName)
            return static_cast<int>(i);
    return std::nullopt;
}

// An index outside the rows, a negative one included, makes at() throw std::out_of_range. Latitude
// is read before longitude, so its fault is the one reported when both are bad.
std::pair<double, double> csvFieldList::readFieldCoordinates(int index)
{
    const row& r = m_rows.at(static_cast<std::size_t>(index));
    auto number = [&](const std::string& text, const char* what) {
        double value = 0;
        if (!parseReal(trimmed(text), value))
            throw SorrelbyError(quote(m_path) + " row " + std::to_string(r.number) + ": the " + what + " " +
                                quote(text) + " is not a number");
        return value;
    };
    return { number(r.latitude, "latitude"), number(r.longitude, "longitude") };
}

} // namespace sorrelby
