// The leave-one-out validation: the held-out stations, the field steps and the sums.
#include "run/validation.h"

#include "core/dates.h"
#include "core/errors.h"
#include "core/folder_form.h"
#include "core/number_forms.h"
#include "engine/field/day_table.h"
#include "engine/field/field_work.h"
#include "engine/field/process_field.h"
#include "engine/field/rainfall.h"
#include "engine/field/run_context.h"
#include "engine/field/station_selection.h"
#include "engine/files/csv_field.h"
#include "engine/files/output_file.h"
#include "engine/files/work_folder.h"
#include "engine/parallel/day_lines.h"
#include "engine/stations/estimated_columns.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>

namespace sorrelby {

namespace {

namespace fs = std::filesystem;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/// One day of a file: its day number and the values compared.
struct DayValues {
    std::int32_t day = 0;
    double values[validationColumnCount] = {};
    bool has[validationColumnCount] = {};
};

/// Day lines read in turn, ahead on the run's helper thread when there is one; a line that
/// cannot be read ends the file quietly, as in the engine's day loops.
class DayStream {
public:
    using Convert = std::function<void(const DayNumbers&, DayValues&)>;
    DayStream(const std::string& path, int wholeCount, int realCount, Convert toValues, RunHelper* helper,
        bool whenIdle = false)
        : m_reader(path)
        , m_convert(std::move(toValues))
    {
        for (int i = 0; i < 3; ++i)
            m_reader.skipLine();
        m_ended = m_reader.seekEof();
        if (!m_ended)
            m_days = std::make_unique<DayLineReader>(m_reader, wholeCount, realCount, helper, whenIdle);
    }

    /// The next day, or false at the end.
    bool next(DayValues& out)
    {
        if (m_ended)
            return false;
        try {
            const DayNumbers& numbers = m_days->next();
            StationDate date { numbers.wholes[0], numbers.wholes[1], numbers.wholes[2] };
            if (!isCalendarDate(date.year, date.month, date.day)) {
                m_ended = true;
                return false;
            }
            out.day = dayNumber(date.year, date.month, date.day);
            m_convert(numbers, out);
            m_ended = m_days->endsAfter();
            return true;
        } catch (const InvalidNumberError&) {
            m_ended = true;
            return false;
        }
    }

private:
    StationReader m_reader;
    Convert m_convert;
    std::unique_ptr<DayLineReader> m_days; // before the reader goes
    bool m_ended = false;
};

/// Keeps an even spread of at most 2 * limit pairs: when full, every other one goes and the
/// stride doubles.
class SampleKeeper {
public:
    SampleKeeper(std::vector<std::pair<float, float>>& samples, std::size_t limit)
        : m_samples(samples)
        , m_limit(limit)
    {
    }
    void add(double observed, double interpolated)
    {
        if (m_limit == 0 || m_countdown-- > 0)
            return;
        m_countdown = m_stride - 1;
        m_samples.emplace_back(static_cast<float>(observed), static_cast<float>(interpolated));
        if (m_samples.size() >= 2 * m_limit) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < m_samples.size(); i += 2)
                m_samples[kept++] = m_samples[i];
            m_samples.resize(kept);
            m_stride *= 2; // the next pair due falls on the doubled stride too
        }
    }

private:
    std::vector<std::pair<float, float>>& m_samples;
    std::size_t m_limit;
    std::size_t m_countdown = 0;
    std::size_t m_stride = 1;
};

/// Pairs the days of both files by date (each file in ascending order; a day out of order
/// finds no partner) and adds the values both hold; returns the days paired.
std::int64_t compareByDate(
    DayStream& observed, DayStream& interpolated, StationValidation& result, std::size_t samples)
{
    std::vector<SampleKeeper> keepers;
    for (int c = 0; c < validationColumnCount; ++c)
        keepers.emplace_back(result.samples[c], samples / 2);
    DayValues a, b;
    std::int64_t paired = 0;
    bool haveA = observed.next(a);
    bool haveB = interpolated.next(b);
    while (haveA && haveB) {
        if (a.day < b.day) {
            haveA = observed.next(a);
        } else if (b.day < a.day) {
            haveB = interpolated.next(b);
        } else {
            ++paired;
            for (int c = 0; c < validationColumnCount; ++c)
                if (a.has[c] && b.has[c]) {
                    result.columns[c].add(a.values[c], b.values[c]);
                    keepers[c].add(a.values[c], b.values[c]);
                }
            haveA = observed.next(a);
            haveB = interpolated.next(b);
        }
    }
    return paired;
}

