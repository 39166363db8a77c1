// Reading a weather file's days for the plot, and drawing temperatures and rainfall over dates.
#include "plots/field_plot.h"

#include "core/dates.h"
#include "core/errors.h"
#include "core/folder_form.h"
#include "engine/field/day_table.h"
#include "engine/field/rainfall.h"
#include "engine/files/output_policy.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"
#include "plots/axis_ticks.h"
#include "plots/offscreen.h"
#include "plots/png_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>

namespace sorrelby {

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

/// Pixels per day from which the lines are smoothed and drawn wider: below it they are a dense
/// band, drawn a pixel wide, since a wider or smoothed one costs ten to a hundred times as much.
constexpr double smoothSlot = 2;
/// Pixels: how far a missing day's mark reaches up from the date axis.
constexpr double missingMarkHeight = 6;

const QColor tmaxColour(200, 30, 30);
const QColor tminColour(20, 80, 190);
const QColor rainColour(40, 120, 170);
const QColor missingRainColour(215, 100, 0); // a day without rainfall: a mark, never a bar
const QColor gridColour(225, 225, 225);
const QColor axisTextColour(60, 60, 60); // 6.9:1 on white
const QColor stationTmaxColours[3] = { { 235, 130, 90 }, { 200, 110, 170 }, { 160, 120, 60 } };
const QColor stationTminColours[3] = { { 90, 170, 230 }, { 80, 170, 130 }, { 130, 130, 210 } };

bool isModelFile(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).suffix().compare("wth", Qt::CaseInsensitive) == 0;
}

