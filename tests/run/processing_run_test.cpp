// The processing run over a request, told to a recording observer.
#include "fieldlist/field_list_book.h"
#include "run/field_source.h"
#include "run/processing_run.h"
#include "run/run_report.h"
#include "tests/run/recording_window.h"
#include "tests/support/expect_throw.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>

using namespace sorrelby;
using std::chrono::seconds;

namespace {

// Builds one station's text: a heading with its place, two lines of labels, then a line for each
// day from firstDay to 5 January 2000. The longitude is given as degrees west, so "100.0" here
// matches a field at -100.0.
std::string stationFile(
    const std::string& name, const std::string& latitude, const std::string& westLongitude, int firstDay = 1)
{
    std::vector<std::string> lines = {
        name + " Lat= " + latitude + " Long= " + westLongitude + " Elev= 300",
        "Month\tDay\tYear\tDOY\tTmax\tTmin\tRH\tWndSpd\tSoil_T\tsolar\tPrecip\tETr",
        "\t\t\t\toC\toC\t%\tm/s\toC\tMJ/m2\tmm\tmm",
    };
    // The month is January, so the day of the month serves as the day of the year too. The values
    // are the same each day, which lets a test find a line by its date alone and change one token
    // in it.
    for (int day = firstDay; day <= 5; ++day)
        lines.push_back("1 " + std::to_string(day) + " 2000 " + std::to_string(day)
            + " 10.0 2.0 50 3.0 5.0 10.0 1.5 2.0");
    return crlf(lines);
}

/// A weather folder of three stations near 40 N, 100 W, an empty output folder and a settings folder.
struct RunFixture {
    // Declared first because the three folders below are made in it by their initialisers, and
    // members are initialised in the order of declaration.
    TempDir dir;
    // The path ends with its separator: tests append a file name to it directly, while the
    // window's folders are set without one.
    std::string weather = dir.makeFolder("weather");
    std::string output = dir.makeFolder("out");
    std::string settings = dir.makeFolder("settings");
    RecordingWindow window;
    // Held by address in base.list.source, so the fixture has to outlive a run made from it.
    MemoryFieldSource fields;
    RunRequest base; ///< the request's values besides the window's

    RunFixture()
    {
        // Seen from a field at 40.0, -100.0, A is about 7 miles off (0.1 degree of latitude at
        // some 69 miles each), B about 11 and C about 15. A is thus the nearest of the three, and
        // all lie within the 50 miles of the default limit.
        dir.write("weather/A.TXT", stationFile("A", "40.1", "100.0"));
        dir.write("weather/B.TXT", stationFile("B", "40.0", "100.2"));
        // C begins on 2 January, so the three stations share four days, the 2nd to the 5th. The
        // test of records cut short counts on that 4.
        dir.write("weather/C.TXT", stationFile("C", "39.8", "100.1", 2));
        window.weatherFolder = dir.path().string() + "/weather";
        window.outputFolder = dir.path().string() + "/out";
        base.settingsFolder = settings;
        // The pointer leads into this same object. A copied fixture would still read the fields of
        // the one it was copied from, so tests build a fixture in place.
        base.list.source = &fields;
    }

    /// Ten fields near the stations, named F0 to F9, all in the list and the source.
    void tenFields(std::initializer_list<int> ticked)
    {
        // Row i of the source and item i of the list belong to the same field. The ticks are given
        // as these indexes, and the unticked fields are in the source as well, so a missing output
        // can't come from a failed lookup.
        for (int i = 0; i < 10; ++i) {
            std::string name = "F" + std::to_string(i);
            // The latitudes run from 40.00 to 40.09, so all ten fields have the three stations in
            // range, with A at most about 7 miles away.
            fields.rows.push_back({ name, 40.0 + i * 0.01, -100.0 });
            window.items.push_back({ name, std::find(ticked.begin(), ticked.end(), i) != ticked.end() });
        }
    }

    // Tests compare the whole listing, so a stray or half-written file in the output folder fails
    // them as surely as a missing one.
    std::vector<std::string> outputs() const { return dir.list("out"); }
};

} // namespace

TEST(ProcessingRun, TenItemsThreeTicked)
{
    RunFixture f;
    f.tenFields({ 1, 4, 8 });
    // The window's texts are turned into a request before the run exists, so a bad number throws
    // here and not in run(). The window is passed again as the observer the run talks to.
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "F1.txt", "F4.txt", "F8.txt" }));
    // The bar spans all ten items of the list and not the three ticked ones, and the events are
    // handled once for each item, so an abort can be noticed between unticked items as well.
    EXPECT_EQ(f.window.count("setProgressMaximum(10)"), 1);
    EXPECT_EQ(f.window.count("processEvents"), 10);
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].first, "3 fields were processed");
    EXPECT_EQ(f.window.messages[0].second, "");
    EXPECT_EQ(run.processedCount(), 3);
    EXPECT_EQ(run.checkedCount(), 3);
    EXPECT_TRUE(run.failures().empty());
    EXPECT_FALSE(run.active());

    // The window before the loop and after it, in the order of the run.
    const auto& ops = f.window.operations;
    // The buttons and the bar are set before the first item is touched. The position is set to 0
    // here and once more when the loop reaches item 0, which is why the loop at the end of this
    // test expects two calls for item 0.
    std::vector<std::string> start(ops.begin(), ops.begin() + 7);
    EXPECT_EQ(start,
        (std::vector<std::string> { "showTimeLeft(1)", "setTimeLeft()", "setProgressMaximum(10)",
            "setProgressPosition(0)", "showProgress(1)", "showAbort(1)", "enableProcess(0)" }));
    // The window is restored before the beep and the message box. A modal box shown earlier would
    // leave the Process button disabled while the user reads it.
    std::vector<std::string> last(ops.end() - 6, ops.end());
    EXPECT_EQ(last,
        (std::vector<std::string> { "enableProcess(1)", "showAbort(0)", "showProgress(0)", "showTimeLeft(0)",
            "beep", "messageBox(3 fields were processed)" }));
    // Every item's position is set, ticked or not; the run reads each tick as it reaches the item.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.window.count("setProgressPosition(" + std::to_string(i) + ")"), i == 0 ? 2 : 1) << i;
}

// Separates three ends of a ticked item that are easy to confuse: not in the source (not counted),
// no station in range (counted, no failure) and a failed field (counted and listed among the
// failures).
TEST(ProcessingRun, CountsAsTheListRunDoes)
{
    struct ListCase {
        const char* name;
        std::vector<std::pair<std::string, bool>> items; // name and tick; "far" has no station in range
        const char* message;
        std::vector<std::string> files;
        // Each entry is the start of "name: reason". Only that start is compared, so "a/b" checks
        // which field failed without tying the test to the engine's wording.
        std::vector<std::string> failed;
    };
    const ListCase cases[] = {
        { "an empty list", {}, "0 fields were processed", {}, {} },
        { "nothing ticked", { { "F1", false }, { "F2", false } }, "0 fields were processed", {}, {} },
        { "a name not in the list is skipped and not counted", { { "F1", true }, { "missing", true } },
            "1 fields were processed", { "F1.txt" }, {} },
        { "a field without stations in range is counted, no file", { { "far", true }, { "F2", true } },
            "2 fields were processed", { "F2.txt" }, {} },
        { "a coordinate error abandons the field, counted and reported",
            { { "nolat", true }, { "F3", true } }, "2 fields were processed", { "F3.txt" },
            { "nolat: the latitude cell of row 3 is empty" } },
        { "a name that is no file name fails in the engine", { { "a/b", true }, { "F1", true } },
            "2 fields were processed", { "F1.txt" }, { "a/b" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        // The order matters for the messages: "nolat" is the third row, and rows are counted from
        // 1 in "the latitude cell of row 3 is empty". NAN stands for an empty cell, and "missing"
        // is left out on purpose.
        f.fields.rows = { { "F1", 40.0, -100.0 }, { "F2", 40.01, -100.0 }, { "nolat", NAN, -100.0 },
            { "F3", 40.02, -100.0 }, { "far", 0.0, 0.0 }, { "a/b", 40.0, -100.0 } };
        for (const auto& [name, ticked] : c.items)
            f.window.items.push_back({ name, ticked });
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();

        EXPECT_EQ(f.outputs(), c.files);
        ASSERT_EQ(f.window.messages.size(), 1u);
        EXPECT_EQ(f.window.messages[0].first, c.message);
        // An assertion and not an expectation, because the loop below indexes failures() by the
        // size of the expected list.
        ASSERT_EQ(run.failures().size(), c.failed.size());
        for (std::size_t i = 0; i < c.failed.size(); ++i) {
            std::string line = run.failures()[i].fieldName + ": " + run.failures()[i].reason;
            EXPECT_EQ(line.substr(0, c.failed[i].size()), c.failed[i]);
        }
        if (!c.failed.empty()) {
            EXPECT_EQ(f.window.messages[0].second.substr(0, c.failed[0].size()), c.failed[0]);
        }
    }
}

// Two failures around a good field: the good one is still processed, and the details hold one line
// for each failure in list order, joined by a newline with none at the end.
TEST(ProcessingRun, FailureReportListsEveryAbandonedField)
{
    RunFixture f;
    f.fields.rows = { { "bad1", NAN, 0 }, { "ok", 40.0, -100.0 }, { "bad2", NAN, 0 } };
    f.window.items = { { "bad1", true }, { "ok", true }, { "bad2", true } };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].first, "3 fields were processed");
    EXPECT_EQ(f.window.messages[0].second,
        "bad1: the latitude cell of row 1 is empty\nbad2: the latitude cell of row 3 is empty");
}

