// The physical bounds of the daily values a station file holds, shared by the import and the check.
#pragma once

#include <string>

namespace sorrelby {

/// The lowest and highest value a daily quantity can take on earth, both included.
struct PhysicalRange {
    double lowest;
    double highest;
    bool contains(double value) const { return value >= lowest && value <= highest; }
};

/// Air temperature, degrees Celsius: the world's records as the WMO keeps them, -89.2 at Vostok
/// (21 July 1983) and 56.7 at Furnace Creek, Death Valley (10 July 1913).
inline constexpr PhysicalRange airTemperatureRange { -89.2, 56.7 };
/// Soil temperature near the surface, degrees Celsius: never colder than the coldest air, and at
/// most the hottest ground surface measured, 93.9 at Furnace Creek, Death Valley (15 July 1972).
inline constexpr PhysicalRange soilTemperatureRange { -89.2, 93.9 };
/// Relative humidity, percent, by its definition.
inline constexpr PhysicalRange relativeHumidityRange { 0, 100 };
/// Wind speed, m/s: at most the strongest gust on record (WMO), 113.3 at Barrow Island, Australia
/// (10 April 1996); a day's mean cannot pass its strongest gust.
inline constexpr PhysicalRange windSpeedRange { 0, 113.3 };
/// A day's rainfall, mm: at most the WMO's 24-hour record, 1825 at Foc-Foc, La Reunion
/// (7-8 January 1966).
inline constexpr PhysicalRange dailyRainfallRange { 0, 1825 };
/// Reference evapotranspiration, mm a day: the largest daily extraterrestrial radiation (about
/// 48 MJ/m2 at a pole at midsummer, FAO-56 eq. 21) evaporates about 20 mm; 30 leaves room for
/// the heat that dry wind brings.
inline constexpr PhysicalRange referenceEtRange { 0, 30 };

/// A station's elevation, metres: from the shore of the Dead Sea (about -430) to the summit of
/// Everest (8848.86, the 2020 survey of China and Nepal).
inline constexpr PhysicalRange elevationRange { -430, 8849 };

/// Extraterrestrial radiation in MJ/m2 at a latitude (degrees, north positive) on a day of the
/// year (FAO-56 eq. 21, with eqs. 23 to 25; the sunset hour angle held in range at high latitudes).
double extraterrestrialRadiation(double latitude, int dayOfYear);

/// Solar radiation at the ground, MJ/m2: 0 to the extraterrestrial radiation of the place and
/// day, with 5 % and 0.5 MJ/m2 to spare for the equation's approximations of the sun's course,
/// days counted in another time zone than the place's, twilight at the edge of the polar night and
/// the rounding of the files.
PhysicalRange solarRadiationRange(double latitude, int dayOfYear);

/// The range of each of a station file's eight daily values, in the order of its day lines: Tmax,
/// Tmin (oC), RH (%), WndSpd (m/s), Soil_T (oC), solar (MJ/m2), Precip (mm), ETr (mm). Solar's
/// highest depends on the place and day: see dailyValueRange.
inline constexpr PhysicalRange dailyValueRanges[8]
    = { airTemperatureRange, airTemperatureRange, relativeHumidityRange, windSpeedRange, soilTemperatureRange,
          { 0, 1e300 }, dailyRainfallRange, referenceEtRange };
inline constexpr int solarValueIndex = 5;

/// The range of daily value index (0 to 7, as dailyValueRanges) at a latitude on a day of the year.
PhysicalRange dailyValueRange(int index, double latitude, int dayOfYear);

/// "-89.2 to 56.7", for messages.
std::string rangeText(const PhysicalRange& range);

} // namespace sorrelby