QFont plotFont(int pixels, bool bold = false)
{
    QFont font("Carlito");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

const char* const monthNames[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

/// Date ticks over a range: years, months (every 1, 2, 3 or 6) or days (every 1, 2, 7 or 14), the
/// finest that keeps at most maxTicks, each with its label.
std::vector<std::pair<std::int32_t, QString>> dateTicks(PlotRange range, int maxTicks)
{
    std::vector<std::pair<std::int32_t, QString>> ticks;
    int y0, m0, d0, y1, m1, d1;
    civilFromDays(range.first, y0, m0, d0);
    civilFromDays(range.last, y1, m1, d1);
    std::int32_t span = range.last - range.first + 1;
    if (span <= 62) {
        for (int step : { 1, 2, 7, 14 }) {
            if (span / step > maxTicks)
                continue;
            for (std::int32_t day = range.first; day <= range.last; day += step) {
                int y, m, d;
                civilFromDays(day, y, m, d);
                ticks.push_back({ day, QString("%1 %2").arg(monthNames[m - 1]).arg(d) });
            }
            return ticks;
        }
    }
    int months = (y1 - y0) * 12 + (m1 - m0) + 1;
    for (int step : { 1, 2, 3, 6 }) {
        if (months / step > maxTicks)
            continue;
        int y = y0, m = m0;
        if (d0 > 1 && ++m > 12) {
            m = 1;
            ++y;
        }
        while ((m - 1) % step != 0)
            if (++m > 12) {
                m = 1;
                ++y;
            }
        for (std::int32_t day = dayNumber(y, m, 1); day <= range.last; day = dayNumber(y, m, 1)) {
            ticks.push_back({ day, m == 1 ? QString::number(y) : QString(monthNames[m - 1]) });
            m += step;
            if (m > 12) {
                m -= 12;
                ++y;
            }
        }
        return ticks;
    }
    int years = y1 - y0 + 1;
    int step = 1;
    while (years / step > maxTicks)
        step = step == 1 ? 2 : step == 2 ? 5 : step * 2;
    for (int y = (y0 + (d0 > 1 || m0 > 1) + step - 1) / step * step; y <= y1; y += step)
        ticks.push_back({ dayNumber(y, 1, 1), QString::number(y) });
    return ticks;
}

std::optional<PlotRange> dataRange(const FieldPlotData& data)
{
    std::optional<PlotRange> range;
    auto take = [&range](const std::vector<PlotDay>& days) {
        for (const PlotDay& d : days) {
            if (!range)
                range = PlotRange { d.dayNumber, d.dayNumber };
            range->first = std::min(range->first, d.dayNumber);
            range->last = std::max(range->last, d.dayNumber);
        }
    };
    take(data.days);
    return range;
}

bool inRange(const PlotDay& day, const PlotRange& range)
{
    return day.dayNumber >= range.first && day.dayNumber <= range.last;
}

/// Where a file's day lines hold what the plot draws: how many whole numbers and values each line
/// has, and which of the values are Tmax, Tmin and the rainfall (-1: none).
struct PlotLineLayout {
    int wholes = 4;
    int reals = 8;
    int tmax = 0;
    int tmin = 1;
    int rain = 6;
    bool inches = false; ///< a rain gauge: the rainfall and the value after it are depths in inches
    bool model = false; ///< year and day of the year, then the model file's columns
};

constexpr const char* gaugeNote
    = "a rain gauge: its inches drawn as mm (25.4 mm to the inch, the second depth at a tenth)";

/// The rest of the current line, at most plotLineLimit bytes; throws naming the file and line.
std::string boundedLine(StationReader& reader)
{
    const std::int64_t line = reader.line();
    std::string text;
    for (int c; (c = reader.readChar()) >= 0 && c != '\n';) {
        if (text.size() > plotLineLimit) // room for a CR before the LF
            throw StationFileError("cannot read " + quote(reader.path()) + ": line " + std::to_string(line)
                + " is longer than " + std::to_string(plotLineLimit) + " bytes");
        text += static_cast<char>(c);
    }
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.size() > plotLineLimit)
        throw StationFileError("cannot read " + quote(reader.path()) + ": line " + std::to_string(line)
            + " is longer than " + std::to_string(plotLineLimit) + " bytes");
    return text;
}

int tokenCount(const std::string& line)
{
    int count = 0;
    bool inToken = false;
    for (unsigned char c : line) {
        count += c >= 33 && !inToken;
        inToken = c >= 33;
    }
    return count;
}

/// A station file's kind, as the run tells a rain gauge's: "T-High" in line 2 makes a four-value
/// gauge; otherwise the first day line's numbers tell a weather station (twelve) from a plain
/// gauge (six, the run reading no more).
PlotLineLayout stationLayout(const std::string& path, StationReader& reader)
{
    const std::filesystem::path file(path);
    const std::string folder = file.has_parent_path() ? (file.parent_path() / "").string() : "./";
    if (rainfallFileKind({ file.filename().string(), folder, 1 }, {}) == 2)
        return { 4, rainfallValueCount(2), -1, -1, 2, true, false };
    reader.rewind();
    for (int line = 0; line < 3; ++line)
        reader.skipLine();
    if (reader.seekEof())
        throw StationFileError("cannot read " + quote(path) + ": it holds no day line");
    const std::int64_t line = reader.line();
    const int count = tokenCount(boundedLine(reader));
    if (count >= 12)
        return {};
    if (count >= 4 + rainfallValueCount(3) && count <= 8)
        return { 4, rainfallValueCount(3), -1, -1, 0, true, false };
    throw StationFileError("cannot plot " + quote(path) + ": its first day line (line " + std::to_string(line)
        + ") holds " + std::to_string(count)
        + " values, and no station's day line holds that many (a weather station's 12, a rain gauge's 6, "
          "or 8 with \"T-High\" in line 2)");
}

/// How the day lines of path are laid out: a model file by its name; a field's file by its line 1,
/// which names its stations; else a station file by its kind.
PlotLineLayout plotLineLayout(const std::string& path, StationReader& reader)
{
    if (isModelFile(path)) // year, day of the year, solar, Tmax, Tmin, RH, Precip, ETr, WndSpd, Soil_T
        return { 2, 8, 1, 2, 4, false, true };
    const std::string lineOne = boundedLine(reader);
    // A field made from two or three stations drops the day of the year that a station's lines
    // hold; the one-station file copies them.
    if (lineOne.find(", data of: ") != std::string::npos)
        return {};
    if (lineOne.find(", interpolated from ") != std::string::npos)
        return { 3, 8, 0, 1, 6, false, false };
    return stationLayout(path, reader);
}

/// One day from the numbers of a day line read by layout.
PlotDay plotDay(const PlotLineLayout& layout, const int* wholes, const double* reals,
    const StationReader& reader, std::int64_t line)
{
    PlotDay day;
    if (layout.model) {
        const int year = wholes[0];
        const int doy = wholes[1];
        if (!isCalendarDate(year, 1, 1) || doy < 1 || doy > dayOfYear(year, 12, 31))
            throw StationFileError("cannot read " + quote(reader.path()) + ": " + std::to_string(year)
                + " day " + std::to_string(doy) + " on line " + std::to_string(line) + " is no date");
        day.dayNumber = dayNumber(year, 1, 1) + doy - 1;
    } else {
        day.dayNumber = checkedDayNumber({ wholes[0], wholes[1], wholes[2] }, reader, line);
    }
    day.tmax = layout.tmax >= 0 ? reals[layout.tmax] : missing;
    day.tmin = layout.tmin >= 0 ? reals[layout.tmin] : missing;
    day.precipitation
        = layout.inches ? gaugeMillimetres(reals[layout.rain], reals[layout.rain + 1]) : reals[layout.rain];
    // As the run reads it: above the bound (the archives' 999.0) the day's rainfall is missing.
    if (!(day.precipitation <= rainfallBound))
        day.precipitation = missing;
    return day;
}

/// Draws one series point by point: joins a point to the one before unless a gap came between, and
/// gathers the values that fall on one pixel column into one stroke.
class SeriesStroke {
public:
    explicit SeriesStroke(const FieldPlotLayout& layout)
        : m_layout(layout)
    {
    }

    /// A value of the day after the one before, or of a first day after a gap.
    void point(QPointF at)
    {
        if (m_open) {
            m_path.lineTo(at);
            m_lone.reset();
        } else {
            endLone();
            m_path.moveTo(at);
            m_lone = at;
        }
        m_open = true;
    }
    /// A value on the pixel column c, drawn with the others on it when the column ends.
    void inColumn(int c, double v)
    {
        if (m_column && *m_column != c)
            endColumn();
        if (!m_column) {
            m_column = c;
            m_low = m_high = v;
        } else {
            m_low = std::min(m_low, v);
            m_high = std::max(m_high, v);
        }
    }
    /// Nothing joins what comes before to what comes after.
    void gap()
    {
        endColumn();
        endLone();
        m_open = false;
    }
    bool open() const { return m_open || m_column.has_value(); }
    QPainterPath finished()
    {
        gap();
        return m_path;
    }

private:
    // A value with no neighbour to join is drawn as a dot, or a one-day record would show nothing.
    void endLone()
    {
        if (m_lone)
            m_path.addEllipse(*m_lone, 1.5, 1.5);
        m_lone.reset();
    }
    void endColumn()
    {
        if (!m_column)
            return;
        point(QPointF(*m_column + 0.5, m_layout.yOfTemperature(m_high)));
        if (m_low != m_high) {
            m_path.lineTo(*m_column + 0.5, m_layout.yOfTemperature(m_low));
            m_lone.reset();
        }
        m_column.reset();
    }

    const FieldPlotLayout& m_layout;
    QPainterPath m_path;
    bool m_open = false;
    std::optional<QPointF> m_lone;
    std::optional<int> m_column;
    double m_low = 0, m_high = 0;
};

/// A line through the days' values, broken where a value or a day is missing. Where days are
/// narrower than a pixel, each pixel column gets one stroke from its lowest to its highest value:
/// the same picture, drawn in time with the width rather than the record's length.
QPainterPath seriesPath(
    const std::vector<PlotDay>& days, double PlotDay::*value, const FieldPlotLayout& layout)
{
    SeriesStroke stroke(layout);
    const PlotRange& range = layout.range();
    const bool byColumn = layout.xOf(range.first + 1) - layout.xOf(range.first) < 1;
    std::int32_t previous = 0;
    for (const PlotDay& day : days) {
        double v = day.*value;
        const bool missing = !inRange(day, range) || std::isnan(v);
        if (missing || (stroke.open() && day.dayNumber != previous + 1)) {
            stroke.gap();
            if (missing)
                continue;
        }
        previous = day.dayNumber;
        const double x = layout.xOf(day.dayNumber);
        if (byColumn)
            stroke.inColumn(int(std::floor(x)), v);
        else
            stroke.point(QPointF(x, layout.yOfTemperature(v)));
    }
    return stroke.finished();
}

} // namespace

