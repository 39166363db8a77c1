// The field index of a sheet: the same answers as the row-by-row search, and its cells.
#include "fieldlist/cell_conversions.h"
#include "fieldlist/field_index.h"
#include "fieldlist/workbook_error.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <random>

using namespace sorrelby;

namespace {

// The lookup as the row-by-row search does it, straight from the cells: a name that cannot be
// converted for a number, date or Boolean cell is not equal to it.
FieldIndex::Outcome searchRowByRow(const SheetCells& cells, const std::string& name, const std::string& mark)
{
    using What = FieldIndex::Outcome::What;
    // The header row takes part in the search. Only row 1 can come up without a cell, because the
    // check at the bottom lets the loop go on only when the next row has one.
    for (std::uint32_t row = 1;; ++row) {
        const SheetCells::Stored* cell = cells.find(row, 5);
        if (cell) {
            switch (cell->kind) {
            case SheetCells::Kind::text:
                if (cells.text(cell->text) == name)
                    return { What::match, row };
                break;
            case SheetCells::Kind::number: {
                double number = 0;
                // The name is converted to the kind of the cell, so "7.0" equals the number 7 and
                // "-0" equals 0, while "1,5" equals 1.5 only with a decimal comma.
                if (readNumberText(name, mark, number) && number == cell->number)
                    return { What::match, row };
                break;
            }
            case SheetCells::Kind::date: {
                std::int32_t day = 0, cellDay = 0;
                // Both sides are reduced to whole days, so a cell with serial 44259.25 still
                // equals "2021-03-04".
                if (readIsoDate(name, day) && serialToDay(cell->number, cells.date1904(), cellDay)
                    && day == cellDay)
                    return { What::match, row };
                break;
            }
            case SheetCells::Kind::boolean: {
                bool value = false;
                if (readBooleanText(name, mark, value) && value == cell->boolean)
                    return { What::match, row };
                break;
            }
            case SheetCells::Kind::none:
                break;
            }
        }
        // The first gap below ends the search: with cells in rows 1, 2 and 4, row 4 is not
        // reached.
        if (!cells.find(row + 1, 5))
            return {};
    }
}

} // namespace

TEST(FieldIndex, AnswersAsTheRowByRowSearch)
{
    // The seed is fixed, so that a failing sheet number comes up again on the next run.
    std::mt19937 random(20240611);
    const std::vector<std::string> words = { "Oak", "Elm", "oak", "", " Oak", "7", "7.0", "1,5", "1.5",
        "TRUE", "false", "0", "2021-03-04", "#N/A", "Field", "-0" };
    // 44259 stands here as a plain number, which "2021-03-04" must not match although the date
    // cells below use the same serial.
    const std::vector<double> numbers = { 7, 1.5, 0, -0.0, 2021, 1e20, 0.30000000000000004, 44259 };
    // Indexed by the numeric value of the outcome, so it has to grow if What gains a value.
    int outcomes[2] = {};
    for (int sheet = 0; sheet < 300; ++sheet) {
        SheetCells cells;
        // The strings go in first because putText refuses an index that has no string yet; added
        // in order, string i is words[i].
        for (const auto& word : words)
            cells.addText(word);
        std::uint32_t rows = 1 + random() % 14;
        for (std::uint32_t row = 1; row <= rows; ++row) {
            switch (random() % 9) {
            case 0:
                break; // an empty cell: a gap, or an empty header
            case 1:
                cells.putNumber(row, 5, numbers[random() % numbers.size()], false);
                break;
            case 2:
                // Gives 4 or 5 March 2021, half of the time at 06:00 (0.25 of a day).
                cells.putNumber(row, 5, 44259 + random() % 2 + 0.25 * (random() % 2), true);
                break;
            case 3:
                cells.putBoolean(row, 5, random() % 2);
                break;
            default:
                cells.putText(row, 5, static_cast<std::uint32_t>(random() % words.size()));
                break;
            }
            // Filled even where column 5 is left empty, so an index that took any used row for a
            // part of the list would give a different answer.
            cells.putNumber(row, 3, 40, false); // other columns do not matter
        }
        cells.finish();
        FieldIndex index;
        index.build(cells);
        for (const auto& name : words) {
            for (const char* mark : { ".", "," }) {
                auto expected = searchRowByRow(cells, name, mark);
                auto found = index.find(name, mark);
                SCOPED_TRACE("sheet " + std::to_string(sheet) + ", name \"" + name + "\", mark " + mark);
                // ASSERT stops at the first difference, since one mistake in the index could
                // otherwise repeat over 9600 lookups (300 sheets, 16 names, 2 marks).
                ASSERT_EQ(static_cast<int>(found.result), static_cast<int>(expected.result));
                ASSERT_EQ(found.row, expected.row);
                ++outcomes[static_cast<int>(found.result)];
            }
        }
    }
    // Every kind of outcome was met.
    for (int count : outcomes)
        EXPECT_GT(count, 0);
}

TEST(SheetCells, LaterCellsReplaceEarlierOnesAndMergedAreasKeepTheirTopLeftCell)
{
    SheetCells cells;
    cells.putNumber(3, 2, 1, false);
    cells.putNumber(1, 1, 2, false);
    cells.putNumber(3, 2, 3, false); // the same cell again
    // Each value spells its own position, row times ten plus column, so 52 is row 5, column 2.
    for (std::uint32_t row = 5; row <= 7; ++row)
        for (std::uint32_t column = 1; column <= 4; ++column)
            cells.putNumber(row, column, row * 10 + column, false);
    cells.addMergedArea(6, 3, 5, 2); // corners in any order: B5:C6
    cells.addMergedArea(7, 4, 7, 4); // a single cell is no merge
    cells.finish();
    EXPECT_EQ(cells.value(3, 2).number, 3);
    EXPECT_EQ(cells.value(1, 1).number, 2);
    EXPECT_EQ(cells.value(5, 2).number, 52);
    for (auto [row, column] : { std::pair { 5u, 3u }, { 6u, 2u }, { 6u, 3u } })
        EXPECT_EQ(cells.value(row, column).type, CellValue::Kind::empty) << row << "," << column;
    // The neighbours just outside the merged area must keep their values.
    EXPECT_EQ(cells.value(5, 1).number, 51);
    EXPECT_EQ(cells.value(5, 4).number, 54);
    EXPECT_EQ(cells.value(6, 4).number, 64);
    EXPECT_EQ(cells.value(7, 4).number, 74);
    // 2 cells from the first three calls, as one was replaced, plus 12 from the block, less the 3
    // covered by the merge.
    EXPECT_EQ(cells.cellCount(), 11u);
}

TEST(SheetCells, RefusesCellsBeyondTheSheet)
{
    SheetCells cells;
    // Rows and columns count from 1, and the sheet ends at row 1048576 and column 16384; the
    // refusal comes when the cell is put, not at finish.
    EXPECT_THROW_MSG(cells.putNumber(0, 1, 1, false), WorkbookError,
        "a cell lies outside the worksheet (row 0, column 1)");
    EXPECT_THROW_MSG(cells.putNumber(1048577, 1, 1, false), WorkbookError,
        "a cell lies outside the worksheet (row 1048577, column 1)");
    EXPECT_THROW_MSG(cells.putNumber(1, 16385, 1, false), WorkbookError,
        "a cell lies outside the worksheet (row 1, column 16385)");
    EXPECT_THROW_MSG(cells.putText(1, 1, 0), WorkbookError, "a cell refers to shared string 0 of only 0");
}
