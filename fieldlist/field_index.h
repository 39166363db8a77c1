// The index of a field list's column 5, answering a lookup as the row-by-row search would.
#pragma once

#include "fieldlist/sheet_cells.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace sorrelby {

/// The column-5 cells that a field lookup searches (row 1 down to the row above the first empty
/// cell below row 1), indexed by value so that one lookup costs no more than a few hash look-ups
/// while answering exactly as the row-by-row search would.
class FieldIndex {
public:
    static constexpr std::uint32_t nameColumn = 5;

    /// What the row-by-row search finds: the first matching row, or none. A name that cannot be
    /// converted for a number, date or Boolean cell is not equal to that cell.
    struct Outcome {
        enum class What { none, match };
        What result = What::none;
        std::uint32_t row = 0;
    };

    /// Builds the index over a finished sheet, which must outlive it.
    void build(const SheetCells& cells);

    Outcome find(std::string_view fieldName, std::string_view decimalMark) const;

    /// The last row searched: rows 1 to lastRow hold the names that can be found (row 1 may be empty).
    std::uint32_t lastRow() const { return m_lastRow; }

private:
    std::uint32_t m_lastRow = 1;
    std::unordered_map<std::string_view, std::uint32_t> m_texts;
    std::unordered_map<double, std::uint32_t> m_numbers;
    std::unordered_map<std::int32_t, std::uint32_t> m_dates;
    std::uint32_t m_firstTrue = 0, m_firstFalse = 0;
};

} // namespace sorrelby