TEST(ProcessingRun, AbortDuringTheSecondOfFiveFields)
{
    RunFixture f;
    f.tenFields({ 0, 1, 2, 3, 4 });
    ProcessingRun run(f.window.request(f.base), f.window);
    // Set after the run is built because it captures the run. The stop is asked while F1 is being
    // looked up, so it falls in the middle of a field and not between two.
    f.fields.onLookup = [&](const std::string& name) {
        if (name == "F1")
            run.requestStop();
    };
    run.run();

    // F1 is finished although the stop came during its lookup. A stop takes effect between items,
    // so it leaves no half-made field behind.
    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "F0.txt", "F1.txt" }));
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].first, "2 fields were processed");
    // Events are handled before items 0, 1 and 2. The stop asked during item 1 is noticed only
    // after the third call, and item 2 is not begun.
    EXPECT_EQ(f.window.count("processEvents"), 3);
    EXPECT_EQ(f.window.count("enableProcess(1)"), 1);

    // A new run starts with the flag cleared.
    f.fields.onLookup = nullptr;
    // Cleared so that at(0) below is the second run's message. The same object and request serve
    // for both runs, and all five ticked fields are processed again from the first.
    f.window.messages.clear();
    run.run();
    EXPECT_EQ(f.window.messages.at(0).first, "5 fields were processed");
}

TEST(ProcessingRun, AbortClickedAmongTheEventsStopsBeforeTheNextItem)
{
    RunFixture f;
    f.tenFields({ 0, 1, 2, 3, 4, 5 });
    ProcessingRun run(f.window.request(f.base), f.window);
    f.window.onEvents = [&](int earlier) {
        // The argument is the number of earlier calls, so 3 means the events before item 3. Items
        // 0, 1 and 2 are done by then, which gives the 3 in the message, and item 3 is not
        // started.
        if (earlier == 3)
            run.requestStop();
    };
    run.run();
    EXPECT_EQ(f.window.messages.at(0).first, "3 fields were processed");
}

TEST(ProcessingRun, ClickDuringARunStartsNoOtherRun)
{
    RunFixture f;
    f.tenFields({ 0, 1 });
    ProcessingRun run(f.window.request(f.base), f.window);
    // Each round of events calls run() again from inside run(), as a second click would. The inner
    // call has to return at once and without a word to the window; if it started a run, that run's
    // events would call it once more, and so on without end.
    f.window.onEvents = [&](int) { run.run(); };
    run.run();
    EXPECT_EQ(f.window.messages.size(), 1u);
    // The first call of a run is showTimeLeft(1), so a count of one shows that none of the inner
    // calls got even that far.
    EXPECT_EQ(f.window.count("showTimeLeft(1)"), 1);
    EXPECT_EQ(f.window.messages.at(0).first, "2 fields were processed");
}

TEST(ProcessingRun, OptionsAreReadForEveryField)
{
    RunFixture f;
    f.tenFields({ 0, 1, 2 });
    // The model option flips after the first field, as a click between fields would.
    int asked = 0;
    // The answer is true for the first question alone. F0 therefore gets a model file (.wth), and
    // F1 and F2 get the interpolated file (.txt).
    f.window.modelAnswer = [&] { return ++asked == 1; };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();
    // One question for each ticked field, and none for the seven unticked ones. A second question
    // within a field could give it two different answers.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "F0.wth", "F1.txt", "F2.txt" }));
}

// The window stays live during a run: ticks are read when the loop reaches an item, so changes
// ahead of the loop count and the figures taken at the start do not follow them.
TEST(ProcessingRun, TicksAndTheModeChangedDuringARunAreSeen)
{
    RunFixture f;
    f.tenFields({ 1, 4 });
    // Among the events before item 2: item 4 unticked, items 6 and 7 ticked, the other mode chosen.
    f.window.onEvents = [&](int earlier) {
        // Item 1 is done at this moment. Items 4, 6 and 7 are still ahead, so their new ticks
        // decide what happens to them.
        if (earlier != 2)
            return;
        f.window.items[4].checked = false;
        f.window.items[6].checked = true;
        f.window.items[7].checked = true;
        f.window.list = false;
    };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "F1.txt", "F6.txt", "F7.txt" }));
    // checkedCount was taken at the start, when 1 and 4 were ticked. processedCount counts what
    // was done: 1, 6 and 7. The two can differ in either direction, so neither may stand in for
    // the other.
    EXPECT_EQ(run.checkedCount(), 2);
    EXPECT_EQ(run.processedCount(), 3);
    // Choosing the other mode in the middle of the run does not turn the loop over the list into a
    // run of one field, nor is the bar set up again.
    EXPECT_EQ(f.window.count("setProgressMaximum(10)"), 1);
    // The end message's mode is read again at the end.
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].first, "It is done");
    // Each tick is read twice: counted at the start, and again as the loop reaches its item.
    const auto& calls = f.window.calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "itemChecked(6)"), 2);
}

TEST(ProcessingRun, SingleField)
{
    RunFixture f;
    // In this mode the field comes from the latitude and longitude boxes. The ticked item F1 is
    // there to show that the list is ignored: no F1 file appears.
    f.window.list = false;
    f.window.model = true;
    f.window.items = { { "F1", true } };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    // The field is named by the two texts of the boxes joined by a comma and a blank, and that
    // name becomes the file name.
    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "40, -100.wth" }));
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].first, "It is done");
    // There is no loop over items, so no events are handled and no time is estimated. The
    // time-left text is set once, to empty, and the bar goes from 0 with a maximum of 1.
    EXPECT_EQ(f.window.count("processEvents"), 0);
    EXPECT_TRUE(f.window.timeLeftTexts == std::vector<std::string> { "" });
    EXPECT_EQ(f.window.count("setProgressMaximum(1)"), 1);
    EXPECT_EQ(f.window.count("setProgressPosition(0)"), 1);
}

TEST(ProcessingRun, SingleFieldWithARegionalDecimalComma)
{
    RunFixture f;
    f.window.list = false;
    f.window.latitude = "40,05";
    f.window.longitude = "-100";
    f.window.decimalMark = ",";
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    // The name keeps the text as it was typed, so the decimal comma reaches the file name. Here
    // "40,05, -100" holds two commas of different meaning, and only the second separates the
    // coordinates.
    ASSERT_EQ(f.outputs(), (std::vector<std::string> { "40,05, -100.txt" }));
    std::string content = f.dir.read("out/40,05, -100.txt");
    // Cut at ", Elev" so that only the name and place are compared. The coordinates inside the
    // file use the comma as well, not only the name taken from the boxes.
    EXPECT_EQ(content.substr(0, content.find(", Elev")), "40,05, -100, Lat(deg)=40,05, Long(deg)=-100");

    // With the comma as the mark, a point makes no number.
    RunFixture g;
    g.window.list = false;
    g.window.latitude = "40.05";
    g.window.decimalMark = ",";
    EXPECT_THROW_MSG(g.window.request(g.base), SorrelbyError, "\"40.05\" is not a valid decimal number");
}

