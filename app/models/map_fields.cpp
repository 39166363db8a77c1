// The fields the map of fields and stations shows: the check list's, or the typed one.
#include "app/models/map_fields.h"

#include "core/input_rules.h"
#include "run/field_source.h"

namespace sorrelby {

// Turns check list items, or one typed pair of coordinates, into fields for the map. The two
// vectors of MapFields grow together, so items[k] belongs to fields[k].
MapFields listFieldsForMap(FieldSource& source, const std::vector<std::string>& itemNames)
{
    MapFields map;
    for (int i = 0; i < int(itemNames.size()); ++i) {
        // The try stands inside the loop, so a failing item drops only itself. Both reads come
        // before the pushes: if B of A, B, C fails, items is 0, 2.
        try {
            const std::string& name = itemNames[std::size_t(i)];
            if (auto row = source.findFieldRow(i, name)) {
                const auto [latitude, longitude] = source.readFieldCoordinates(*row);
                map.fields.push_back({ name, latitude, longitude });
                map.items.push_back(i);
            }
        } catch (const std::exception&) {
        }
    }
    return map;
}

MapFields typedFieldForMap(
    const std::string& latitude, const std::string& longitude, const std::string& decimalMark)
{
    MapFields map;
    double latitudeValue = 0, longitudeValue = 0;
    // Only number form is tested here, not range.
    if (parseDecimalText(latitude, decimalMark, latitudeValue)
        && parseDecimalText(longitude, decimalMark, longitudeValue)) {
        map.fields.push_back({ latitude + ", " + longitude, latitudeValue, longitudeValue });
        map.items.push_back(-1);
    }
    return map;
}

} // namespace sorrelby