/// The interpolated file as a run writes it: a one-station file keeps the station's fourth
/// whole number, and the station's missing rainfall, which is no value to compare. Only the columns
/// in wanted are compared.
std::unique_ptr<DayStream> interpolatedDays(
    const FieldWork& work, std::array<bool, validationColumnCount> wanted)
{
    return std::make_unique<DayStream>(
        work.fieldTxtFile, work.usedCount == 1 ? 4 : 3, dayValueCount,
        [wanted](const DayNumbers& numbers, DayValues& out) {
            for (int c = 0; c < validationColumnCount; ++c) {
                out.values[c] = numbers.reals[c];
                out.has[c] = wanted[c];
            }
            out.has[precipitationColumn]
                = out.has[precipitationColumn] && !(numbers.reals[precipitationColumn] > rainfallBound);
        },
        work.helper(), true); // read here while the helper reads the station's own file
}

/// A station's value as the field file writes it, so that a field at the station's place that
/// holds the station's own values shows no error from the decimals a station file may carry.
double asWritten(double value, int column)
{
    double written = value;
    parseReal(fixedForm(value, dayValues[column].decimals), written);
    return written;
}

/// A weather station's own record; a rainfall above the bound is a missing day, not a measurement.
std::unique_ptr<DayStream> observedWeatherDays(const std::string& path, RunHelper* helper)
{
    return std::make_unique<DayStream>(
        path, 4, 8,
        [](const DayNumbers& numbers, DayValues& out) {
            for (int c = 0; c < validationColumnCount; ++c) {
                out.values[c] = asWritten(numbers.reals[c], c);
                out.has[c] = true;
            }
            out.has[precipitationColumn] = !(numbers.reals[precipitationColumn] > rainfallBound);
        },
        helper);
}

/// A rain gauge's own record in millimetres, by the kind of its file (2: four values, 3: two).
std::unique_ptr<DayStream> observedRainfallDays(const std::string& path, int kind, RunHelper* helper)
{
    int count = kind == 2 ? 4 : 2;
    return std::make_unique<DayStream>(
        path, 4, count,
        [count](const DayNumbers& numbers, DayValues& out) {
            double rainfall = millimetresPerInch * numbers.reals[count - 2]
                + millimetresPerInch * numbers.reals[count - 1] / 10;
            out.values[precipitationColumn] = asWritten(rainfall, precipitationColumn);
            out.has[precipitationColumn] = !(rainfall > rainfallBound);
        },
        helper);
}

/// Header positions of a folder's stations, read once; none where a header cannot be read.
std::vector<std::optional<StationPosition>> readPositions(
    const std::string& folder, const std::vector<std::string>& files, LongitudeSearch search)
{
    std::vector<std::optional<StationPosition>> positions;
    positions.reserve(files.size());
    for (const auto& name : files)
        positions.push_back(readStationPosition(folder + name, search));
    return positions;
}

/// The file list and its header cache without entry left.
void leaveOut(const std::vector<std::string>& files,
    const std::vector<std::optional<StationPosition>>& positions, std::size_t left,
    std::vector<std::string>& outFiles, StationHeaderCache& outCache)
{
    outFiles.clear();
    outCache.entries.clear();
    for (std::size_t i = 0; i < files.size(); ++i)
        if (i != left) {
            outFiles.push_back(files[i]);
            outCache.entries.emplace_back(positions[i]);
        }
}

std::string milesText(double miles) { return generalForm(miles); }

