// The station network validation: each station left out, against values worked by hand.
#include "run/validation.h"

#include "core/number_forms.h"
#include "engine/field/station_selection.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorrelby;

namespace {

/// A weather station on the meridian 100 W, days 1 January 2000 onwards: Tmax and Precip as
/// given per day, the other values fixed.
std::string weatherStation(const std::string& name, const std::string& latitude,
    const std::string& westLongitude, int firstDay, const std::vector<double>& tmax,
    const std::vector<std::string>& precip)
{
    std::vector<std::string> lines = {
        name + " Lat= " + latitude + " Long= " + westLongitude + " Elev= 300",
        "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH\tWndSpd\tSoil_T\tsolar\tPrecip\tETr",
        "\t\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm",
    };
    for (std::size_t i = 0; i < tmax.size(); ++i) {
        int day = firstDay + static_cast<int>(i);
        lines.push_back("1 " + std::to_string(day) + " 2000 " + std::to_string(day) + " "
            + fixedForm(tmax[i], 1) + " 2.0 50 3.0 5.0 10.0 " + precip[i] + " 2.0");
    }
    return crlf(lines);
}

/// A plain COOP gauge (rainfall in inches, second depth 0).
std::string rainGauge(
    const std::string& name, const std::string& latitude, const std::vector<std::string>& inches)
{
    std::vector<std::string> lines = { name + " Lat= " + latitude + " Long= 100.0 Elev= 300",
        "Month Day Year DOY Precip Snow", "in in" };
    for (std::size_t i = 0; i < inches.size(); ++i)
        lines.push_back(
            "1 " + std::to_string(i + 1) + " 2000 " + std::to_string(i + 1) + " " + inches[i] + " 0");
    return crlf(lines);
}

/// MAE, bias, RMSE and correlation of pairs worked out directly.
struct DirectStats {
    double mae = 0, bias = 0, rmse = 0, correlation = 0;
};
DirectStats direct(const std::vector<std::pair<double, double>>& pairs)
{
    DirectStats s;
    double n = static_cast<double>(pairs.size());
    double mx = 0, my = 0;
    for (auto [x, y] : pairs) {
        s.mae += std::fabs(y - x) / n;
        s.bias += (y - x) / n;
        s.rmse += (y - x) * (y - x) / n;
        mx += x / n;
        my += y / n;
    }
    s.rmse = std::sqrt(s.rmse);
    double sxy = 0, sxx = 0, syy = 0;
    for (auto [x, y] : pairs) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
        syy += (y - my) * (y - my);
    }
    s.correlation = sxy / std::sqrt(sxx * syy);
    return s;
}

void expectStats(const ErrorStats& stats, const std::vector<std::pair<double, double>>& pairs, double wetDry)
{
    DirectStats expected = direct(pairs);
    EXPECT_EQ(stats.count(), static_cast<std::int64_t>(pairs.size()));
    EXPECT_NEAR(stats.meanAbsoluteError(), expected.mae, 1e-9);
    EXPECT_NEAR(stats.bias(), expected.bias, 1e-9);
    EXPECT_NEAR(stats.rootMeanSquareError(), expected.rmse, 1e-9);
    EXPECT_NEAR(stats.correlation(), expected.correlation, 1e-9);
    EXPECT_NEAR(stats.wetDryAgreement(), wetDry, 1e-12);
}

const StationValidation& find(const ValidationReport& report, const std::string& name)
{
    for (const auto& station : report.stations)
        if (station.fileName == name)
            return station;
    throw std::runtime_error("no station " + name);
}

// A, B and C lie on one meridian 0.1 degree apart (6.917 miles), B south of A and C north, so
// left out, A is made from B and C weighted 1/2 each, and B (or C) from A and C (or B) weighted
// 4/5 and 1/5. D lies about 158 miles west. B begins a day late; C's rainfall of 999 on the
// fifth is no measurement, and counts as 0 where C feeds the others.
struct MeridianNetwork {
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    MeridianNetwork()
    {
        dir.write("weather/A.TXT",
            weatherStation("A", "40.1", "100.0", 1, { 11, 12, 13, 14, 15 }, { "0", "4", "0", "2", "0" }));
        dir.write("weather/B.TXT",
            weatherStation("B", "40.0", "100.0", 2, { 16, 17, 18, 19 }, { "10", "0", "0", "0.6" }));
        dir.write("weather/C.TXT",
            weatherStation("C", "40.2", "100.0", 1, { 21, 22, 23, 24, 25 }, { "0", "0", "1", "1", "999" }));
        dir.write("weather/D.TXT",
            weatherStation("D", "40.1", "103.0", 1, { 30, 30, 30, 30, 30 }, { "0", "0", "0", "0", "0" }));
    }
};

} // namespace

