// The day's eight values: the one table that the station files, the import and the engine share.
#include "core/day_values.h"
#include "engine/stations/estimated_columns.h"

#include <gtest/gtest.h>

#include <string>

using namespace sorrelby;

// Stars one label at a time in a header line and expects exactly bit k back, so the mask's bit
// order has to be the table's order: k = 0 gives 1, k = 5 gives 32.
TEST(DayValues, EachLabelMarkedAloneIsReadBackAsItself)
{
    for (int k = 0; k < dayValueCount; ++k) {
        SCOPED_TRACE(dayValues[k].label);
        std::string line = "Month\tDay\tYear\tDOY";
        // The other labels stay in the line unstarred, so a parser that flags a column merely for
        // being present fails too.
        for (int other = 0; other < dayValueCount; ++other)
            line += std::string("\t") + dayValues[other].label + (other == k ? "*" : "");
        const EstimatedColumns columns = estimatedColumnsOf(line);
        EXPECT_EQ(columns, 1u << k);
        EXPECT_EQ(estimatedLabels(columns), dayValues[k].label);
    }
}

TEST(DayValues, TheSpellingsEachFileNeeds)
{
    // The station files' unit line is 8-bit text: "oC" and "MJ/m2", never the plots' "°C" and "MJ/m²".
    struct Case {
        DayValue value;
        const char* label;
        const char* unit;
        const char* stationUnit;
        int decimals;
        int stationDecimals;
    };
    const Case cases[] = {
        { tmaxValue, "Tmax", "°C", "oC", 1, 1 },
        { tminValue, "Tmin", "°C", "oC", 1, 1 },
        { rhValue, "RH", "%", "%", 0, 1 },
        { windValue, "WndSpd", "m/s", "m/s", 1, 1 },
        { soilTemperatureValue, "Soil_T", "°C", "oC", 3, 1 },
        { solarValue, "solar", "MJ/m²", "MJ/m2", 3, 2 },
        { precipitationValue, "Precip", "mm", "mm", 1, 2 },
        { etrValue, "ETr", "mm", "mm", 1, 2 },
    };
    // A value added to the table without a row here stops the test at once instead of going
    // unchecked.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(dayValueCount));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The enumerator serves as the index, so a table whose order drifts from the enumeration
        // fails here as well.
        const DayValueColumn& column = dayValues[c.value];
        EXPECT_STREQ(column.label, c.label);
        EXPECT_STREQ(column.unit, c.unit);
        EXPECT_STREQ(column.stationUnit, c.stationUnit);
        EXPECT_EQ(column.decimals, c.decimals);
        EXPECT_EQ(column.stationDecimals, c.stationDecimals);
        // Above 32 also rules out a blank; the bytes of a UTF-8 degree sign fail whether char is
        // signed or not.
        for (const char* p = column.stationUnit; *p; ++p)
            EXPECT_TRUE(*p > 32 && *p < 127) << "a byte outside printable ASCII in " << column.stationUnit;
    }
}
