// Loading a field list file, a workbook or a CSV list, into the list the main window shows.
#pragma once

#include "fieldlist/field_list_book.h"

#include <memory>
#include <string>
#include <vector>

namespace sorrelby {

class CsvFieldList;

/// What loading a field list file did to the list shown.
struct FieldListLoading {
    enum class Outcome {
        loaded, ///< names is the new list
        keptBefore, ///< the file could not be read: the list before stays, with its path
        emptied, ///< the workbook opened but its names could not be read: no list is left
    };
    Outcome outcome = Outcome::loaded;
    std::vector<std::string> names;
    std::string reason; ///< why not loaded
};

/// Reads path as the command line reads lists: a workbook by its name or its first bytes, else a
/// CSV list. The list loaded goes into book (a workbook) or csv (a CSV list); the other is emptied.
FieldListLoading loadFieldList(const std::string& path, const std::string& decimalMark, fieldListBook& book,
    std::shared_ptr<CsvFieldList>& csv);

} // namespace sorrelby
