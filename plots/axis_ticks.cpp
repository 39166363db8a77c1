// Choosing ticks at 1, 2 or 5 times a power of ten, and writing their labels.
#include "plots/axis_ticks.h"

#include <cmath>

namespace sorrelby {

std::vector<double> axisTicks(double low, double high)
{
    double range = high - low;
    if (!(range > 0))
        return { low };
    // The widest step of 1, 2 or 5 times a power of ten that still gives four intervals.
    double widest = range / 4;
    double power = std::pow(10.0, std::floor(std::log10(widest)));
    double step = power;
    for (double factor : { 2.0, 5.0 })
        if (power * factor <= widest)
            step = power * factor;
    std::vector<double> values;
    for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step)
        values.push_back(std::fabs(v) < step * 1e-9 ? 0 : v);
    return values;
}

QString tickText(double value) { return QString::number(value, 'g', 6); }

} // namespace sorrelby
