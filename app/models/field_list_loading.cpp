// Loading a field list file into the main window's list, a workbook or a CSV list.
#include "app/models/field_list_loading.h"

#include "run/csv_field_list.h"

#include <cctype>

namespace sorrelby {

namespace {

/// True for a name that says workbook; other files are told by their first bytes.
bool workbookName(const std::string& path)
{
    const auto endsWith = [&](const std::string& ending) {
        if (path.size() < ending.size())
            return false;
        for (std::size_t i = 0; i < ending.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - ending.size() + i])) != ending[i])
                return false;
        return true;
    };
    return endsWith(".xls") || endsWith(".xlsx");
}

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
    if (!workbookName(path) && !looksLikeWorkbook(path))
        return loadCsvList(path, book, csv);
    return loadWorkbook(path, decimalMark, book, csv);
}

} // namespace sorrelby
