// The ticks of a plot's axis: round values and their labels.
#pragma once

#include <QString>

#include <vector>

namespace sorrelby {

/// Tick values at 1, 2 or 5 times a power of ten, four or more over [low, high]; low alone when the
/// range is empty.
std::vector<double> axisTicks(double low, double high);

/// A tick's label: up to six significant digits, no trailing zeros.
QString tickText(double value);

} // namespace sorrelby
