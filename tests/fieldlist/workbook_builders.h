// Small workbooks assembled by the tests: .xlsx packages from XML, .xls files from BIFF records.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// Small workbooks assembled by the tests themselves: .xlsx packages from XML text, .xls files
/// from BIFF records, for the cases no spreadsheet program writes on request.
namespace builders {

using Entries = std::vector<std::pair<std::string, std::string>>; // name and content, in order

/// Writes a zip archive holding entries; deflated unless stored is set, AES-encrypted with a password.
void writeZip(
    const std::string& path, const Entries& entries, bool stored = false, const std::string& password = "");

/// A worksheet part in the main namespace around the given <sheetData> content.
std::string worksheet(const std::string& rows, const std::string& afterSheetData = "");
/// Shared strings part holding the given <si> items.
std::string sharedStrings(const std::string& items);
/// The parts of a one-sheet package around a worksheet part; sharedStrings and styles are left out
/// when empty; workbookPr is put into the workbook part as it stands.
Entries xlsxPackage(const std::string& sheetPart, const std::string& sharedStringsPart = "",
    const std::string& stylesPart = "", const std::string& workbookPr = "");
/// Replaces (or adds) one entry.
void setEntry(Entries& entries, const std::string& name, const std::string& content);

// BIFF record pieces, little-endian.
std::string u16(std::uint32_t value);
std::string u32(std::uint32_t value);
std::string f64(double value);
std::string record(std::uint16_t type, const std::string& body);
/// A BIFF8 string of one-byte characters: count (two bytes unless shortCount), flags 0, bytes.
std::string biff8Text(const std::string& latin1, bool shortCount = false);
/// A BIFF8 string of UTF-16 characters given as code units.
std::string biff8Text16(const std::u16string& text);
/// An XF record using number format formatId.
std::string xf(std::uint16_t formatId, bool biff8 = true);
/// A cell record head: row and column from 1, the XF index.
std::string cellHead(std::uint32_t row, std::uint32_t column, std::uint16_t xfIndex = 0);

/// A whole workbook stream: globals (BOF, globalsRecords, one BOUNDSHEET, EOF), then the first
/// worksheet (BOF, sheetRecords, EOF). version 0x0600 is BIFF8, 0x0500 BIFF5.
std::string workbookStream(const std::string& globalsRecords, const std::string& sheetRecords,
    std::uint16_t version = 0x0600, std::uint8_t sheetKind = 0);

/// Writes an OLE2 compound file holding the given streams.
void writeCompound(const std::string& path, const Entries& streams);

} // namespace builders
