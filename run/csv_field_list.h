// A field list kept as a CSV file: its rows read, checked and looked up by name.
#pragma once

#include "run/field_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorrelby {

class CsvRowReader;

/// The longest row a CSV field list may hold, in bytes. A row is a name and two coordinates, and a
/// name becomes a file name (at most 255 bytes), so no list comes near it; a file that is no list
/// (one line of gigabytes) fails at it, having held no more.
inline constexpr std::size_t fieldListRowLimit = 65536;

/// One row of a CSV field list, as its text stands.
struct CsvFieldRow {
    std::string name;
    std::string latitude;
    std::string longitude;
    long number = 0; ///< counted from 1, the header being row 1
};

/// A field list in a CSV file: the header row name,latitude,longitude (any letter case), then
/// name, latitude, longitude per row (RFC 4180 quoting, "." as decimal mark). The rows are the list
/// items, in file order; item i is row i. A name met again on a later row, or one that differs
/// from an earlier row's only in letter case, is an error of that row, given when a run asks for it.
/// Coordinates are read when a run asks for them.
class CsvFieldList : public FieldSource {
public:
    /// Reads the file; throws SorrelbyError naming the file and the row at fault, or saying that it
    /// holds no fields.
    explicit CsvFieldList(const std::string& path);
    /// Reads an open file (a pipe, say) once: start holds the bytes already taken from it, fd the
    /// rest; name stands for the file in messages.
    CsvFieldList(int fd, std::string_view start, const std::string& name);

    /// The names, in file order.
    const std::vector<std::string>& names() const { return m_names; }

    /// Throws SorrelbyError, naming both rows, for a row whose name an earlier row holds, letter case
    /// ignored.
    std::optional<int> findFieldRow(int index, const std::string& fieldName) override;
    /// Throws SorrelbyError naming the file, row and value when a coordinate is no number, or lies
    /// outside -90 to 90 (latitude) or -180 to 180 (longitude).
    std::pair<double, double> readFieldCoordinates(int row) override;

private:
    struct Row {
        std::string latitude;
        std::string longitude;
        long number; // counted from 1, the header being row 1
        long earlier = 0; // the row that holds the same name first (letter case ignored), or 0
        std::size_t earlierItem = 0; // and its item
    };
    void read(CsvRowReader& reader);

    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<Row> m_rows;
};

/// The same list read as a stream, for lists of any length: the file is checked whole once, then
/// read again row by row as the items are asked for, so that memory does not grow with the list.
/// Items are asked for in list order; asking for an earlier item reads the file again from its
/// start. The same rules and messages as CsvFieldList.
class CsvFieldStream : public FieldSource {
public:
    /// Opens and checks the file; throws SorrelbyError as CsvFieldList does.
    explicit CsvFieldStream(const std::string& path);
    /// A file that can be read only once (a pipe): it is copied, as it is checked, into an unnamed
    /// file in temporaryFolder() that is read from then on. start holds the bytes already taken.
    CsvFieldStream(int fd, std::string_view start, const std::string& name);
    ~CsvFieldStream() override;
    CsvFieldStream(const CsvFieldStream&) = delete;
    CsvFieldStream& operator=(const CsvFieldStream&) = delete;

    /// How many items (rows after the header) the list holds.
    int size() const { return m_size; }
    /// The name of item index; throws SorrelbyError when the file cannot be read again.
    const std::string& name(int index);

    std::optional<int> findFieldRow(int index, const std::string& fieldName) override;
    std::pair<double, double> readFieldCoordinates(int row) override;

private:
    void check(CsvRowReader& reader);
    void moveTo(int index);

    std::string m_path;
    int m_fd = -1;
    int m_size = 0;
    /// Hashes of names that more than one row may hold: only these rows are remembered by name.
    std::unordered_set<std::uint64_t> m_repeatedHashes;
    /// Of those names (letter case ignored), the first row met and its name as it stands.
    std::unordered_map<std::string, std::pair<long, std::string>> m_firstRows;
    std::unique_ptr<CsvRowReader> m_reader;
    CsvFieldRow m_row;
    int m_index = -1; ///< the item m_row holds, -1 before the first
    long m_earlier = 0; ///< the row that holds m_row's name first (letter case ignored), or 0
    std::string m_earlierName; ///< that row's name
};

/// "-90 to 90": the range of a coordinate of at most limit either way, as messages write it.
std::string coordinateRange(double limit);

} // namespace sorrelby
