// The caps that keep a damaged or hostile workbook from making the readers hold too much.
#pragma once

#include <cstddef>
#include <cstdint>

/// Caps on what a workbook may make the readers hold or do. A field list is far below all of them;
/// a damaged or hostile file that goes beyond one fails to open with a message naming the cap.
namespace sorrelby::workbookLimits {

inline constexpr std::uint32_t maxRow = 1048576; ///< the largest worksheet of Excel
inline constexpr std::uint32_t maxColumn = 16384;
inline constexpr std::size_t maxCells = std::size_t { 4 } << 20; ///< cells holding a value
inline constexpr std::size_t maxTextBytes = std::size_t { 128 } << 20; ///< all texts together
inline constexpr std::size_t maxTexts = std::size_t { 8 } << 20; ///< shared and cell texts
inline constexpr std::size_t maxMergedAreas = std::size_t { 1 } << 20;
/// Cells and rows looked at while blanking merged areas (rows without cells cost nothing).
inline constexpr std::uint64_t maxMergeSteps = std::uint64_t { 64 } << 20;
inline constexpr std::size_t maxCellFormats = std::size_t { 1 } << 20; ///< XF records or xf elements
inline constexpr std::size_t maxNumberFormats = std::size_t { 1 } << 16;
inline constexpr std::size_t maxSheets = std::size_t { 1 } << 16;
inline constexpr std::size_t maxRelationships = std::size_t { 1 } << 16;
inline constexpr std::size_t maxZipEntries = std::size_t { 1 } << 20;

inline constexpr std::uint64_t maxPartBytes = std::uint64_t { 256 } << 20; ///< one zip part, unpacked
inline constexpr std::size_t maxElementBytes = std::size_t { 16 } << 20; ///< one row, one string, ...
inline constexpr std::size_t maxXmlDepth = 256;

} // namespace sorrelby::workbookLimits
