// The validation report's two plots: observed against interpolated, and error against distance.
#pragma once

#include "engine/files/output_policy.h"
#include "run/validation.h"

#include <QImage>

#include <string>
#include <vector>

namespace sorrelby {

/// Observed against interpolated values, one panel each for Tmax, Tmin, Precip and solar, every
/// validated station's kept pairs (rain gauges in their own colour), with the 1:1 line.
QImage scatterPlot(const ValidationReport& report, QSize size = { 1200, 1000 });

/// Each station's MAE against the distance to its nearest remaining station, one panel each for
/// Tmax, Tmin, Precip and solar, with the pooled MAE of each distance band.
QImage maeDistancePlot(const ValidationReport& report, QSize size = { 1200, 1000 });

/// The file names of the two plots that writeValidationPlots writes.
inline constexpr const char* scatterPlotFile = "validation-scatter.png";
inline constexpr const char* maeDistancePlotFile = "validation-mae-distance.png";

/// Throws OutputRefusedError for the first of the report's files (its two CSV files and two plots)
/// that the output policy refuses in folder; option names the folder's option in the message.
void checkValidationReport(const std::string& option, const std::string& folder, const OutputInputs& inputs);

/// Writes both plots as PNG into folder (each under a hidden name, then renamed). Draws offscreen:
/// makes a QGuiApplication on the offscreen platform when the program has none. Throws
/// SorrelbyError naming the file that cannot be written.
void writeValidationPlots(const ValidationReport& report, const std::string& folder);

} // namespace sorrelby
