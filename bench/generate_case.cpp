// Writes the large benchmark case: station files of a primary network and of COOP rain gauges spread
// over a box of about 400 by 400 miles, years of daily records each, and a CSV list of fields in the
// box. Deterministic for a given seed.
//
//   sorrelby-bench-generate DIR [--stations N] [--gauges N] [--years N] [--fields N] [--seed N]

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// The box: 37.0 to 42.8 N is about 400 miles; 96.0 to 103.5 W about 400 miles at 40 N.
constexpr double south = 37.0, north = 42.8, east = 96.0, west = 103.5;
// Records start on 1 January of this year, itself a leap year, so even a one-year case contains a
// 29 February.
constexpr int firstYear = 2000;

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month counts from 1 to 12; anything else would index outside the table.
int daysIn(int month, int year)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

/// Appends value with `decimals` decimals, "." as mark whatever the locale.
void put(std::string& out, double value, int decimals)
{
    char text[32];
    // to_chars writes no terminating zero, so the text is appended by its range, up to result.ptr.
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    out.append(text, result.ptr);
}

void put(std::string& out, int value)
{
    char text[16];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

/// Space-padded to width, as the station files line their columns up.
void padded(std::string& out, const std::string& text, std::size_t width)
{
    // Longer text is appended whole, never cut, which pushes the rest of its line to the right.
    if (text.size() < width)
        out.append(width - text.size(), ' ');
    out += text;
}

// Gives the number as a string of its own, because padded() must know the length before it can
// write the spaces.
std::string number(double value, int decimals)
{
    std::string s;
    put(s, value, decimals);
    return s;
}

void writeFile(const fs::path& path, const std::string& content)
{
    // Binary mode keeps the "\r\n" of the content as it is; text mode on Windows would turn it
    // into "\r\r\n". An existing file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed open also shows here, since it leaves the stream in a failed state and the write
    // does nothing. main() catches the exception.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

struct Options {
    fs::path folder;
    int stations = 300;
    int gauges = 300;
    int years = 20;
    int fields = 1000;
    unsigned seed = 1990;
};

// All draws come from the one generator that main() passes on, so adding, removing or reordering a
// draw here changes this station's later values and every station, gauge and field after it.
void writeWeatherStation(
    const fs::path& path, int index, double latitude, double longitude, int years, std::mt19937_64& random)
{
    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> unit(0, 1);
    std::string out;
    // A day's line takes 76 bytes: 18 for the date columns, 8 values of 7, and the line end.
    // Reserving 80 for each of 366 days a year avoids regrowing the string.
    out.reserve(static_cast<std::size_t>(years) * 366 * 80 + 256);
    // The longitude arrives negative for west and is negated, so the header shows a positive
    // number. Elevations run from 300 to 999.
    out += "BENCH STATION " + std::to_string(index) + "  Latitude = " + number(latitude, 4) + "  Longitude = "
        + number(-longitude, 4) + "  Elevation = " + std::to_string(300 + index % 700) + "\r\n";
    out += "Month Day Year DOY   Tmax   Tmin     RH WndSpd Soil_T  solar Precip    ETr\r\n";
    out += "                       oC     oC      %    m/s     oC  MJ/m2     mm     mm\r\n";
    // Some stations start a few days late, so fields align on a later common first day.
    int skip = index % 5 == 0 ? static_cast<int>(unit(random) * 20) : 0;
    for (int year = firstYear; year < firstYear + years; ++year) {
        int doy = 0;
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= daysIn(month, year); ++day) {
                // Counted before the skip, so a station that leaves out 3 days starts on 4 January
                // with day of year 4.
                ++doy;
                if (skip > 0) {
                    --skip;
                    continue;
                }
                // A yearly sine wave that is 0 on day 105 and peaks a quarter of a year later,
                // near day 196. Before noise, the maximum temperature thus swings from 3 in
                // mid-January to 29 in mid-July.
                double season = std::sin(2 * M_PI * (doy - 105) / 365.25);
                double tmax = 16 + 13 * season + 3 * noise(random);
                // The absolute value keeps the minimum at least 9 degrees below the maximum,
                // whatever the noise.
                double tmin = tmax - 9 - 2 * std::abs(noise(random));
                double rh = std::clamp(65 - 12 * season + 10 * noise(random), 10.0, 100.0);
                double wind = std::max(0.2, 3.5 + 1.2 * noise(random));
                double soil = 14 + 11 * season + noise(random);
                double solar = std::max(0.5, 17 + 9 * season + 3 * noise(random));
                // About 70 % of days are dry. The others get an exponential amount with a mean of
                // 6 mm: a draw of 0.5 gives 4.16. Since unit() stays below 1, the logarithm never
                // gets 0.
                double precip = unit(random) < 0.7 ? 0.0 : -6 * std::log(1 - unit(random));
                // Strikes about one day in a thousand, so some 7 days in 20 years of records.
                if (unit(random) < 0.001)
                    precip = 999.0; // a missing value, as real files mark it
                double etr = std::max(0.0, 3.5 + 2.5 * season + 0.8 * noise(random));

                std::string line;
                padded(line, std::to_string(month), 5);
                padded(line, std::to_string(day), 4);
                line += ' ';
                put(line, year);
                padded(line, std::to_string(doy), 4);
                padded(line, number(tmax, 1), 7);
                padded(line, number(tmin, 1), 7);
                padded(line, number(rh, 1), 7);
                padded(line, number(wind, 1), 7);
                padded(line, number(soil, 1), 7);
                padded(line, number(solar, 2), 7);
                padded(line, number(precip, 2), 7);
                padded(line, number(etr, 2), 7);
                line += "\r\n";
                out += line;
            }
    }
    writeFile(path, out);
}

void writeRainGauge(
    const fs::path& path, int index, double latitude, double longitude, int years, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> unit(0, 1);
    // Gauges with an even number also carry two temperatures. The heading, the units and the daily
    // rows all follow this flag and must keep the same columns.
    bool fourValues = index % 2 == 0;
    std::string out;
    out.reserve(static_cast<std::size_t>(years) * 366 * 40 + 256);
    out += "BENCH GAUGE " + std::to_string(index) + "  COOP-style rain gauge  Latitude = "
        + number(latitude, 4) + "  Longitude = " + number(-longitude, 4) + "\r\n";
    out += fourValues ? "Month\tDay\tYear\tDOY\tT-High\tT-Low\tPrecip\tSnow\r\n"
                      : "Month\tDay\tYear\tDOY\tPrecip\tSnow\r\n";
    out += fourValues ? "\t\t\t\tF\tF\tin\tin\r\n" : "\t\t\t\tin\tin\r\n";
    for (int year = firstYear; year < firstYear + years; ++year) {
        int doy = 0;
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= daysIn(month, year); ++day) {
                ++doy;
                // The same rain pattern as at the weather stations, but in inches: a mean of 0.25
                // on wet days, close to their 6 mm.
                double precip = unit(random) < 0.7 ? 0.0 : -0.25 * std::log(1 - unit(random));
                // Snow falls only from December to March, on about one day in ten, up to 3 inches.
                // The number of draws varies with the month and the outcome, yet stays repeatable
                // for a given seed.
                double snow = month <= 3 || month == 12 ? (unit(random) < 0.1 ? unit(random) * 3 : 0.0) : 0.0;
                std::string line;
                put(line, month);
                line += '\t';
                put(line, day);
                line += '\t';
                put(line, year);
                line += '\t';
                put(line, doy);
                line += '\t';
                if (fourValues) {
                    // The cast drops the decimals, giving highs of 60 to 84 and lows of 35 to 54,
                    // so a high is always above its low.
                    put(line, static_cast<int>(60 + 25 * unit(random)));
                    line += '\t';
                    put(line, static_cast<int>(35 + 20 * unit(random)));
                    line += '\t';
                }
                put(line, precip, 2);
                line += '\t';
                put(line, snow, 2);
                line += "\r\n";
                out += line;
            }
    }
    writeFile(path, out);
}

} // namespace

