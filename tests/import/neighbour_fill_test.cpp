// Filling an imported record's gaps from the nearest station with data.
#include "core/dates.h"
#include "import/completion.h"
#include "import/neighbour_fill.h"
#include "tests/import/import_test_support.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

// Checks how gaps in one record are filled from others nearby, and what completeRecord then makes
// of the rest. station builds records of 40 days that differ by a constant, so the right filled
// value is known for any day. fillFromNeighbours changes the records in place through pointers and
// has to run before completeRecord, which cuts a long temperature gap that is still open. A
// temperature gap is taken whole from one station and shifted to fit, while rain is taken day by
// day and unshifted.
constexpr double none = missingValue;
const std::int32_t first = dayNumber(2010, 1, 1);

/// 40 days of tmax = base + day, tmin = base + day - 10 and rain 1, with the days of gap missing
/// in the column given, at a latitude; 0.1 degree north is 6.9 miles.
StationRecord station(const char* id, double latitude, double base, int column, std::pair<int, int> gap)
{
    // The rows have recordOf's order of tmax, tmin, precipitation, which is why the column is
    // translated to 0, 1 or 2 below; a column other than the two temperatures means precipitation.
    std::vector<std::array<double, 3>> rows;
    for (int day = 0; day < 40; ++day) {
        std::array<double, 3> row { base + day, base + day - 10, 1 };
        const int at = column == tmaxValue ? 0 : column == tminValue ? 1 : 2;
        // Both ends of the gap are missing days, so { 15, 22 } is eight days; { 99, 99 } lies past
        // day 39 and leaves no gap.
        if (day >= gap.first && day <= gap.second)
            row[static_cast<std::size_t>(at)] = none;
        rows.push_back(row);
    }
    StationRecord record = recordOf(first, rows, latitude);
    record.id = id;
    return record;
}

} // namespace

TEST(NeighbourFill, LongTemperatureGapsFromTheNearestStationWithData)
{
    const std::pair<int, int> gap { 15, 22 }, noGap { 99, 99 };
    struct Case {
        const char* name;
        std::vector<StationRecord> others;
        const char* from; ///< the station the gap is filled from, none when it is cut
        double shift; ///< the station's tmax less the other's around the gap
    };
    // With base 8 against 10 the shift is +2: B has 23 on day 15 and the fill is 25. With base 13
    // it is -3: C has 28, again giving 25. In the second case B lacks one day of the eight, which
    // rules it out for the whole gap. 0.5 degree is about 34.5 miles, more than the 30 allowed.
    const Case cases[] = {
        { "the nearest, shifted by the difference around the gap",
            { station("B", 40.1, 8, tmaxValue, noGap) }, "B", 2 },
        { "the nearest lacks a day of the gap: the next one",
            { station("B", 40.1, 8, tmaxValue, { 20, 20 }), station("C", 40.2, 13, tmaxValue, noGap) }, "C",
            -3 },
        { "beyond the fill distance: the longest stretch is kept",
            { station("B", 40.5, 8, tmaxValue, noGap) }, nullptr, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationRecord own = station("A", 40, 10, tmaxValue, gap);
        // A copy, because the cases are const and filling may change any record it is given. The
        // vector must not grow once pointers to its elements are taken.
        std::vector<StationRecord> others = c.others;
        std::vector<StationRecord*> records { &own };
        for (auto& other : others)
            records.push_back(&other);
        fillFromNeighbours(records, 3, 30);
        ASSERT_EQ(completeRecord(own, {}), StationKind::weather);
        if (!c.from) {
            // Days 0 to 14 make 15 days and days 23 to 39 make 17, so the later stretch stays and
            // everything up to day 22 is cut.
            EXPECT_EQ(own.cut, std::vector<DayRange>({ { first, first + 22 } }));
            EXPECT_EQ(own.counts[tmaxValue].fromNeighbours, 0);
            continue;
        }
        EXPECT_TRUE(own.cut.empty());
        ASSERT_EQ(own.days.size(), 40u);
        for (int day = gap.first; day <= gap.second; ++day)
            EXPECT_DOUBLE_EQ(own.days[static_cast<std::size_t>(day)][tmaxValue], 10.0 + day) << day;
        EXPECT_EQ(own.counts[tmaxValue].fromNeighbours, 8);
        // The 40 days less the 8 filled ones: a filled day does not count as read.
        EXPECT_EQ(own.counts[tmaxValue].read, 32);
        EXPECT_EQ(own.notes.front(),
            std::string("Tmax 2010-01-16 to 2010-01-23 from ") + c.from
                + (c.shift > 0 ? " (+2.00)" : " (-3.00)"));
    }
}

TEST(NeighbourFill, RainfallFromTheNearestWithAValueThatDayAndNeverAFilledOne)
{
    StationRecord own = station("A", 40, 10, precipitationValue, { 5, 7 });
    StationRecord near = station("B", 40.1, 10, precipitationValue, { 6, 6 });
    StationRecord farther = station("C", 40.2, 10, precipitationValue, { 99, 99 });
    StationRecord beyond = station("D", 40.5, 10, precipitationValue, { 99, 99 });
    // Gives each neighbour its own amount, 2, 3 or 4, so that a filled value tells where it came
    // from. B keeps its gap on day 6.
    for (std::size_t day = 0; day < 40; ++day) {
        near.days[day][precipitationValue] = isMissing(near.days[day][precipitationValue]) ? none : 2;
        farther.days[day][precipitationValue] = 3;
        beyond.days[day][precipitationValue] = 4;
    }
    // No rain that day at D, which is too far to be asked.
    own.days[30][precipitationValue] = none;
    near.days[30][precipitationValue] = none;
    farther.days[30][precipitationValue] = none;
    std::vector<StationRecord*> records { &own, &near, &farther, &beyond };
    fillFromNeighbours(records, 3, 30);
    ASSERT_EQ(completeRecord(own, {}), StationKind::weather);
    // B gives days 5 and 7; on day 6 it has nothing and C is asked.
    const std::vector<double> expected = { 2, 3, 2 };
    for (int day = 5; day <= 7; ++day)
        EXPECT_DOUBLE_EQ(own.days[static_cast<std::size_t>(day)][precipitationValue], expected[day - 5])
            << day;
    // A rain day that no station in reach can supply stays missing after completion and is counted
    // as unfilled. With the three filled days it leaves 40 - 4 = 36 read.
    EXPECT_TRUE(std::isnan(own.days[30][precipitationValue]));
    EXPECT_EQ(own.counts[precipitationValue].fromNeighbours, 3);
    EXPECT_EQ(own.counts[precipitationValue].unfilled, 1);
    EXPECT_EQ(own.counts[precipitationValue].read, 36);
    // B's day 6 comes from C (3), not from A's filled value.
    EXPECT_DOUBLE_EQ(near.days[6][precipitationValue], 3);
}