// A failing list field is noted and the run goes on, but with a single field there is nothing to
// go on with, so the error leaves run() and the caller has to catch it.
TEST(ProcessingRun, SingleFieldErrorsEndTheRunWithTheirMessage)
{
    struct SingleCase {
        const char* name;
        std::string latitude;
        bool removeOutput;
        // Empty when the full text isn't fixed. The test then asks only that the error name a path
        // in the output folder, which lies in a temporary folder with a different name each time.
        const char* message;
        bool fieldFailure;
    };
    // A latitude that is no number never starts a run (see RequestFromBoxes).
    const SingleCase cases[] = {
        { "an output folder that is gone", "40", true, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.window.list = false;
        f.window.latitude = c.latitude;
        // The folder is still empty here, which std::filesystem::remove needs: it deletes a
        // directory only when nothing is in it.
        if (c.removeOutput)
            std::filesystem::remove(f.dir.path() / "out");
        ProcessingRun run(f.window.request(f.base), f.window);
        std::string what;
        try {
            run.run();
        } catch (const SorrelbyError& error) {
            what = error.what();
        }
        // Checked before the text is compared, because an empty string means that run() returned
        // without throwing.
        ASSERT_FALSE(what.empty());
        if (*c.message)
            EXPECT_EQ(what, c.message);
        else
            EXPECT_NE(what.find(f.dir.path().string() + "/out/"), std::string::npos) << what;
        // The error is both thrown and kept in failures(), so a caller that catches it can still
        // ask the run which field it was.
        EXPECT_EQ(run.failures().size(), c.fieldFailure ? 1u : 0u);
        // Restored as at the end of a run, without a beep or an end message.
        const auto& ops = f.window.operations;
        // The window is restored on the way out of the error too. Without these four calls the
        // Process button would stay disabled after a failed run.
        std::vector<std::string> last(ops.end() - 4, ops.end());
        EXPECT_EQ(last,
            (std::vector<std::string> {
                "enableProcess(1)", "showAbort(0)", "showProgress(0)", "showTimeLeft(0)" }));
        EXPECT_TRUE(f.window.messages.empty());
        EXPECT_EQ(f.window.count("beep"), 0);
        EXPECT_FALSE(run.active());
    }
}

TEST(ProcessingRun, DistanceTextThatIsNoWholeNumberStartsNoRun)
{
    // The whole text has to be one whole number that fits an int. "99999999999" is made of digits
    // but too large for 32 bits, the empty text is not read as 0, and the leading blank in " 50"
    // is refused rather than skipped.
    for (const char* text : { "abc", "50.5", "", "99999999999", " 50" }) {
        SCOPED_TRACE(text);
        RunFixture f;
        f.tenFields({ 1 });
        f.window.distance = text;
        // Thrown while the request is built, before there is a run. This is why the window has
        // seen no operation at all, not even the ones that open a run.
        EXPECT_THROW_MSG(f.window.request(f.base), SorrelbyError,
            "\"" + std::string(text) + "\" is not a valid whole number");
        EXPECT_TRUE(f.window.operations.empty());
        EXPECT_TRUE(f.outputs().empty());
    }
}

TEST(ProcessingRun, TheRequestsNumbersAreTakenAsTheyAre)
{
    // The run converts nothing: the distance and the one field's place and name are the request's.
    struct Case {
        const char* name;
        bool list;
        int miles;
        double latitude;
        const char* fieldName;
        std::vector<std::string> outputs;
    };
    // With 50 miles F1 (40.01) has its stations. With 1 mile it has none, as the nearest, A at
    // 40.1, is 0.09 degree or about 6 miles away. The last case puts the typed field some 30
    // degrees south of them all.
    const Case cases[] = {
        { "list, every station in range", true, 50, 0, "", { "F1.txt" } },
        { "list, no station within 1 mile", true, 1, 0, "", {} },
        { "one field", false, 50, 40.0, "40.0, -100.0", { "40.0, -100.0.txt" } },
        { "one field far away", false, 50, 10.0, "10, -100", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.tenFields({ 1 });
        f.window.list = c.list;
        f.window.model = false;
        RunRequest request = f.window.request(f.base);
        // Changed after the window's texts were read, so the run can pass only if it uses the
        // request's own values and does not go back to the boxes.
        request.maxDistance = c.miles;
        // The typed field belongs to the one-field mode. In the list cases its place and name in
        // the table are left unused.
        if (!c.list)
            request.typedField = TypedField { c.fieldName, c.latitude, -100.0 };
        ProcessingRun run(std::move(request), f.window);
        run.run();
        EXPECT_EQ(f.outputs(), c.outputs);
    }
}

TEST(ProcessingRun, DistanceLimitsTheStations)
{
    RunFixture f;
    // The field lies exactly where station A stands, at a distance of 0. With a limit of 0 it
    // still gets no file, so being at the limit isn't enough to be in range. The field is counted
    // all the same.
    f.fields.rows = { { "near", 40.1, -100.0 } };
    f.window.items = { { "near", true } };
    f.window.distance = "0";
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();
    EXPECT_TRUE(f.outputs().empty());
    EXPECT_EQ(f.window.messages.at(0).first, "1 fields were processed");
}

// Without weather files the run ends before the bar, the abort button or the Process button are
// touched, so there is nothing to restore but the time-left label. A ticked field gets no file and
// no mention.
TEST(ProcessingRun, NoWeatherFiles)
{
    struct FolderCase {
        const char* name;
        bool exists;
    };
    for (const auto& c :
        { FolderCase { "an empty folder", true }, FolderCase { "a folder that is not there", false } }) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.tenFields({ 1 });
        f.dir.makeFolder("empty");
        // "/gone" is not created anywhere. Both cases show the same message, and only the details
        // tell an empty folder from one that cannot be listed.
        f.window.weatherFolder = f.dir.path().string() + (c.exists ? "/empty" : "/gone");
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();
        EXPECT_EQ(f.window.operations,
            (std::vector<std::string> { "showTimeLeft(1)", "setTimeLeft()", "showTimeLeft(0)", "beep",
                "messageBox(No Tessaly weather files available)" }));
        // A folder that cannot be listed says why in the details.
        EXPECT_EQ(f.window.messages.at(0).second.empty(), c.exists);
        EXPECT_TRUE(f.outputs().empty());
    }
}

// Missing weather files end a run, missing rain files do not: the warning comes first, with its
// own beep, and then the fields are processed. That makes two messages and two beeps.
TEST(ProcessingRun, NoCoopFilesWarnsAndGoesOn)
{
    RunFixture f;
    f.tenFields({ 2 });
    f.window.rainfall = true;
    f.window.model = true;
    f.dir.makeFolder("rain");
    f.window.rainfallFolder = f.dir.path().string() + "/rain";
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    ASSERT_EQ(f.window.messages.size(), 2u);
    EXPECT_EQ(f.window.messages[0].first, "No COOP weather files available");
    EXPECT_EQ(f.window.messages[1].first, "1 fields were processed");
    EXPECT_EQ(f.window.count("beep"), 2);
    // No COOP station in range ends the field after its interpolated file: no model file.
    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "F2.txt" }));
}

TEST(ProcessingRun, EstimatesDuringARunWithAnInjectedClock)
{
    RunFixture f;
    f.tenFields({ 0, 1, 2, 3 });
    // Exactly five readings are supplied, one at the start and one after each of the four fields.
    // front() on an empty deque is undefined, so a run that asked the clock more often would break
    // the test, and the check for an empty deque below catches one that asked less.
    std::deque<int> readings = { 0, 60, 90, 150, 200 }; // seconds: the start, then after each field
    auto origin = std::chrono::steady_clock::time_point {} + std::chrono::hours(1);
    f.base.now = [&] {
        auto at = origin + seconds(readings.front());
        readings.pop_front();
        return at;
    };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();
    EXPECT_TRUE(readings.empty());
    // The average time of a field so far, times the fields left. After the first, 60 s * 3 is
    // 3:00; after the second, 90 / 2 * 2 is 1:30; after the third, 150 / 3 * 1 is 0:50. The fields
    // left are ticked ones: counting list items would give far larger times.
    EXPECT_EQ(f.window.timeLeftTexts, (std::vector<std::string> { "", "3:00", "1:30", "0:50", "0:00" }));
    // One repaint for each estimate. The empty text at the start is set without one.
    EXPECT_EQ(f.window.count("repaint"), 4);
}

TEST(ProcessingRun, TrackTimeNeverGoesUp)
{
    RecordingWindow window;
    // An empty request is enough because trackTime is called directly and run() is not. The method
    // keeps the lowest estimate between calls, so the order of the three calls below is part of
    // the test.
    ProcessingRun run(RunRequest {}, window);
    auto start = std::chrono::steady_clock::time_point {};
    using std::chrono::milliseconds;
    // The arguments are the number of ticked fields, those still left, the start and the present
    // time. With 11 and 10 one field is done; with 11 and 9 two are, and 20 s / 2 * 9 gives the 90
    // seconds that are refused.
    run.trackTime(11, 10, start, start + milliseconds(6600)); // 6.6 s * 10 / 60 = 1.1 minutes
    run.trackTime(11, 9, start, start + milliseconds(20000)); // 1.5 minutes: higher, nothing changes
    run.trackTime(11, 8, start, start + milliseconds(20999)); // 20.999 / 3 * 8 / 60 = 0.9333: 0:56
    EXPECT_EQ(window.timeLeftTexts, (std::vector<std::string> { "1:06", "0:56" }));
    // The refused estimate causes no repaint either, as the second call leaves no trace in the
    // operations.
    EXPECT_EQ(window.operations,
        (std::vector<std::string> { "setTimeLeft(1:06)", "repaint", "setTimeLeft(0:56)", "repaint" }));
}

TEST(ProcessingRun, TimeLeftText)
{
    struct TextCase {
        double minutes;
        const char* text;
    };
    // The text is made from the whole number of seconds, rounded before it is split into minutes
    // and seconds. Splitting first would turn 59.5 seconds into "0:60". Seconds have two digits,
    // as in "2:09", and minutes are not turned into hours, as in "1234:00".
    const TextCase cases[] = {
        { 3.0, "3:00" },
        { 1.5, "1:30" },
        { 150.0 / 3 * 1 / 60, "0:50" },
        { 0.0, "0:00" },
        { 1.1, "1:06" },
        { 0.125, "0:08" }, // 7.5 seconds: halves go to the even neighbour
        { 0.375, "0:22" }, // 22.5 seconds
        { 2 + 9.0 / 60, "2:09" },
        { 59.5 / 60, "1:00" }, // 59.5 seconds round to 60 and carry into the minutes
        { 4 + 59.75 / 60, "5:00" },
        { 1234.0, "1234:00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timeLeftText(c.minutes), c.text);
    }
}

// "missing" is ticked but not in the source, so it is not told and takes no number: "bad" is the
// second field, not the third. A failed field is told with a pointer to its failure, a good one
// with a null pointer.
TEST(ProcessingRun, FieldProcessedIsToldEveryCountedField)
{
    RunFixture f;
    f.fields.rows = { { "F1", 40.0, -100.0 }, { "bad", NAN, 0 } };
    f.window.items = { { "F1", true }, { "missing", true }, { "bad", true } };
    std::vector<std::string> told;
    f.window.onFieldProcessed = [&](int done, const std::string& name, const FieldFailure* failure) {
        told.push_back(std::to_string(done) + " " + name + (failure ? " failed" : ""));
    };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();
    EXPECT_EQ(told, (std::vector<std::string> { "1 F1", "2 bad failed" }));
}

TEST(ProcessingRun, CheckListOrder)
{
    // The order goes by byte value: digits, capitals, small letters, then bytes above 127 such as
    // 0xC3. "10" comes before "9" because the texts are compared and not the numbers. The two
    // equal "b" both stay, so sorting drops no name.
    std::vector<std::string> names = { "b", "B", "a", "10", "9", "A", "b", "\xc3\xa9t\xc3\xa9", "z" };
    sortAsCheckList(names);
    EXPECT_EQ(
        names, (std::vector<std::string> { "10", "9", "A", "B", "a", "b", "b", "z", "\xc3\xa9t\xc3\xa9" }));
}

TEST(ProcessingRun, ListRunThroughTheWorkbook)
{
    fieldListBook book;
    book.open(std::string(SORRELBY_FIXTURES) + "/fields.xlsx");
    RunFixture f;
    // Adds the one station near "Palmyra Bottom" (41.856, -83.942), about 4 miles away. The
    // fixture's own stations are some 16 degrees further west, so the other fields found in the
    // book have none in range.
    f.dir.write("weather/PALMYRA.TXT", stationFile("PALMYRA", "41.9", "83.9"));
    // Built on the open book, so the book has to stay alive while the run looks fields up.
    WorkbookFieldSource source(book, ".");
    // Replaces the fixture's own source. It has to be set before request() is called, which takes
    // its values from base.
    f.base.list.source = &source;
    // A numeric name is found by numeric comparison (no station near it: counted, no file); a number
    // or a word missing from column E is not counted; a word below the number cell of row 15 is found
    // in its own row (no station near it either).
    f.window.items = { { "1207", true }, { "4711", true }, { "Not in the book", true },
        { "London Pike", true }, { "Palmyra Bottom", true }, { "Saline Creek", false } };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    // Found and counted are "1207", "London Pike" and "Palmyra Bottom". "4711" and "Not in the
    // book" are ticked but not found, and "Saline Creek" is found or not without mattering, as it
    // isn't ticked.
    EXPECT_EQ(f.window.messages.at(0).first, "3 fields were processed");
    EXPECT_TRUE(run.failures().empty());
    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "Palmyra Bottom.txt" }));
    std::string content = f.dir.read("out/Palmyra Bottom.txt");
    EXPECT_EQ(
        content.substr(0, content.find(", Elev")), "Palmyra Bottom, Lat(deg)=41.856, Long(deg)=-83.942");
}

