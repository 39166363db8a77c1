// The model file made from the interpolated lines as they come: the same bytes as through the file.
#include "core/errors.h"
#include "engine/field/interpolated_file.h"
#include "engine/field/model_exports.h"
#include "engine/field/model_file.h"
#include "engine/field/process_field.h"
#include "engine/field/run_context.h"
#include "engine/field/station_selection.h"
#include "engine/stations/station_file.h"
#include "tests/engine/run_context_fixture.h"
#include "tests/engine/station_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sorrelby;

// The model file of a field of two or three stations is made from the interpolated step's lines as
// they come; these cases hold what could read back otherwise, and each must give the bytes, the
// record and the message of the steps in turn through the field's file.

namespace {

struct StreamCase {
    const char* name;
    std::vector<std::string> a; ///< day lines of A.TXT, 40.1 N
    std::vector<std::string> b; ///< of B.TXT, 40.2 N
    std::vector<std::string> c; ///< of C.TXT, 39.85 N; none for a field of two stations
    double maxDistance = 50;
    bool exports = false;
};

/// What a way of making the field left: its files by name, the record's days and the failure.
struct Outcome {
    std::vector<std::pair<std::string, std::string>> files;
    std::int64_t days = 0;
    std::string first, last;
    std::int64_t zeroed = 0, mismatches = 0;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os)
{
    *os << outcome.files.size() << " files, " << outcome.days << " days, error \"" << outcome.error << "\"";
}

struct ModelStreamFixture : RunContextFixture {
    void write(const StreamCase& c)
    {
        std::filesystem::remove_all(dir.path() / "weather");
        context.weatherFolder = dir.makeFolder("weather");
        dir.write("weather/A.TXT", stationText("40.1", "100", "300", c.a));
        dir.write("weather/B.TXT", stationText("40.2", "100", "280", c.b));
        if (!c.c.empty())
            dir.write("weather/C.TXT", stationText("39.85", "100", "310", c.c));
        context.weatherFiles = listStationFiles(context.weatherFolder);
        context.weatherHeaders.clear();
        context.stationFileIds.clear();
        context.stationFilesIdentified = false;
        context.maxDistance = c.maxDistance;
        context.exports = {};
        context.exports.dssat = context.exports.apsim = c.exports;
        fieldWork.exportNames = {};
    }

    Outcome outcome(const std::string& error)
    {
        Outcome result;
        for (const std::string& name : dir.list("out"))
            result.files.emplace_back(name, dir.read("out/" + name));
        result.days = fieldWork.record.days;
        result.first = dateText(fieldWork.record.firstDay);
        result.last = dateText(fieldWork.record.lastDay);
        result.zeroed = fieldWork.record.precipitationZeroed;
        result.mismatches = fieldWork.record.weatherDates.count;
        result.error = error;
        std::filesystem::remove_all(dir.path() / "out");
        context.outputFolder = dir.makeFolder("out");
        return result;
    }

    /// The field through processField, which takes the lines as they come where it can.
    Outcome streamed()
    {
        context.modelOption = [] { return true; };
        std::string error;
        try {
            processField(context, fieldWork);
        } catch (const std::exception& e) {
            error = e.what();
        }
        return outcome(error);
    }

    /// The steps in turn, the model step reading the field's file back.
    Outcome throughTheFile()
    {
        fieldWork.record = {};
        std::string error;
        try {
            selectNearStations(context, fieldWork);
            fieldWork.fieldWorkFile = fieldWork.fieldTempFile();
            fieldWork.fieldResultPrivate = true;
            writeInterpolatedFile(context, fieldWork);
            std::optional<ModelExports> exports;
            if (context.exports.any())
                exports.emplace(context, fieldWork);
            writeModelFile(context, fieldWork, exports ? &*exports : nullptr);
            if (exports)
                exports->finish(fieldWork.fieldWthFile);
        } catch (const std::exception& e) {
            error = e.what();
            // A field that fails after its interpolated step keeps that file.
            ::rename(fieldWork.fieldTempFile().c_str(), fieldWork.fieldTxtFile.c_str());
        }
        ::unlink(fieldWork.fieldTempFile().c_str());
        fieldWork.fieldWorkFile.clear();
        fieldWork.fieldResultPrivate = false;
        return outcome(error);
    }
};

std::vector<std::string> days(int count, const std::string& values)
{
    std::vector<std::string> lines;
    for (int d = 1; d <= count; ++d)
        lines.push_back(dayLine(5, d, 2012, values));
    return lines;
}

std::vector<std::string> with(std::vector<std::string> lines, std::size_t at, const std::string& line)
{
    lines[at] = line;
    return lines;
}

} // namespace

