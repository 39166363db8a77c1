// How a field list file is read: as a workbook or as a CSV list.
#include "core/field_list_kind.h"

#include <string>

namespace sorrelby {

bool namedAsWorkbook(std::string_view path)
{
    std::string lower(path);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return lower.ends_with(".xlsx") || lower.ends_with(".xls");
}

FieldListKind fieldListKind(std::string_view path, const std::function<bool()>& startsAsWorkbook)
{
    if (namedAsWorkbook(path) || (startsAsWorkbook && startsAsWorkbook()))
        return FieldListKind::workbook;
    return FieldListKind::csv;
}

} // namespace sorrelby
