#include "run/field_source.h"

#include "fieldlist/field_list_book.h"
#include "run/csv_field_list.h"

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

void forEachListField(const std::string& path,
    const std::function<void(FieldSource& source, int index, const std::string& name)>& each)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (lower.ends_with(".xlsx") || lower.ends_with(".xls") || looksLikeWorkbook(path)) {
        fieldListBook book;
        book.open(path);
        WorkbookFieldSource source(book, ".");
        const auto names = book.fieldNames(".");
        for (std::size_t i = 0; i < names.size(); ++i)
            each(source, static_cast<int>(i), names[i]);
        return;
    }
    CsvFieldList list(path);
    for (std::size_t i = 0; i < list.names().size(); ++i)
        each(list, static_cast<int>(i), list.names()[i]);
}

} // namespace sorrelby