/// Runs the engine for the field in work and compares its file with the observed days;
/// the reason is set instead when no file could be made.
void validateOne(const runContext& context, FieldWork& work, StationValidation& result,
    const std::function<std::unique_ptr<DayStream>(RunHelper*)>& observed,
    std::array<bool, validationColumnCount> wanted, std::size_t samples)
{
    // The field's file is validation.txt in the work folder.
    work.startField("validation", result.latitude, result.longitude);
    try {
        processField(context, work);
    } catch (const NoCommonDayError& error) {
        result.reason = "the stations within " + milesText(context.maxDistance)
            + " miles have no day in common (" + error.what() + ")";
        return;
    } catch (const SorrelbyError& error) {
        result.reason = error.what();
        return;
    }
    if (work.nearCount == 0) {
        result.reason = std::string(result.network == ValidationNetwork::weather ? "no other" : "no weather")
            + " station within " + milesText(context.maxDistance) + " miles";
        return;
    }
    if (result.network == ValidationNetwork::rainfall && !work.coopStations.empty()) {
        result.nearestMiles = work.mixStations.front().distance;
        result.stationsUsed = static_cast<int>(std::min<std::size_t>(work.mixStations.size(), 3));
    } else {
        // Without another gauge in range a run keeps the weather stations' rainfall: that is
        // what the field gets there.
        if (result.network == ValidationNetwork::rainfall)
            result.reason = "weather stations' rainfall: no other rain gauge within "
                + milesText(context.maxDistance) + " miles";
        result.nearestMiles = work.nearStations.front().distance;
        result.stationsUsed = work.usedCount;
    }
    try {
        auto own = observed(work.helper());
        auto made = interpolatedDays(work, wanted);
        if (compareByDate(*own, *made, result, samples) == 0) {
            result.reason = "no day in common with the other stations within "
                + milesText(context.maxDistance) + " miles";
            return;
        }
    } catch (const SorrelbyError& error) {
        result.reason = error.what();
        return;
    }
    result.validated = true;
}

/// One network of stations, each left out in turn of the run's list of its folder.
struct LeftOutNetwork {
    ValidationNetwork network;
    const std::string& folder;
    const std::vector<std::string>& files;
    const std::vector<std::optional<StationPosition>>& positions;
    std::array<bool, validationColumnCount> wanted;
    /// The station's own record, by its index in files.
    std::function<std::unique_ptr<DayStream>(std::size_t, RunHelper*)> observed;
};

/// The network's columns less those the station's own file marks as estimated, noted in result.
std::array<bool, validationColumnCount> scoredColumns(
    const LeftOutNetwork& network, std::size_t i, StationValidation& result)
{
    std::array<bool, validationColumnCount> wanted = network.wanted;
    try {
        StationReader reader(network.folder + network.files[i]);
        const EstimatedColumns marks = readEstimatedColumns(reader);
        for (int c = 0; c < validationColumnCount; ++c) {
            result.estimated[c] = wanted[c] && isEstimated(marks, c);
            wanted[c] = wanted[c] && !result.estimated[c];
        }
    } catch (const SorrelbyError&) {
        // A file that cannot be read is met, and said, by the validation itself.
    }
    return wanted;
}

/// The leave-one-out loop over one network: the run's list of that network (runFiles, runHeaders
/// of context) lacks the station at work. Returns false when progress stopped it.
bool validateNetwork(runContext& context, std::vector<std::string>& runFiles, StationHeaderCache& runHeaders,
    FieldWork& work, const LeftOutNetwork& network, std::size_t samples,
    const std::function<bool(const std::string&)>& carryOn, std::vector<StationValidation>& stations)
{
    for (std::size_t i = 0; i < network.files.size(); ++i) {
        if (!carryOn(network.files[i]))
            return false;
        StationValidation result;
        result.network = network.network;
        result.fileName = network.files[i];
        if (!network.positions[i]) {
            result.reason = "no position on line 1 of " + quote(network.folder + network.files[i]);
        } else {
            result.latitude = network.positions[i]->latitude;
            result.longitude = network.positions[i]->longitude;
            leaveOut(network.files, network.positions, i, runFiles, runHeaders);
            validateOne(
                context, work, result, [&](RunHelper* helper) { return network.observed(i, helper); },
                scoredColumns(network, i, result), samples);
        }
        stations.push_back(std::move(result));
    }
    return true;
}

void appendStat(std::string& line, double value, int decimals)
{
    line += ',';
    if (!std::isnan(value))
        line += fixedForm(value, decimals);
}

void appendStats(std::string& line, const ErrorStats& stats, int column)
{
    line += ',';
    line += std::to_string(stats.count());
    appendStat(line, stats.meanAbsoluteError(), 3);
    appendStat(line, stats.bias(), 3);
    appendStat(line, stats.rootMeanSquareError(), 3);
    appendStat(line, stats.correlation(), 4);
    appendStat(line, column == precipitationColumn ? stats.wetDryAgreement() : nan, 4);
}

