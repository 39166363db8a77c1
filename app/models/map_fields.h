// The fields the map of fields and stations shows, found as a run would find them.
#pragma once

#include "run/field_map.h"

#include <string>
#include <vector>

namespace sorrelby {

class FieldSource;

/// The map's fields and, for each, the check list item it stands for (-1 for the typed field).
struct MapFields {
    std::vector<MapField> fields;
    std::vector<int> items;
};

/// The check list's items found in source; one whose row or coordinates cannot be read is left off.
MapFields listFieldsForMap(FieldSource& source, const std::vector<std::string>& itemNames);

/// The typed field, named by its coordinates; none when either is no number.
MapFields typedFieldForMap(
    const std::string& latitude, const std::string& longitude, const std::string& decimalMark);

} // namespace sorrelby
