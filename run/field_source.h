// Where a list run finds its fields' rows and coordinates, and the check list's order of names.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorrelby {

class fieldListBook;

/// Where a list run finds the row and the coordinates of a field list item: the window's workbook, or
/// another list presented as the same items (the command line's CSV file).
class FieldSource {
public:
    virtual ~FieldSource() = default;

    /// Row of list item `index`, whose text is `fieldName`; no row when the list does not hold it.
    /// May throw (a name that cannot be compared with a cell on the way).
    virtual std::optional<int> findFieldRow(int index, const std::string& fieldName) = 0;
    /// Latitude and longitude of a row that findFieldRow gave; throws when they are no numbers.
    virtual std::pair<double, double> readFieldCoordinates(int row) = 0;
};

/// The field list workbook as a source: looked up by name, numbers read with the regional decimal mark.
/// Several items of one name resolve to the first row that holds it.
class WorkbookFieldSource : public FieldSource {
public:
    WorkbookFieldSource(const fieldListBook& book, std::string decimalMark);

    std::optional<int> findFieldRow(int index, const std::string& fieldName) override;
    std::pair<double, double> readFieldCoordinates(int row) override;

private:
    const fieldListBook& m_book;
    std::string m_decimalMark;
};

/// Puts field names into the order the window's sorted check list shows them: by Unicode code point
/// (the byte order of UTF-8), upper and lower case distinct, duplicates kept in their order.
void sortAsCheckList(std::vector<std::string>& names);

} // namespace sorrelby