TEST(Validation, EachStationLeftOutAgreesWithTheValuesWorkedByHand)
{
    MeridianNetwork network;
    ValidationInputs inputs;
    inputs.weatherFolder = network.weather;
    ValidationReport report = validateStations(inputs);
    ASSERT_EQ(report.stations.size(), 4u);
    EXPECT_FALSE(report.cancelled);

    // A from B and C, days 2 to 5 (B's first day): Tmax (14+d + 20+d)/2 = 17+d against 10+d;
    // rainfall 5.0, 0.5, 0.5, 0.3 against 4, 0, 2, 0.
    const auto& a = find(report, "A.TXT");
    ASSERT_TRUE(a.validated) << a.reason;
    EXPECT_NEAR(a.nearestMiles, 0.1 / 57.2958 * 3963.1, 1e-6);
    EXPECT_EQ(a.stationsUsed, 2);
    EXPECT_EQ(a.columns[0].count(), 4);
    EXPECT_DOUBLE_EQ(a.columns[0].meanAbsoluteError(), 7);
    EXPECT_DOUBLE_EQ(a.columns[0].bias(), 7);
    EXPECT_DOUBLE_EQ(a.columns[0].rootMeanSquareError(), 7);
    EXPECT_NEAR(a.columns[0].correlation(), 1, 1e-12);
    expectStats(a.columns[precipitationColumn], { { 4, 5.0 }, { 0, 0.5 }, { 2, 0.5 }, { 0, 0.3 } }, 2.0 / 4);

    // B from A (4/5) and C (1/5), days 2 to 5 of its own: Tmax 12+d against 14+d; rainfall 3.2,
    // 0.2 (dry: not above 0.2), 1.8, 0.0 (C's 999 counts as 0) against 10, 0, 0, 0.6.
    const auto& b = find(report, "B.TXT");
    ASSERT_TRUE(b.validated) << b.reason;
    EXPECT_EQ(b.columns[0].count(), 4);
    EXPECT_DOUBLE_EQ(b.columns[0].bias(), -2);
    expectStats(
        b.columns[precipitationColumn], { { 10, 3.2 }, { 0, 0.2 }, { 0, 1.8 }, { 0.6, 0.0 } }, 2.0 / 4);

    // C from A (4/5) and B (1/5), days 2 to 5: Tmax 10.8+d against 20+d; its own 999 on the
    // fifth leaves that day out of the rainfall only: 5.2, 0.0, 1.6 against 0, 1, 1.
    const auto& c = find(report, "C.TXT");
    ASSERT_TRUE(c.validated) << c.reason;
    EXPECT_EQ(c.columns[0].count(), 4);
    EXPECT_NEAR(c.columns[0].bias(), -9.2, 1e-12);
    expectStats(c.columns[precipitationColumn], { { 0, 5.2 }, { 1, 0.0 }, { 1, 1.6 } }, 1.0 / 3);

    const auto& d = find(report, "D.TXT");
    EXPECT_FALSE(d.validated);
    EXPECT_EQ(d.reason, "no other station within 50 miles");

    // Summary: all three lie in the 0-10 mile band; the pairs are pooled.
    std::vector<ValidationSummaryRow> rows = report.summary();
    std::vector<ValidationSummaryRow> tmax;
    for (const auto& row : rows)
        if (row.column == 0)
            tmax.push_back(row);
    ASSERT_EQ(tmax.size(), 2u);
    EXPECT_EQ(tmax[0].band, -1);
    EXPECT_EQ(tmax[1].band, 0);
    for (const auto& row : tmax) {
        EXPECT_EQ(row.stations, 3);
        EXPECT_EQ(row.stats.count(), 12);
        EXPECT_NEAR(row.stats.bias(), (4 * 7 - 4 * 2 - 4 * 9.2) / 12, 1e-12);
        EXPECT_NEAR(row.stats.meanAbsoluteError(), (4 * 7 + 4 * 2 + 4 * 9.2) / 12, 1e-12);
        EXPECT_NEAR(row.stats.rootMeanSquareError(), std::sqrt((4 * 49 + 4 * 4 + 4 * 84.64) / 12), 1e-12);
    }
    for (const auto& row : rows)
        if (row.column == precipitationColumn && row.band == -1)
            expectStats(row.stats,
                { { 4, 5.0 }, { 0, 0.5 }, { 2, 0.5 }, { 0, 0.3 }, { 10, 3.2 }, { 0, 0.2 }, { 0, 1.8 },
                    { 0.6, 0.0 }, { 0, 5.2 }, { 1, 0.0 }, { 1, 1.6 } },
                (2.0 + 2 + 1) / 11);
}

