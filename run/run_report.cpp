// Writing the run report's rows and naming how each field ended.
#include "run/run_report.h"

#include "core/errors.h"
#include "core/number_forms.h"
#include "engine/files/csv_field.h"

#include <filesystem>

namespace sorrelby {

namespace {

// The flag decides, not the date, so a record without days or mismatches leaves its cell blank
// instead of showing an unset date.
std::string dateOrEmpty(const StationDate& date, bool present) { return present ? dateText(date) : ""; }

// Callers check that the count is above 0 first, since the dates and station quoted describe one
// actual mismatch. A count of 1 reads "1 day line", 3 reads "3 day lines".
std::string mismatchText(const char* what, const DateMismatch& m)
{
    return std::string(what) + " differ on " + std::to_string(m.count) + " day line"
        + (m.count == 1 ? "" : "s") + " from " + dateText(m.written) + ": the line of " + m.station
        + " dated " + dateText(m.held) + " is paired with " + dateText(m.paired);
}

// Tied to columns(), which names three stations in each group; changing one without the other
// shifts every later cell away from its heading.
constexpr std::size_t reportedStations = 3;

} // namespace

const char* fieldStatusText(FieldStatus status)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a status is added.
    switch (status) {
    case FieldStatus::written:
        return "written";
    case FieldStatus::failed:
        return "failed";
    case FieldStatus::noStationInRange:
        return "no station in range";
    case FieldStatus::noCloserCoopGauge:
        return "no closer COOP gauge";
    case FieldStatus::noRainGaugeInRange:
        return "no rain gauge in range";
    case FieldStatus::notFound:
        return "not found";
    case FieldStatus::cutShort:
        return "cut short";
    case FieldStatus::alreadyDone:
        return "already done";
    }
    return "";
}

// The stations' warning comes before the rainfall one, and a count of 0 adds nothing, so the
// result holds at most two texts.
std::vector<std::string> dateMismatchWarnings(const FieldRecord& record)
{
    std::vector<std::string> warnings;
    if (record.weatherDates.count > 0)
        warnings.push_back(mismatchText("the stations' dates", record.weatherDates));
    if (record.rainfallDates.count > 0)
        warnings.push_back(mismatchText("the rainfall stations' dates", record.rainfallDates));
    return warnings;
}

std::optional<std::string> recordCutWarning(const FieldRecord& record)
{
    if (!record.cut)
        return std::nullopt;
    // With 40 days written and 365 shared, the text ends "40 of the 365 days the stations share
    // were written".
    return "the record is cut short: " + record.cut->reason + "; " + std::to_string(record.days) + " of the "
        + std::to_string(record.cut->sharedDays) + " days the stations share were written";
}

std::optional<std::string> rainfallMissingWarning(const FieldRecord& record)
{
    if (record.rainfallMissing <= 0)
        return std::nullopt;
    return std::to_string(record.rainfallMissing) + (record.rainfallMissing == 1 ? " day" : " days")
        + " without rainfall";
}

std::optional<std::string> rainfallCutWarning(const FieldRecord& record)
{
    if (!record.rainfallCut)
        return std::nullopt;
    return "the rainfall record is cut short: " + record.rainfallCut->reason
        + "; the rainfall was replaced up to " + dateText(record.rainfallCut->lastReplaced)
        + ", and the days after keep the interpolated rainfall";
}

std::optional<std::string> keptBadLineWarning(const FieldRecord& record)
{
    if (!record.keptBadLine)
        return std::nullopt;
    return "a day line that cannot be read is copied as it stands: " + *record.keptBadLine;
}

void refuseRecordWithoutDays(const FieldRecord& record)
{
    // A field without an output file passes, because there is no file to refuse; one day line is
    // enough for a file to pass.
    if (record.outputFile.empty() || record.days > 0)
        return;
    throw FieldError(
        quote(record.outputFile) + " holds no day line" + (record.cut ? ": " + record.cut->reason : ""));
}

const char* RunReport::columns()
{
    // The names stand in the order in which add() appends its cells, so a new column needs its
    // cell at the same place there.
    return "field,latitude,longitude,status,file,"
           "station 1,distance 1,weight 1,station 2,distance 2,weight 2,station 3,distance 3,weight 3,"
           "rainfall station 1,rainfall distance 1,rainfall weight 1,rainfall station 2,rainfall distance 2,"
           "rainfall weight 2,rainfall station 3,rainfall distance 3,rainfall weight 3,"
           "first day,last day,days,date mismatches,first mismatch,mismatch station,"
           "rainfall date mismatches,first rainfall mismatch,rainfall mismatch station,"
           "precipitation set to 0,rainfall set to 0,error,DSSAT file,days without rainfall";
}

