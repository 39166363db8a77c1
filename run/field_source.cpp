// Where a list run finds its fields' rows and coordinates, and the check list's order of names.
#include "run/field_source.h"

#include "fieldlist/field_list_book.h"

#include <algorithm>

namespace sorrelby {

WorkbookFieldSource::WorkbookFieldSource(const fieldListBook& book, std::string decimalMark)
    : m_book(book)
    , m_decimalMark(std::move(decimalMark))
{
}

std::optional<int> WorkbookFieldSource::findFieldRow(int, const std::string& fieldName)
{
    return m_book.findFieldRow(fieldName, m_decimalMark);
}

std::pair<double, double> WorkbookFieldSource::readFieldCoordinates(int row)
{
    return m_book.readFieldCoordinates(row, m_decimalMark);
}

void sortAsCheckList(std::vector<std::string>& names)
{
    // std::string compares as unsigned bytes, which for UTF-8 is code point order.
    std::stable_sort(names.begin(), names.end());
}

} // namespace sorrelby
