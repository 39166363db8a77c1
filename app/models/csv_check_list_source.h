// A CSV field list as the sorted check list shows it, for a run or the map to find its rows.
#pragma once

#include "run/field_source.h"

#include <memory>
#include <string>
#include <vector>

namespace sorrelby {

class CsvFieldList;

/// The k-th item of a name stands for the k-th row that holds it, so that a name given twice is
/// still refused on its later row. An item no row holds finds none.
class CsvCheckListSource : public FieldSource {
public:
    /// itemNames: the check list's items in their order.
    CsvCheckListSource(std::shared_ptr<CsvFieldList> list, const std::vector<std::string>& itemNames);

    std::optional<int> findFieldRow(int index, const std::string& fieldName) override;
    std::pair<double, double> readFieldCoordinates(int row) override;

private:
    std::shared_ptr<CsvFieldList> m_list; // kept for the run, whatever list is loaded meanwhile
    std::vector<int> m_rows; // row of each check list item, or -1
};

} // namespace sorrelby