TEST_F(ModelStreamFixture, TheSameFileAsThroughTheFieldsFile)
{
    const std::string usual = "20 10 50 2 15 20 1 3";
    const StreamCase cases[] = {
        { "usual values, two stations", days(5, usual), days(5, "22.4 11.3 48 2.5 16.2 19.75 0.2 3.3"), {} },
        { "three stations", days(5, usual), days(5, "21 9 55 3 14 18 0 2.9"),
            days(5, "19.5 8.5 60 1.5 13 21 4.4 3.1") },
        { "999 missing markers", days(4, "999 999 999 999 999 999 999 999"), days(4, usual), {} },
        { "999 in every station", days(4, "999 999 999 999 999 999 999 999"),
            days(4, "999 999 999 999 999 999 999 999"), days(4, "999 999 999 999 999 999 999 999") },
        { "negative values", days(4, "-20.5 -30.25 -1 -2.35 -0.04 -15.0005 0 -0.001"),
            days(4, "-19.5 -29.75 -3 -2.45 -0.06 -14.9995 0 -0.002"), {} },
        { "halves at every column's decimals", days(4, "0.05 0.15 0.5 2.25 0.0005 0.0015 0.35 0.45"),
            days(4, "0.05 0.15 0.5 2.25 0.0005 0.0015 0.35 0.45"),
            days(4, "0.05 0.15 0.5 2.25 0.0005 0.0015 0.35 0.45") },
        { "values of more than fifteen digits", days(3, "1234567890123456789 10 50 2 15 20 1 3"),
            days(3, usual), {} },
        { "values near the largest double", days(3, "1e308 10 50 2 15 20 1 3"),
            days(3, "1.7e308 10 50 2 15 20 1 3"), days(3, "1.7e308 10 50 2 15 20 1 3") },
        { "a day that is no calendar date", with(days(4, usual), 2, dayLine(2, 30, 2012, usual)),
            with(days(4, usual), 2, dayLine(2, 30, 2012, usual)), {} },
        { "a year of ten digits", with(days(3, usual), 2, dayLine(5, 3, 1000000000, usual)),
            with(days(3, usual), 2, dayLine(5, 3, 1000000000, usual)), {} },
        { "a token that ends the record", with(days(5, usual), 3, "5 4 2012 1 20 x 50 2 15 20 1 3"),
            days(5, usual), {} },
        { "precipitation above the bound", days(3, "20 10 50 2 15 20 350 3"), days(3, usual), {} },
        { "dates that pair otherwise", days(4, usual), with(days(4, usual), 1, dayLine(5, 9, 2012, usual)),
            {} },
        { "no day line", {}, {}, {} },
        { "one station", days(3, usual), days(3, usual), {}, 8 },
        { "the exports", days(5, usual), days(5, "-1.25 -3 48 2.5 16.2 19.75 0.2 3.3"), {}, 50, true },
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        write(c);
        const Outcome fileBased = throughTheFile();
        write(c);
        const Outcome direct = streamed();
        EXPECT_EQ(direct, fileBased);
        EXPECT_FALSE(direct.files.empty() && direct.error.empty());
        EXPECT_TRUE(dir.list("settings").empty()) << "no work file is left";
    }
}

TEST_F(ModelStreamFixture, LinesReadBackOtherwiseAreRefused)
{
    // The sink refuses what the file-based way would read otherwise; the field then goes that way.
    write({ "", days(2, "20 10 50 2 15 20 1 3"), days(2, "20 10 50 2 15 20 1 3"), {} });
    selectNearStations(context, fieldWork);
    struct CountingSink final : InterpolatedLineSink {
        int days = 0;
        bool takeHeader(std::string_view, std::string_view, std::string_view) override { return true; }
        bool takeDay(std::string_view) override { return ++days < 2; }
    } sink;
    EXPECT_FALSE(streamInterpolatedLines(context, fieldWork, sink));
    EXPECT_EQ(sink.days, 2);
    EXPECT_TRUE(dir.list("out").empty());
}
