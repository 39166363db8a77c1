// The methods the import estimates missing daily values by, named column by column.
#pragma once

// How the import estimates the daily values a source lacks: the import's report names them, and the
// files a run makes from its station files repeat them where a column is marked estimated.

namespace sorrelby {

/// The method behind each of the eight daily values, in the station files' column order (Tmax,
/// Tmin, RH, WndSpd, Soil_T, solar, Precip, ETr); empty for a column the import never estimates.
inline constexpr const char* estimateMethods[8] = {
    "",
    "",
    "daily mean with the dew point at Tmin (FAO-56 eqs. 48 and 19)",
    "2 m/s",
    "mean air temperature of the day",
    "Hargreaves-Samani (FAO-56 eq. 50) below clear-sky (eq. 37)",
    "",
    "ASCE standardized tall reference, daily",
};

} // namespace sorrelby