TEST(ProcessingRun, WarningsOfTheFieldsFollowTheFailuresInTheDetails)
{
    RunFixture f;
    // Station A alone within a mile of "gap", and without 1/3/2000.
    f.dir.write("weather/A.TXT",
        crlf({ "A Lat= 40.1 Long= 100.0 Elev= 300", "labels", "units",
            "1 1 2000 1 10.0 2.0 50 3.0 5.0 10.0 1.5 2.0", "1 2 2000 2 10.0 2.0 50 3.0 5.0 10.0 1.5 2.0",
            "1 4 2000 4 10.0 2.0 50 3.0 5.0 10.0 1.5 2.0" }));
    // A stands exactly at the place of "gap", while B and C are more than 10 miles away. The limit
    // of 1 mile leaves A alone, so no other station can fill in 3 January.
    f.window.distance = "1";
    f.window.model = true;
    f.base.exports.apsim = true;
    f.fields.rows = { { "bad", NAN, 0 }, { "gap", 40.1, -100.0 } };
    f.window.items = { { "bad", true }, { "gap", true } };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].first, "2 fields were processed");
    // The warning counts days missing between the first and the last date of the weather file: 1,
    // 2 and 4 January give one. It names the first missing date, and the APSIM file is written
    // with the same gap.
    EXPECT_EQ(f.window.messages[0].second,
        "bad: the latitude cell of row 1 is empty\ngap: warning: 1 day(s) between 1/1/2000 and 1/4/2000 are "
        "not in \""
            + f.dir.path().string() + "/out/gap.wth\" (the first on 1/3/2000) and are not in the APSIM file");
    ASSERT_EQ(f.window.summaries.size(), 1u);
    EXPECT_EQ(summaryLines(f.window.summaries[0]),
        (std::vector<std::string> { "Weather files written: 1 field.",
            "Failed: 1 field (reasons in the details).", "Warnings: 1 field (listed in the details)." }));
    ASSERT_EQ(run.warnings().size(), 1u);
    EXPECT_EQ(run.warnings()[0].fieldName, "gap");
    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "gap.met", "gap.wth" }));
}

TEST(ProcessingRun, WorkFilesLieInAFolderOfTheRunAlone)
{
    // Two runs never share a work file: each makes its own folder in the settings folder and
    // removes it at its end.
    RunFixture f;
    f.tenFields({ 0, 1 });
    f.window.rainfall = false;
    f.window.model = true;
    std::vector<std::vector<std::string>> seen;
    // Looks into the settings folder at each round of events, while the run is under way. After
    // the run the work folder is gone, so this is the only time it can be seen.
    f.window.onEvents = [&](int) { seen.push_back(f.dir.list("settings")); };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();
    EXPECT_EQ(f.outputs(), (std::vector<std::string> { "F0.wth", "F1.wth" }));
    ASSERT_FALSE(seen.empty());
    ASSERT_EQ(seen[0].size(), 1u);
    // A search with rfind from position 0 can only match at the start, so this asks whether the
    // name begins with "run-". The first look is before item 0, so the folder is there before any
    // field needs it.
    EXPECT_EQ(seen[0][0].rfind("run-", 0), 0u) << seen[0][0];
    EXPECT_TRUE(f.dir.list("settings").empty());
}

// Follows fields through a whole run to the lines and details of the summary. The counts may
// overlap: a field without a rain gauge in range is also counted as written, because its
// interpolated file stays.
TEST(RunSummary, WhatBecameOfEachField)
{
    struct SummaryCase {
        const char* name;
        std::vector<std::string> ticked; // "far" has no station in range; "south" no COOP gauge in range
        bool rainfall;
        std::vector<std::string> lines;
        std::string details;
        bool nothingWritten;
        // The two options at the end have defaults so that the cases without a model file or
        // exports can leave them out.
        bool model = false;
        bool exports = false; // the APSIM file
    };
    // For F1 and F2 the gauge at 40.5 is in range, but the stations A, B and C are all closer, so
    // the interpolated rainfall is kept and no detail line is needed. For "south" at 39.6 the
    // gauge is 0.9 degree away, about 62 miles, and so beyond the limit. The wording then depends
    // on whether a model file or exports were asked for.
    const SummaryCase cases[] = {
        { "every field written", { "F1", "F2" }, false, { "Weather files written: 2 fields." }, "", false },
        { "failed and out of range", { "F1", "nolat", "far" }, false,
            { "Weather files written: 1 field.", "Failed: 1 field (reasons in the details).",
                "No station in range: 1 field (named in the details)." },
            "nolat: the latitude cell of row 3 is empty\nfar: no weather station within 50 miles", false },
        { "nothing written", { "far" }, false,
            { "No weather file was written.", "No station in range: 1 field (named in the details)." },
            "far: no weather station within 50 miles", true },
        { "nothing ticked", {}, false, { "No weather file was written." }, "", true },
        { "COOP gauge farther than the stations, and none in range", { "F1", "F2", "south" }, true,
            { "Weather files written: 3 fields.",
                "No rain gauge within 50 miles: 1 field (interpolated rainfall kept).",
                "Interpolated rainfall kept, no COOP gauge closer: 2 fields." },
            "south: no COOP rain gauge within 50 miles; only its interpolated file was written", false },
        { "no rain gauge in range, and no station", { "south", "far" }, true,
            { "Weather files written: 1 field.", "No station in range: 1 field (named in the details).",
                "No rain gauge within 50 miles: 1 field (interpolated rainfall kept)." },
            "far: no weather station within 50 miles\n"
            "south: no COOP rain gauge within 50 miles; only its interpolated file was written",
            false },
        { "no rain gauge in range, model file asked", { "F1", "south" }, true,
            { "Weather files written: 2 fields.",
                "No rain gauge within 50 miles: 1 field (interpolated file only, no model file).",
                "Interpolated rainfall kept, no COOP gauge closer: 1 field." },
            "south: no COOP rain gauge within 50 miles; only its interpolated file was written", false,
            true },
        { "no rain gauge in range, model file and exports asked", { "south" }, true,
            { "Weather files written: 1 field.",
                "No rain gauge within 50 miles: 1 field (interpolated file only, no model file; exports made "
                "from it, with its interpolated rainfall)." },
            "south: no COOP rain gauge within 50 miles; its interpolated file was written, and its exports "
            "from it",
            false, true, true },
        { "no rain gauge in range, exports asked", { "south" }, true,
            { "Weather files written: 1 field.",
                "No rain gauge within 50 miles: 1 field (interpolated rainfall kept, in the exports too)." },
            "south: no COOP rain gauge within 50 miles; its interpolated file was written, and its exports "
            "from it",
            false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        // One COOP gauge about 28 miles north of F1 and F2, 62 miles from "south".
        f.dir.write("rain/G.TXT", stationFile("G", "40.5", "100.0"));
        f.window.rainfallFolder = f.dir.path().string() + "/rain";
        f.window.rainfall = c.rainfall;
        f.window.model = c.model;
        f.base.exports.apsim = c.exports;
        // The same rows serve for all cases and only the ticks differ, so "nolat" is row 3 in the
        // messages whichever fields a case picks.
        f.fields.rows = { { "F1", 40.0, -100.0 }, { "F2", 40.01, -100.0 }, { "nolat", NAN, -100.0 },
            { "far", 0.0, 0.0 }, { "south", 39.6, -100.0 } };
        for (const auto& name : c.ticked)
            f.window.items.push_back({ name, true });
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();

        ASSERT_EQ(f.window.summaries.size(), 1u);
        EXPECT_EQ(summaryLines(f.window.summaries[0]), c.lines);
        EXPECT_EQ(summaryDetails(f.window.summaries[0]), c.details);
        EXPECT_EQ(f.window.summaries[0].nothingWritten(), c.nothingWritten);
        // The end message carries the same details as summaryDetails. It is taken from the back
        // because a run may show a warning before it.
        EXPECT_EQ(f.window.messages.back().second, c.details);
    }
}

// A stop is reported only if it cost something, that is, if ticked fields were left undone.
TEST(RunSummary, AbortIsSaid)
{
    RunFixture f;
    f.tenFields({ 0, 1, 2, 3, 4 });
    ProcessingRun run(f.window.request(f.base), f.window);
    f.fields.onLookup = [&](const std::string& name) {
        if (name == "F1")
            run.requestStop();
    };
    run.run();
    EXPECT_EQ(f.window.messages.at(0).first, "2 fields were processed");
    EXPECT_EQ(summaryLines(run.summary()),
        (std::vector<std::string> { "Weather files written: 2 fields.", "Stopped by Abort." }));
    // The second argument replaces two phrases of the window: what stopped the run, and where the
    // details are to be found. A console run can so say "Stopped by Ctrl-C." without a copy of the
    // summary's text.
    EXPECT_EQ(summaryLines(run.summary(), { "Ctrl-C", "above" }).back(), "Stopped by Ctrl-C.");

    // Abort asked during the last field: every field was reached, so the run was not cut short.
    RunFixture g;
    // Only F0 is ticked. Nine unticked items still follow it in the list when the stop is asked,
    // and they don't make the run count as cut short.
    g.tenFields({ 0 });
    ProcessingRun last(g.window.request(g.base), g.window);
    g.fields.onLookup = [&](const std::string&) { last.requestStop(); };
    last.run();
    EXPECT_FALSE(last.summary().stopped);
}

// Unlike a field whose file can't be written, a single field without a station in range throws
// nothing: the run ends normally and the details say why no file was made. The name is again made
// from the texts of the two boxes.
TEST(RunSummary, SingleFieldOutOfRangeIsNamed)
{
    RunFixture f;
    f.window.list = false;
    f.window.latitude = "10";
    f.window.longitude = "-100";
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].first, "It is done");
    EXPECT_EQ(f.window.messages[0].second, "10, -100: no weather station within 50 miles");
    EXPECT_TRUE(run.summary().nothingWritten());
}

