// The field's DSSAT, APSIM and CSV files: their names, temperature normals, headers and days.
#pragma once

#include "engine/field/export_options.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sorrelby {

struct FieldWork;
struct runContext;

/// TAV and AMP of a weather file, from the mean daily temperature (Tmax + Tmin) / 2.
struct TemperatureNormals {
    double tav = -99; ///< mean of the monthly means, C
    double amp = -99; ///< warmest monthly mean minus coldest, C
    int wholeYears = 0; ///< calendar years whose every day is there, and only those counted
    bool known = false; ///< false when there is no day at all
};

/// Sums the days of a weather file by year and month. With at least one whole calendar year, the
/// normals come from the whole years only; otherwise from every day there, which is said in the files.
class TemperatureSums {
public:
    /// Adds one day; each date at most once.
    void add(int year, int month, double tmax, double tmin);
    TemperatureNormals normals() const;

private:
    struct YearSums {
        int year = 0;
        int days = 0;
        double sum[12] = {};
        int count[12] = {};
    };
    std::vector<YearSums> m_years; // in the order met; a file's years come in order
};

/// The DSSAT station code of a field: the first four ASCII letters and digits of its name, upper
/// case, padded with "X".
std::string dssatInsiOf(const std::string& fieldName);

/// Reads --dssat-insi's value: one to four ASCII letters or digits, made upper case and padded with
/// "X"; throws SorrelbyError naming the value otherwise.
std::string checkedDssatInsi(const std::string& text);

/// The station code of the field whose code is taken, numbered n (1 to 999): the code's first
/// letters with n in place of the last ones, e.g. FIE1, FI10; the code itself for n = 0; empty
/// past 999.
std::string dssatCodeVariant(const std::string& insi, int n);

/// The ending of a field's DSSAT file named after the field: ".WTH", but ".dssat.WTH" beside its
/// model file <field>.wth, which a file system that ignores letter case (where crop models mostly
/// run) would take for the same file.
const char* dssatFileEnding(bool model);

/// DSSAT's name for a file of an experiment: INSI, the first year's last two digits and the number
/// of years (two digits), ".WTH"; empty when the span has more than 99 years.
std::string dssatFileName(const std::string& insi, int firstYear, int lastYear);

/// One day as the exports take it, at the precision the field's final file gives it.
struct ExportDay {
    std::int32_t dayNumber = 0;
    int year = 0;
    int month = 0;
    int doy = 0;
    double solar = 0; ///< MJ/m2
    double tmax = 0;
    double tmin = 0;
    double rain = 0; ///< mm
    double rh = 0; ///< %
    double wind = 0; ///< m/s
    double soilTemperature = 0; ///< C
    double etr = 0; ///< mm
};

namespace detail {
class SpoolFile;
}

/// The header row of <field>.csv: each column's name with its unit.
extern const char* const csvExportHeader;

/// The field's DSSAT, APSIM and CSV files, made as its days come: each body goes to an unnamed work
/// file, and finish() puts the header, which needs TAV and AMP of all the days, in front of it.
/// Without finish() nothing is written.
class ModelExports {
public:
    explicit ModelExports(const runContext& context, FieldWork& fieldWork);
    ~ModelExports();
    ModelExports(const ModelExports&) = delete;
    ModelExports& operator=(const ModelExports&) = delete;

    /// The next day; one dated on or before the day before is left out. line is for messages.
    void addDay(const ExportDay& day, std::int64_t line);
    /// A day as the model file step writes it: values in the interpolated file's order.
    void addModelDay(
        int year, int month, int doy, std::int32_t dayNumber, const double* values, std::int64_t line);
    /// Warns of what was left out, naming source, and writes the files.
    void finish(const std::string& source);

private:
    /// Warns of the days of source left out of the files (label names them).
    void warnOfDaysLeftOut(const std::string& source, const std::string& label);
    /// The name of the field's DSSAT file, claimed for it (insi becomes the code it was claimed
    /// under); empty, after a warning, when none is written. firstDay: the file's first day.
    std::string dssatFileNameFor(std::string& insi, int firstYear, int lastYear, std::int32_t firstDay);
    std::string dssatHeader(
        const std::string& insi, const std::string& note, const TemperatureNormals& normals);

    friend void writeModelExports(const runContext& context, FieldWork& fieldWork, bool model);

    const runContext& m_context;
    FieldWork& m_fieldWork;
    std::unique_ptr<detail::SpoolFile> m_dssat;
    std::unique_ptr<detail::SpoolFile> m_apsim;
    std::unique_ptr<detail::SpoolFile> m_csv;
    TemperatureSums m_sums;
    long m_dayCount = 0;
    std::int32_t m_firstDay = 0;
    std::int32_t m_lastDay = 0;
    long m_missingDays = 0;
    std::int32_t m_firstMissing = 0;
    long m_outOfOrder = 0;
    std::int64_t m_firstOutOfOrderLine = 0;
    long m_noDate = 0;
    std::int64_t m_firstNoDateLine = 0;
    long m_tooWide = 0;
    std::int32_t m_firstTooWide = 0;
    // The DSSAT body's days as YYYYDDD, oldest first: the body keeps the last 100 years only.
    std::deque<int> m_dssatDates;
    long m_dssatCut = 0;
    std::string m_unreadable;
    long m_rainfallMissing = 0; ///< days written without their rainfall
    std::int32_t m_firstRainfallMissing = 0;
};

/// Writes the field's DSSAT, APSIM and CSV files, as context.exports asks, from the field's final file
/// (the model weather file, or with model false the interpolated file). Days the file cannot give
/// are left out and reported in fieldWork.warnings; a failure to write throws
/// OutputFileError and leaves none of them.
void writeModelExports(const runContext& context, FieldWork& fieldWork, bool model);

} // namespace sorrelby