TEST(Validation, ALimitThatLeavesOnlyTheNearestChangesTheStationsUsed)
{
    MeridianNetwork network;
    ValidationInputs inputs;
    inputs.weatherFolder = network.weather;
    inputs.maxDistance = 10; // A's neighbours only: B and C each from A alone, a one-station file
    ValidationReport report = validateStations(inputs);
    const auto& b = find(report, "B.TXT");
    ASSERT_TRUE(b.validated) << b.reason;
    EXPECT_EQ(b.stationsUsed, 1);
    // A's own day lines, days 2 to 5, against B's: Tmax 12..15 against 16..19.
    EXPECT_EQ(b.columns[0].count(), 4);
    EXPECT_DOUBLE_EQ(b.columns[0].bias(), -4);
    EXPECT_EQ(find(report, "A.TXT").stationsUsed, 2);
    EXPECT_EQ(find(report, "D.TXT").reason, "no other station within 10 miles");
}

TEST(Validation, EachRainGaugeLeftOutOfTheRainfallStep)
{
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    std::string rainfall = dir.makeFolder("rainfall");
    dir.write("weather/W.TXT", weatherStation("W", "40.0", "100.0", 1, { 10, 10, 10 }, { "2", "0", "10" }));
    dir.write("rainfall/G1.TXT", rainGauge("G1", "40.1", { "0.1", "0.01", "0.3" }));
    dir.write("rainfall/G2.TXT", rainGauge("G2", "40.2", { "0.1", "0.0", "0.4" }));
    ValidationInputs inputs;
    inputs.weatherFolder = weather;
    inputs.rainfallFolder = rainfall;
    ValidationReport report = validateStations(inputs);
    ASSERT_EQ(report.stations.size(), 3u);

    EXPECT_FALSE(find(report, "W.TXT").validated);
    // G1 from W and G2, both 6.9 miles away, 1/2 each: 2.27, 0, 10.08 written as 2.3, 0.0, 10.1,
    // against 2.54, 0.254, 7.62 mm as a field file writes them: 2.5, 0.3, 7.6.
    const auto& g1 = find(report, "G1.TXT");
    ASSERT_TRUE(g1.validated) << g1.reason;
    EXPECT_EQ(g1.network, ValidationNetwork::rainfall);
    EXPECT_EQ(g1.stationsUsed, 2);
    EXPECT_EQ(g1.columns[0].count(), 0);
    expectStats(g1.columns[precipitationColumn], { { 2.5, 2.3 }, { 0.3, 0.0 }, { 7.6, 10.1 } }, 2.0 / 3);
    // G2 from G1 (4/5) and W (1/5): 2.432, 0.2032, 8.096 written as 2.4, 0.2, 8.1.
    const auto& g2 = find(report, "G2.TXT");
    ASSERT_TRUE(g2.validated) << g2.reason;
    EXPECT_NEAR(g2.nearestMiles, 0.1 / 57.2958 * 3963.1, 1e-6);
    expectStats(g2.columns[precipitationColumn], { { 2.5, 2.4 }, { 0, 0.2 }, { 10.2, 8.1 } }, 1.0);
}

TEST(Validation, CancelKeepsTheStationsDone)
{
    MeridianNetwork network;
    ValidationInputs inputs;
    inputs.weatherFolder = network.weather;
    std::vector<std::string> asked;
    ValidationReport report = validateStations(inputs, [&](int done, int total, const std::string& station) {
        EXPECT_EQ(total, 4);
        EXPECT_EQ(done, static_cast<int>(asked.size()));
        asked.push_back(station);
        return done < 2;
    });
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(asked, (std::vector<std::string> { "A.TXT", "B.TXT", "C.TXT" }));
    EXPECT_EQ(report.stations.size(), 2u);
}

