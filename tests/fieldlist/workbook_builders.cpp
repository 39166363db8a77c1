// Small workbooks assembled by the tests: .xlsx packages from XML, .xls files from BIFF records.
#include "tests/fieldlist/workbook_builders.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <zip.h>

#include <cstring>
#include <stdexcept>

namespace builders {

// Builds the bytes of small workbooks in memory and writes them to disk. For .xlsx, the XML
// helpers make parts, xlsxPackage links them into a list of entries, setEntry alters that list and
// writeZip stores it. For .xls, the little-endian pieces are joined into records, workbookStream
// puts the records between the framing ones, and writeCompound wraps the stream. Strings serve as
// byte buffers throughout and may hold zero bytes. Input is not validated, so tests can build
// damaged files on purpose.
void writeZip(const std::string& path, const Entries& entries, bool stored, const std::string& password)
{
    int error = 0;
    // ZIP_TRUNCATE drops the entries of a file already at this path.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path);
    for (const auto& [name, content] : entries) {
        // With 0 as the last argument libzip does not take over the buffer. It reads the content
        // at zip_close, so entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // ZIP_FL_OVERWRITE lets a later entry replace an earlier one of the same name, where
        // adding it would fail otherwise.
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add " + name + " to " + path);
        // A stored entry keeps its bytes verbatim in the archive, so a test can find and alter
        // them there.
        zip_set_file_compression(
            archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        if (!password.empty())
            zip_file_set_encryption(
                archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password.c_str());
    }
    // Compression, encryption and writing happen here, so errors of the disk or the data show up
    // at this call.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path);
}

std::string worksheet(const std::string& rows, const std::string& afterSheetData)
{
    // Neither argument is escaped or checked, so malformed XML passes through. What follows the
    // sheet data, such as <mergeCells>, goes into afterSheetData.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheetData>"
        + rows + "</sheetData>" + afterSheetData + "</worksheet>";
}

std::string sharedStrings(const std::string& items)
{
    // Cells refer to the items by position from 0.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + items + "</sst>";
}

Entries xlsxPackage(const std::string& sheetPart, const std::string& sharedStringsPart,
    const std::string& stylesPart, const std::string& workbookPr)
{
    const std::string relationshipType
        = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Targets are relative to the workbook part's folder, so this one means
    // xl/worksheets/sheet1.xml. The ids are fixed: styles stay rId3 even when there are no shared
    // strings.
    std::string workbookRelationships
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\""
        + relationshipType + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!sharedStringsPart.empty())
        workbookRelationships += "<Relationship Id=\"rId2\" Type=\"" + relationshipType
            + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!stylesPart.empty())
        workbookRelationships
            += "<Relationship Id=\"rId3\" Type=\"" + relationshipType + "styles\" Target=\"styles.xml\"/>";
    workbookRelationships += "</Relationships>";

    // Tests erase entries by index, so this order matters: 1 is _rels/.rels and 4 is the
    // worksheet.
    Entries entries = {
        { "[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>" },
        { "_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\""
                + relationshipType + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>" },
        { "xl/workbook.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                + workbookPr
                + "<sheets><sheet name=\"Fields\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" },
        { "xl/_rels/workbook.xml.rels", workbookRelationships },
        { "xl/worksheets/sheet1.xml", sheetPart },
    };
    // Optional parts go to the end, which keeps the indexes of the entries above.
    if (!sharedStringsPart.empty())
        entries.emplace_back("xl/sharedStrings.xml", sharedStringsPart);
    if (!stylesPart.empty())
        entries.emplace_back("xl/styles.xml", stylesPart);
    return entries;
}

void setEntry(Entries& entries, const std::string& name, const std::string& content)
{
    for (auto& entry : entries) {
        if (entry.first == name) {
            // Replacing in place keeps the entry's position. Names are compared exactly, so a name
            // in other letter case is added as a new entry.
            entry.second = content;
            return;
        }
    }
    entries.emplace_back(name, content);
}

std::string u16(std::uint32_t value)
{
    // Bits above the lower 16 are dropped. For example, 1200 is 0x04B0 and gives B0 04.
    return { static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF) };
}

// The low half comes first: 99999 is 0x0001869F and gives 9F 86 01 00.
std::string u32(std::uint32_t value) { return u16(value & 0xFFFF) + u16(value >> 16); }

