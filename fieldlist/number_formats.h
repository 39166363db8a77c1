// Which number formats and cell formats of a workbook make a number a date.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorrelby {

/// True when a number format code shows a date or time: a y, m, d, h or s code outside quotes,
/// brackets and escaped characters.
bool isDateFormatCode(std::string_view code);

/// True for the built-in number formats that show dates or times (14 to 22, 45 to 47, and the
/// East Asian date formats 27 to 36 and 50 to 58).
bool isBuiltInDateFormat(std::uint32_t formatId);

/// The cell formats of a workbook (XF records, or the xf elements of cellXfs) as far as a reader
/// needs them: which ones make a number a date.
class CellFormats {
public:
    /// A number format written in the workbook; it overrides a built-in one of the same id.
    void defineNumberFormat(std::uint32_t formatId, std::string_view code);
    /// The next cell format, in the workbook's order, using number format formatId.
    void addCellFormat(std::uint32_t formatId);
    /// Settles which cell formats are dates; call when all formats are read.
    void finish();
    /// True when cell format index makes a number a date (false for an index beyond the list).
    bool isDate(std::uint32_t index) const { return index < m_isDate.size() && m_isDate[index]; }

private:
    std::unordered_map<std::uint32_t, bool> m_numberFormatIsDate;
    std::vector<std::uint32_t> m_cellFormats;
    std::vector<bool> m_isDate;
};

} // namespace sorrelby
