// Making the crop-model exports day by day: names claimed, bodies spooled, headers put in front.
#include "engine/field/model_exports.h"

#include "core/dates.h"
#include "core/day_values.h"
#include "core/errors.h"
#include "core/estimate_methods.h"
#include "core/number_forms.h"
#include "engine/field/day_table.h"
#include "engine/field/field_work.h"
#include "engine/field/run_context.h"
#include "engine/files/csv_field.h"
#include "engine/files/output_file.h"
#include "engine/files/output_policy.h"
#include "engine/files/pending_files.h"
#include "engine/parallel/day_lines.h"
#include "engine/stations/station_file.h"
#include "engine/stations/station_reader.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelby {

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int daysInYear(int year) { return isLeapYear(year) ? 366 : 365; }

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// A day whose rainfall the field's file gives as missing: above the bound the steps read as 0.
bool rainfallMissing(const ExportDay& day) { return day.rain > rainfallBound; }

/// The day's eight values, in their columns' order, into the day an export writes.
void takeDayValues(ExportDay& day, const double* values)
{
    day.tmax = values[tmaxValue];
    day.tmin = values[tminValue];
    day.rh = values[rhValue];
    day.wind = values[windValue];
    day.soilTemperature = values[soilTemperatureValue];
    day.solar = values[solarValue];
    day.rain = values[precipitationValue];
    day.etr = values[etrValue];
}

} // namespace

namespace detail {
/// The body of an export, written while the field's file is read: the header, which needs TAV
/// and AMP of all the days, goes in front of it at the end. The body is held in memory: a
/// field's days are in strictly increasing order, so a body has at most one line a calendar
/// day, about 330 KB for 20 years. Past memoryLimit (centuries of days) it goes on to an
/// unnamed file in the output folder, so nothing of it is left behind whatever happens. The
/// DSSAT body keeps 100 years at most (dropFront), about 1.6 MB, so it never goes there. The
/// memory is the run's, kept from field to field.
class SpoolFile {
public:
    SpoolFile(const std::string& folder, std::string& storage)
        : m_folder(folder)
        , m_storage(storage)
    {
    }
    ~SpoolFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    /// Room for n more characters at the end of the body; advance(end) keeps what was written.
    char* room(std::size_t n)
    {
        if (m_used + n > m_storage.size() && m_head > 0) {
            std::memmove(m_storage.data(), m_storage.data() + m_head, m_used - m_head);
            m_used -= m_head;
            m_head = 0;
        }
        if (m_used + n > m_storage.size())
            m_storage.resize(std::max(m_storage.size() * 2, m_used + n + (1 << 16)));
        return m_storage.data() + m_used;
    }
    /// Leaves out the first n characters of the body; only while it is all in memory.
    void dropFront(std::size_t n)
    {
        assert(m_fd < 0 && m_head + n <= m_used);
        m_head += n;
    }
    void advance(const char* end)
    {
        m_used = static_cast<std::size_t>(end - m_storage.data());
        if (m_used - m_head >= memoryLimit)
            spill();
    }

    /// Appends everything written so far to out.
    void copyTo(OutputFile& out)
    {
        if (m_fd < 0) {
            out.write(std::string_view(m_storage.data() + m_head, m_used - m_head));
            return;
        }
        spill();
        out.appendFile(m_fd, "the work file of " + quote(out.target()));
    }

private:
    static constexpr std::size_t memoryLimit = std::size_t(1) << 23;

