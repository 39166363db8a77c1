// The estimates' equations: vapour pressure, radiation, humidity, wind at 2 m and reference ET.
#include "import/estimates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorrelby {

namespace {

constexpr double stefanBoltzmann = 4.903e-9; // MJ/K4/m2 per day

} // namespace

double saturationVapourPressure(double temperature)
{
    // At 20 degrees this gives about 2.34 kPa. The temperature must stay above -237.3, where the
    // divisor reaches zero.
    return 0.6108 * std::exp(17.27 * temperature / (temperature + 237.3));
}

double clearSkyRadiation(double extraterrestrial, double elevation)
{
    return (0.75 + 2e-5 * elevation) * extraterrestrial;
}

double hargreavesRadiation(double tmax, double tmin, double extraterrestrial, double clearSky, double krs)
{
    // A tmax below tmin counts as no range, since the root of a negative number would be NaN. A
    // range of 16 degrees with krs 0.16 gives 0.64 of the extraterrestrial radiation.
    const double radiation = krs * std::sqrt(std::max(tmax - tmin, 0.0)) * extraterrestrial;
    // std::clamp needs an upper bound no lower than the lower one, hence the floor on clearSky.
    return std::clamp(radiation, 0.0, std::max(clearSky, 0.0));
}

double humidityFromMinimum(double tmax, double tmin)
{
    const double atMinimum = saturationVapourPressure(tmin);
    // The cap matters only when tmin is above tmax; it keeps the mean returned between 50 and 100.
    const double lowest = std::min(100.0, 100 * atMinimum / saturationVapourPressure(tmax));
    return (100 + lowest) / 2;
}

double humidityFromVapourPressure(double tmax, double tmin, double vapourPressure)
{
    const double saturated = (saturationVapourPressure(tmax) + saturationVapourPressure(tmin)) / 2;
    return std::clamp(100 * vapourPressure / saturated, 0.0, 100.0);
}

double vapourPressureFromHumidity(double tmax, double tmin, double humidity)
{
    // Uses the same mean saturation pressure as humidityFromVapourPressure, so the two undo each
    // other wherever that one does not clamp.
    return humidity / 100 * (saturationVapourPressure(tmax) + saturationVapourPressure(tmin)) / 2;
}

// The logarithm must be positive, so height has to exceed about 0.095 m. From 10 m the factor is
// about 0.75, turning 4 m/s into 3.
double windAtTwoMetres(double speed, double height) { return speed * 4.87 / std::log(67.8 * height - 5.42); }

double soilTemperatureEstimate(double tmax, double tmin) { return (tmax + tmin) / 2; }

double netRadiation(double tmax, double tmin, double solar, double clearSky, double vapourPressure)
{
    const double shortwave = (1 - 0.23) * solar;
    const double kelvinMax = tmax + 273.16, kelvinMin = tmin + 273.16;
    // Without clear-sky radiation the sky is taken as cloudless, which also avoids dividing by
    // zero.
    const double relative = clearSky > 0 ? std::min(solar / clearSky, 1.0) : 1.0;
    const double longwave = stefanBoltzmann * (std::pow(kelvinMax, 4) + std::pow(kelvinMin, 4)) / 2
        * (0.34 - 0.14 * std::sqrt(std::max(vapourPressure, 0.0))) * (1.35 * relative - 0.35);
    return shortwave - longwave;
}

double standardizedReferenceEt(const ReferenceDay& day, double cn, double cd)
{
    const double mean = (day.tmax + day.tmin) / 2;
    const double slope = 2503 * std::exp(17.27 * mean / (mean + 237.3)) / std::pow(mean + 237.3, 2);
    const double pressure = 101.3 * std::pow((293 - 0.0065 * day.elevation) / 293, 5.26);
    const double psychrometric = 0.000665 * pressure;
    // Vapour pressure above saturation counts as no deficit, so the wind term cannot turn
    // negative.
    const double deficit = std::max(
        (saturationVapourPressure(day.tmax) + saturationVapourPressure(day.tmin)) / 2 - day.vapourPressure,
        0.0);
    const double net = netRadiation(day.tmax, day.tmin, day.solar, day.clearSky, day.vapourPressure);
    const double et = (0.408 * slope * net + psychrometric * cn / (mean + 273) * day.wind * deficit)
        / (slope + psychrometric * (1 + cd * day.wind));
    // Net radiation can be negative on cold days with little sun and pull the sum below zero.
    return std::max(et, 0.0);
}

double tallReferenceEt(const ReferenceDay& day) { return standardizedReferenceEt(day, 1600, 0.38); }

} // namespace sorrelby