TEST(RunSummary, DefaultEndMessagePutsTheLinesBelowTheFirst)
{
    struct PlainWindow : RecordingWindow {
        // The recording window overrides this call to keep the summary. Naming RunObserver in the
        // call skips that override and runs the default, which passes one combined text on to the
        // message box call that the window records.
        void endMessage(const std::string& text, const RunSummary& summary) override
        {
            RunObserver::endMessage(text, summary);
        }
    } window;
    RunSummary summary;
    summary.written = 1;
    summary.failures.push_back({ "a", "why" });
    window.endMessage("2 fields were processed", summary);
    ASSERT_EQ(window.messages.size(), 1u);
    // An observer that knows nothing of summaries still shows them: the lines follow the first
    // text, each on its own line, and the failure's reason goes into the details.
    EXPECT_EQ(window.messages[0].first,
        "2 fields were processed\nWeather files written: 1 field.\nFailed: 1 field (reasons in the "
        "details).");
    EXPECT_EQ(window.messages[0].second, "a: why");
}

TEST(ProcessingRun, ShiftedDaysAreWarnedAboutWithTheFailures)
{
    RunFixture f;
    // A lacks 1/3/2000: from there on its lines are paired with the next day of B and C.
    std::string a = stationFile("A", "40.1", "100.0");
    // Takes out everything from the start of the line for 3 January to the start of the next, its
    // line end included, so no empty line is left behind.
    a.erase(a.find("1 3 2000"), a.find("1 4 2000") - a.find("1 3 2000"));
    f.dir.write("weather/A.TXT", a);
    f.fields.rows = { { "near", 40.0, -100.0 }, { "bad", NAN, 0 } };
    f.window.items = { { "near", true }, { "bad", true } };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].first, "2 fields were processed");
    // The shared record begins on 2 January. A then goes 2, 4, 5 while B and C go 2, 3, 4, so the
    // second and third lines are paired with other dates: 2 day lines, the first on 1/3. "bad"
    // comes first although it is later in the list, because failures go before warnings.
    EXPECT_EQ(f.window.messages[0].second,
        "bad: the latitude cell of row 2 is empty\n"
        "near: warning: the stations' dates differ on 2 day lines from 1/3/2000: the line of A.TXT dated "
        "1/4/2000 is paired with 1/3/2000");
    EXPECT_EQ(summaryLines(run.summary()),
        (std::vector<std::string> { "Weather files written: 1 field.",
            "Failed: 1 field (reasons in the details).", "Warnings: 1 field (listed in the details)." }));
    ASSERT_EQ(run.warnings().size(), 1u);
    EXPECT_EQ(run.warnings()[0].fieldName, "near");
    EXPECT_EQ(run.failures().size(), 1u);
}

// The report is told of each ticked item, found or not, which is wider than the count of processed
// fields: "missing" is reported here although it is left out of that count. The unticked item is
// not reported.
TEST(ProcessingRun, EveryTickedFieldIsReportedWithHowItEnded)
{
    RunFixture f;
    f.fields.rows = { { "near", 40.0, -100.0 }, { "far", 45.0, -100.0 }, { "bad", NAN, 0 } };
    f.window.items
        = { { "near", true }, { "far", true }, { "bad", true }, { "missing", true }, { "unticked", false } };
    std::vector<FieldOutcome> outcomes;
    f.window.onFieldReported = [&](const FieldOutcome& outcome) { outcomes.push_back(outcome); };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    ASSERT_EQ(outcomes.size(), 4u);
    std::vector<std::string> seen;
    // The latitude is an optional value, set once the lookup has succeeded. "far" therefore has a
    // place although it got no file, while "bad" and "missing" have none.
    for (const auto& o : outcomes)
        seen.push_back(o.fieldName + ": " + fieldStatusText(o.status) + (o.latitude ? " located" : ""));
    EXPECT_EQ(seen,
        (std::vector<std::string> { "near: written located", "far: no station in range located",
            "bad: failed", "missing: not found" }));
    EXPECT_EQ(outcomes[0].record.stations.size(), 3u);
    EXPECT_EQ(outcomes[2].error, "the latitude cell of row 3 is empty");

    // With the rainfall option and no rain gauge within the limit, the field keeps its interpolated
    // file: its own status, not that of a field whose gauges are all farther than its stations.
    f.dir.write("rain/FAR.TXT", stationFile("FAR", "45.0", "100.0"));
    f.window.rainfall = true;
    f.window.rainfallFolder = f.dir.path().string() + "/rain";
    f.window.items = { { "near", true } };
    // The callback set above is still in place and appends to this vector, so the outcomes of the
    // first run have to go before the second starts.
    outcomes.clear();
    // A new request is needed because the rainfall option and folder changed. The gauge at
    // latitude 45 is 5 degrees from the field, far beyond the limit, so it is in the folder but of
    // no use.
    ProcessingRun again(f.window.request(f.base), f.window);
    again.run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_STREQ(fieldStatusText(outcomes[0].status), "no rain gauge in range");
}

TEST(RunReport, OneRowPerFieldWithItsColumns)
{
    TempDir dir;
    FieldOutcome written;
    written.fieldName = "North, field";
    written.latitude = 40.5;
    written.longitude = -100.25;
    // The third value is the distance, from which the report works out the weights by the inverse
    // square. For 1 and 2 miles that is 1 and 0.25, divided by their sum 1.25: 0.8000 and 0.2000.
    // The two gauges below, at equal distance, get 0.5000 each.
    written.record.stations = { { "A.TXT", "w/", 1 }, { "B.TXT", "w/", 2 } };
    written.record.rainfallStations = { { "G.TXT", "r/", 1 }, { "A.TXT", "w/", 1 } };
    // Dates are given as month, day and year, so this is 5/1/2012 in the row.
    written.record.firstDay = { 5, 1, 2012 };
    written.record.lastDay = { 5, 6, 2012 };
    written.record.days = 6;
    written.record.weatherDates = { 3, { 5, 3, 2012 }, "A.TXT", { 5, 4, 2012 }, { 5, 3, 2012 } };
    written.record.precipitationZeroed = 2;
    written.record.rainfallZeroed = 1;
    written.record.outputFile = "out/North, field.wth";
    written.record.dssatFile = "NOR11201.WTH";
    written.record.rainfallMissing = 4;
    FieldOutcome failed;
    failed.fieldName = "bad";
    failed.status = FieldStatus::failed;
    failed.error = "cannot read \"A.TXT\": \"x\" on line 4 is not a number";
    FieldOutcome noCoop = written;
    noCoop.fieldName = "south";
    noCoop.status = FieldStatus::noCloserCoopGauge;
    // The outcome was copied from "written" and keeps its place, 40.5 and -100.25. Only the record
    // is emptied, so no station, date or count of the first field can slip into this row.
    noCoop.record = {};
    noCoop.record.stations = { { "A.TXT", "w/", 4 } };
    noCoop.record.days = 0;
    FieldOutcome notFound;
    notFound.fieldName = "gone";
    notFound.status = FieldStatus::notFound;
    FieldOutcome none;
    none.fieldName = "far";
    none.latitude = 45;
    none.longitude = -100;
    none.status = FieldStatus::noStationInRange;

    RunReport report(dir.file("report.csv"));
    for (const auto* o : { &written, &failed, &noCoop, &notFound, &none })
        report.add(*o);
    EXPECT_FALSE(dir.exists("report.csv")); // only the hidden file so far
    report.commit();
    // Each list of stations has room for three, with a name, a distance and a weight, and unused
    // places stay empty so that the columns line up. A value with a comma or a quote is put in
    // quotes with its inner quotes doubled. The output file appears without its folder, and rows
    // end with a carriage return and line feed.
    EXPECT_EQ(dir.read("report.csv"),
        std::string(RunReport::columns()) + "\r\n"
            + "\"North, field\",40.5,-100.25,written,\"North, "
              "field.wth\",A.TXT,1.0,0.8000,B.TXT,2.0,0.2000,,,,"
              "G.TXT,1.0,0.5000,A.TXT,1.0,0.5000,,,,5/1/2012,5/6/2012,6,3,5/3/"
              "2012,A.TXT,0,,,2,1,,NOR11201.WTH,4\r\n"
              "bad,,,failed,,,,,,,,,,,,,,,,,,,,,,,0,,,0,,,0,0,\"cannot read \"\"A.TXT\"\": \"\"x\"\" on line "
              "4 is not "
              "a number\",,0\r\n"
              "south,40.5,-100.25,no closer COOP "
              "gauge,,A.TXT,4.0,1.0000,,,,,,,,,,,,,,,,,,0,0,,,0,,,0,0,,,0\r\n"
              "gone,,,not found,,,,,,,,,,,,,,,,,,,,,,,0,,,0,,,0,0,,,0\r\n"
              "far,45,-100,no station in range,,,,,,,,,,,,,,,,,,,,,,,0,,,0,,,0,0,,,0\r\n");
}

