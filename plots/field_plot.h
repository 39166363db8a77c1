// The plot of a field's weather file: its days read in any layout, and their drawing.
#pragma once

#include <QImage>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace sorrelby {

/// One day of a weather file as the plot draws it; NaN where the file holds no value.
struct PlotDay {
    std::int32_t dayNumber = 0;
    double tmax = 0;
    double tmin = 0;
    double precipitation = 0; ///< mm; a rainfall above 300 mm is the archives' missing marker
};

/// A station's temperatures, drawn over the field's.
struct StationSeries {
    std::string name;
    std::vector<PlotDay> days;
};

/// What the plot of a field's file shows.
struct FieldPlotData {
    std::string title; ///< the file's name
    std::string note; ///< how its units are drawn, when not as the field's files hold them
    std::vector<PlotDay> days;
    std::vector<StationSeries> stations; ///< empty unless asked for
};

/// The longest line the plot reads whole (line 1, the first day line), in bytes: a station's line 1
/// is a name and its position, a field's names its stations (file names, at most 255 bytes each),
/// so no real file comes near it; a file with no line end fails at it, having held no more.
inline constexpr std::size_t plotLineLimit = 65536;

/// The days of a weather file, in file order, in any layout a run reads or writes: a field's
/// <field>.txt (told by its line 1), its model layout <field>.wth (told by its name), a weather
/// station's file, or a rain gauge's (told as the run tells them: "T-High" in line 2, or six
/// numbers on a day line), whose inches become millimetres as the run takes them. A rainfall above
/// 300 mm is missing (NaN), as the run reads it. note, when given, gets a line saying how the file's
/// units are drawn, or nothing. Throws SorrelbyError naming the file when it cannot be read, is in
/// none of these layouts, or a day line holds no date.
std::vector<PlotDay> readPlotDays(const std::string& path, std::string* note = nullptr);

/// The station files line 1 of a field's file names as its sources, nearest first.
std::vector<std::string> sourceStations(const std::string& path);

/// The plot's data of a field's file; with a weather folder, also the temperatures of the
/// stations its line 1 names, read from that folder.
FieldPlotData readFieldPlot(const std::string& path, const std::string& weatherFolder = {});

/// A span of days, both ends included.
struct PlotRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

/// The plot's layout in one rectangle: temperatures above, precipitation below, sharing the dates.
class FieldPlotLayout {
public:
    /// range: the days shown; none shows every day of data.
    FieldPlotLayout(const FieldPlotData& data, QRectF area, std::optional<PlotRange> range = std::nullopt);

    const PlotRange& range() const { return m_range; }
    /// The inside of the temperature panel and of the precipitation panel.
    QRectF temperatureArea() const { return m_temperature; }
    QRectF precipitationArea() const { return m_precipitation; }
    double xOf(std::int32_t day) const;
    /// The day under an x position (not clamped).
    double dayAt(double x) const;
    double yOfTemperature(double celsius) const;
    double yOfPrecipitation(double mm) const;
    double temperatureLow() const { return m_tLow; }
    double temperatureHigh() const { return m_tHigh; }
    double precipitationHigh() const { return m_pHigh; }

private:
    PlotRange m_range;
    QRectF m_temperature;
    QRectF m_precipitation;
    double m_tLow = 0;
    double m_tHigh = 1;
    double m_pHigh = 1;
};

/// Draws the plot into area with painter (a window, an image or an SVG file alike).
void drawFieldPlot(
    QPainter& painter, const FieldPlotData& data, QRectF area, std::optional<PlotRange> range = std::nullopt);

QImage fieldPlotImage(const FieldPlotData& data, QSize size = { 1200, 700 });

/// Writes the plot as PNG or SVG, by the name's extension (any letter case), under a hidden name
/// then renamed. Draws offscreen. Throws SorrelbyError naming the file when it cannot be written
/// or its extension is neither.
void writeFieldPlot(const FieldPlotData& data, const std::string& path, QSize size = { 1200, 700 });

} // namespace sorrelby