    void open()
    {
        const std::string where = m_folder.empty() ? std::string("./") : m_folder;
        m_fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) { // a file system without unnamed files
            std::string path = where + ".sorrelby-XXXXXX";
            pendingFiles::CreationGuard guard; // so that a hard stop never finds it named
            m_fd = ::mkostemp(path.data(), O_CLOEXEC);
            if (m_fd >= 0)
                ::unlink(path.c_str());
        }
        if (m_fd < 0)
            throw OutputFileError(
                "cannot create a work file in " + quote(where) + ": " + std::strerror(errno));
    }
    void spill()
    {
        if (m_fd < 0)
            open();
        const char* data = m_storage.data() + m_head;
        std::size_t left = m_used - m_head;
        while (left > 0) {
            ssize_t n = ::write(m_fd, data, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw OutputFileError(
                    std::string("cannot write an export's work file: ") + std::strerror(errno));
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        m_used = 0;
        m_head = 0;
    }

    const std::string& m_folder;
    std::string& m_storage; // its size is the room; the body lies from m_head to m_used
    std::size_t m_head = 0;
    std::size_t m_used = 0;
    int m_fd = -1;
};

} // namespace detail

namespace {

/// The fixed form with `decimals` (0 to 3) decimals of a value that has at most three decimals
/// itself, as the field's files give their values: rounded on that decimal text, halves away
/// from zero, "-" for every negative value. Written right-aligned to end, in front of blanks
/// (text has 32 characters, all blank); returns its start, or nullptr for any other value.
template <int decimals> char* shortForm(char* end, double value)
{
    static_assert(decimals >= 0 && decimals <= 3);
    constexpr unsigned long long divisor = decimals == 0 ? 1000
        : decimals == 1                                  ? 100
        : decimals == 2                                  ? 10
                                                         : 1;
    const double scaled = std::fabs(value) * 1000;
    if (!(scaled < 1e15))
        return nullptr;
    const auto whole = static_cast<unsigned long long>(scaled + 0.5);
    if (!(std::fabs(scaled - static_cast<double>(whole)) < 1e-6))
        return nullptr;
    auto digits = (whole + divisor / 2) / divisor;
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    do {
        *--p = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits != 0);
    if (std::signbit(value))
        *--p = '-';
    return p;
}

/// Text right-aligned in width characters, with at least one blank before it; returns the end.
char* padded(char* out, const char* text, int length, int width)
{
    for (int i = length; i < width || i == length; ++i)
        *out++ = ' ';
    std::memcpy(out, text, static_cast<std::size_t>(length));
    return out + length;
}

/// A value's short fixed form, right-aligned in blanks; start is nullptr for a value that has
/// none, which takes the general fixed form. Made once for both files' columns.
struct ShortText {
    char text[32];
    const char* start;
    double value;
    const char* end() const { return text + sizeof text; }
};

template <int decimals> void form(ShortText& t, double value)
{
    std::memset(t.text, ' ', sizeof t.text);
    t.value = value;
    t.start = shortForm<decimals>(t.text + sizeof t.text, value);
}

/// The value's fixed form right-aligned in width characters, a blank always before it.
template <int decimals, int width> char* column(char* out, const ShortText& t)
{
    static_assert(width < 30);
    if (t.start == nullptr) {
        char general[fixedFormMaxLength];
        return padded(
            out, general, static_cast<int>(writeFixed(general, t.value, decimals) - general), width);
    }
    const auto length = t.end() - t.start;
    if (length < width) {
        std::memcpy(out, t.end() - width, width);
        return out + width;
    }
    std::memcpy(out, t.start - 1, static_cast<std::size_t>(length + 1));
    return out + length + 1;
}

// DSSAT's reader takes each value from the columns under its header name: six characters a
// column, the value within the last five so that a blank always leads. A longer value would
// be cut short without a word, so it goes as the missing code instead.
constexpr int dssatWidth = 6;
/// A DSSAT day line: the date, six columns and CR LF, whatever the values.
constexpr std::size_t dssatLineLength = 5 + 6 * dssatWidth + 2;

// DSSAT's missing value: its reader takes -99 as "no value", and stops a simulation that reaches
// a day without rainfall rather than reading one.
constexpr char dssatMissing[dssatWidth + 1] = "   -99";

/// Writes a DSSAT column; false when the value does not fit and -99 stands in its place.
template <int decimals> bool dssatColumn(char*& out, const ShortText& t)
{
    if (t.start != nullptr && t.end() - t.start < dssatWidth) {
        std::memcpy(out, t.end() - dssatWidth, dssatWidth);
        out += dssatWidth;
        return true;
    }
    if (t.start == nullptr) {
        char general[fixedFormMaxLength];
        auto length = static_cast<int>(writeFixed(general, t.value, decimals) - general);
        if (length < dssatWidth) {
            out = padded(out, general, length, dssatWidth);
            return true;
        }
    }
    std::memcpy(out, dssatMissing, dssatWidth);
    out += dssatWidth;
    return false;
}

constexpr double kmPerDayPerMetrePerSecond = 86.4;

/// Appends the text padded on the left to width.
void appendPadded(std::string& out, const std::string& text, std::size_t width)
{
    if (text.size() < width)
        out.append(width - text.size(), ' ');
    out += text;
}

std::string exportsLabel(bool dssat, bool apsim, bool csv)
{
    std::vector<const char*> names;
    if (dssat)
        names.push_back("DSSAT");
    if (apsim)
        names.push_back("APSIM");
    if (csv)
        names.push_back("CSV");
    std::string label = "the ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            label += i + 1 == names.size() ? " and " : ", ";
        label += names[i];
    }
    return label + (names.size() > 1 ? " files" : " file");
}

/// A value of the CSV file: the shortest text that reads back as it, "." for the decimals. The
/// values come from the field's file, so this is the text there without its trailing zeros; a
/// "-0.0" there is 0 here.
char* csvValue(char* out, double value)
{
    *out++ = ',';
    return std::to_chars(out, out + fixedFormMaxLength, value + 0.0, std::chars_format::fixed).ptr;
}

/// The note for normals that do not rest on a whole year, or empty.
std::string normalsNote(const TemperatureNormals& normals, std::int32_t first, std::int32_t last, long days)
{
    if (!normals.known)
        return "no day to compute TAV and AMP from: both are -99";
    if (normals.wholeYears > 0)
        return {};
    return "TAV and AMP from fewer than one whole calendar year: the " + std::to_string(days) + " days from "
        + dateText(first) + " to " + dateText(last);
}

/// "1 day" or "N days".
std::string daysText(long count) { return std::to_string(count) + (count == 1 ? " day" : " days"); }

/// How the field's value k came about where a station used marks it estimated: "estimated: 2 m/s",
/// or with some stations only, "estimated at B.TXT: 2 m/s"; empty when none marks it.
std::string estimatedText(const FieldRecord& record, int k)
{
    std::string stations;
    std::size_t marked = 0;
    for (std::size_t i = 0; i < record.estimated.size() && i < record.stations.size(); ++i)
        if (isEstimated(record.estimated[i], k)) {
            stations += (marked++ == 0 ? "" : ", ") + record.stations[i].fileName;
        }
    if (marked == 0)
        return {};
    std::string text = "estimated";
    if (marked < record.estimated.size())
        text += " at " + stations;
    if (*estimateMethods[k] != 0)
        text += std::string(": ") + estimateMethods[k];
    return text;
}

/// Comment lines, each ended by CR LF, naming the columns of an export that the field's stations
/// mark as estimated; names gives the export's name of each daily value, null for one it lacks.
std::string estimatedComments(const FieldRecord& record, const char* const (&names)[dayValueCount])
{
    std::string lines;
    for (int k = 0; k < dayValueCount; ++k)
        if (names[k] != nullptr)
            if (std::string text = estimatedText(record, k); !text.empty())
                lines += std::string("! ") + names[k] + " " + text + "\r\n";
    return lines;
}

/// The comment of an export that writes a missing rainfall as value, with why; empty without one.
std::string missingRainfallComment(long days, std::int32_t first, const char* value, const char* why)
{
    if (days == 0)
        return {};
    return std::string(value) + " on " + daysText(days) + " without rainfall (the first on " + dateText(first)
        + "): " + why;
}

/// Appends a station value under its header name, right-aligned in width characters with a blank
/// before it. DSSAT would cut a wider value short without a word, so it goes as -99, said by warn.
void appendHeaderValue(std::string& header, const std::string& text, std::size_t width, const char* name,
    const std::function<void(const std::string&)>& warn)
{
    if (text.size() < width) {
        appendPadded(header, text, width);
        return;
    }
    warn(std::string(name) + " " + text + " is too wide for its column of the DSSAT header (at most "
        + std::to_string(width - 1) + " characters): it is written as -99");
    appendPadded(header, "-99", width);
}

// Room for a line of the longest values the general fixed form can give.
constexpr std::size_t exportLineRoom = 8 * (fixedFormMaxLength + 8);

// The four columns that have one form in the DSSAT and APSIM files.
struct CommonForms {
    ShortText tmax;
    ShortText tmin;
    ShortText rain;
    ShortText rh;
};

// A day's line of the DSSAT body at p; returns its end. fits: every value fits its column.
char* writeDssatLine(char* p, const ExportDay& day, const CommonForms& common, bool& fits)
{
    ShortText solar;
    ShortText wind;
    form<1>(solar, day.solar);
    form<0>(wind, day.wind * kmPerDayPerMetrePerSecond);
    // YYDDD: the century comes from the simulation's start, as DSSAT reads it.
    int yy = day.year % 100;
    [[maybe_unused]] const char* start = p;
    *p++ = static_cast<char>('0' + yy / 10);
    *p++ = static_cast<char>('0' + yy % 10);
    *p++ = static_cast<char>('0' + day.doy / 100);
    *p++ = static_cast<char>('0' + day.doy / 10 % 10);
    *p++ = static_cast<char>('0' + day.doy % 10);
    fits = dssatColumn<1>(p, solar);
    fits &= dssatColumn<1>(p, common.tmax);
    fits &= dssatColumn<1>(p, common.tmin);
    if (rainfallMissing(day)) {
        std::memcpy(p, dssatMissing, dssatWidth);
        p += dssatWidth;
    } else {
        fits &= dssatColumn<1>(p, common.rain);
    }
    fits &= dssatColumn<1>(p, common.rh);
    fits &= dssatColumn<0>(p, wind);
    *p++ = '\r';
    *p++ = '\n';
    assert(static_cast<std::size_t>(p - start) == dssatLineLength);
    return p;
}

// A day's line of the APSIM body at p; returns its end.
char* writeApsimLine(char* p, const ExportDay& day, const CommonForms& common)
{
    ShortText solar;
    ShortText wind;
    form<3>(solar, day.solar);
    form<1>(wind, day.wind);
    if (day.year >= 1000 && day.year <= 9999) {
        *p++ = static_cast<char>('0' + day.year / 1000);
        *p++ = static_cast<char>('0' + day.year / 100 % 10);
        *p++ = static_cast<char>('0' + day.year / 10 % 10);
        *p++ = static_cast<char>('0' + day.year % 10);
    } else {
        p = writeWhole(p, day.year);
    }
    if (day.doy >= 1 && day.doy <= 999) {
        *p++ = ' ';
        *p++ = day.doy >= 100 ? static_cast<char>('0' + day.doy / 100) : ' ';
        *p++ = day.doy >= 10 ? static_cast<char>('0' + day.doy / 10 % 10) : ' ';
        *p++ = static_cast<char>('0' + day.doy % 10);
    } else {
        char doy[24];
        char* doyEnd = writeWhole(doy, day.doy);
        for (auto n = doyEnd - doy; n < 4; ++n)
            *p++ = ' ';
        std::memcpy(p, doy, static_cast<std::size_t>(doyEnd - doy));
        p += doyEnd - doy;
    }
    p = column<3, 8>(p, solar);
    p = column<1, 6>(p, common.tmax);
    p = column<1, 6>(p, common.tmin);
    p = column<1, 6>(p, common.rain);
    p = column<1, 6>(p, common.rh);
    p = column<1, 6>(p, wind);
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// A day's line of the CSV body at p: the columns in the order of the field's interpolated file,
// after an ISO date; returns its end.
char* writeCsvLine(char* p, const ExportDay& day)
{
    // The columns in the order of the field's interpolated file, after an ISO date.
    int dayOfMonth = 0;
    int year = 0;
    int month = 0;
    civilFromDays(day.dayNumber, year, month, dayOfMonth);
    if (year >= 0 && year <= 9999) {
        *p++ = static_cast<char>('0' + year / 1000);
        *p++ = static_cast<char>('0' + year / 100 % 10);
        *p++ = static_cast<char>('0' + year / 10 % 10);
        *p++ = static_cast<char>('0' + year % 10);
    } else {
        p = writeWhole(p, year);
    }
    *p++ = '-';
    *p++ = static_cast<char>('0' + month / 10);
    *p++ = static_cast<char>('0' + month % 10);
    *p++ = '-';
    *p++ = static_cast<char>('0' + dayOfMonth / 10);
    *p++ = static_cast<char>('0' + dayOfMonth % 10);
    for (double value : { day.tmax, day.tmin, day.rh, day.wind, day.soilTemperature, day.solar })
        p = csvValue(p, value);
    if (rainfallMissing(day))
        *p++ = ','; // an empty cell: no value
    else
        p = csvValue(p, day.rain);
    p = csvValue(p, day.etr);
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

} // namespace

void TemperatureSums::add(int year, int month, double tmax, double tmin)
{
    if (m_years.empty() || m_years.back().year != year) {
        auto found
            = std::find_if(m_years.begin(), m_years.end(), [&](const YearSums& y) { return y.year == year; });
        if (found == m_years.end()) {
            m_years.emplace_back();
            m_years.back().year = year;
        } else {
            std::rotate(found, found + 1, m_years.end()); // keep the year in hand last
        }
    }
    YearSums& sums = m_years.back();
    ++sums.days;
    sums.sum[month - 1] += (tmax + tmin) / 2;
    ++sums.count[month - 1];
}

TemperatureNormals TemperatureSums::normals() const
{
    TemperatureNormals result;
    double sum[12] = {};
    long count[12] = {};
    for (const YearSums& y : m_years)
        if (y.days == daysInYear(y.year))
            ++result.wholeYears;
    for (const YearSums& y : m_years) {
        if (result.wholeYears > 0 && y.days != daysInYear(y.year))
            continue;
        for (int m = 0; m < 12; ++m) {
            sum[m] += y.sum[m];
            count[m] += y.count[m];
        }
    }
    double total = 0;
    int months = 0;
    double warmest = 0;
    double coldest = 0;
    for (int m = 0; m < 12; ++m) {
        if (count[m] == 0)
            continue;
        double mean = sum[m] / static_cast<double>(count[m]);
        if (months == 0 || mean > warmest)
            warmest = mean;
        if (months == 0 || mean < coldest)
            coldest = mean;
        total += mean;
        ++months;
    }
    if (months == 0)
        return result;
    result.known = true;
    result.tav = total / months;
    result.amp = warmest - coldest;
    return result;
}

std::string dssatInsiOf(const std::string& fieldName)
{
    std::string insi;
    for (char c : fieldName)
        if (insi.size() < 4 && isAsciiAlnum(c))
            insi += upper(c);
    insi.resize(4, 'X');
    return insi;
}

std::string checkedDssatInsi(const std::string& text)
{
    bool valid = !text.empty() && text.size() <= 4 && std::all_of(text.begin(), text.end(), isAsciiAlnum);
    if (!valid)
        throw SorrelbyError(
            "the DSSAT station code " + quote(text) + " is not one to four letters or digits");
    return dssatInsiOf(text);
}

std::string claimFirstFree(std::set<std::string>& taken, const DssatNameChoices& choices)
{
    for (int n = 0;; ++n) {
        std::string name = choices(n);
        if (name.empty() || taken.insert(name).second)
            return name;
    }
}

std::string dssatCodeVariant(const std::string& insi, int n)
{
    if (n == 0)
        return insi;
    if (n < 1 || n > 999)
        return {};
    std::string digits = std::to_string(n);
    return insi.substr(0, insi.size() - digits.size()) + digits;
}

std::string dssatFileName(const std::string& insi, int firstYear, int lastYear)
{
    int years = lastYear - firstYear + 1;
    if (years < 1 || years > 99)
        return {};
    char digits[5]
        = { static_cast<char>('0' + (firstYear % 100) / 10), static_cast<char>('0' + firstYear % 10),
              static_cast<char>('0' + years / 10), static_cast<char>('0' + years % 10), 0 };
    return insi + digits + ".WTH";
}

ModelExports::ModelExports(const runContext& context, FieldWork& fieldWork)
    : m_context(context)
    , m_fieldWork(fieldWork)
{
    if (context.exports.dssat)
        m_dssat = std::make_unique<detail::SpoolFile>(context.outputFolder, fieldWork.exportNames.dssatBody);
    if (context.exports.apsim)
        m_apsim = std::make_unique<detail::SpoolFile>(context.outputFolder, fieldWork.exportNames.apsimBody);
    if (context.exports.csv)
        m_csv = std::make_unique<detail::SpoolFile>(context.outputFolder, fieldWork.exportNames.csvBody);
}

const char* const csvExportHeader = "date,Tmax_C,Tmin_C,RH_pct,WndSpd_m_s,Soil_T_C,solar_MJ_m2,"
                                    "Precip_mm,ETr_mm";

ModelExports::~ModelExports() = default;

void ModelExports::addDay(const ExportDay& day, std::int64_t line)
{
    if (m_dayCount > 0 && day.dayNumber <= m_lastDay) {
        if (m_outOfOrder++ == 0)
            m_firstOutOfOrderLine = line;
        return;
    }
    if (m_dayCount > 0 && day.dayNumber > m_lastDay + 1) {
        if (m_missingDays == 0)
            m_firstMissing = m_lastDay + 1;
        m_missingDays += day.dayNumber - m_lastDay - 1;
    }
    if (m_dayCount++ == 0)
        m_firstDay = day.dayNumber;
    m_lastDay = day.dayNumber;
    m_sums.add(day.year, day.month, day.tmax, day.tmin);

    const bool missingRain = rainfallMissing(day);
    if (missingRain && m_rainfallMissing++ == 0)
        m_firstRainfallMissing = day.dayNumber;
    CommonForms common;
    form<1>(common.tmax, day.tmax);
    form<1>(common.tmin, day.tmin);
    // APSIM's .met has no missing value: 0 there, said in its header. DSSAT writes its own.
    form<1>(common.rain, missingRain ? 0.0 : day.rain);
    form<1>(common.rh, day.rh);
    if (m_dssat) {
        // YYDDD names a day of a century only: a day 100 years before this one has its date, so
        // the days up to there are left out. DSSAT's 7-digit dates would not help: it places an
        // experiment's 5-digit dates within the first 100 years of such a file.
        const int date = day.year * 1000 + day.doy;
        while (!m_dssatDates.empty() && m_dssatDates.front() <= date - 100000) {
            m_dssatDates.pop_front();
            m_dssat->dropFront(dssatLineLength);
            ++m_dssatCut;
        }
        m_dssatDates.push_back(date);
        bool fits = true;
        char* p = writeDssatLine(m_dssat->room(exportLineRoom), day, common, fits);
        if (!fits && m_tooWide++ == 0)
            m_firstTooWide = day.dayNumber;
        m_dssat->advance(p);
    }
    if (m_apsim) {
        m_apsim->advance(writeApsimLine(m_apsim->room(exportLineRoom), day, common));
    }
    if (m_csv) {
        m_csv->advance(writeCsvLine(m_csv->room(exportLineRoom + 32), day));
    }
}

void ModelExports::addModelDay(
    int year, int month, int doy, std::int32_t dayNumber, const double* values, std::int64_t line)
{
    ExportDay day;
    day.dayNumber = dayNumber;
    day.year = year;
    day.month = month;
    day.doy = doy;
    takeDayValues(day, values);
    addDay(day, line);
}

void ModelExports::warnOfDaysLeftOut(const std::string& source, const std::string& label)
{
    auto warn = [this](const std::string& text) { m_fieldWork.warn(text); };
    const std::string sourceName = quote(source);
    if (m_noDate > 0)
        warn(std::to_string(m_noDate) + " day line(s) of " + sourceName
            + " hold no calendar date (the first on line " + std::to_string(m_firstNoDateLine)
            + ") and are left out of " + label);
    if (m_outOfOrder > 0)
        warn(std::to_string(m_outOfOrder) + " day line(s) of " + sourceName
            + " are dated on or before the day above them (the first on line "
            + std::to_string(m_firstOutOfOrderLine) + ") and are left out of " + label);
    if (!m_unreadable.empty())
        warn(m_unreadable + ": that day and the days after it are left out of " + label);
    if (m_missingDays > 0) {
        std::string text = std::to_string(m_missingDays) + " day(s) between " + dateText(m_firstDay) + " and "
            + dateText(m_lastDay) + " are not in " + sourceName + " (the first on " + dateText(m_firstMissing)
            + ") and are not in " + label;
        if (m_context.exports.dssat)
            text += "; DSSAT needs consecutive days and stops a simulation that reaches a missing day";
        warn(text);
    }
    if (m_tooWide > 0)
        warn(std::to_string(m_tooWide) + " day(s) hold a value too wide for its DSSAT column (the first on "
            + dateText(m_firstTooWide) + "); it is written as -99");
}

const char* dssatFileEnding(bool model) { return model ? ".dssat.WTH" : ".WTH"; }

std::string ModelExports::dssatFileNameFor(
    std::string& insi, int firstYear, int lastYear, std::int32_t firstDay)
{
    const runContext& context = m_context;
    const ExportOptions& options = context.exports;
    auto warn = [this](const std::string& text) { m_fieldWork.warn(text); };
    std::string name = m_fieldWork.fieldName + dssatFileEnding(context.modelOption());
    if (options.dssatNames) {
        name = m_dayCount > 0 ? dssatFileName(insi, firstYear, lastYear) : std::string();
        if (name.empty()) {
            warn("no DSSAT file name for " + std::to_string(lastYear - firstYear + 1)
                + " years of days: no DSSAT file is written");
            return {};
        }
        // A name an earlier field has goes to the next free code built from this one's.
        const std::string own = name;
        name = m_fieldWork.exportNames.claimDssatName([&](int n) {
            const std::string code = dssatCodeVariant(insi, n);
            return code.empty() ? code : dssatFileName(code, firstYear, lastYear);
        });
        if (name.empty()) {
            warn(quote(own)
                + " was written for another field of this run, and so was every name of a code "
                  "built from "
                + insi + ": no DSSAT file is written for this field");
            return {};
        }
        if (name != own) {
            insi = name.substr(0, 4);
            warn(quote(own) + " was written for another field of this run: this field's DSSAT file is "
                + quote(name) + ", station code " + insi);
        }
        refuseStationFile(context, outputFilePath(context, name));
    } else if (sameFile(outputFilePath(context, name), m_fieldWork.fieldWthFile)) {
        warn("the output folder does not tell letter case apart, so " + quote(name) + " would replace "
            + quote(m_fieldWork.fieldWthFile) + ": no DSSAT file is written (name it by --dssat-names)");
        return {};
    }
    if (m_dssatCut > 0)
        warn("DSSAT dates give the year by its last two digits, so the DSSAT file holds the last 100 "
             "years of days, "
            + dateText(firstDay) + " to " + dateText(m_lastDay) + ": the " + std::to_string(m_dssatCut)
            + " day(s) before them are left out of it");
    return name;
}

std::string ModelExports::dssatHeader(
    const std::string& insi, const std::string& note, const TemperatureNormals& normals)
{
    const ExportOptions& options = m_context.exports;
    const FieldWork& fieldWork = m_fieldWork;
    auto warn = [this](const std::string& text) { m_fieldWork.warn(text); };
    static constexpr const char* names[dayValueCount]
        = { "TMAX", "TMIN", "RHUM", "WIND", nullptr, "SRAD", "RAIN", nullptr };
    std::string header = "*WEATHER DATA : " + fieldWork.fieldName + "\r\n";
    if (!note.empty())
        header += "! " + note + "\r\n";
    if (m_rainfallMissing > 0)
        header += "! "
            + missingRainfallComment(m_rainfallMissing, m_firstRainfallMissing, "RAIN -99",
                "DSSAT stops a simulation that reaches one")
            + "\r\n";
    header += estimatedComments(fieldWork.record, names);
    header += "\r\n@ INSI      LAT     LONG  ELEV   TAV   AMP REFHT WNDHT\r\n  ";
    header += insi;
    appendHeaderValue(header, fixedForm(fieldWork.fieldLatitude, 3), 9, "LAT", warn);
    appendHeaderValue(header, fixedForm(fieldWork.fieldLongitude, 3), 9, "LONG", warn);
    appendHeaderValue(header, fixedForm(fieldWork.fieldElevation, 0), 6, "ELEV", warn);
    appendHeaderValue(header, normals.known ? fixedForm(normals.tav, 1) : "-99", 6, "TAV", warn);
    appendHeaderValue(header, normals.known ? fixedForm(normals.amp, 1) : "-99", 6, "AMP", warn);
    appendHeaderValue(header, fixedForm(options.referenceHeight, 1), 6, "REFHT", warn);
    appendHeaderValue(header, fixedForm(options.windHeight, 1), 6, "WNDHT", warn);
    header += "\r\n\r\n@DATE  SRAD  TMAX  TMIN  RAIN  RHUM  WIND\r\n";
    return header;
}

namespace {

std::string apsimHeader(const FieldWork& fieldWork, const std::string& note,
    const TemperatureNormals& normals, const std::string& missingRainfall)
{
    static constexpr const char* names[dayValueCount]
        = { "maxt", "mint", "rh", "windspeed", nullptr, "radn", "rain", nullptr };
    std::string header = "[weather.met.weather]\r\n! " + fieldWork.fieldName + "\r\n";
    header += "latitude = " + fixedForm(fieldWork.fieldLatitude, 3) + " (DECIMAL DEGREES)\r\n";
    header += "longitude = " + fixedForm(fieldWork.fieldLongitude, 3) + " (DECIMAL DEGREES)\r\n";
    header += "tav = " + (normals.known ? fixedForm(normals.tav, 2) : std::string("-99")) + " (oC)\r\n";
    header += "amp = " + (normals.known ? fixedForm(normals.amp, 2) : std::string("-99")) + " (oC)\r\n";
    if (!note.empty())
        header += "! " + note + "\r\n";
    if (!missingRainfall.empty())
        header += "! " + missingRainfall + "\r\n";
    header += estimatedComments(fieldWork.record, names);
    header += "\r\nyear day radn maxt mint rain rh windspeed\r\n() () (MJ/m^2) (oC) (oC) (mm) (%) (m/s)\r\n";
    return header;
}

// The CSV header: a column that a station used marks as estimated says so in its name, which
// stays one cell for any CSV reader.
std::string csvHeader(const FieldRecord& record)
{
    std::string header;
    std::string_view names = csvExportHeader;
    for (int cell = 0; !names.empty(); ++cell) {
        const std::size_t comma = std::min(names.find(','), names.size());
        std::string name(names.substr(0, comma));
        names.remove_prefix(std::min(comma + 1, names.size()));
        // Cell 0 is the date; the day values follow in file order.
        if (std::string text = cell > 0 ? estimatedText(record, cell - 1) : ""; !text.empty())
            name += " (" + text + ")";
        header += (cell > 0 ? "," : "") + csvField(name);
    }
    return header;
}

// All or none: a field whose later file fails keeps none of the earlier ones.
void commitTogether(std::initializer_list<std::optional<OutputFile>*> outputs, RunHelper* helper)
{
    std::vector<std::string> committed;
    try {
        for (auto* out : outputs)
            if (*out) {
                (*out)->commit(helper);
                committed.push_back((*out)->target());
            }
    } catch (...) {
        for (const auto& path : committed)
            ::unlink(path.c_str());
        throw;
    }
}

} // namespace

void ModelExports::finish(const std::string& source)
{
    const runContext& context = m_context;
    FieldWork& fieldWork = m_fieldWork;
    const ExportOptions& options = context.exports;
    warnOfDaysLeftOut(source, exportsLabel(options.dssat, options.apsim, options.csv));
    // The DSSAT file's own first day: later than the field's when the body kept 100 years only.
    std::int32_t dssatFirstDay = m_firstDay;
    if (m_dssatCut > 0)
        dssatFirstDay = dayNumber(m_dssatDates.front() / 1000, 1, 1) + m_dssatDates.front() % 1000 - 1;

    const TemperatureNormals normals = m_sums.normals();
    const std::string note = normalsNote(normals, m_firstDay, m_lastDay, m_dayCount);
    int firstYear = 0;
    int lastYear = 0;
    if (m_dayCount > 0) {
        int month = 0;
        int dayOfMonth = 0;
        civilFromDays(dssatFirstDay, firstYear, month, dayOfMonth);
        civilFromDays(m_lastDay, lastYear, month, dayOfMonth);
    }

    std::optional<OutputFile> dssatOut;
    std::optional<OutputFile> apsimOut;
    std::optional<OutputFile> csvOut;
    std::string dssatName;
    if (m_dssat) {
        std::string insi = options.dssatInsi.empty() ? dssatInsiOf(fieldWork.fieldName) : options.dssatInsi;
        dssatName = dssatFileNameFor(insi, firstYear, lastYear, dssatFirstDay);
        if (!dssatName.empty()) {
            const std::string header = dssatHeader(insi, note, normals);
            dssatOut.emplace(outputFilePath(context, dssatName));
            dssatOut->write(header);
            m_dssat->copyTo(*dssatOut);
        }
    }
    if (m_apsim) {
        apsimOut.emplace(fieldFilePath(context, fieldWork.fieldName, ".met"));
        apsimOut->write(apsimHeader(fieldWork, note, normals,
            missingRainfallComment(m_rainfallMissing, m_firstRainfallMissing, "rain 0",
                "the .met format has no missing value")));
        m_apsim->copyTo(*apsimOut);
    }
    if (m_csv) {
        csvOut.emplace(fieldFilePath(context, fieldWork.fieldName, ".csv"));
        csvOut->write(csvHeader(fieldWork.record) + "\r\n");
        m_csv->copyTo(*csvOut);
    }
    commitTogether({ &dssatOut, &apsimOut, &csvOut }, fieldWork.helper());
    fieldWork.record.dssatFile = dssatName;
}

namespace {

// A day line of the model file: year, day of the year, then its table's columns; false when the
// line holds no date.
bool modelFileDay(const DayNumbers& numbers, ExportDay& day)
{
    day.year = numbers.wholes[0];
    day.doy = numbers.wholes[1];
    if (day.year < 1 || day.year > 9999 || day.doy < 1 || day.doy > daysInYear(day.year))
        return false;
    day.dayNumber = dayNumber(day.year, 1, 1) + day.doy - 1;
    int dayOfMonth = 0;
    civilFromDays(day.dayNumber, day.year, day.month, dayOfMonth);
    const double* r = numbers.reals;
    day.solar = r[0];
    day.tmax = r[1];
    day.tmin = r[2];
    day.rh = r[3];
    day.rain = r[4];
    day.etr = r[5];
    day.wind = r[6];
    day.soilTemperature = r[7];
    return true;
}

// A day line of the interpolated file: month, day, year, then the eight day values; false when
// the line holds no date.
bool interpolatedFileDay(const DayNumbers& numbers, ExportDay& day)
{
    int dayOfMonth = numbers.wholes[1];
    day.month = numbers.wholes[0];
    day.year = numbers.wholes[2];
    if (!isCalendarDate(day.year, day.month, dayOfMonth))
        return false;
    day.dayNumber = dayNumber(day.year, day.month, dayOfMonth);
    day.doy = dayOfYear(day.year, day.month, dayOfMonth);
    takeDayValues(day, numbers.reals);
    return true;
}

} // namespace

void writeModelExports(const runContext& context, FieldWork& fieldWork, bool model)
{
    const std::string& source = model ? fieldWork.fieldWthFile : fieldWork.fieldTxtFile;
    ModelExports exports(context, fieldWork);
    {
        StationReader field(source);
        // The model file has four lines before its days; the interpolated file three.
        for (int i = 0; i < (model ? 4 : 3); ++i)
            field.skipLine();
        const bool oneStation = !model && fieldWork.usedCount == 1;
        const int wholes = model ? 2 : (oneStation ? 4 : 3);
        if (!field.seekEof()) {
            DayLineReader days(field, wholes, dayValueCount, fieldWork.helper());
            do {
                const DayNumbers* numbers = nullptr;
                try {
                    numbers = &days.next();
                } catch (const InvalidNumberError& error) {
                    exports.m_unreadable = error.what();
                    break;
                }
                ExportDay day;
                if (!(model ? modelFileDay(*numbers, day) : interpolatedFileDay(*numbers, day))) {
                    if (exports.m_noDate++ == 0)
                        exports.m_firstNoDateLine = numbers->line;
                    continue;
                }
                exports.addDay(day, numbers->line);
            } while (!days.endsAfter());
        }
    }
    exports.finish(source);
}

} // namespace sorrelby
