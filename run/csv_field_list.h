#pragma once

#include "run/field_source.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorrelby {

/// A field list in a CSV file: the header row name,latitude,longitude (any letter case), then
/// name, latitude, longitude per row (RFC 4180 quoting, "." as decimal mark). The rows are the list
/// items, in file order; item i is row i. A name met again on a later row is an error of that row,
/// given when a run asks for it. Coordinates are read when a run asks for them.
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

    /// Throws SorrelbyError, naming both rows, for a row whose name an earlier row holds.
    std::optional<int> findFieldRow(int index, const std::string& fieldName) override;
    /// Throws SorrelbyError naming the file, row and value when a coordinate is no number, or lies
    /// outside -90 to 90 (latitude) or -180 to 180 (longitude).
    std::pair<double, double> readFieldCoordinates(int row) override;

private:
    struct Row {
        std::string latitude;
        std::string longitude;
        long number; // counted from 1, the header being row 1
        long earlier = 0; // the row that holds the same name first, or 0
    };
    void read(int fd, std::string_view start);

    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<Row> m_rows;
};

/// "-90 to 90": the range of a coordinate of at most limit either way, as messages write it.
std::string coordinateRange(double limit);

} // namespace sorrelby