TEST(ProcessingRun, DaysWithoutRainfallAreWarnedOfCountedAndReported)
{
    // "lone" lies by an imported station alone, whose rainfall is missing (999.0) on 1/2 and 1/4;
    // "near" has the three stations of the fixture, with their rainfall.
    RunFixture f;
    // One degree north of "near", about 69 miles, so this station is out of range there. The
    // fixture's nearest station, A, is 0.9 degree or about 62 miles from "lone". Each field thus
    // sees only its own stations.
    std::string lone = stationFile("I", "41.0", "100.0");
    for (const char* day : { "1 2 2000 2", "1 4 2000 4" }) {
        const std::string line = std::string(day) + " 10.0 2.0 50 3.0 5.0 10.0 ";
        // The fixed part of the line ends just before the precipitation, so the three characters
        // after it are "1.5". The search includes the date, which is what limits the change to two
        // days.
        lone.replace(lone.find(line) + line.size(), 3, "999.0");
    }
    f.dir.write("weather/I.TXT", lone);
    f.fields.rows = { { "near", 40.0, -100.0 }, { "lone", 41.0, -100.01 } };
    f.window.items = { { "near", true }, { "lone", true } };
    std::vector<FieldOutcome> outcomes;
    f.window.onFieldReported = [&](const FieldOutcome& outcome) { outcomes.push_back(outcome); };
    ProcessingRun run(f.window.request(f.base), f.window);
    run.run();

    ASSERT_EQ(run.warnings().size(), 1u);
    EXPECT_EQ(run.warnings()[0].fieldName, "lone");
    // The missing rain does not fail the field. Its file is written and counted, and the warning
    // gives only the number of days, here the 2nd and the 4th.
    EXPECT_EQ(run.warnings()[0].text, "2 days without rainfall");
    EXPECT_EQ(summaryLines(run.summary()),
        (std::vector<std::string> {
            "Weather files written: 2 fields.", "Warnings: 1 field (listed in the details)." }));
    EXPECT_EQ(summaryDetails(run.summary()), "lone: warning: 2 days without rainfall");
    // The field's file keeps the station's lines as they stand.
    EXPECT_NE(f.dir.read("out/lone.txt").find("\r\n1 2 2000 2 10.0 2.0 50 3.0 5.0 10.0 999.0 2.0\r\n"),
        std::string::npos);

    RunReport report(f.dir.file("report.csv"));
    for (const auto& outcome : outcomes)
        report.add(outcome);
    report.commit();
    const std::string rows = f.dir.read("report.csv");
    EXPECT_NE(rows.find(",days without rainfall\r\n"), std::string::npos);
    EXPECT_NE(rows.find("\r\nnear,"), std::string::npos);
    // The count is the last column, so "near" ends with 0 just before the row of "lone" begins,
    // and the last four characters of the file are the count of "lone" with its line end.
    EXPECT_NE(rows.find(",0\r\nlone,"), std::string::npos);
    EXPECT_EQ(rows.substr(rows.size() - 4), ",2\r\n");
}

TEST(RunSummary, WarningsCountTheirFieldsAndFollowTheDetails)
{
    RunSummary summary;
    summary.written = 3;
    summary.failures.push_back({ "a", "why" });
    summary.noStation.push_back({ "far", "no weather station within 50 miles" });
    // Three warnings but two fields: both warnings named "b" count once, while the details still
    // list each of them. The count says how many fields to look at and not how many lines to read.
    summary.warnings = { { "b", "one" }, { "b", "two" }, { "c", "three" } };
    EXPECT_EQ(summaryLines(summary),
        (std::vector<std::string> { "Weather files written: 3 fields.",
            "Failed: 1 field (reasons in the details).",
            "No station in range: 1 field (named in the details).",
            "Warnings: 2 fields (listed in the details)." }));
    EXPECT_EQ(summaryLines(summary, { "Ctrl-C", "above" }).back(), "Warnings: 2 fields (listed above).");
    EXPECT_EQ(summaryDetails(summary),
        "a: why\nfar: no weather station within 50 miles\nb: warning: one\nb: warning: two\nc: warning: "
        "three");
    EXPECT_FALSE(summary.nothingWritten());
}

TEST(RunSummary, CountsSayWhatIsInTheOutputFolder)
{
    // An export that cannot be written (its name is taken by a folder) fails F0 and F1 after their
    // model files are complete; those stay and are counted as written, in a run in turn and at once.
    for (int workers : { 1, 2 }) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        RunFixture f;
        f.tenFields({ 0, 1 });
        f.fields.rows.push_back({ "nolat", NAN, -100.0 });
        f.window.items.push_back({ "nolat", true });
        f.window.model = true;
        f.base.exports.apsim = true;
        f.base.fieldWorkers = workers;
        // A folder has this name, so the APSIM file can't be created under it. The export is made
        // after the model file, which is why that one is complete when the field fails. The two
        // folders show up in the listing of outputs below.
        f.dir.makeFolder("out/F0.met");
        f.dir.makeFolder("out/F1.met");
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();

        EXPECT_EQ(f.outputs(), (std::vector<std::string> { "F0.met", "F0.wth", "F1.met", "F1.wth" }));
        ASSERT_EQ(f.window.summaries.size(), 1u);
        const RunSummary& summary = f.window.summaries[0];
        // Three fields give 2 written and 3 failed because F0 and F1 are counted on both sides.
        // The third line tells the reader how the two figures overlap.
        EXPECT_EQ(summaryLines(summary),
            (std::vector<std::string> { "Weather files written: 2 fields.",
                "Failed: 3 fields (reasons in the details).",
                "Failed with their weather file kept: 2 fields (named in the details)." }));
        EXPECT_FALSE(summary.nothingWritten());
        ASSERT_EQ(summary.failures.size(), 3u);
        EXPECT_EQ(summary.failures[0].keptFile, "F0.wth");
        // "nolat" failed at its lookup, before there was a file to keep, so the name is empty. It
        // is also the last failure, which is why the line for F1 in the details is followed by a
        // newline.
        EXPECT_EQ(summary.failures[2].keptFile, "");
        const std::string details = summaryDetails(summary);
        EXPECT_NE(details.find("; its weather file \"F1.wth\" was complete and is kept\n"), std::string::npos)
            << details;
    }
}

TEST(RunSummary, WarningsCountFieldsOfOneNameEach)
{
    // Four list items of one name with one DSSAT code: the three later ones each warn that the
    // DSSAT file was written for another field.
    for (int workers : { 1, 2 }) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        RunFixture f;
        f.fields.rows = { { "F", 40.0, -100.0 } };
        // Four items with the same name, which all find the single row of the source. With one
        // fixed code and the same years, they all ask for the same DSSAT name: the first gets it
        // and the other three are warned.
        f.window.items.assign(4, { "F", true });
        f.window.model = true;
        f.base.exports.dssat = true;
        f.base.exports.dssatNames = true;
        f.base.exports.dssatInsi = "ABCD";
        f.base.fieldWorkers = workers;
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();

        ASSERT_EQ(run.warnings().size(), 3u);
        // Three different fields, although the warnings bear the same name. Within a run, fields
        // are told apart by more than their name; counting names would give 1 here.
        EXPECT_EQ(summaryLines(run.summary()),
            (std::vector<std::string> {
                "Weather files written: 4 fields.", "Warnings: 3 fields (listed in the details)." }));
    }
}