/// A folder's station files and their header positions, read once.
struct StationList {
    std::string folder; ///< ends with "/"
    std::vector<std::string> files;
    std::vector<std::optional<StationPosition>> positions;
};

StationList readStationList(const std::string& folderText, LongitudeSearch search)
{
    StationList list;
    list.folder = withTrailingSeparator(folderText);
    list.files = listStationFiles(list.folder);
    list.positions = readPositions(list.folder, list.files, search);
    return list;
}

/// The weather stations, each compared on every column with its own record.
LeftOutNetwork weatherNetwork(const StationList& weather)
{
    std::array<bool, validationColumnCount> allColumns;
    allColumns.fill(true);
    return { ValidationNetwork::weather, weather.folder, weather.files, weather.positions, allColumns,
        [&weather](std::size_t i, RunHelper* helper) {
            return observedWeatherDays(weather.folder + weather.files[i], helper);
        } };
}

/// The rain gauges, each compared on its rainfall with its own record in the layout of its kind.
LeftOutNetwork rainfallNetwork(const StationList& rainfall, const std::string& weatherFolder)
{
    std::array<bool, validationColumnCount> rainfallOnly {};
    rainfallOnly[precipitationColumn] = true;
    return { ValidationNetwork::rainfall, rainfall.folder, rainfall.files, rainfall.positions, rainfallOnly,
        [&rainfall, weatherFolder](std::size_t i, RunHelper* helper) {
            const std::string path = rainfall.folder + rainfall.files[i];
            int kind = rainfallFileKind({ rainfall.files[i], rainfall.folder, 0 }, weatherFolder);
            if (kind == 1)
                return observedWeatherDays(path, helper);
            return observedRainfallDays(path, kind, helper);
        } };
}

} // namespace

void ErrorStats::add(double observed, double interpolated)
{
    if (m_count == 0) {
        m_shiftObserved = observed;
        m_shiftInterpolated = interpolated;
    }
    double error = interpolated - observed;
    ++m_count;
    m_sumError += error;
    m_sumAbsError += std::fabs(error);
    m_sumSquaredError += error * error;
    double x = observed - m_shiftObserved;
    double y = interpolated - m_shiftInterpolated;
    m_sumX += x;
    m_sumY += y;
    m_sumXX += x * x;
    m_sumYY += y * y;
    m_sumXY += x * y;
    if ((observed > wetDayThreshold) == (interpolated > wetDayThreshold))
        ++m_wetDryAgree;
}

void ErrorStats::merge(const ErrorStats& other)
{
    if (other.m_count == 0)
        return;
    if (m_count == 0) {
        *this = other;
        return;
    }
    // The other's sums moved onto this one's shifts: x + d for each of its x, y + e for each y.
    double n = static_cast<double>(other.m_count);
    double d = other.m_shiftObserved - m_shiftObserved;
    double e = other.m_shiftInterpolated - m_shiftInterpolated;
    m_sumXX += other.m_sumXX + 2 * d * other.m_sumX + n * d * d;
    m_sumYY += other.m_sumYY + 2 * e * other.m_sumY + n * e * e;
    m_sumXY += other.m_sumXY + e * other.m_sumX + d * other.m_sumY + n * d * e;
    m_sumX += other.m_sumX + n * d;
    m_sumY += other.m_sumY + n * e;
    m_count += other.m_count;
    m_sumError += other.m_sumError;
    m_sumAbsError += other.m_sumAbsError;
    m_sumSquaredError += other.m_sumSquaredError;
    m_wetDryAgree += other.m_wetDryAgree;
}

double ErrorStats::meanAbsoluteError() const { return m_count ? m_sumAbsError / m_count : nan; }
double ErrorStats::bias() const { return m_count ? m_sumError / m_count : nan; }
double ErrorStats::rootMeanSquareError() const
{
    return m_count ? std::sqrt(m_sumSquaredError / m_count) : nan;
}
double ErrorStats::wetDryAgreement() const
{
    return m_count ? static_cast<double>(m_wetDryAgree) / static_cast<double>(m_count) : nan;
}
double ErrorStats::correlation() const
{
    double n = static_cast<double>(m_count);
    double varianceX = n * m_sumXX - m_sumX * m_sumX;
    double varianceY = n * m_sumYY - m_sumY * m_sumY;
    if (m_count < 2 || !(varianceX > 0) || !(varianceY > 0))
        return nan;
    return (n * m_sumXY - m_sumX * m_sumY) / std::sqrt(varianceX * varianceY);
}

