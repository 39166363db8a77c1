// The radiation bounds of a place and day, a daily value's range there, and a range as text.
#include "core/physical_bounds.h"

#include "core/number_forms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorrelby {

double extraterrestrialRadiation(double latitude, int dayOfYear)
{
    constexpr double solarConstant = 0.0820; // MJ/m2 per minute
    const double pi = std::numbers::pi;
    const double phi = latitude * pi / 180;
    const double inverseDistance = 1 + 0.033 * std::cos(2 * pi / 365 * dayOfYear);
    const double declination = 0.409 * std::sin(2 * pi / 365 * dayOfYear - 1.39);
    // Polar day and night: the sun never sets (pi) or never rises (0).
    const double sunset = std::acos(std::clamp(-std::tan(phi) * std::tan(declination), -1.0, 1.0));
    const double radiation = 24 * 60 / pi * solarConstant * inverseDistance
        * (sunset * std::sin(phi) * std::sin(declination)
            + std::cos(phi) * std::cos(declination) * std::sin(sunset));
    return std::max(radiation, 0.0);
}

PhysicalRange solarRadiationRange(double latitude, int dayOfYear)
{
    return { 0, extraterrestrialRadiation(latitude, dayOfYear) * 1.05 + 0.5 };
}

PhysicalRange dailyValueRange(int index, double latitude, int dayOfYear)
{
    if (index == solarValueIndex)
        return solarRadiationRange(latitude, dayOfYear);
    return dailyValueRanges[index];
}

std::string rangeText(const PhysicalRange& range)
{
    return generalForm(range.lowest) + " to " + generalForm(range.highest);
}

} // namespace sorrelby