int main(int argc, char** argv)
{
    const char* usage
        = "usage: sorrelby-bench-generate DIR [--stations N] [--gauges N] [--years N] [--fields N] "
          "[--seed N]\n";
    Options o;
    // Every argument is looked at before anything is made, so that "--help" never becomes a folder.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::cout << usage << "Writes a benchmark case into DIR: weather/, rainfall/ and fields.csv.\n";
            return 0;
        }
    if (argc < 2 || argv[1][0] == '-') {
        if (argc >= 2)
            std::cerr << "sorrelby-bench-generate: the first argument must be the folder, not " << argv[1]
                      << '\n';
        std::cerr << usage;
        return 2;
    }
    o.folder = argv[1];
    // Options come in pairs of name and value, hence the step of two. A repeated option overrides
    // the earlier one.
    for (int i = 2; i < argc; i += 2) {
        std::string option = argv[i];
        if (option != "--stations" && option != "--gauges" && option != "--years" && option != "--fields"
            && option != "--seed") {
            std::cerr << "sorrelby-bench-generate: unknown option " << option << '\n' << usage;
            return 2;
        }
        char* end = nullptr;
        long value = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
        // The order matters: without a value, end is still null and argv[i + 1] must not be read
        // as text, so the first test has to come first. The empty string needs its own test
        // because strtol would return 0 with nothing left over. A number too large for long comes
        // back as the largest long and fails the upper limit.
        if (i + 1 >= argc || *argv[i + 1] == '\0' || *end != '\0' || value < 0 || value > 1000000) {
            std::cerr << "sorrelby-bench-generate: " << option << " needs a whole number from 0 to 1000000\n";
            return 2;
        }
        int number = static_cast<int>(value);
        if (option == "--stations")
            o.stations = number;
        else if (option == "--gauges")
            o.gauges = number;
        else if (option == "--years")
            o.years = number;
        else if (option == "--fields")
            o.fields = number;
        else
            o.seed = static_cast<unsigned>(number);
    }
    try {
        fs::create_directories(o.folder / "weather");
        fs::create_directories(o.folder / "rainfall");
        // One generator serves the whole case in a fixed order: stations, gauges, fields. Changing
        // the number of stations or years therefore also moves the gauges and fields, even with
        // the same seed. The standard leaves the distributions' algorithms open, so another
        // standard library may give other values.
        std::mt19937_64 random(o.seed);
        // West longitudes are negative here, so the range runs from -103.5 to -96, lower bound
        // first as the distribution requires.
        std::uniform_real_distribution<double> latitudes(south, north), longitudes(-west, -east);
        for (int i = 1; i <= o.stations; ++i) {
            char name[32];
            // Four digits at least, so names sort in number order up to 9999; the largest count
            // allowed, 1000000, still fits the buffer.
            std::snprintf(name, sizeof name, "S%04d.TXT", i);
            double latitude = latitudes(random), longitude = longitudes(random);
            writeWeatherStation(o.folder / "weather" / name, i, latitude, longitude, o.years, random);
        }
        for (int i = 1; i <= o.gauges; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "R%04d.TXT", i);
            double latitude = latitudes(random), longitude = longitudes(random);
            writeRainGauge(o.folder / "rainfall" / name, i, latitude, longitude, o.years, random);
        }
        // Fields keep clear of the edges, so most have three stations within 50 miles.
        std::uniform_real_distribution<double> fieldLatitudes(south + 0.5, north - 0.5),
            fieldLongitudes(-west + 0.6, -east - 0.6);
        std::string csv = "name,latitude,longitude\r\n";
        for (int i = 1; i <= o.fields; ++i) {
            csv += "Field " + std::to_string(i) + ",";
            // Latitude must be drawn before longitude, in the column order of the heading. Unlike
            // in the station headers, the longitude keeps its minus sign, from -102.9 to -96.6.
            put(csv, fieldLatitudes(random), 4);
            csv += ',';
            put(csv, fieldLongitudes(random), 4);
            csv += "\r\n";
        }
        writeFile(o.folder / "fields.csv", csv);
    } catch (const std::exception& error) {
        // A folder that can't be made or a file that can't be written ends here with status 1;
        // wrong arguments return 2 before anything is created.
        std::cerr << "sorrelby-bench-generate: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
