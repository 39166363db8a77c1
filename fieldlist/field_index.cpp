// Building the column-5 index and looking a field's name up in it.
#include "fieldlist/field_index.h"

#include "fieldlist/cell_conversions.h"

#include <cmath>

namespace sorrelby {

// Indexes the name column by value, one map per kind of cell, so that find() can convert a name
// once per kind and take the earliest row. Row 0 means no row throughout. The text keys are views
// into the sheet's own strings, so the sheet must stay in place while the index is used. The first
// row with a value wins, as try_emplace leaves an existing entry alone.
void FieldIndex::build(const SheetCells& cells)
{
    *this = FieldIndex();
    std::uint32_t row = 2;
    while (cells.find(row, nameColumn))
        ++row;
    m_lastRow = row - 1;

    auto firstOf = [](std::uint32_t& first, std::uint32_t row) {
        if (first == 0)
            first = row;
    };
    // Row 1 is indexed too, though it did not count in finding the last row.
    for (row = 1; row <= m_lastRow; ++row) {
        const SheetCells::Stored* cell = cells.find(row, nameColumn);
        if (!cell)
            continue;
        switch (cell->kind) {
        case SheetCells::Kind::text:
            m_texts.try_emplace(cells.text(cell->text), row);
            break;
        case SheetCells::Kind::number:
            // NaN equals nothing, itself included, so it could never be found. Both zeros share
            // one key.
            if (!std::isnan(cell->number))
                m_numbers.try_emplace(cell->number == 0 ? 0.0 : cell->number, row);
            break;
        case SheetCells::Kind::date: {
            std::int32_t day = 0;
            // The time of day is dropped, so serial 45000.5 is found by its date alone.
            if (serialToDay(cell->number, cells.date1904(), day))
                m_dates.try_emplace(day, row);
            break;
        }
        case SheetCells::Kind::boolean:
            firstOf(cell->boolean ? m_firstTrue : m_firstFalse, row);
            break;
        case SheetCells::Kind::none:
            break;
        }
    }
}

FieldIndex::Outcome FieldIndex::find(std::string_view fieldName, std::string_view decimalMark) const
{
    // Each kind of cell gives the first row that matches the name as that kind; the earliest wins.
    // A name that does not convert to a kind matches no cell of it.
    Outcome best;
    auto consider = [&best](std::uint32_t row) {
        if (row != 0 && (best.result == Outcome::What::none || row < best.row))
            best = { Outcome::What::match, row };
    };

    if (auto it = m_texts.find(fieldName); it != m_texts.end())
        consider(it->second);

    if (!m_numbers.empty()) {
        double number = 0;
        if (readNumberText(fieldName, decimalMark, number))
            if (auto it = m_numbers.find(number == 0 ? 0.0 : number); it != m_numbers.end())
                consider(it->second);
    }
    if (!m_dates.empty()) {
        std::int32_t day = 0;
        if (readIsoDate(fieldName, day))
            if (auto it = m_dates.find(day); it != m_dates.end())
                consider(it->second);
    }
    if (m_firstTrue != 0 || m_firstFalse != 0) {
        bool value = false;
        // "1" can match a text, the number 1 and TRUE; the topmost of these rows wins.
        if (readBooleanText(fieldName, decimalMark, value))
            consider(value ? m_firstTrue : m_firstFalse);
    }
    return best;
}

} // namespace sorrelby