std::vector<PlotDay> readPlotDays(const std::string& path, std::string* note)
{
    StationReader reader(path);
    const PlotLineLayout layout = plotLineLayout(path, reader);
    if (note)
        *note = layout.inches ? gaugeNote : "";
    reader.rewind();
    for (int line = 0; line < (layout.model ? 4 : 3); ++line)
        reader.skipLine();
    std::vector<PlotDay> days;
    while (!reader.seekEof()) {
        const std::int64_t line = reader.line();
        int wholes[4];
        double reals[8];
        reader.readNumberLine(wholes, layout.wholes, reals, layout.reals);
        days.push_back(plotDay(layout, wholes, reals, reader, line));
    }
    if (days.empty())
        throw StationFileError("cannot read " + quote(path) + ": it holds no day line");
    return days;
}

std::vector<std::string> sourceStations(const std::string& path)
{
    StationReader reader(path);
    const std::string line = reader.readLine();
    // "..., data of: NAME, 12.3miles" or "..., interpolated from 3 stations: A, 1.0miles; B, ...",
    // either perhaps followed by the rainfall step's note, which names its own stations.
    std::string list;
    std::size_t count = 1;
    if (auto at = line.find(", data of: "); at != std::string::npos) {
        list = line.substr(at + 11);
    } else if (auto from = line.find(", interpolated from "); from != std::string::npos) {
        auto colon = line.find(" stations: ", from);
        if (colon == std::string::npos)
            return {};
        count = std::strtoul(line.c_str() + from + 20, nullptr, 10);
        list = line.substr(colon + 11);
    } else {
        return {};
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    while (names.size() < count && start < list.size()) {
        std::size_t end = list.find("miles", start);
        if (end == std::string::npos)
            break;
        std::string entry = list.substr(start, end - start);
        if (auto comma = entry.rfind(", "); comma != std::string::npos)
            names.push_back(entry.substr(0, comma));
        start = end + 5;
        if (list.compare(start, 2, "; ") == 0)
            start += 2;
    }
    return names;
}

FieldPlotData readFieldPlot(const std::string& path, const std::string& weatherFolder)
{
    FieldPlotData data;
    data.title = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    data.days = readPlotDays(path, &data.note);
    if (!weatherFolder.empty()) {
        for (const std::string& name : sourceStations(path))
            data.stations.push_back({ name, readPlotDays(pathInFolder(weatherFolder, name)) });
    }
    return data;
}

FieldPlotLayout::FieldPlotLayout(const FieldPlotData& data, QRectF area, std::optional<PlotRange> range)
{
    m_range = range ? *range : dataRange(data).value_or(PlotRange {});
    if (m_range.last < m_range.first)
        m_range.last = m_range.first;
    const double left = area.left() + 62;
    const double right = area.right() - 16;
    const double top = area.top() + 64;
    const double bottom = area.bottom() - 40;
    const double gap = 30;
    const double height = bottom - top - gap;
    m_temperature = QRectF(QPointF(left, top), QPointF(right, top + height * 0.65));
    m_precipitation = QRectF(QPointF(left, m_temperature.bottom() + gap), QPointF(right, bottom));

    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double rain = 0;
    auto take = [&](const std::vector<PlotDay>& days, bool withRain) {
        for (const PlotDay& d : days) {
            if (!inRange(d, m_range))
                continue;
            for (double t : { d.tmax, d.tmin })
                if (!std::isnan(t)) {
                    low = std::min(low, t);
                    high = std::max(high, t);
                }
            if (withRain && !std::isnan(d.precipitation))
                rain = std::max(rain, d.precipitation);
        }
    };
    take(data.days, true);
    for (const auto& station : data.stations)
        take(station.days, false);
    if (low > high) {
        low = 0;
        high = 1;
    }
    // Whole multiples of 5 degrees around the values, with room above for the legend.
    m_tLow = std::floor(low / 5) * 5;
    m_tHigh = std::ceil(high / 5) * 5 + 5;
    m_pHigh = rain > 0 ? std::ceil(rain / 5) * 5 : 5;
}

double FieldPlotLayout::xOf(std::int32_t day) const
{
    // Each day takes a slot; its value stands in the middle of it.
    double slot = m_temperature.width() / (m_range.last - m_range.first + 1);
    return m_temperature.left() + (day - m_range.first + 0.5) * slot;
}

double FieldPlotLayout::dayAt(double x) const
{
    double slot = m_temperature.width() / (m_range.last - m_range.first + 1);
    return m_range.first + (x - m_temperature.left()) / slot - 0.5;
}

double FieldPlotLayout::yOfTemperature(double celsius) const
{
    return m_temperature.bottom() - (celsius - m_tLow) / (m_tHigh - m_tLow) * m_temperature.height();
}

double FieldPlotLayout::yOfPrecipitation(double mm) const
{
    return m_precipitation.bottom() - mm / m_pHigh * m_precipitation.height();
}

namespace {

/// The title and the period shown, above the panels.
void drawHeading(QPainter& painter, const FieldPlotData& data, QRectF area, const PlotRange& shown)
{
    // Title and the period shown.
    painter.setPen(Qt::black);
    painter.setFont(plotFont(18, true));
    const QFontMetricsF titleMetrics(painter.font());
    painter.drawText(QRectF(area.left() + 12, area.top() + 8, area.width() - 24, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(data.title));
    painter.setFont(plotFont(13));
    painter.setPen(axisTextColour);
    painter.drawText(QRectF(area.left() + 12, area.top() + 10 + titleMetrics.height(), area.width() - 24, 18),
        Qt::AlignLeft | Qt::AlignVCenter,
        QString("%1 to %2%3")
            .arg(QString::fromStdString(dateText(shown.first)), QString::fromStdString(dateText(shown.last)),
                data.note.empty() ? QString() : "; " + QString::fromStdString(data.note)));
}

/// The grids, the axes with their ticks and units, and the panels' frames.
void drawAxes(QPainter& painter, const FieldPlotLayout& layout, QRectF area)
{
    const QRectF temperature = layout.temperatureArea();
    const QRectF rain = layout.precipitationArea();
    const PlotRange shown = layout.range();
    // Grids and axes.
    const QFontMetricsF metrics(painter.font());
    auto yAxis = [&](const QRectF& panel, double low, double high, auto yOf, const QString& unit) {
        for (double v : axisTicks(low, high)) {
            double y = yOf(v);
            painter.setPen(QPen(gridColour, 1));
            painter.drawLine(QPointF(panel.left(), y), QPointF(panel.right(), y));
            painter.setPen(axisTextColour);
            painter.drawText(QRectF(area.left(), y - 9, panel.left() - area.left() - 6, 18),
                Qt::AlignRight | Qt::AlignVCenter, tickText(v));
        }
        painter.save();
        painter.translate(area.left() + 14, panel.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-panel.height() / 2, -9, panel.height(), 18), Qt::AlignCenter, unit);
        painter.restore();
    };
    yAxis(
        temperature, layout.temperatureLow(), layout.temperatureHigh(),
        [&](double v) { return layout.yOfTemperature(v); }, "\u00b0C");
    yAxis(
        rain, 0, layout.precipitationHigh(), [&](double v) { return layout.yOfPrecipitation(v); }, "mm");
    const int maxTicks = std::max(2, int(temperature.width() / 70));
    for (const auto& [day, label] : dateTicks(shown, maxTicks)) {
        double x = layout.xOf(day) - (layout.xOf(day) - layout.xOf(day - 1)) / 2;
        painter.setPen(QPen(gridColour, 1));
        painter.drawLine(QPointF(x, temperature.top()), QPointF(x, temperature.bottom()));
        painter.drawLine(QPointF(x, rain.top()), QPointF(x, rain.bottom()));
        painter.setPen(axisTextColour);
        double width = metrics.horizontalAdvance(label) + 8;
        painter.drawText(QRectF(x - width / 2, rain.bottom() + 6, width, 18), Qt::AlignCenter, label);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(temperature);
    painter.drawRect(rain);
}

/// The precipitation bars, and the marks of the days whose rainfall is missing.
void drawPrecipitation(
    QPainter& painter, const FieldPlotData& data, const FieldPlotLayout& layout, double slot)
{
    const QRectF rain = layout.precipitationArea();
    const PlotRange shown = layout.range();
    // Precipitation bars: at least a pixel wide, so that a wet day shows whatever the zoom.
    painter.save();
    painter.setClipRect(rain);
    const double barWidth = std::max(1.0, slot * 0.8);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Days narrower than a pixel share one bar per pixel column, as high as their wettest.
    const bool byColumn = slot < 1;
    std::optional<int> column;
    double wettest = 0;
    auto bar = [&](double x, double mm) {
        double top = layout.yOfPrecipitation(mm);
        painter.fillRect(QRectF(x - barWidth / 2, top, barWidth, rain.bottom() - top), rainColour);
    };
    for (const PlotDay& day : data.days) {
        if (!inRange(day, shown) || std::isnan(day.precipitation) || day.precipitation <= 0)
            continue;
        const double x = layout.xOf(day.dayNumber);
        if (!byColumn) {
            bar(x, day.precipitation);
            continue;
        }
        const int c = int(std::floor(x));
        if (column && *column != c)
            bar(*column + 0.5, wettest);
        if (!column || *column != c)
            wettest = 0;
        column = c;
        wettest = std::max(wettest, day.precipitation);
    }
    if (column)
        bar(*column + 0.5, wettest);
    // A day whose rainfall is missing is no dry day: a mark on the date axis.
    const double markWidth = std::max(2.0, barWidth);
    for (const PlotDay& day : data.days)
        if (inRange(day, shown) && std::isnan(day.precipitation))
            painter.fillRect(QRectF(layout.xOf(day.dayNumber) - markWidth / 2,
                                 rain.bottom() - missingMarkHeight, markWidth, missingMarkHeight),
                missingRainColour);
    painter.restore();
}

/// The field's temperatures, and its stations' under them.
void drawTemperatures(
    QPainter& painter, const FieldPlotData& data, const FieldPlotLayout& layout, double slot)
{
    const QRectF temperature = layout.temperatureArea();
    // Temperatures: the stations' thin and dashed under the field's.
    painter.save();
    painter.setClipRect(temperature);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, slot >= smoothSlot);
    for (std::size_t i = 0; i < data.stations.size(); ++i) {
        const auto& station = data.stations[i];
        painter.setPen(QPen(stationTmaxColours[i % 3], 1, Qt::DashLine));
        painter.drawPath(seriesPath(station.days, &PlotDay::tmax, layout));
        painter.setPen(QPen(stationTminColours[i % 3], 1, Qt::DashLine));
        painter.drawPath(seriesPath(station.days, &PlotDay::tmin, layout));
    }
    painter.setPen(QPen(tmaxColour, slot >= smoothSlot ? 1.6 : 1.0));
    painter.drawPath(seriesPath(data.days, &PlotDay::tmax, layout));
    painter.setPen(QPen(tminColour, slot >= smoothSlot ? 1.6 : 1.0));
    painter.drawPath(seriesPath(data.days, &PlotDay::tmin, layout));
    painter.restore();
}

/// The legend along the top of the temperature panel, or the note that it has nothing to show.
void drawLegend(QPainter& painter, const FieldPlotData& data, const FieldPlotLayout& layout)
{
    const QRectF temperature = layout.temperatureArea();
    const PlotRange shown = layout.range();
    const QFontMetricsF metrics(painter.font());
    struct Entry {
        QString text;
        QPen pen;
        bool bar;
    };
    std::vector<Entry> entries;
    auto any = [&data, &shown](double PlotDay::*value, bool missing) {
        return std::any_of(data.days.begin(), data.days.end(),
            [&](const PlotDay& d) { return inRange(d, shown) && std::isnan(d.*value) == missing; });
    };
    if (any(&PlotDay::tmax, false) || any(&PlotDay::tmin, false)) {
        entries.push_back({ "Tmax", QPen(tmaxColour, 2), false });
        entries.push_back({ "Tmin", QPen(tminColour, 2), false });
    } else {
        painter.setPen(axisTextColour);
        painter.drawText(temperature, Qt::AlignCenter, "no temperatures on these days");
    }
    entries.push_back({ "Precipitation", QPen(rainColour, 8), true });
    if (any(&PlotDay::precipitation, true))
        entries.push_back({ "Rainfall missing", QPen(missingRainColour, 8), true });
    for (std::size_t i = 0; i < data.stations.size(); ++i)
        entries.push_back({ QString::fromStdString(data.stations[i].name) + " Tmax/Tmin",
            QPen(stationTmaxColours[i % 3], 2, Qt::DashLine), false });
    painter.setFont(plotFont(13));
    double x = temperature.left() + 8;
    double y = temperature.top() + 12;
    for (const Entry& entry : entries) {
        double width = 26 + metrics.horizontalAdvance(entry.text) + 16;
        if (x + width > temperature.right() && x > temperature.left() + 8) {
            x = temperature.left() + 8;
            y += 18;
        }
        painter.setPen(entry.pen);
        if (entry.bar)
            painter.fillRect(QRectF(x + 6, y - 6, 8, 12), entry.pen.color());
        else
            painter.drawLine(QPointF(x, y), QPointF(x + 20, y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x + 26, y - 9, width - 26, 18), Qt::AlignLeft | Qt::AlignVCenter, entry.text);
        x += width;
    }
}

} // namespace

void drawFieldPlot(QPainter& painter, const FieldPlotData& data, QRectF area, std::optional<PlotRange> range)
{
    const FieldPlotLayout layout(data, area, range);
    const PlotRange shown = layout.range();
    painter.save();
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    drawHeading(painter, data, area, shown);
    drawAxes(painter, layout, area);
    const double slot = layout.xOf(shown.first + 1) - layout.xOf(shown.first);
    drawPrecipitation(painter, data, layout, slot);
    drawTemperatures(painter, data, layout, slot);
    drawLegend(painter, data, layout);
    painter.restore();
}

QImage fieldPlotImage(const FieldPlotData& data, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawFieldPlot(painter, data, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void writeFieldPlot(const FieldPlotData& data, const std::string& path, QSize size)
{
    OffscreenGui gui;
    const QString name = QString::fromStdString(path);
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix != "png" && suffix != "svg")
        throw SorrelbyError("cannot write " + quote(path) + ": the name ends neither in .png nor in .svg");
    // Drawn in memory, then written through a hidden file and one rename (see writeFieldMap).
    QBuffer file;
    bool written = file.open(QIODevice::WriteOnly);
    if (written && suffix == "png") {
        writePng(fieldPlotImage(data, size), file, path);
    } else if (written) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QString::fromStdString(data.title));
        QPainter painter;
        written = painter.begin(&svg);
        if (written) {
            drawFieldPlot(painter, data, QRectF(QPointF(0, 0), QSizeF(size)));
            written = painter.end();
        }
    }
    if (!written)
        throw SorrelbyError("cannot write " + quote(path) + ": the picture cannot be drawn");
    writeWholeFile(
        path, std::string_view(file.data().constData(), static_cast<std::size_t>(file.data().size())));
}

} // namespace sorrelby
