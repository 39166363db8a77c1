// Every field of a field list file, a workbook or a CSV list, in list order.
#include "run/list_fields.h"

#include "core/field_list_kind.h"
#include "fieldlist/field_list_book.h"
#include "run/csv_field_list.h"

namespace sorrelby {

void forEachListField(const std::string& path,
    const std::function<void(FieldSource& source, int index, const std::string& name)>& each)
{
    if (fieldListKind(path, [&] { return looksLikeWorkbook(path); }) == FieldListKind::workbook) {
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
