// The eight daily values of a day line, and each one's label, units and decimals, once for every library.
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

/// One daily value's column: its label on the label line, its unit as the unit line means it (for
/// plots and reports), the unit as the station files' unit line spells it, the decimals the day
/// lines of <field>.txt give it, and the decimals of the station files the import writes.
struct DayValueColumn {
    const char* label;
    const char* unit;
    const char* stationUnit;
    int decimals;
    int stationDecimals;
};

/// The columns of the eight daily values, indexed by DayValue.
inline constexpr DayValueColumn dayValues[dayValueCount] = {
    { "Tmax", "°C", "oC", 1, 1 },
    { "Tmin", "°C", "oC", 1, 1 },
    { "RH", "%", "%", 0, 1 },
    { "WndSpd", "m/s", "m/s", 1, 1 },
    { "Soil_T", "°C", "oC", 3, 1 },
    { "solar", "MJ/m²", "MJ/m2", 3, 2 },
    { "Precip", "mm", "mm", 1, 2 },
    { "ETr", "mm", "mm", 1, 2 },
};

} // namespace sorrelby
