// A CSV field list as the sorted check list shows it: each item's row.
#include "app/models/csv_check_list_source.h"

#include "run/csv_field_list.h"

#include <unordered_map>

namespace sorrelby {

// Pairs check list items with rows of the CSV list by name and occurrence, then answers lookups by
// item index through m_rows. Rows A, B, A and items A, A, B give m_rows 0, 2, 1. Coordinates are
// asked for by the row a lookup returned, not by item.
CsvCheckListSource::CsvCheckListSource(
    std::shared_ptr<CsvFieldList> list, const std::vector<std::string>& itemNames)
    : m_list(std::move(list))
{
    std::unordered_map<std::string, std::vector<int>> rows;
    const auto& names = m_list->names();
    for (std::size_t row = 0; row < names.size(); ++row)
        rows[names[row]].push_back(int(row));
    std::unordered_map<std::string, std::size_t> seen;
    for (const std::string& name : itemNames) {
        const auto found = rows.find(name);
        const std::size_t k = seen[name]++;
        m_rows.push_back(found != rows.end() && k < found->second.size() ? found->second[k] : -1);
    }
}

std::optional<int> CsvCheckListSource::findFieldRow(int index, const std::string& fieldName)
{
    // An index outside the items becomes -1, like an item without a row.
    const int row = index >= 0 && std::size_t(index) < m_rows.size() ? m_rows[std::size_t(index)] : -1;
    return m_list->findFieldRow(row, fieldName);
}

std::pair<double, double> CsvCheckListSource::readFieldCoordinates(int row)
{
    return m_list->readFieldCoordinates(row);
}

} // namespace sorrelby
