// Telling date formats: format codes scanned for date letters, and the built-in date formats.
#include "fieldlist/number_formats.h"

#include "fieldlist/workbook_error.h"
#include "fieldlist/workbook_limits.h"

#include <string>

namespace sorrelby {

bool isDateFormatCode(std::string_view code)
{
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        switch (c) {
        case '"': {
            auto close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
            break;
        }
        case '[': {
            auto close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
            break;
        }
        case '\\': // an escaped character
        case '_': // a space as wide as the next character
        case '*': // the next character repeated to fill the cell
            ++i;
            break;
        case 'y':
        case 'Y':
        case 'm':
        case 'M':
        case 'd':
        case 'D':
        case 'h':
        case 'H':
        case 's':
        case 'S':
            return true;
        default:
            break;
        }
    }
    return false;
}

bool isBuiltInDateFormat(std::uint32_t formatId)
{
    return (formatId >= 14 && formatId <= 22) || (formatId >= 27 && formatId <= 36)
        || (formatId >= 45 && formatId <= 47) || (formatId >= 50 && formatId <= 58);
}

void CellFormats::defineNumberFormat(std::uint32_t formatId, std::string_view code)
{
    if (m_numberFormatIsDate.size() >= workbookLimits::maxNumberFormats)
        throw WorkbookError(
            "it defines more than " + std::to_string(workbookLimits::maxNumberFormats) + " number formats");
    m_numberFormatIsDate[formatId] = isDateFormatCode(code);
}

void CellFormats::addCellFormat(std::uint32_t formatId)
{
    if (m_cellFormats.size() >= workbookLimits::maxCellFormats)
        throw WorkbookError(
            "it holds more than " + std::to_string(workbookLimits::maxCellFormats) + " cell formats");
    m_cellFormats.push_back(formatId);
}

void CellFormats::finish()
{
    m_isDate.assign(m_cellFormats.size(), false);
    for (std::size_t i = 0; i < m_cellFormats.size(); ++i) {
        auto defined = m_numberFormatIsDate.find(m_cellFormats[i]);
        m_isDate[i]
            = defined != m_numberFormatIsDate.end() ? defined->second : isBuiltInDateFormat(m_cellFormats[i]);
    }
}

} // namespace sorrelby