const char* networkName(ValidationNetwork network)
{
    return network == ValidationNetwork::weather ? "weather" : "rainfall";
}

int distanceBand(double miles)
{
    if (miles < 10)
        return 0;
    if (miles < 25)
        return 1;
    if (miles < 50)
        return 2;
    return 3;
}

std::vector<ValidationSummaryRow> ValidationReport::summary() const
{
    std::vector<ValidationSummaryRow> rows;
    for (auto network : { ValidationNetwork::weather, ValidationNetwork::rainfall }) {
        for (int c = 0; c < validationColumnCount; ++c) {
            if (network == ValidationNetwork::rainfall && c != precipitationColumn)
                continue;
            ValidationSummaryRow all { network, c, -1, 0, {} };
            ValidationSummaryRow bands[distanceBandCount];
            bool any = false;
            for (const auto& station : stations) {
                if (station.network != network)
                    continue;
                any = true;
                if (!station.validated)
                    continue;
                ValidationSummaryRow& band = bands[distanceBand(station.nearestMiles)];
                if (station.estimated[c]) {
                    ++band.estimated;
                    ++all.estimated;
                    continue;
                }
                band.stations++;
                band.stats.merge(station.columns[c]);
                all.stations++;
                all.stats.merge(station.columns[c]);
            }
            if (!any)
                continue;
            rows.push_back(all);
            for (int b = 0; b < distanceBandCount; ++b)
                if (bands[b].stations > 0 || bands[b].estimated > 0) {
                    bands[b].network = network;
                    bands[b].column = c;
                    bands[b].band = b;
                    rows.push_back(bands[b]);
                }
        }
    }
    return rows;
}

ValidationReport validateStations(const ValidationInputs& inputs, const ValidationProgress& progress)
{
    ValidationReport report;
    report.maxDistance = inputs.maxDistance;

    const StationList weather = readStationList(inputs.weatherFolder, LongitudeSearch::acrossLines);
    StationList rainfall;
    if (inputs.rainfallFolder)
        rainfall = readStationList(*inputs.rainfallFolder, LongitudeSearch::lineOne);

    std::optional<WorkFolder> work;
    if (inputs.workFolder.empty())
        work.emplace(temporaryFolder(), "sorrelby-validate-");
    const std::string workPath = work ? work->folder() : withTrailingSeparator(inputs.workFolder);
    runContext context;
    context.maxDistance = inputs.maxDistance;
    context.weatherFolder = weather.folder;
    context.outputFolder = workPath;
    context.settingsFolder = workPath;
    context.modelOption = [] { return false; };
    context.rainfallOption = [] { return false; };
    ReadAheadHelper readAhead;
    FieldWork field;
    field.workFolder = workPath;
    field.readAhead = &readAhead;

    const int total = static_cast<int>(weather.files.size() + rainfall.files.size());
    int done = 0;
    auto carryOn = [&](const std::string& name) { return !progress || progress(done++, total, name); };

    report.cancelled = !validateNetwork(context, context.weatherFiles, context.weatherHeaders, field,
        weatherNetwork(weather), inputs.samplesPerColumn, carryOn, report.stations);
    if (!report.cancelled && inputs.rainfallFolder) {
        // Every weather station takes part again; each gauge is left out of the rainfall folder.
        leaveOut(weather.files, weather.positions, weather.files.size(), context.weatherFiles,
            context.weatherHeaders);
        context.rainfallFolder = rainfall.folder;
        context.rainfallOption = [] { return true; };
        report.cancelled = !validateNetwork(context, context.rainfallFiles, context.rainfallHeaders, field,
            rainfallNetwork(rainfall, weather.folder), inputs.samplesPerColumn, carryOn, report.stations);
    }
    if (!report.cancelled && progress)
        progress(done, total, {});
    freeRunArrays(field);
    return report;
}