namespace {

/// Looks each item up in the row of its own index, so that two items of one name can lie apart.
class RowPerItemSource : public FieldSource {
public:
    std::vector<MemoryFieldSource::Row> rows;
    // The row is the index of the list item itself, so the rows must be in the order of the list.
    // An item beyond the last row, or one whose name differs from its row, is not found. The index
    // must not be negative, as only the upper end is checked.
    std::optional<int> findFieldRow(int index, const std::string& fieldName) override
    {
        if (index >= static_cast<int>(rows.size()) || rows[static_cast<std::size_t>(index)].name != fieldName)
            return std::nullopt;
        return index;
    }
    std::pair<double, double> readFieldCoordinates(int index) override
    {
        const auto& r = rows.at(static_cast<std::size_t>(index));
        // A NaN is unequal to itself, so it has to be asked for with isnan and not compared. The
        // row number in the text is counted from 1, as in the other source.
        if (std::isnan(r.latitude))
            throw SorrelbyError("the latitude cell of row " + std::to_string(index + 1) + " is empty");
        return { r.latitude, r.longitude };
    }
};

/// Everything a list run over the samples shows and leaves, as text.
struct SeenRun {
    std::vector<std::pair<std::string, std::string>> files; // name and content
    std::vector<std::string> operations; // without processEvents, which the pool calls as it looks ahead
    int eventCalls = 0;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<std::string> summary;
    std::vector<std::string> reported;
    std::vector<std::string> processed;
    bool operator==(const SeenRun&) const = default;
};

// What is switched on for one pass over the samples. The same case is run with different numbers
// of workers, so nothing in it may depend on how fields are divided among them.
struct SampleRunCase {
    const char* name;
    bool rainfall;
    bool model;
    bool exports; ///< DSSAT, named by one code and the years (so every later field's name clashes), and APSIM
    int abortAtEvent; ///< -1: no abort
};

// Runs one list over the sample stations and returns all that can be seen of it. The list, clock
// and options are fixed by the case, so two results may differ only through the number of workers.
SeenRun runSamples(const SampleRunCase& c, int workers)
{
    const std::string samples = SORRELBY_SAMPLES;
    TempDir dir;
    dir.makeFolder("out");
    dir.makeFolder("settings");
    RecordingWindow window;
    window.weatherFolder = samples + "/weather";
    window.rainfallFolder = samples + "/rainfall";
    window.outputFolder = dir.path().string() + "/out";
    window.rainfall = c.rainfall;
    window.model = c.model;
    RowPerItemSource fields;
    // Adds a row and an item together, which keeps their indexes equal as RowPerItemSource needs.
    auto add = [&](const std::string& name, double latitude, double longitude, bool ticked = true) {
        fields.rows.push_back({ name, latitude, longitude });
        window.items.push_back({ name, ticked });
    };
    for (int i = 0; i < 12; ++i) {
        // A grid of six latitudes by two longitudes: f0 to f5 go from 41.0 to 41.5 at -84.0, and
        // f6 to f11 repeat these latitudes at -83.7. For i = 7 that is 41.1 and -83.7.
        add("f" + std::to_string(i), 41.0 + (i % 6) * 0.1, -84.0 + (i / 6) * 0.3);
        if (i == 3) {
            add("twice", 41.1, -83.9); // the later row's files are the field's
            add("a/b", 41.2, -83.8); // fails in the engine
            // After f0 to f3, "twice" and "a/b" this is the seventh row, the number that the
            // comparison test looks for in the details.
            add("nolat", NAN, -83.8); // fails at its lookup
        }
        if (i == 7) {
            add("far", 10.0, 10.0); // no station in range
            add("twice", 41.4, -83.6);
            add("unticked", 41.2, -83.7, false);
        }
    }
    // Added to the list without a row, so it has to come last: any item after it would be looked
    // up one row too far.
    window.items.push_back({ "missing", true });

    RunRequest environment;
    environment.settingsFolder = dir.path().string() + "/settings/";
    environment.list.source = &fields;
    environment.fieldWorkers = workers;
    const auto start = std::chrono::steady_clock::time_point {};
    // The clock stands still, so the time-left texts among the operations don't depend on how fast
    // a run is.
    environment.now = [start] { return start; };
    if (c.exports) {
        environment.exports.dssat = true;
        environment.exports.apsim = true;
        environment.exports.dssatNames = true;
        environment.exports.dssatInsi = "SMPL";
    }
    SeenRun seen;
    window.onFieldReported = [&](const FieldOutcome& o) {
        // Puts all that the report would use of an outcome into one text. The names of the
        // stations are included in their order, so a field that got another field's stations would
        // show up as a difference.
        std::string row = o.fieldName + ": " + fieldStatusText(o.status) + " " + o.error + " "
            + o.record.outputFile + " " + o.record.dssatFile;
        for (const auto& station : o.record.stations)
            row += " " + station.fileName;
        for (const auto& station : o.record.rainfallStations)
            row += " " + station.fileName;
        row += " days " + std::to_string(o.record.days);
        seen.reported.push_back(row);
    };
    window.onFieldProcessed = [&](int done, const std::string& name, const FieldFailure* failure) {
        seen.processed.push_back(std::to_string(done) + " " + name + (failure ? ": " + failure->reason : ""));
    };
    ProcessingRun run(window.request(environment), window);
    window.onEvents = [&](int earlier) {
        // Counts from 0, so -1 matches no call and the run goes to its end.
        if (earlier == c.abortAtEvent)
            run.requestStop();
    };
    run.run();

    // The contents are read as well as the names. With two fields called "twice" the names alone
    // could not tell which of them wrote last.
    for (const auto& name : dir.list("out"))
        seen.files.emplace_back(name, dir.read("out/" + name));
    for (const auto& op : window.operations)
        if (op != "processEvents")
            seen.operations.push_back(op);
    seen.eventCalls = window.eventCalls;
    seen.messages = window.messages;
    seen.summary = summaryLines(run.summary());
    // Checked here for all cases, the aborted one included: whichever way the run ends, its work
    // folder is gone.
    EXPECT_TRUE(dir.list("settings").empty());
    // The two runs' folders differ.
    auto unfold = [&](std::string& text) {
        // Replaces the temporary folder's path by a fixed mark in the collected texts, because
        // each run has its own. The loop ends because the mark does not contain the path.
        const std::string folder = dir.path().string();
        for (std::size_t at; (at = text.find(folder)) != std::string::npos;)
            text.replace(at, folder.size(), "{dir}");
    };
    for (auto* texts : { &seen.operations, &seen.summary, &seen.reported, &seen.processed })
        for (auto& text : *texts)
            unfold(text);
    for (auto& [text, details] : seen.messages) {
        unfold(text);
        unfold(details);
    }
    return seen;
}

} // namespace

TEST(ProcessingRunAtOnce, SeenAsARunInTurn)
{
    // Fields processed at once leave the same files and show the same calls, reports, failures,
    // warnings and counts in the same order as a run in turn: a repeated name, failures at the
    // lookup and in the engine, a field out of range, an unticked and a missing item, DSSAT names
    // given in display order, and an abort with fields in progress.
    const SampleRunCase cases[] = {
        { "interpolated file only", false, false, false, -1 },
        { "model file and exports", false, true, true, -1 },
        { "rainfall and model file", true, true, false, -1 },
        { "rainfall, no model file, exports", true, false, true, -1 },
        { "aborted at the sixth item", false, true, true, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The run in turn is the measure and is made once for each case. Two empty results would
        // be equal too, so the test first makes sure that this run has written something.
        const SeenRun inTurn = runSamples(c, 1);
        ASSERT_FALSE(inTurn.files.empty());
        for (int workers : { 2, 3 }) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            const SeenRun atOnce = runSamples(c, workers);
            EXPECT_EQ(atOnce.files, inTurn.files);
            EXPECT_EQ(atOnce.operations, inTurn.operations);
            // The number of rounds of events has to match even though their place among the other
            // calls may not, since an abort is tied to that number.
            EXPECT_EQ(atOnce.eventCalls, inTurn.eventCalls);
            EXPECT_EQ(atOnce.messages, inTurn.messages);
            EXPECT_EQ(atOnce.summary, inTurn.summary);
            EXPECT_EQ(atOnce.reported, inTurn.reported);
            EXPECT_EQ(atOnce.processed, inTurn.processed);
        }
        // The cases show what they are meant to.
        auto said = [&](const std::string& text) {
            return std::any_of(inTurn.summary.begin(), inTurn.summary.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            }) || inTurn.messages.at(0).second.find(text) != std::string::npos;
        };
        EXPECT_EQ(said("Stopped by"), c.abortAtEvent >= 0);
        EXPECT_EQ(said("was written for another field of this run"), c.exports);
        // The abort comes in the events before item 5, and "nolat" is item 6, so an aborted run
        // does not reach it. With more workers it may have been looked up ahead, and even then it
        // must not be reported.
        EXPECT_EQ(said("nolat: the latitude cell of row 7 is empty"), c.abortAtEvent < 0);
    }
}

TEST(ProcessingRunAtOnce, AnErrorOfTheRunEndsItAfterTheFieldsInProgress)
{
    // The report fails at the first field while later ones, one of the same name, are in progress
    // or wait for their DSSAT names: the run ends with the error and leaves no work folder.
    RunFixture f;
    f.tenFields({ 0, 1, 2, 3, 4, 5 });
    // Makes the first two items the same field by name, so that the second has to wait for the
    // first while the error occurs.
    f.window.items.insert(f.window.items.begin() + 1, { "F0", true });
    f.window.model = true;
    f.base.exports.dssat = true;
    f.base.exports.dssatNames = true;
    f.base.exports.dssatInsi = "ABCD";
    f.base.fieldWorkers = 2;
    f.window.onFieldReported
        = [](const FieldOutcome&) { throw SorrelbyError("the report cannot be written"); };
    ProcessingRun run(f.window.request(f.base), f.window);
    // An error thrown by the observer is not a field's failure: it is not collected but leaves
    // run(), even in a list run. Before that the fields in progress have to end, since they still
    // use the work folder that is removed on the way out.
    EXPECT_THROW_MSG(run.run(), SorrelbyError, "the report cannot be written");
    EXPECT_FALSE(run.active());
    EXPECT_TRUE(f.dir.list("settings").empty());
    EXPECT_EQ(f.window.count("enableProcess(1)"), 1);
}

