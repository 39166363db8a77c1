#pragma once

#include "field_source.h"

#include <string>
#include <vector>

namespace sorrelby {

/// A field list in a CSV file: a header row, then name, latitude, longitude per row (RFC 4180
/// quoting, "." as decimal mark). The rows are the list items, in file order; item i is row i, so
/// rows of one name keep their own coordinates. Coordinates are read when a run asks for them.
class csvFieldList : public fieldSource {
public:
    /// Reads the file; throws SorrelbyError naming the file and the row at fault.
    explicit csvFieldList(const std::string& path);

    /// The names, in file order.
    const std::vector<std::string>& names() const { return m_names; }

    std::optional<int> findFieldRow(int index, const std::string& fieldName) override;
    /// Throws SorrelbyError naming the file, row and value when a coordinate is no number.
    std::pair<double, double> readFieldCoordinates(int row) override;

private:
    struct row {
        std::string latitude;
        std::string longitude;
        long number; // counted from 1, the header being row 1
    };
    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<row> m_rows;
};

} // namespace sorrelby
