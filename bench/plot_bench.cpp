// Times the plot of a field's file as the results window and `sorrelby-cli plot` make it: reading
// an interpolated file of 4, 30 and 100 years, and drawing it at 1200 x 700 pixels whole and
// zoomed to one month (the median of several draws).
//
//     sorrelby-bench-plot [--repeat N]
#include "core/dates.h"
#include "plots/field_plot.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace sorrelby;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    // The vector is taken by value, so sorting here leaves the caller's list of times in the order
    // they were measured.
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the two middle values: of 4 times, the third smallest. The
    // list must not be empty, which main ensures by refusing a --repeat below 1.
    return values[values.size() / 2];
}

/// An interpolated file of years from 1990 on, with a seasonal temperature and rain every few days.
std::string writeRecord(const std::filesystem::path& folder, int years)
{
    const std::string path = (folder / ("field-" + std::to_string(years) + ".txt")).string();
    std::ofstream out(path, std::ios::binary);
    out << "Bench, Lat(deg)=40, Long(deg)=-83, Elev(m)=250, interpolated from 2 stations: A.TXT, 3.0miles; "
           "B.TXT, 4.5miles; \r\n"
        << "Month Day Year DOY   Tmax   Tmin     RH WndSpd Soil_T  solar Precip    ETr\r\n"
        << "                       oC     oC      %    m/s     oC  MJ/m2     mm     mm\r\n";
    // The range is half-open: 4 years run from 1 January 1990 up to but not including 1 January
    // 1994, which is 1461 days with the leap day of 1992.
    const std::int32_t first = dayNumber(1990, 1, 1);
    const std::int32_t end = dayNumber(1990 + years, 1, 1);
    for (std::int32_t day = first; day < end; ++day) {
        int y, m, d;
        civilFromDays(day, y, m, d);
        // A yearly sine swings 14 degrees around 12, and the remainder term adds whole-degree
        // jitter. Both depend on the day alone, so repeated runs time the same data.
        double t = 12 + 14 * std::sin((day - first) / 365.25 * 6.2832) + (day * 7919 % 11) - 5;
        char line[160];
        // Rain falls when the day number divides by 4, as a remainder below 400 taken in tenths,
        // so at most 39.9 mm.
        std::snprintf(line, sizeof line, "%d\t%d\t%d\t%.1f\t%.1f\t70\t2.0\t10.000\t12.000\t%.1f\t3.0\r\n", m,
            d, y, t + 5, t - 5, day % 4 == 0 ? (day * 31 % 400) / 10.0 : 0.0);
        out << line;
    }
    // The stream closes as the function returns, so the file is completely written before the
    // caller starts timing its reading.
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    int repeat = 9;
    const char* usage = "usage: sorrelby-bench-plot [--repeat N]\n";
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::printf(
                "%sTimes reading and drawing the plot of field files of 4, 30 and 100 years.\n", usage);
            return 0;
        }
        // atoi gives 0 for text that is no number, so "--repeat x" falls through to the error
        // below just as "--repeat 0" does.
        if (argument == "--repeat" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            repeat = std::atoi(argv[++i]);
            continue;
        }
        std::fprintf(stderr, "sorrelby-bench-plot: unknown option %s\n%s", argument.c_str(), usage);
        return 2;
    }
    // Qt picks its platform plugin while the application object is built, so the variable has to
    // be set before that. A platform the user has chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const auto folder = std::filesystem::temp_directory_path() / "sorrelby-bench-plot";
    std::filesystem::create_directories(folder);
    std::printf("%-8s %8s %10s %12s %12s\n", "years", "days", "read ms", "whole ms", "month ms");
    for (int years : { 4, 30, 100 }) {
        const std::string path = writeRecord(folder, years);
        std::vector<double> reads, wholes, months;
        // Declared outside the loop because the draws below reuse the data of the last read.
        FieldPlotData data;
        for (int i = 0; i < repeat; ++i) {
            auto start = Clock::now();
            data = readFieldPlot(path);
            reads.push_back(millisecondsSince(start));
        }
        QImage image(1200, 700, QImage::Format_RGB32);
        // Day 200 after 1 January 1990 is 20 July, so the zoomed range lies in the first summer
        // whatever the length of the record. The file must have yielded at least one day.
        const PlotRange month { data.days.front().dayNumber + 200, data.days.front().dayNumber + 230 };
        for (int i = 0; i < repeat; ++i) {
            // An empty range draws the whole record. Whole and month draws alternate within a
            // round, so a slow spell of the machine touches both lists alike.
            for (auto [range, times] : { std::pair { std::optional<PlotRange>(), &wholes },
                     std::pair { std::optional<PlotRange>(month), &months } }) {
                QPainter painter(&image);
                auto start = Clock::now();
                drawFieldPlot(painter, data, QRectF(0, 0, 1200, 700), range);
                // Ending the painter before the clock is read counts any drawing it still has
                // pending.
                painter.end();
                times->push_back(millisecondsSince(start));
            }
        }
        std::printf("%-8d %8zu %10.1f %12.1f %12.1f\n", years, data.days.size(), median(reads),
            median(wholes), median(months));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