TEST(Validation, CsvFilesHoldARowPerStationAndColumnAndPerBand)
{
    MeridianNetwork network;
    ValidationInputs inputs;
    inputs.weatherFolder = network.weather;
    ValidationReport report = validateStations(inputs);
    std::string out = network.dir.makeFolder("out");
    writeValidationCsv(report, out);

    std::string stations = network.dir.read("out/validation-stations.csv");
    EXPECT_EQ(stations.substr(0, stations.find('\n') + 1),
        "network,station,latitude,longitude,validated,nearest_miles,stations_used,column,days,"
        "mae,bias,rmse,correlation,wet_dry_agreement,note\r\n");
    EXPECT_NE(stations.find("weather,A.TXT,40.1,-100,yes,6.9,2,Tmax,4,7.000,7.000,7.000,1.0000,,\r\n"),
        std::string::npos);
    EXPECT_NE(stations.find("weather,A.TXT,40.1,-100,yes,6.9,2,Precip,4,0.825,0.075,"), std::string::npos);
    EXPECT_NE(stations.find("weather,D.TXT,40.1,-103,no,,,,,,,,,,no other station within 50 miles\r\n"),
        std::string::npos);

    std::string summary = network.dir.read("out/validation-summary.csv");
    EXPECT_EQ(summary.substr(0, summary.find('\n') + 1),
        "network,column,distance_band,stations,days,mae,bias,rmse,correlation,wet_dry_agreement\r\n");
    EXPECT_NE(summary.find("weather,Tmax,all,3,12,6.067,-1.400,"), std::string::npos);
    EXPECT_NE(summary.find("weather,Tmax,0-10,3,12,"), std::string::npos);
    EXPECT_EQ(summary.find("10-25"), std::string::npos);
}

TEST(Validation, DistanceBandsAreClosedBelow)
{
    struct BandCase {
        double miles;
        int band;
    };
    for (auto [miles, band] : { BandCase { 0.001, 0 }, { 9.99, 0 }, { 10, 1 }, { 24.9, 1 }, { 25, 2 },
             { 49.9, 2 }, { 50, 3 }, { 80, 3 } })
        EXPECT_EQ(distanceBand(miles), band) << miles;
}

TEST(Validation, AnUnlistableFolderIsAnErrorNamingIt)
{
    ValidationInputs inputs;
    inputs.weatherFolder = "/nonexistent/weather";
    try {
        validateStations(inputs);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/weather"), std::string::npos) << error.what();
    }
}

TEST(Validation, AGaugeWithoutAnotherInRangeGetsTheWeatherStationsRainfall)
{
    // As a run with the rainfall option keeps the weather stations' rainfall where no gauge is in
    // range, the gauge is compared with that: W's own day lines, 2, 0 and 10 mm.
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    std::string rainfall = dir.makeFolder("rainfall");
    dir.write("weather/W.TXT", weatherStation("W", "40.0", "100.0", 1, { 10, 10, 10 }, { "2", "0", "10" }));
    dir.write("rainfall/G.TXT", rainGauge("G", "40.1", { "0.1", "0.01", "0.3" }));
    ValidationInputs inputs;
    inputs.weatherFolder = weather;
    inputs.rainfallFolder = rainfall;
    ValidationReport report = validateStations(inputs);
    const auto& g = find(report, "G.TXT");
    ASSERT_TRUE(g.validated) << g.reason;
    EXPECT_EQ(g.reason, "weather stations' rainfall: no other rain gauge within 50 miles");
    EXPECT_EQ(g.stationsUsed, 1);
    expectStats(g.columns[precipitationColumn], { { 2.5, 2 }, { 0.3, 0 }, { 7.6, 10 } }, 2.0 / 3);
}

