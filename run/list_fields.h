// Every field of a field list file, a workbook or a CSV list, in list order.
#pragma once

#include "run/field_source.h"

#include <functional>
#include <string>

namespace sorrelby {

/// Opens a field list file, a workbook (by its ending or its first bytes) or else a CSV list, and
/// calls each(source, index, name) for its fields in list order ("." as the workbook's decimal
/// mark). Throws SorrelbyError naming the file when it cannot be read as a list.
void forEachListField(const std::string& path,
    const std::function<void(FieldSource& source, int index, const std::string& name)>& each);

} // namespace sorrelby