// The run's identity is one more column on every row rather than a line of its own: the file stays
// one table that a spreadsheet or pandas reads as it is, and a report cut short still says its run.
const char* RunReport::shardColumns() { return "shard,list position,list fields,run"; }

// The header is written at construction, ahead of any add(), so a report without fields still has
// its heading row.
RunReport::RunReport(std::string path, std::optional<Shard> shard)
    : m_file(std::move(path))
    , m_shard(shard)
{
    m_file.keepTargetMode();
    m_file.writeLine(m_shard ? std::string(columns()) + ',' + shardColumns() : std::string(columns()));
}

void RunReport::add(const FieldOutcome& outcome)
{
    const FieldRecord& r = outcome.record;
    std::string row = csvField(outcome.fieldName);
    row += ',';
    // An absent coordinate gives an empty cell, since 0 would read as a real latitude or
    // longitude.
    row += outcome.latitude ? generalForm(*outcome.latitude) : "";
    row += ',';
    row += outcome.longitude ? generalForm(*outcome.longitude) : "";
    row += ',';
    row += fieldStatusText(outcome.status);
    row += ',';
    // Only the file name is kept, without its folder.
    row += csvField(r.outputFile.empty() ? "" : std::filesystem::path(r.outputFile).filename().string());
    // Stations with their distance and their inverse-distance-squared weight, as the files use them.
    auto addStations = [&row](const std::vector<stationRec>& stations) {
        auto raw = [](const stationRec& s) {
            double r = 1 / s.distance;
            return r * r;
        };
        // The total runs over all the stations, not just those shown. Distances 1 and 2 give raw
        // values 1 and 0.25, total 1.25, and so weights 0.8000 and 0.2000. With no stations the
        // total stays 0 but is never divided by.
        double total = 0;
        for (const auto& s : stations)
            total += raw(s);
        for (std::size_t i = 0; i < reportedStations; ++i) {
            if (i < stations.size()) {
                const auto& s = stations[i];
                row += ',' + csvField(s.fileName) + ',' + fixedForm(s.distance, 1) + ','
                    + fixedForm(raw(s) / total, 4);
            } else {
                // Three empty cells stand in for a missing station, so the following columns keep
                // their places.
                row += ",,,";
            }
        }
    };
    addStations(r.stations);
    addStations(r.rainfallStations);
    bool period = r.days > 0;
    // The day count is blank when no stations were recorded, but "0" when there were stations and
    // no day came of them.
    row += ',' + dateOrEmpty(r.firstDay, period) + ',' + dateOrEmpty(r.lastDay, period) + ','
        + (r.stations.empty() ? "" : std::to_string(r.days));
    // Weather first, then rainfall, as in the header; the count is written even when 0, while its
    // date and station stay blank.
    for (const DateMismatch* m : { &r.weatherDates, &r.rainfallDates })
        row += ',' + std::to_string(m->count) + ',' + dateOrEmpty(m->written, m->count > 0) + ','
            + csvField(m->count > 0 ? m->station : "");
    row += ',' + std::to_string(r.precipitationZeroed) + ',' + std::to_string(r.rainfallZeroed);
    row += ',' + csvField(outcome.error);
    row += ',' + csvField(r.dssatFile);
    row += ',' + std::to_string(r.rainfallMissing);
    // Shard 2 of 4 has positions 1, 5, 9 counted from 0, written as 2, 6, 10. This holds only if
    // add() is called once for each of the shard's fields, in list order, however the field ended.
    if (m_shard) {
        // A shard's fields are every shards-th of the list from its own: its n-th row is that field.
        long long position = m_rows * m_shard->shards + (m_shard->shard - 1);
        row += ',' + std::to_string(m_shard->shard) + '/' + std::to_string(m_shard->shards) + ','
            + std::to_string(position + 1) + ',' + std::to_string(m_shard->fields) + ',' + m_shard->run;
    }
    // Raised after the position is worked out, because the first row must count as 0.
    ++m_rows;
    m_file.writeLine(row);
}

} // namespace sorrelby
