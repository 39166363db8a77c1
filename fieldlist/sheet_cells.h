// The cells of one worksheet, kept compact: a sorted table of values and one pool of texts.
#pragma once

#include "fieldlist/cell_value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorrelby {

/// The values of one worksheet, kept compact: one sorted table of the cells that hold a value and
/// one pool of texts (shared strings and cell texts). The readers fill it; finish() seals it.
class SheetCells {
public:
    enum class Kind : std::uint8_t { number, date, text, boolean, none };

    /// One cell holding a value; rows and columns counted from 1.
    struct Stored {
        std::uint32_t row = 0;
        std::uint16_t column = 0;
        Kind kind = Kind::none;
        bool boolean = false;
        union {
            double number; ///< number, or serial day number of a date
            std::uint32_t text;
        };
        Stored()
            : number(0)
        {
        }
    };

    void setDate1904(bool date1904) { m_date1904 = date1904; }
    bool date1904() const { return m_date1904; }

    /// Adds a text to the pool and gives its index (shared strings are added first, in order).
    std::uint32_t addText(std::string_view utf8);
    std::size_t textCount() const { return m_spans.size(); }
    std::string_view text(std::uint32_t index) const;

    /// A number cell; with a date number format it is a date when the number is a day of the years
    /// 1 to 9999.
    void putNumber(std::uint32_t row, std::uint32_t column, double value, bool dateFormat);
    /// A date cell from its serial day number, whatever its number format.
    void putDate(std::uint32_t row, std::uint32_t column, double serial);
    /// A text cell holding the pooled text textIndex.
    void putText(std::uint32_t row, std::uint32_t column, std::uint32_t textIndex);
    void putBoolean(std::uint32_t row, std::uint32_t column, bool value);
    /// A merged area; only its top-left cell keeps a value.
    void addMergedArea(
        std::uint32_t firstRow, std::uint32_t firstColumn, std::uint32_t lastRow, std::uint32_t lastColumn);

    /// Sorts the cells (a later cell at the same place replaces an earlier one) and blanks the
    /// merged areas. Lookups need it done.
    void finish();

    const Stored* find(std::uint32_t row, std::uint32_t column) const;
    CellValue value(std::uint32_t row, std::uint32_t column) const;
    std::size_t cellCount() const { return m_cells.size(); }

private:
    Stored& place(std::uint32_t row, std::uint32_t column, Kind kind);
    void blankMergedAreas();

    struct Area {
        std::uint32_t firstRow, firstColumn, lastRow, lastColumn;
    };
    std::vector<Stored> m_cells;
    std::string m_pool;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_spans; // offset and length in m_pool
    std::vector<Area> m_areas;
    bool m_date1904 = false;
};

} // namespace sorrelby
