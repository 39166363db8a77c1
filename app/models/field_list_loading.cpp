// Loading a field list file into the main window's list, a workbook or a CSV list.
#include "app/models/field_list_loading.h"

#include "core/field_list_kind.h"
#include "run/csv_field_list.h"

namespace sorrelby {

namespace {

FieldListLoading failed(FieldListLoading::Outcome outcome, const char* reason)
{
    return { outcome, {}, reason };
}

FieldListLoading loadCsvList(const std::string& path, fieldListBook& book, std::shared_ptr<CsvFieldList>& csv)
{
    std::shared_ptr<CsvFieldList> list;
    try {
        list = std::make_shared<CsvFieldList>(path);
    } catch (const std::exception& e) {
        return failed(FieldListLoading::Outcome::keptBefore, e.what());
    }
    csv = std::move(list);
    book.close();
    return { FieldListLoading::Outcome::loaded, csv->names(), {} };
}

FieldListLoading loadWorkbook(const std::string& path, const std::string& decimalMark, fieldListBook& book,
    std::shared_ptr<CsvFieldList>& csv)
{
    try {
        book.open(path);
    } catch (const std::exception& e) {
        return failed(FieldListLoading::Outcome::keptBefore, e.what()); // the workbook before stays open
    }
    csv.reset();
    try {
        return { FieldListLoading::Outcome::loaded, book.fieldNames(decimalMark), {} };
    } catch (const std::exception& e) {
        // The list is gone with it: no path names a list that is not shown.
        book.close();
        return failed(FieldListLoading::Outcome::emptied, e.what());
    }
}

} // namespace

FieldListLoading loadFieldList(const std::string& path, const std::string& decimalMark, fieldListBook& book,
    std::shared_ptr<CsvFieldList>& csv)
{
    if (fieldListKind(path, [&] { return looksLikeWorkbook(path); }) == FieldListKind::csv)
        return loadCsvList(path, book, csv);
    return loadWorkbook(path, decimalMark, book, csv);
}

} // namespace sorrelby
