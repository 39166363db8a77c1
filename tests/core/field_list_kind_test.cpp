// The workbook-or-CSV decision of a field list file.
#include "core/field_list_kind.h"

#include <gtest/gtest.h>

#include <string>

using namespace sorrelby;

// Checks how a field list is taken for a workbook or a CSV file. The caller passes the path and a
// function that looks at the bytes, and that function is called only when the name does not settle
// the matter.
TEST(FieldListKind, TheNameDecidesBeforeTheBytes)
{
    struct Case {
        const char* path;
        bool bytesSayWorkbook;
        FieldListKind kind;
        bool bytesAsked;
    };
    // Only the last extension counts, in either case of letters, so "fields.xlsx.csv" is not named
    // as a workbook. A bare ".xlsm" has no name before the dot and does not count either.
    const Case cases[] = {
        { "fields.xlsx", false, FieldListKind::workbook, false },
        { "FIELDS.XLS", false, FieldListKind::workbook, false },
        { "dir/Fields.XlSx", false, FieldListKind::workbook, false },
        { "fields.csv", false, FieldListKind::csv, true },
        { "fields.csv", true, FieldListKind::workbook, true },
        { "fields", true, FieldListKind::workbook, true },
        { "fields.xlsx.csv", false, FieldListKind::csv, true },
        { "fields.xl", false, FieldListKind::csv, true },
        { ".xlsm", false, FieldListKind::csv, true },
        { "", false, FieldListKind::csv, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        bool asked = false;
        // The function records that it was called, which shows whether the bytes were needed at
        // all.
        const auto kind = fieldListKind(c.path, [&] {
            asked = true;
            return c.bytesSayWorkbook;
        });
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(asked, c.bytesAsked);
        EXPECT_EQ(namedAsWorkbook(c.path), !c.bytesAsked);
    }
}

TEST(FieldListKind, NoByteCheckMeansTheNameAlone)
{
    // With no function to ask, a name that is not a workbook's means CSV.
    EXPECT_EQ(fieldListKind("a.XLS", nullptr), FieldListKind::workbook);
    EXPECT_EQ(fieldListKind("a.txt", nullptr), FieldListKind::csv);
}