std::string f64(double value)
{
    std::string bytes(8, '\0');
    // Copies the host's byte order, which matches the file's on a little-endian machine.
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

std::string record(std::uint16_t type, const std::string& body)
{
    // The length counts the body without this four-byte head, so an empty EOF record is 0A 00 00
    // 00. The body must fit into 65535 bytes.
    return u16(type) + u16(static_cast<std::uint32_t>(body.size())) + body;
}

std::string biff8Text(const std::string& latin1, bool shortCount)
{
    std::string bytes;
    // The one-byte count holds up to 255 characters. "Oak" becomes 03 00 4F 61 6B with it, and 03
    // 00 00 4F 61 6B without.
    if (shortCount)
        bytes.push_back(static_cast<char>(latin1.size()));
    else
        bytes.append(u16(static_cast<std::uint32_t>(latin1.size())));
    bytes.push_back('\0');
    bytes.append(latin1);
    return bytes;
}

std::string biff8Text16(const std::u16string& text)
{
    // The count is in code units, not bytes, and flag 1 marks two-byte characters: U+5317 gives 01
    // 00 01 17 53.
    std::string bytes = u16(static_cast<std::uint32_t>(text.size())) + std::string(1, '\x01');
    for (char16_t unit : text)
        bytes += u16(unit);
    return bytes;
}

std::string xf(std::uint16_t formatId, bool biff8)
{
    // The body is 20 bytes in BIFF8 and 16 in BIFF5. Cells refer to an XF record by its position
    // among them, from 0.
    return record(0x00E0, u16(0) + u16(formatId) + std::string(biff8 ? 16 : 12, '\0'));
}

std::string cellHead(std::uint32_t row, std::uint32_t column, std::uint16_t xfIndex)
{
    // The file counts from 0, so a row or column of 0 would wrap round to 65535.
    return u16(row - 1) + u16(column - 1) + u16(xfIndex);
}

std::string workbookStream(const std::string& globalsRecords, const std::string& sheetRecords,
    std::uint16_t version, std::uint8_t sheetKind)
{
    auto bof = [version](std::uint16_t kind) {
        // The BOF body is 16 bytes in BIFF8 and 8 in the other versions.
        return record(0x0809, u16(version) + u16(kind) + std::string(version == 0x0600 ? 12 : 4, '\0'));
    };
    std::string name = "Fields";
    // BIFF5 names have no flags byte between count and characters.
    std::string nameBytes
        = version == 0x0600 ? biff8Text(name, true) : std::string(1, static_cast<char>(name.size())) + name;
    std::string eof = record(0x000A, "");
    // The BOUNDSHEET record must give the offset of the sheet's BOF, so the size of everything
    // before it is summed first: 4 is that record's head, 6 its offset, visibility and kind. In
    // BIFF8 without further globals this is 20 + 0 + 4 + 6 + 8 + 4 = 42.
    std::size_t globalsSize = bof(5).size() + globalsRecords.size() + 4 + 6 + nameBytes.size() + eof.size();
    std::string boundSheet = record(0x0085,
        u32(static_cast<std::uint32_t>(globalsSize)) + std::string(1, '\0')
            + std::string(1, static_cast<char>(sheetKind)) + nameBytes);
    // The order must match the sum above. sheetKind changes the BOUNDSHEET record alone; the
    // sheet's own BOF stays 0x10, a worksheet.
    return bof(5) + globalsRecords + boundSheet + eof + bof(0x10) + sheetRecords + eof;
}

void writeCompound(const std::string& path, const Entries& streams)
{
    GError* error = nullptr;
    GsfOutput* output = gsf_output_stdio_new(path.c_str(), &error);
    if (!output)
        throw std::runtime_error("cannot create " + path);
    GsfOutfile* compound = gsf_outfile_msole_new(output);
    for (const auto& [name, content] : streams) {
        // FALSE makes the child a stream rather than a folder.
        GsfOutput* stream = gsf_outfile_new_child(compound, name.c_str(), FALSE);
        gsf_output_write(stream, content.size(), reinterpret_cast<const guint8*>(content.data()));
        gsf_output_close(stream);
        g_object_unref(stream);
    }
    gsf_output_close(GSF_OUTPUT(compound)); // closes output too
    // Closing does not free the objects, so the references held here are dropped separately.
    g_object_unref(compound);
    g_object_unref(output);
}

} // namespace builders