TEST(ProcessingRun, AnOutputFolderGoneStopsTheRunAfterTheFieldThatFindsIt)
{
    // The folder goes while the fourth field is looked up: in turn, that field fails and the run
    // stops there; at once, the fields already given end and nothing more is looked up.
    for (int workers : { 1, 2 }) {
        SCOPED_TRACE(workers);
        RunFixture f;
        f.tenFields({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
        f.base.fieldWorkers = workers;
        f.window.onEvents = [&](int earlier) {
            // The events before item 3 come after three finished fields. Their files lie in the
            // folder, so remove_all is needed where remove would refuse.
            if (earlier == 3)
                std::filesystem::remove_all(f.dir.file("out"));
        };
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();
        EXPECT_TRUE(run.outputFolderGone());
        // This flag stands for a stop that the user asked for. A folder that is gone has its own
        // answer in outputFolderGone(), so callers have to ask both to know whether the run was
        // complete.
        EXPECT_FALSE(run.summary().stopped);
        ASSERT_FALSE(run.failures().empty());
        const std::string gone
            = "; the output folder \"" + f.dir.file("out") + "\" is gone, so the run stops here";
        EXPECT_TRUE(run.failures().front().reason.ends_with(gone)) << run.failures().front().reason;
        // The sentence about the folder is said once, by the first failure. With two workers other
        // fields may fail for the same cause, but they give only their own reason.
        for (std::size_t i = 1; i < run.failures().size(); ++i)
            EXPECT_FALSE(run.failures()[i].reason.ends_with(gone));
        if (workers == 1) {
            EXPECT_EQ(f.window.messages.at(0).first, "4 fields were processed");
            EXPECT_EQ(run.failures().size(), 1u);
        } else {
            // How many fields were already given to the workers depends on timing, so only the
            // upper limit is fixed. In turn the number is exact: three written and one failed.
            EXPECT_LT(run.processedCount(), 10);
        }
    }
}

TEST(ProcessingRun, ARecordCutShortIsWarnedAndOneWithoutDaysFails)
{
    // A, B and C share 1/2/2000 to 1/5/2000 (C starts on the 2nd); A holds "n/a" for a Tmax.
    struct CutCase {
        const char* name;
        bool model;
        int badDay;
        std::string status;
        std::vector<std::string> lines;
        std::string details; // after the folder's path
    };
    // The marks {w} and {o} stand for the weather and output folders, which aren't known until the
    // fixture exists. They are replaced by expand() below.
    const std::string cannotRead = "cannot read \"{w}A.TXT\": \"n/a\" on line ";
    const CutCase cases[] = {
        { "a day written", false, 3, "cut short",
            { "Weather files written: 1 field.", "Warnings: 1 field (listed in the details)." },
            "near: warning: the record is cut short: " + cannotRead
                + "6 is not a number; 1 of the 4 days the stations share were written" },
        { "a day written, model file", true, 3, "cut short",
            { "Weather files written: 1 field.", "Warnings: 1 field (listed in the details)." },
            "near: warning: the record is cut short: " + cannotRead
                + "6 is not a number; 1 of the 4 days the stations share were written" },
        { "no day written", false, 2, "failed",
            { "No weather file was written.", "Failed: 1 field (reasons in the details)." },
            "near: \"{o}near.txt\" holds no day line: " + cannotRead + "5 is not a number" },
        { "no day written, model file", true, 2, "failed",
            { "No weather file was written.", "Failed: 1 field (reasons in the details)." },
            "near: \"{o}near.wth\" holds no day line: " + cannotRead + "5 is not a number" },
    };
    for (const auto& c : cases)
        for (int workers : { 1, 2 }) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            RunFixture f;
            std::string a = stationFile("A", "40.1", "100.0");
            const std::string day
                = "1 " + std::to_string(c.badDay) + " 2000 " + std::to_string(c.badDay) + " ";
            // The four characters after the date are the Tmax, "10.0". The new text is one
            // character shorter, which does no harm because the values are separated by blanks.
            a.replace(a.find(day) + day.size(), 4, "n/a");
            f.dir.write("weather/A.TXT", a);
            f.window.model = c.model;
            f.base.fieldWorkers = workers;
            f.fields.rows = { { "near", 40.0, -100.0 } };
            f.window.items = { { "near", true } };
            std::vector<FieldOutcome> outcomes;
            f.window.onFieldReported = [&](const FieldOutcome& outcome) { outcomes.push_back(outcome); };
            ProcessingRun run(f.window.request(f.base), f.window);
            run.run();

            auto expand = [&](std::string text) {
                for (auto [key, folder] : { std::pair { "{w}", f.weather }, { "{o}", f.output } })
                    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                        text.replace(at, 3, folder);
                return text;
            };
            EXPECT_EQ(summaryLines(run.summary()), c.lines);
            EXPECT_EQ(summaryDetails(run.summary()), expand(c.details));
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_EQ(fieldStatusText(outcomes[0].status), c.status);
            // The files stay as the day loop leaves them.
            EXPECT_EQ(f.outputs(), std::vector<std::string> { c.model ? "near.wth" : "near.txt" });
        }
}

TEST(ProcessingRun, AOneStationCopyKeepsABadLineAndWarnsOfIt)
{
    // A alone is in range: its lines are copied as they stand, the bad one too, and the run names the
    // file, the line and the token as it does when three stations are read and the record is cut.
    struct Case {
        const char* name;
        // Has to occur in the file exactly as written, because the result of find() goes straight
        // into replace(), and a text that isn't found would throw there.
        std::string from; // in A's day line for 1/3/2000
        std::string to;
        std::string fault;
    };
    const Case cases[] = {
        { "a value", "1 3 2000 3 10.0", "1 3 2000 3 n/a", "\"n/a\" on line 6 is not a number" },
        { "the fourth whole number", "1 3 2000 3 ", "1 3 2000 3.5 ",
            "\"3.5\" on line 6 is not a whole number" },
        { "the last value, on the last line", "1 5 2000 5 10.0 2.0 50 3.0 5.0 10.0 1.5 2.0",
            "1 5 2000 5 10.0 2.0 50 3.0 5.0 10.0 1.5 2.0mm", "\"2.0mm\" on line 8 is not a number" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        // With B and C gone only A is in range, and a field with one station gets a copy of its
        // lines instead of an interpolation. Nothing is calculated from the bad value, so the
        // record is not cut.
        std::filesystem::remove(f.weather + "B.TXT");
        std::filesystem::remove(f.weather + "C.TXT");
        std::string a = stationFile("A", "40.1", "100.0");
        a.replace(a.find(c.from), c.from.size(), c.to);
        f.dir.write("weather/A.TXT", a);
        f.window.model = false;
        f.fields.rows = { { "near", 40.0, -100.0 } };
        f.window.items = { { "near", true } };
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();

        EXPECT_EQ(summaryDetails(run.summary()),
            "near: warning: a day line that cannot be read is copied as it stands: \"" + f.weather
                + "A.TXT\": " + c.fault);
        const std::string text = f.dir.read("out/near.txt");
        // From the second line on, the output is the station's file character for character, bad
        // token included. Only the first line differs, as it names the field in place of the
        // station.
        EXPECT_EQ(text.substr(text.find("\r\n") + 2), a.substr(a.find("\r\n") + 2));
    }
}

TEST(ProcessingRun, ARainGaugeCutShortIsWarnedLikeAStation)
{
    // The gauge lies on the field and holds "x.xx" for the rain of 1/3/2000, on line 6: its record is
    // replaced up to the day before, as the field's line 1 says, and the run says so.
    for (int workers : { 1, 2 }) {
        SCOPED_TRACE(workers);
        RunFixture f;
        std::vector<std::string> gauge = { "G Latitude = 40.0 Longitude = 100.0 Elevation = 1",
            "Month Day Year DOY T-High T-Low Precip Snow", "    F F in in" };
        for (int day = 1; day <= 5; ++day)
            gauge.push_back("1 " + std::to_string(day) + " 2000 " + std::to_string(day) + " 30 20 "
                + (day == 3 ? "x.xx" : "0.10") + " 0.00");
        f.dir.write("rain/G.TXT", crlf(gauge));
        f.window.rainfall = true;
        f.window.rainfallFolder = f.dir.path().string() + "/rain";
        f.window.model = false;
        f.base.fieldWorkers = workers;
        f.fields.rows = { { "near", 40.0, -100.0 } };
        f.window.items = { { "near", true } };
        std::vector<FieldOutcome> outcomes;
        f.window.onFieldReported = [&](const FieldOutcome& outcome) { outcomes.push_back(outcome); };
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();

        EXPECT_EQ(summaryLines(run.summary()),
            (std::vector<std::string> {
                "Weather files written: 1 field.", "Warnings: 1 field (listed in the details)." }));
        const std::string reason
            = "cannot read \"" + f.dir.file("rain") + "/G.TXT\": \"x.xx\" on line 6 is not a number";
        EXPECT_EQ(summaryDetails(run.summary()),
            "near: warning: the rainfall record is cut short: " + reason
                + "; the rainfall was replaced up to 1/2/2000, and the days after keep the interpolated "
                  "rainfall");
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_STREQ(fieldStatusText(outcomes[0].status), "cut short");
        EXPECT_EQ(outcomes[0].error, reason);
        // The period starts on 2 January because C does, and ends on the day before the bad value,
        // which is the same day. The gauge's good values for the 4th and 5th are not used: the
        // replacement stops at the first value it cannot read.
        EXPECT_NE(f.dir.read("out/near.txt").find("for the period from 1/2/2000 to 1/2/2000\r\n"),
            std::string::npos);
    }
}

TEST(ProcessingRun, StationFilesLeftOutAreToldOncePerRun)
{
    for (int workers : { 1, 2 }) {
        SCOPED_TRACE(workers);
        RunFixture f;
        // This station lies exactly at the place of F0 and would be the nearest to it. Only the
        // newline in its file name keeps it out, so its absence from the output is not due to its
        // distance.
        f.dir.write("weather/A\nB.TXT", stationFile("AB", "40.0", "100.0"));
        // A file that opens and cannot be read, whoever runs the test (root too): offset 0 of the
        // reading process's memory is never mapped.
        std::filesystem::create_symlink("/proc/self/mem", f.weather + "MEM.TXT");
        f.dir.write("weather/POLE.TXT", stationFile("POLE", "95", "100.0"));
        f.tenFields({ 0, 1, 2 });
        f.base.fieldWorkers = workers;
        ProcessingRun run(f.window.request(f.base), f.window);
        run.run();

        // Three fields and three files left out, yet each file is told once. They belong to the
        // reading of the folder and not to a field, so they have a line of their own and don't
        // count as warnings.
        EXPECT_EQ(summaryLines(run.summary()),
            (std::vector<std::string> {
                "Weather files written: 3 fields.", "Station files left out: 3 (named in the details)." }));
        // The newline in the file name is shown as a backslash and an n. Printed as it is, it
        // would break the detail in two and look like a separate entry.
        EXPECT_EQ(summaryDetails(run.summary()),
            "station file left out: \"" + f.weather + "A\\nB.TXT\": its name holds a control character\n"
                + "station file left out: cannot read \"" + f.weather + "MEM.TXT\": Input/output error\n"
                + "station file left out: \"" + f.weather
                + "POLE.TXT\": its latitude 95 lies outside -90 to 90");
        // The nearest station by its header, named by neither line 1 nor anything else.
        const std::string text = f.dir.read("out/F0.txt");
        EXPECT_EQ(text.find("POLE"), std::string::npos);
        EXPECT_EQ(text.find("A\nB"), std::string::npos);
    }
}
