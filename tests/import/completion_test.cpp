// Completing an imported record: gaps filled or cut, its kind, estimated columns.
#include "core/dates.h"
#include "import/completion.h"
#include "tests/import/import_test_support.h"

#include <gtest/gtest.h>

using namespace sorrelby;

namespace {

// Checks how completeRecord turns a raw station record into the one that is written. Each test
// builds a record with recordOf from rows of Tmax, Tmin and precipitation, sets further columns by
// hand where it needs them, and completes the record in place. It then reads the results back from
// the same record: the remaining days, the first day, the cut ranges, the counts for each column
// and the errors of the estimates.
constexpr double none = missingValue;

// Missing values come along as NaN, which equals nothing, so a gap left in the column makes the
// comparison of whole vectors fail.
std::vector<double> column(const StationRecord& record, int which)
{
    std::vector<double> values;
    for (const auto& day : record.days)
        values.push_back(day[which]);
    return values;
}

} // namespace

TEST(Completion, TemperatureGapsFilledOrCut)
{
    const std::int32_t first = dayNumber(2010, 1, 1);
    struct Case {
        const char* name;
        int fillDays;
        std::vector<std::array<double, 3>> rows;
        std::vector<double> tmax; // as written
        std::int32_t writtenFirst;
        // Both ends of a range belong to it. Days trimmed before the first or after the last
        // temperature are not listed here, as the second case shows.
        std::vector<DayRange> cut;
        long interpolated; // Tmax
    };
    // In the third case a gap of 2 days exceeds the 1 day allowed, so the record splits into
    // stretches of 1 and 2 days. The longer one starts at first + 3, and the lone day before the
    // gap is cut together with the gap as one range, first to first + 2.
    const Case cases[] = {
        { "a two-day gap is interpolated", 3,
            { { 10, 0, 0 }, { none, none, 0 }, { none, 1, 0 }, { 16, 2, 0 } }, { 10, 12, 14, 16 }, first, {},
            2 },
        { "days before the first and after the last temperature are not written", 3,
            { { none, none, 1 }, { 10, 0, 0 }, { 11, 1, 0 }, { none, none, 2 } }, { 10, 11 }, first + 1, {},
            0 },
        { "a gap longer than --fill-days keeps the longer stretch after it", 1,
            { { 10, 0, 0 }, { none, none, 0 }, { none, none, 0 }, { 20, 5, 0 }, { 21, 6, 0 } }, { 20, 21 },
            first + 3, { { first, first + 2 } }, 0 },
        { "of two equal stretches the first is kept, the rest cut", 0,
            { { 10, 0, 0 }, { none, 0, 0 }, { 20, 5, 0 }, { none, 0, 0 }, { 30, 5, 0 } }, { 10 }, first,
            { { first + 1, first + 4 } }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationRecord record = recordOf(first, c.rows);
        CompletionOptions options;
        options.fillDays = c.fillDays;
        ASSERT_EQ(completeRecord(record, options), StationKind::weather);
        EXPECT_EQ(column(record, tmaxValue), c.tmax);
        EXPECT_EQ(record.firstDay, c.writtenFirst);
        EXPECT_EQ(record.cut, c.cut);
        EXPECT_EQ(record.counts[tmaxValue].interpolated, c.interpolated);
        // Counts cover the written days only: the third case holds three Tmax readings, but the
        // one in the cut stretch no longer counts, which leaves 2 read for 2 days.
        EXPECT_EQ(record.counts[tmaxValue].read + c.interpolated, static_cast<long>(record.days.size()));
    }
}

TEST(Completion, KindFollowsWhatTheStationHolds)
{
    const std::int32_t first = dayNumber(2010, 1, 1);
    // No day has both temperatures, so only the rain decides. The record starts at the first
    // rainfall reading, on the second day, and the dry 0 on the last day counts as a reading too.
    StationRecord rainOnly
        = recordOf(first, { { none, 1, none }, { none, none, 2.5 }, { none, none, none }, { 3, none, 0 } });
    EXPECT_EQ(completeRecord(rainOnly, {}), StationKind::rainGauge);
    EXPECT_EQ(rainOnly.firstDay, first + 1);
    EXPECT_EQ(rainOnly.days.size(), 3u);
    EXPECT_EQ(rainOnly.counts[precipitationValue].read, 2);
    EXPECT_EQ(rainOnly.counts[precipitationValue].unfilled, 1);
    EXPECT_EQ(rainOnly.counts[solarValue].estimated, 0);

    // A Tmax without Tmin or rainfall supports neither kind, so the record ends up without days.
    StationRecord nothing = recordOf(first, { { 5, none, none } });
    EXPECT_EQ(completeRecord(nothing, {}), StationKind::none);
    EXPECT_TRUE(nothing.days.empty());
}

TEST(Completion, MissingColumnsAreEstimatedWithinTheirBoundsAndRainfallIsCountedUnfilled)
{
    // A year at 60 N with wide and narrow ranges and one day whose minimum lies above its maximum.
    std::vector<std::array<double, 3>> rows;
    // Tmax runs from 5 to 35 and Tmin from -5 to -3, which gives ranges of 8 to 40 degrees; day
    // 100 has 15 over 40. Rainfall is missing on the even indices, 183 of 366.
    for (int i = 0; i < 366; ++i)
        rows.push_back({ 5.0 + (i % 7) * 5, i == 100 ? 40.0 : -5.0 + (i % 3), i % 2 ? 1.0 : none });
    StationRecord record = recordOf(dayNumber(2012, 1, 1), rows, 60);
    // 5 January is index 4. This one reading must survive while the other 365 days are estimated.
    record.day(dayNumber(2012, 1, 5))[windValue] = 3.5;
    ASSERT_EQ(completeRecord(record, {}), StationKind::weather);
    EXPECT_EQ(record.counts[precipitationValue].unfilled, 183);
    EXPECT_EQ(record.counts[windValue].read, 1);
    EXPECT_EQ(record.counts[windValue].estimated, 365);
    EXPECT_EQ(record.days[4][windValue], 3.5);
    for (std::size_t i = 0; i < record.days.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& day = record.days[i];
        // A comparison with NaN is false, so these bounds also fail for a column that was left
        // unfilled.
        EXPECT_GE(day[solarValue], 0);
        EXPECT_LE(day[rhValue], 100);
        EXPECT_GE(day[rhValue], 0);
        EXPECT_GE(day[etrValue], 0);
        EXPECT_TRUE(std::isnan(day[precipitationValue]) == (i % 2 == 0));
    }
}

TEST(Completion, EstimatesComparedWithTheSourceWhereItHasTheColumn)
{
    const std::int32_t first = dayNumber(2010, 6, 1);
    const std::vector<std::array<double, 3>> rows = { { 30, 15, 0 }, { 28, 12, 0 }, { 25, 14, 0 } };
    // This first run supplies the estimates from which the source values below are built, so it
    // has to come before them.
    StationRecord estimated = recordOf(first, rows);
    completeRecord(estimated, {});

    // The source's solar radiation lies 1 below the estimate on day 1 and 3 above on day 2, and it
    // has none on day 3; its humidity is the estimate's on every day.
    StationRecord record = recordOf(first, rows);
    record.days[0][solarValue] = estimated.days[0][solarValue] - 1;
    record.days[1][solarValue] = estimated.days[1][solarValue] + 3;
    for (std::size_t day = 0; day < 3; ++day)
        record.days[day][rhValue] = estimated.days[day][rhValue];
    CompletionOptions options;
    options.compareEstimates = true;
    completeRecord(record, options);

    const EstimateErrors& solar = record.estimateErrors[solarValue];
    EXPECT_EQ(solar.days, 2);
    // Estimate less source is +1 on day 1 and -3 on day 2: the absolute sum is 4 and the plain sum
    // -2, each over 2 days.
    EXPECT_NEAR(solar.absoluteSum / 2, 2.0, 1e-9); // MAE
    EXPECT_NEAR(solar.sum / 2, -1.0, 1e-9); // bias: estimate less source
    EXPECT_EQ(record.estimateErrors[rhValue].days, 3);
    EXPECT_NEAR(record.estimateErrors[rhValue].absoluteSum, 0, 1e-9);
    EXPECT_EQ(record.estimateErrors[etrValue].days, 0); // no ETr in the source
    // Only day 3 lacks a source value; being compared does not make a day count as estimated.
    EXPECT_EQ(record.counts[solarValue].estimated, 1);
    // Without the option nothing is compared.
    EXPECT_EQ(estimated.estimateErrors[solarValue].days, 0);
}