TEST(Validation, AStationIsComparedAsTheFieldFileWritesItsValues)
{
    // Four stations with one record: each left out gets its own values back, written with the
    // field file's decimals, so no column shows an error (the 2-decimal values would show 0.27 in RH).
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    const char* places[][2]
        = { { "40.0", "100.0" }, { "40.1", "100.0" }, { "40.0", "100.1" }, { "40.1", "100.1" } };
    for (int i = 0; i < 4; ++i) {
        std::string name(1, static_cast<char>('A' + i));
        std::vector<std::string> lines
            = { name + " Lat= " + places[i][0] + " Long= " + places[i][1] + " Elev= 300", "labels", "units" };
        for (int day = 1; day <= 3; ++day)
            lines.push_back("1 " + std::to_string(day) + " 2000 " + std::to_string(day)
                + " 10.27 2.33 50.27 3.06 5.1234 10.5678 1.27 2.04");
        dir.write("weather/" + name + ".TXT", crlf(lines));
    }
    ValidationInputs inputs;
    inputs.weatherFolder = weather;
    ValidationReport report = validateStations(inputs);
    ASSERT_EQ(report.stations.size(), 4u);
    for (const auto& station : report.stations) {
        SCOPED_TRACE(station.fileName);
        ASSERT_TRUE(station.validated) << station.reason;
        for (int c = 0; c < validationColumnCount; ++c) {
            SCOPED_TRACE(validationColumnNames[c]);
            EXPECT_EQ(station.columns[c].count(), 3);
            EXPECT_NEAR(station.columns[c].meanAbsoluteError(), 0, 1e-9);
        }
    }
}

TEST(Validation, AColumnTheHeldOutStationMarksEstimatedIsLeftOutOfItsScores)
{
    // A and B, 6.9 miles apart, each made from the other alone. A's import estimated its RH and
    // wind (a constant 2 m/s, which scored against itself would read as perfect), both estimated
    // Soil_T; A's rainfall of 1/2 is missing (999.0), so neither side compares that day.
    TempDir dir;
    std::string weather = dir.makeFolder("weather");
    auto station = [&](const std::string& name, const std::string& latitude, const std::string& labels,
                       const std::string& wind, const char* secondRain) {
        std::vector<std::string> lines
            = { name + " Lat= " + latitude + " Long= 100.0 Elev= 300", labels, "units" };
        for (int day = 1; day <= 5; ++day)
            lines.push_back("1 " + std::to_string(day) + " 2000 " + std::to_string(day) + " 10.0 2.0 50.0 "
                + wind + " 5.0 10.0 " + (day == 2 ? secondRain : "1.0") + " 2.0");
        dir.write("weather/" + name + ".TXT", crlf(lines));
    };
    station("A", "40.0", "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH*\tWndSpd*\tSoil_T*\tsolar\tPrecip\tETr",
        "2.0", "999.0");
    station("B", "40.1", "Month Day Year DOY Tmax Tmin RH WndSpd Soil_T* solar Precip ETr", "3.0", "4.0");
    ValidationInputs inputs;
    inputs.weatherFolder = weather;
    ValidationReport report = validateStations(inputs);

    const auto& a = find(report, "A.TXT");
    const auto& b = find(report, "B.TXT");
    ASSERT_TRUE(a.validated && b.validated);
    EXPECT_TRUE(a.estimated[windValue] && a.estimated[rhValue] && a.estimated[soilTemperatureValue]);
    EXPECT_FALSE(a.estimated[tmaxValue] || a.estimated[precipitationValue]);
    EXPECT_EQ(a.columns[windValue].count(), 0);
    EXPECT_EQ(a.columns[tmaxValue].count(), 5);
    // B's own wind is measured: scored against what A gives it.
    EXPECT_EQ(b.columns[windValue].count(), 5);
    EXPECT_NEAR(b.columns[windValue].meanAbsoluteError(), 1, 1e-12);
    EXPECT_EQ(a.columns[precipitationColumn].count(), 4);
    EXPECT_EQ(b.columns[precipitationColumn].count(), 4);
    EXPECT_NEAR(b.columns[precipitationColumn].meanAbsoluteError(), 0, 1e-12);

    const std::string table = summaryTable(report);
    EXPECT_NE(
        table.find("\n weather  WndSpd    all        1        5     1.00    -1.00     1.00       -          "
                   "(estimated at 1 station, left out)\n"),
        std::string::npos)
        << table;
    EXPECT_NE(table.find("\n weather  Soil_T    all        0        0  estimated at 2 stations, left out\n"),
        std::string::npos)
        << table;
    EXPECT_NE(table.find("\n weather    Tmax    all        2       10     0.00"), std::string::npos) << table;

    writeValidationCsv(report, weather + "../");
    const std::string rows = dir.read("validation-stations.csv");
    EXPECT_NE(
        rows.find(
            "weather,A.TXT,40,-100,yes,6.9,1,WndSpd,0,,,,,,estimated in the station file: left out\r\n"),
        std::string::npos)
        << rows;
}
