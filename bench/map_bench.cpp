// Times the map of fields and stations on a large case: reading 10,000 station headers, choosing
// the stations of 3,000 fields (the marks of the map), and drawing the map, whole and while panning,
// at the map window's first size. The station files (headers and a few days) are written into a
// temporary folder and removed at the end. Deterministic for a given seed.
//
//     sorrelby-bench-map [--stations N] [--fields N] [--repeat N] [--seed N]
#include "plots/field_map.h"
#include "run/field_map.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace sorrelby;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* usage
    = "Usage: sorrelby-bench-map [--stations N] [--fields N] [--repeat N] [--seed N]\n";

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int stationCount = 10000, fieldCount = 3000, repeat = 20;
    unsigned seed = 1990;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        int* target = argument == "--stations" ? &stationCount
            : argument == "--fields"           ? &fieldCount
            : argument == "--repeat"           ? &repeat
                                               : nullptr;
        if (argument == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
            continue;
        }
        if (!target || i + 1 >= argc || std::atoi(argv[i + 1]) <= 0) {
            std::fprintf(stderr, "sorrelby-bench-map: unknown option %s\n%s", argument.c_str(), usage);
            return 2;
        }
        *target = std::atoi(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // The stations over the continental United States, a fifth of them rain gauges; the fields
    // among them, so that most have stations in range.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> latitude(30, 48), westLongitude(80, 120);
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("sorrelby-bench-map-" + std::to_string(::getpid()));
    const std::string weather = (folder / "weather").string(), rainfall = (folder / "rainfall").string();
    std::filesystem::create_directories(weather);
    std::filesystem::create_directories(rainfall);
    for (int i = 0; i < stationCount; ++i) {
        const bool gauge = i % 5 == 4;
        char name[32];
        std::snprintf(name, sizeof name, "%c%05d.TXT", gauge ? 'G' : 'S', i);
        std::ofstream file((gauge ? rainfall : weather) + "/" + name, std::ios::binary);
        char header[96];
        std::snprintf(header, sizeof header, "%s Lat= %.4f Long= %.4f Elev= 250\r\n", name, latitude(random),
            westLongitude(random));
        file << header << "Month\tDay\tYear\tDOY\tPrecip\r\n\t\t\t\tmm\r\n1 1 2001 1 0.0\r\n";
    }
    std::vector<MapField> fields;
    for (int i = 0; i < fieldCount; ++i)
        fields.push_back({ "field " + std::to_string(i + 1), latitude(random), -westLongitude(random) });

    auto start = Clock::now();
    FieldMapStations stations(weather, rainfall, 50);
    const double reading = millisecondsSince(start);
    start = Clock::now();
    FieldMapScene scene = makeFieldMapScene(stations, fields, std::nullopt);
    const double choosing = millisecondsSince(start);
    std::filesystem::remove_all(folder);
    scene.selected = 0;
    scene.choice = stations.choose(fields[0].latitude, fields[0].longitude);

    // The map's part of the window at its first size; drawn on an image as the widget's raster
    // backing store is.
    const QSize size(760, 640);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    auto timeDraws = [&](MapProjection view, QPointF step) {
        std::vector<double> times;
        for (int i = 0; i < repeat; ++i) {
            start = Clock::now();
            QPainter painter(&image);
            drawFieldMap(painter, size, scene, view);
            painter.end();
            times.push_back(millisecondsSince(start));
            view = view.panned(step);
        }
        return median(times);
    };
    const MapProjection whole = MapProjection::fitting(scene.points(), size);
    const double fullDraw = timeDraws(whole, { 0, 0 });
    const double panStep = timeDraws(whole, { 12, 7 });
    const QPointF field = whole.project({ fields[0].latitude, fields[0].longitude });
    const MapProjection close = whole.zoomed(field, 8);
    const double closeDraw = timeDraws(close, { 12, 7 });

    std::printf(
        "map of %d stations (%zu with a readable header) and %d fields, %dx%d pixels, median of %d:\n",
        stationCount, scene.stations.size(), fieldCount, size.width(), size.height(), repeat);
    std::printf("  reading the station headers           %8.1f ms\n", reading);
    std::printf("  choosing the stations of every field  %8.1f ms\n", choosing);
    std::printf("  full draw, everything in view         %8.1f ms   (target under 200 ms)\n", fullDraw);
    std::printf("  pan step, everything in view          %8.1f ms\n", panStep);
    std::printf("  pan step, zoomed 8 times on a field   %8.1f ms\n", closeDraw);
    return fullDraw < 200 && panStep < 200 ? 0 : 1;
}
