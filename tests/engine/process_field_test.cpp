// One field processed: what it writes and the result that says what became of it.
#include "core/errors.h"
#include "engine/field/process_field.h"
#include "engine/field/run_context.h"
#include "engine/stations/station_file.h"
#include "tests/engine/run_context_fixture.h"
#include "tests/engine/station_fixtures.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

struct ProcessFieldFixture : RunContextFixture {
    void SetUp() override
    {
        RunContextFixture::SetUp();
        context.rainfallOption = [] { return false; };
        context.modelOption = [] { return false; };
        dir.write("weather/A.TXT", stationText("40.1", "100", "300", mayDays(1, 3)));
        dir.write("weather/B.TXT", stationText("40.2", "100", "300", mayDays(1, 3)));
        context.weatherFiles = listStationFiles(context.weatherFolder);
    }
};

} // namespace

TEST_F(ProcessFieldFixture, NoStationInRangeWritesNothing)
{
    fieldWork.fieldName = "far";
    // Latitude 45 is 4.8 degrees, about 330 miles, north of the nearer station, B.
    fieldWork.fieldLatitude = 45;
    EXPECT_NO_THROW(processField(context, fieldWork));
    EXPECT_EQ(fieldWork.nearCount, 0);
    EXPECT_TRUE(dir.list("out").empty());
}

TEST_F(ProcessFieldFixture, BothOptionsOffLeaveTheInterpolatedFileOnly)
{
    fieldWork.fieldName = "40, -100";
    processField(context, fieldWork);
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "40, -100.txt" }));
    EXPECT_EQ(fieldWork.usedCount, 2);

    // A second field in the same run reads the cached headers and still finds its own stations.
    fieldWork.fieldName = "north";
    fieldWork.fieldLatitude = 40.2;
    // The field now stands on B's latitude, while A is 0.1 degree, about 6.9 miles, away. A limit
    // of one mile therefore leaves B alone, and usedCount must drop from 2 to 1.
    context.maxDistance = 1;
    processField(context, fieldWork);
    EXPECT_EQ(fieldWork.usedCount, 1);
    EXPECT_EQ(fieldWork.nearStations[0].fileName, "B.TXT");
}

TEST_F(ProcessFieldFixture, TheResultSaysWhatBecameOfTheField)
{
    struct Case {
        const char* name;
        double latitude;
        int nearCount;
        std::size_t stations;
        const char* outputFile; // in the output folder; empty: none
    };
    const Case cases[] = {
        { "near", 40, 2, 2, "near.txt" },
        { "far", 45, 0, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fieldWork.startField(c.name, c.latitude, -100);
        fieldWork.warnings = { "left by an earlier field" };
        // The second startField has to clear the warning planted just above; otherwise it would
        // come back in the result, which is expected to hold none.
        fieldWork.startField(c.name, c.latitude, -100);
        const FieldResult result = processField(context, fieldWork);
        EXPECT_EQ(result.fieldName, c.name);
        EXPECT_EQ(result.latitude, c.latitude);
        EXPECT_EQ(result.longitude, -100);
        EXPECT_EQ(result.nearCount, c.nearCount);
        EXPECT_EQ(result.record.stations.size(), c.stations);
        // The path is plain text joined together, so the folder must end in a slash. The
        // dereference tests for an empty name: its first character is then the terminating zero.
        EXPECT_EQ(result.record.outputFile, *c.outputFile ? context.outputFolder + c.outputFile : "");
        EXPECT_FALSE(result.rainfallDecision);
        EXPECT_TRUE(result.warnings.empty());
    }
}

TEST_F(ProcessFieldFixture, NamesThatCannotBeFileNamesFailTheField)
{
    // Each name, and how the message shows it.
    const std::pair<const char*, const char*> names[]
        = { { "", "" }, { ".", "." }, { "..", ".." }, { "../escape", "../escape" }, { "a/b", "a/b" },
              { "a\\b", "a\\b" }, { "tab\there", "tab\\there" }, { "line\nbreak", "line\\nbreak" } };
    for (auto [name, shown] : names) {
        SCOPED_TRACE(name);
        fieldWork.fieldName = name;
        EXPECT_THROW_MSG(processField(context, fieldWork), FieldError,
            std::string("the field name \"") + shown
                + "\" cannot be a file name: it is empty, \".\" or \"..\", or holds \"/\", \"\\\" or a "
                  "control character");
    }
    EXPECT_TRUE(dir.list("out").empty());
    // "../escape" would land beside the output folder, not in it, so the folder above is listed as
    // well.
    EXPECT_EQ(dir.list(""), (std::vector<std::string> { "out", "settings", "weather" }));
}

TEST_F(ProcessFieldFixture, AStationFileIsNeitherReplacedNorRemoved)
{
    // The output folder is the weather folder and the field is named like a station file.
    const std::string station = stationText("40.1", "100", "300", mayDays(1, 3));
    dir.write("weather/c.txt", station);
    context.outputFolder = context.weatherFolder;
    // Listed again so that c.txt counts as a station file of this run; the fixture's list was made
    // before it existed.
    context.weatherFiles = listStationFiles(context.weatherFolder);
    fieldWork.fieldName = "c";
    // Both settings matter: without the model step c.txt would be replaced, and with it
    // <field>.txt would also be removed at the end.
    for (bool model : { false, true }) {
        SCOPED_TRACE(model ? "model file" : "interpolated file only");
        context.modelOption = [model] { return model; };
        EXPECT_THROW_MSG(processField(context, fieldWork), FieldError,
            "cannot write \"" + context.weatherFolder + "c.txt\": it is a station file that this run reads");
        EXPECT_EQ(dir.read("weather/c.txt"), station);
        EXPECT_EQ(dir.list("weather"), (std::vector<std::string> { "A.TXT", "B.TXT", "c.txt" }));
    }
}

TEST_F(ProcessFieldFixture, AFailedModelStepKeepsTheInterpolatedFile)
{
    // <field>.txt is the model step's to remove once <field>.wth is in place: a field that fails
    // before that keeps it, and the work copy goes.
    dir.write("out/F.wth/inside", "x");
    fieldWork.fieldName = "F";
    context.modelOption = [] { return true; };
    EXPECT_THROW_MSG(processField(context, fieldWork), OutputFileError,
        "cannot move \"" + context.settingsFolder + "temp2.~\" to \"" + context.outputFolder
            + "F.wth\": Is a directory");
    EXPECT_EQ(dir.list("out"), (std::vector<std::string> { "F.txt", "F.wth" }));
    EXPECT_FALSE(dir.exists("settings/field.~"));
}

TEST(RunArrays, ResizingKeepsTheFirstEntries)
{
    FieldWork fieldWork;
    sizeStationArrays(fieldWork, 3);
    // Each array gets its own values (array 0 holds 1, 2, 3 and array 1 holds 2, 3, 4), so entries
    // shifted or taken from a neighbouring array after the resize would show.
    for (int k = 0; k < stationArrays::count; ++k)
        fieldWork.arrays[k] = { 1.0 + k, 2.0 + k, 3.0 + k };
    sizeStationArrays(fieldWork, 2);
    for (int k = 0; k < stationArrays::count; ++k)
        EXPECT_EQ(fieldWork.arrays[k], (std::vector<double> { 1.0 + k, 2.0 + k }));
    freeRunArrays(fieldWork);
    EXPECT_EQ(fieldWork.arrays.size(), 0u);
}