void writeValidationCsv(const ValidationReport& report, const std::string& folder)
{
    const std::string dir = withTrailingSeparator(folder);
    {
        OutputFile out(dir + validationStationsFile);
        out.keepTargetMode();
        out.writeLine("network,station,latitude,longitude,validated,nearest_miles,stations_used,column,days,"
                      "mae,bias,rmse,correlation,wet_dry_agreement,note");
        for (const auto& station : report.stations) {
            std::string start = std::string(networkName(station.network)) + ',' + csvField(station.fileName)
                + ',' + generalForm(station.latitude) + ',' + generalForm(station.longitude) + ','
                + (station.validated ? "yes" : "no") + ',';
            if (!station.validated) {
                out.writeLine(start + ",,,,,,,,," + csvField(station.reason));
                continue;
            }
            start += fixedForm(station.nearestMiles, 1) + ',' + std::to_string(station.stationsUsed);
            for (int c = 0; c < validationColumnCount; ++c) {
                if (station.network == ValidationNetwork::rainfall && c != precipitationColumn)
                    continue;
                std::string line = start + ',' + validationColumnNames[c];
                appendStats(line, station.columns[c], c);
                line += ',';
                line += csvField(station.estimated[c] ? estimatedColumnNote(station.reason) : station.reason);
                out.writeLine(line);
            }
        }
        out.commit();
    }
    {
        OutputFile out(dir + validationSummaryFile);
        out.keepTargetMode();
        out.writeLine(
            "network,column,distance_band,stations,days,mae,bias,rmse,correlation,wet_dry_agreement");
        for (const auto& row : report.summary()) {
            std::string line = std::string(networkName(row.network)) + ',' + validationColumnNames[row.column]
                + ',' + (row.band < 0 ? "all" : distanceBandNames[row.band]) + ','
                + std::to_string(row.stations);
            appendStats(line, row.stats, row.column);
            out.writeLine(line);
        }
        out.commit();
    }
}

std::string estimatedColumnNote(const std::string& reason)
{
    return "estimated in the station file: left out" + (reason.empty() ? "" : "; " + reason);
}

std::string estimatedLeftOutText(int stations)
{
    return "estimated at " + std::to_string(stations) + (stations == 1 ? " station" : " stations")
        + ", left out";
}

std::string summaryTable(const ValidationReport& report)
{
    auto cell = [](double value, int decimals) {
        return std::isnan(value) ? std::string("-") : fixedForm(value, decimals);
    };
    auto pad = [](std::string text, std::size_t width) {
        if (text.size() < width)
            text.insert(0, width - text.size(), ' ');
        return text;
    };
    std::ostringstream out;
    out << pad("network", 8) << pad("column", 8) << pad("miles", 7) << pad("stations", 9) << pad("days", 9)
        << pad("MAE", 9) << pad("bias", 9) << pad("RMSE", 9) << pad("r", 8) << pad("wet/dry", 8) << '\n';
    for (const auto& row : report.summary()) {
        out << pad(networkName(row.network), 8) << pad(validationColumnNames[row.column], 8)
            << pad(row.band < 0 ? "all" : distanceBandNames[row.band], 7)
            << pad(std::to_string(row.stations), 9) << pad(std::to_string(row.stats.count()), 9);
        // A column no station measured has no scores: an estimate scored against itself would
        // read as perfect.
        if (row.stations == 0 && row.estimated > 0) {
            out << "  " << estimatedLeftOutText(row.estimated) << '\n';
            continue;
        }
        out << pad(cell(row.stats.meanAbsoluteError(), 2), 9) << pad(cell(row.stats.bias(), 2), 9)
            << pad(cell(row.stats.rootMeanSquareError(), 2), 9) << pad(cell(row.stats.correlation(), 3), 8)
            << pad(row.column == precipitationColumn ? cell(row.stats.wetDryAgreement(), 3) : "", 8);
        if (row.estimated > 0)
            out << "  (" << estimatedLeftOutText(row.estimated) << ')';
        out << '\n';
    }
    int notValidated = 0;
    for (const auto& station : report.stations)
        notValidated += station.validated ? 0 : 1;
    if (notValidated > 0)
        out << notValidated << (notValidated == 1 ? " station was" : " stations were")
            << " not validated (see validation-stations.csv)\n";
    return out.str();
}

} // namespace sorrelby
