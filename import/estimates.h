// The published equations for the daily values a source lacks (FAO-56, ASCE-EWRI).
#pragma once

#include "core/physical_bounds.h" // extraterrestrialRadiation

namespace sorrelby {

// The published methods behind the columns a source does not hold. Equation numbers are those of
// FAO Irrigation and Drainage Paper 56 (Allen et al., 1998) and of the ASCE-EWRI standardized
// reference evapotranspiration equation (2005). Temperatures in degrees Celsius, radiation in
// MJ/m2 per day, pressures in kPa.

/// Saturation vapour pressure at a temperature (FAO-56 eq. 11).
double saturationVapourPressure(double temperature);
/// Clear-sky radiation at an elevation in metres (FAO-56 eq. 37).
double clearSkyRadiation(double extraterrestrial, double elevation);
/// Solar radiation from the day's temperature range (Hargreaves-Samani, FAO-56 eq. 50), never
/// below 0 nor above the clear-sky radiation.
double hargreavesRadiation(double tmax, double tmin, double extraterrestrial, double clearSky, double krs);
/// Daily mean relative humidity in percent with the dew point at tmin (FAO-56 eqs. 48 and 19):
/// the mean of 100 at tmin and the humidity at tmax.
double humidityFromMinimum(double tmax, double tmin);
/// Daily mean relative humidity in percent from the actual vapour pressure (FAO-56 eq. 19: the
/// vapour pressure over the mean of the saturation pressures at tmax and tmin), at most 100.
double humidityFromVapourPressure(double tmax, double tmin, double vapourPressure);
/// Actual vapour pressure from the daily mean relative humidity (FAO-56 eq. 19 turned round).
double vapourPressureFromHumidity(double tmax, double tmin, double humidity);
/// Wind speed at 2 m from one measured at height metres (FAO-56 eq. 47).
double windAtTwoMetres(double speed, double height);
/// Soil temperature near the surface: the day's mean air temperature. Shallow soil follows the
/// air over a day, with less swing; the mean keeps it inside the day's range.
double soilTemperatureEstimate(double tmax, double tmin);
/// Net radiation at the surface (FAO-56 eqs. 38 to 40, albedo 0.23), from solar and clear-sky
/// radiation and the actual vapour pressure.
double netRadiation(double tmax, double tmin, double solar, double clearSky, double vapourPressure);

/// The inputs of one day's reference evapotranspiration.
struct ReferenceDay {
    double tmax, tmin;
    double solar, clearSky; ///< MJ/m2
    double vapourPressure; ///< kPa
    double wind; ///< m/s at 2 m
    double elevation; ///< metres
};
/// Standardized reference evapotranspiration in mm per day (ASCE-EWRI eq. 1 with G = 0), with the
/// numerator and denominator constants of the reference surface; never below 0.
double standardizedReferenceEt(const ReferenceDay& day, double cn, double cd);
/// The tall reference (alfalfa-like, 0.5 m), daily: Cn 1600, Cd 0.38.
double tallReferenceEt(const ReferenceDay& day);

} // namespace sorrelby
