// Calendar dates and day numbers: the leap-year rules, day numbers both ways, days of the year.
#include "core/dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

using namespace sorrelby;

TEST(Dates, CalendarDatesFollowTheGregorianLeapYearsWithinYearsOneTo9999)
{
    struct Case {
        int year, month, day;
        bool calendar;
    };
    const Case cases[] = {
        { 2000, 2, 29, true }, // divisible by 400
        { 1900, 2, 29, false }, // by 100 only
        { 2100, 2, 29, false },
        { 2012, 2, 29, true },
        { 2013, 2, 29, false },
        { 2013, 2, 28, true },
        { 2012, 4, 31, false },
        { 2012, 12, 31, true },
        { 2012, 13, 1, false },
        { 2012, 0, 1, false },
        { 2012, 1, 0, false },
        { 1, 1, 1, true },
        { 9999, 12, 31, true },
        { 0, 12, 31, false },
        { 10000, 1, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(isCalendarDate(c.year, c.month, c.day), c.calendar);
    }
}

TEST(Dates, DayNumbersCountFrom1970AndTheDaysOfTheYearFromTheFirstOfJanuary)
{
    // Anchors worked with another calendar library.
    EXPECT_EQ(dayNumber(1970, 1, 1), 0);
    EXPECT_EQ(dayNumber(1969, 12, 31), -1);
    EXPECT_EQ(dayNumber(2000, 3, 1), 11017);
    EXPECT_EQ(dayNumber(1900, 3, 1), -25508);
    EXPECT_EQ(dayNumber(1, 1, 1), -719162);
    EXPECT_EQ(dayNumber(9999, 12, 31), 2932896);

    EXPECT_EQ(dayOfYear(2001, 1, 1), 1);
    EXPECT_EQ(dayOfYear(2000, 3, 1), 61);
    EXPECT_EQ(dayOfYear(1900, 3, 1), 60);
    EXPECT_EQ(dayOfYear(2000, 12, 31), 366);
    EXPECT_EQ(dayOfYear(2001, 12, 31), 365);
}

TEST(Dates, EveryDayOfYearsOneTo9999GoesToItsDateAndBack)
{
    // Each day's date is a calendar date later than the day before's, and gives the day again: with
    // the anchors above, no day is skipped or counted twice anywhere in the range.
    const std::int32_t first = dayNumber(1, 1, 1);
    const std::int32_t last = dayNumber(9999, 12, 31);
    std::tuple<int, int, int> before { 0, 12, 31 };
    int failures = 0;
    for (std::int32_t days = first; days <= last && failures < 5; ++days) {
        int year = 0, month = 0, day = 0;
        civilFromDays(days, year, month, day);
        const bool good = isCalendarDate(year, month, day) && std::tuple(year, month, day) > before
            && dayNumber(year, month, day) == days
            && dayOfYear(year, month, day) == days - dayNumber(year, 1, 1) + 1;
        if (!good) {
            ADD_FAILURE() << "day " << days << " gives " << year << "-" << month << "-" << day;
            ++failures;
        }
        before = { year, month, day };
    }
}
