// The eight daily values of a day line: their order, labels, units and decimals.
#pragma once

namespace sorrelby {

/// The eight daily values of a day line, in the order the station files and <field>.txt hold them.
enum DayValue : int {
    tmaxValue,
    tminValue,
    rhValue,
    windValue,
    soilTemperatureValue,
    solarValue,
    precipitationValue,
    etrValue,
};
inline constexpr int dayValueCount = 8;

/// One daily value's column: its label on the label line, its unit as the unit line means it, and
/// the decimals the day lines of <field>.txt give it.
struct DayValueColumn {
    const char* label;
    const char* unit;
    int decimals;
};

/// The columns of the eight daily values, indexed by DayValue.
inline constexpr DayValueColumn dayValues[dayValueCount] = {
    { "Tmax", "°C", 1 },
    { "Tmin", "°C", 1 },
    { "RH", "%", 0 },
    { "WndSpd", "m/s", 1 },
    { "Soil_T", "°C", 3 },
    { "solar", "MJ/m²", 3 },
    { "Precip", "mm", 1 },
    { "ETr", "mm", 1 },
};

} // namespace sorrelby
