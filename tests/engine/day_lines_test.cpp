// The read-ahead of station day lines: the same values and errors as reads in turn.
#include "core/errors.h"
#include "engine/parallel/day_lines.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using namespace sorrelby;

namespace {

// What one read in turn gave: the numbers and the end test, or the error and where it came.
struct ReadResult {
    std::vector<int> wholes;
    std::vector<double> reals;
    std::optional<bool> ended;
    std::string error;
    bool operator==(const ReadResult&) const = default;
};

ReadResult readOne(DayLineReader& lines)
{
    ReadResult r;
    try {
        const DayNumbers& day = lines.next();
        r.wholes.assign(day.wholes, day.wholes + 4);
        r.reals.assign(day.reals, day.reals + 8);
    } catch (const InvalidNumberError& e) {
        r.error = std::string("line: ") + e.what();
        return r;
    }
    try {
        r.ended = lines.endsAfter();
    } catch (const SorrelbyError& e) {
        r.error = std::string("end: ") + e.what();
    }
    return r;
}

std::string dayLines(int count, int from = 1)
{
    std::string text;
    for (int i = from; i < from + count; ++i)
        text += "1 " + std::to_string(i) + " 2012 " + std::to_string(i) + " " + std::to_string(i) + ".5 -"
            + std::to_string(i % 7) + ".25 50 2 15 20 1 3\r\n";
    return text;
}

} // namespace

TEST(DayLines, ReadAheadGivesWhatTheReadsInTurnGive)
{
    // Endings the day loops stop at, in short and in many-block files; after the point where a
    // loop stops, the reads must still go on exactly as in turn.
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        { "one line", dayLines(1) },
        { "trailing blank lines", dayLines(3) + "\r\n  \r\n\t\r\n" },
        { "no line end at the end", dayLines(2) + "1 9 2012 9 1 2 3 4 5 6 7 8" },
        { "Ctrl-Z after a line", dayLines(40) + "\x1a" + dayLines(3) },
        { "bad token in a long file", dayLines(3000) + "1 1 2013 1 1 2 n/a 4 5 6 7 8\r\n" + dayLines(5) },
        { "numbers running onto the next line",
            dayLines(100) + "1 1 2013 1 1 2 3\r\n4 5 6 7 8\r\n" + dayLines(2) },
        { "last line cut off", dayLines(2) + "1 9 2012 9 1 2 45" },
        { "last line cut off before its line end", dayLines(3000) + "1 9 2012 9 1 2 45\r\n\r\n" },
        { "line cut off by a Ctrl-Z", dayLines(200) + "1 9 2012 9 1\x1a 2 3 4 5 6 7 8\r\n" },
        { "long file", dayLines(7305) },
    };
    RunHelper helper;
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir.write("S.TXT", c.text);
        StationReader inTurnFile(path);
        StationReader aheadFile(path);
        DayLineReader inTurn(inTurnFile, 4, 8, nullptr);
        DayLineReader ahead(aheadFile, 4, 8, &helper);
        int stops = 0;
        for (int line = 0; stops < 3 && line < 9000; ++line) {
            ReadResult expected = readOne(inTurn);
            ASSERT_EQ(readOne(ahead), expected) << "line " << line;
            if (!expected.error.empty() || expected.ended.value_or(false))
                ++stops; // read on a little past each stop
        }
        EXPECT_EQ(aheadFile.tell().offset, inTurnFile.tell().offset);
    }
}

TEST(DayLines, FilesReadAheadTogetherAndLeftEarly)
{
    // Two files on one helper read in step, as a field's stations are; then files left long
    // before their end, while the helper may be filling their blocks.
    RunHelper helper;
    TempDir dir;
    StationReader first(dir.write("A.TXT", dayLines(5000)));
    StationReader second(dir.write("B.TXT", dayLines(5000, 3)));
    {
        DayLineReader a(first, 4, 8, &helper);
        DayLineReader b(second, 4, 8, &helper);
        for (int line = 1; line <= 5000; ++line) {
            ASSERT_EQ(a.next().wholes[1], line);
            ASSERT_EQ(b.next().wholes[1], line + 2);
            ASSERT_EQ(a.endsAfter(), line == 5000);
            ASSERT_EQ(b.endsAfter(), line == 5000);
        }
    }
    auto path = dir.write("C.TXT", dayLines(3000));
    for (int round = 0; round < 300; ++round) {
        StationReader nearest(path), second(path), third(path);
        DayLineReader a(nearest, 4, 8, &helper, true);
        DayLineReader b(second, 4, 8, &helper);
        DayLineReader c(third, 4, 8, &helper);
        for (int line = 0; line < (round * 37) % 400; ++line) {
            ASSERT_EQ(a.next().wholes[1], line + 1);
            ASSERT_EQ(b.next().wholes[1], line + 1);
            ASSERT_EQ(c.next().wholes[1], line + 1);
        }
    }
}
