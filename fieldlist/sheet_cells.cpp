// Filling and sealing a worksheet's cells: numbers, dates, texts, merged areas, and lookups.
#include "fieldlist/sheet_cells.h"

#include "core/dates.h"
#include "fieldlist/cell_conversions.h"
#include "fieldlist/workbook_error.h"
#include "fieldlist/workbook_limits.h"

#include <algorithm>
#include <cmath>

namespace sorrelby {

namespace {

bool before(const SheetCells::Stored& a, std::uint32_t row, std::uint32_t column)
{
    return a.row < row || (a.row == row && a.column < column);
}

} // namespace

std::uint32_t SheetCells::addText(std::string_view utf8)
{
    if (m_spans.size() >= workbookLimits::maxTexts)
        throw WorkbookError("it holds more than " + std::to_string(workbookLimits::maxTexts) + " texts");
    if (m_pool.size() + utf8.size() > workbookLimits::maxTextBytes)
        throw WorkbookError(
            "its texts take more than " + std::to_string(workbookLimits::maxTextBytes) + " bytes");
    m_spans.emplace_back(static_cast<std::uint32_t>(m_pool.size()), static_cast<std::uint32_t>(utf8.size()));
    m_pool.append(utf8);
    return static_cast<std::uint32_t>(m_spans.size() - 1);
}

std::string_view SheetCells::text(std::uint32_t index) const
{
    const auto& span = m_spans.at(index);
    return std::string_view(m_pool).substr(span.first, span.second);
}

SheetCells::Stored& SheetCells::place(std::uint32_t row, std::uint32_t column, Kind kind)
{
    if (row < 1 || row > workbookLimits::maxRow || column < 1 || column > workbookLimits::maxColumn)
        throw WorkbookError("a cell lies outside the worksheet (row " + std::to_string(row) + ", column "
            + std::to_string(column) + ")");
    if (m_cells.size() >= workbookLimits::maxCells)
        throw WorkbookError(
            "the first worksheet holds more than " + std::to_string(workbookLimits::maxCells) + " cells");
    Stored& cell = m_cells.emplace_back();
    cell.row = row;
    cell.column = static_cast<std::uint16_t>(column);
    cell.kind = kind;
    return cell;
}

void SheetCells::putNumber(std::uint32_t row, std::uint32_t column, double value, bool dateFormat)
{
    std::int32_t day = 0;
    bool isDate = dateFormat && serialToDay(value, m_date1904, day);
    place(row, column, isDate ? Kind::date : Kind::number).number = value;
}

void SheetCells::putDate(std::uint32_t row, std::uint32_t column, double serial)
{
    std::int32_t day = 0;
    place(row, column, serialToDay(serial, m_date1904, day) ? Kind::date : Kind::number).number = serial;
}

void SheetCells::putText(std::uint32_t row, std::uint32_t column, std::uint32_t textIndex)
{
    if (textIndex >= m_spans.size())
        throw WorkbookError("a cell refers to shared string " + std::to_string(textIndex) + " of only "
            + std::to_string(m_spans.size()));
    place(row, column, Kind::text).text = textIndex;
}

void SheetCells::putBoolean(std::uint32_t row, std::uint32_t column, bool value)
{
    place(row, column, Kind::boolean).boolean = value;
}

void SheetCells::addMergedArea(
    std::uint32_t firstRow, std::uint32_t firstColumn, std::uint32_t lastRow, std::uint32_t lastColumn)
{
    if (m_areas.size() >= workbookLimits::maxMergedAreas)
        throw WorkbookError("the first worksheet holds more than "
            + std::to_string(workbookLimits::maxMergedAreas) + " merged areas");
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    if (firstColumn > lastColumn)
        std::swap(firstColumn, lastColumn);
    if (firstRow == lastRow && firstColumn == lastColumn)
        return;
    m_areas.push_back({ firstRow, firstColumn, lastRow, lastColumn });
}

void SheetCells::finish()
{
    std::stable_sort(m_cells.begin(), m_cells.end(),
        [](const Stored& a, const Stored& b) { return before(a, b.row, b.column); });
    // Of the cells written twice at one place, the last one written stays.
    auto last = m_cells.begin();
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
        auto next = it + 1;
        if (next != m_cells.end() && next->row == it->row && next->column == it->column)
            continue;
        *last++ = *it;
    }
    m_cells.erase(last, m_cells.end());
    blankMergedAreas();
    m_cells.shrink_to_fit();
}

void SheetCells::blankMergedAreas()
{
    if (m_areas.empty())
        return;
    auto lowerBound = [this](std::vector<Stored>::iterator from, std::uint32_t row, std::uint32_t column) {
        return std::lower_bound(from, m_cells.end(), 0,
            [row, column](const Stored& cell, int) { return before(cell, row, column); });
    };
    std::uint64_t steps = 0;
    bool blanked = false;
    for (const Area& area : m_areas) {
        auto it = lowerBound(m_cells.begin(), area.firstRow, area.firstColumn);
        while (it != m_cells.end() && it->row <= area.lastRow) {
            if (++steps > workbookLimits::maxMergeSteps)
                throw WorkbookError("its merged areas cover too many cells");
            if (it->column < area.firstColumn) {
                it = lowerBound(it, it->row, area.firstColumn);
            } else if (it->column > area.lastColumn) {
                it = lowerBound(it, it->row + 1, area.firstColumn);
            } else {
                if (it->row != area.firstRow || it->column != area.firstColumn) {
                    it->kind = Kind::none;
                    blanked = true;
                }
                ++it;
            }
        }
    }
    if (blanked)
        m_cells.erase(std::remove_if(m_cells.begin(), m_cells.end(),
                          [](const Stored& cell) { return cell.kind == Kind::none; }),
            m_cells.end());
    m_areas.clear();
    m_areas.shrink_to_fit();
}

const SheetCells::Stored* SheetCells::find(std::uint32_t row, std::uint32_t column) const
{
    auto it = std::lower_bound(m_cells.begin(), m_cells.end(), 0,
        [row, column](const Stored& cell, int) { return before(cell, row, column); });
    if (it == m_cells.end() || it->row != row || it->column != column)
        return nullptr;
    return &*it;
}

CellValue SheetCells::value(std::uint32_t row, std::uint32_t column) const
{
    CellValue value;
    const Stored* cell = find(row, column);
    if (!cell)
        return value;
    switch (cell->kind) {
    case Kind::number:
        value.type = CellValue::Kind::number;
        value.number = cell->number;
        break;
    case Kind::date: {
        value.type = CellValue::Kind::date;
        value.number = cell->number;
        std::int32_t day = 0;
        serialToDay(cell->number, m_date1904, day);
        civilFromDays(day, value.year, value.month, value.day);
        break;
    }
    case Kind::text:
        value.type = CellValue::Kind::text;
        value.text = text(cell->text);
        break;
    case Kind::boolean:
        value.type = CellValue::Kind::boolean;
        value.boolean = cell->boolean;
        break;
    case Kind::none:
        break;
    }
    return value;
}

} // namespace sorrelby
