// The .xls reader: the compound file's workbook stream, its records, cells and texts.
#include "fieldlist/xls_reader.h"

#include "fieldlist/biff_records.h"
#include "fieldlist/number_formats.h"
#include "fieldlist/workbook_error.h"

#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>

#include <cstring>
#include <memory>
#include <optional>

namespace sorrelby {

namespace {

// Record types of the BIFF5 and BIFF8 streams.
enum : std::uint16_t {
    recordFormula = 0x0006,
    recordEof = 0x000A,
    recordDateMode = 0x0022,
    recordFilePass = 0x002F,
    recordCodePage = 0x0042,
    recordBoundSheet = 0x0085,
    recordMulRk = 0x00BD,
    recordRString = 0x00D6,
    recordXf = 0x00E0,
    recordMergedCells = 0x00E5,
    recordSst = 0x00FC,
    recordLabelSst = 0x00FD,
    recordNumber = 0x0203,
    recordLabel = 0x0204,
    recordBoolErr = 0x0205,
    recordString = 0x0207,
    recordRk = 0x027E,
    recordFormat = 0x041E,
    recordBof = 0x0809,
};

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

std::string errorCode(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return "#ERROR!";
    }
}

double rkNumber(std::uint32_t rk)
{
    double value = 0;
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

/// 8-bit text of a BIFF5 workbook in the code page it declares, as UTF-8.
class CodePageText {
public:
    ~CodePageText()
    {
        if (m_converter != reinterpret_cast<GIConv>(-1))
            g_iconv_close(m_converter);
    }
    void setCodePage(std::uint16_t codePage)
    {
        std::string name;
        switch (codePage) {
        case 367:
        case 1200:
        case 32769:
            name = "CP1252";
            break;
        case 10000:
        case 32768:
            name = "MACINTOSH";
            break;
        case 1361:
            name = "JOHAB";
            break;
        default:
            name = "CP" + std::to_string(codePage);
            break;
        }
        if (m_converter != reinterpret_cast<GIConv>(-1))
            g_iconv_close(m_converter);
        m_converter = g_iconv_open("UTF-8", name.c_str());
        if (m_converter == reinterpret_cast<GIConv>(-1))
            m_converter = g_iconv_open("UTF-8", "CP1252");
    }
    std::string toUtf8(const std::string& bytes)
    {
        if (m_converter == reinterpret_cast<GIConv>(-1))
            setCodePage(1252);
        if (m_converter != reinterpret_cast<GIConv>(-1)) {
            gsize written = 0;
            gchar* converted = g_convert_with_iconv(
                bytes.data(), static_cast<gssize>(bytes.size()), m_converter, nullptr, &written, nullptr);
            if (converted) {
                std::string text(converted, written);
                g_free(converted);
                return text;
            }
            g_iconv(m_converter, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        }
        // Bytes the code page does not map: taken as Latin-1 rather than failing the workbook.
        std::string text;
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return text;
    }

private:
    GIConv m_converter = reinterpret_cast<GIConv>(-1);
};

class WorkbookStreamReader {
public:
    WorkbookStreamReader(GsfInput* stream, bool namedWorkbook, SheetCells& cells)
        : m_records(stream)
        , m_namedWorkbook(namedWorkbook)
        , m_cells(cells)
    {
    }

    void read()
    {
        std::uint64_t sheetOffset = readGlobals();
        m_formats.finish();
        m_records.seek(sheetOffset);
        if (!m_records.next() || m_records.type() != recordBof)
            throw WorkbookError("the first worksheet does not start with a BOF record");
        readSheet();
    }

private:
    std::string text(RecordCursor& cursor, bool longCount)
    {
        std::uint32_t count = longCount ? cursor.u16() : cursor.u8();
        if (m_biff8)
            return cursor.unicodeChars(count);
        return m_codePage.toUtf8(cursor.bytes(count));
    }

    std::uint64_t readGlobals()
    {
        if (!m_records.next())
            throw WorkbookError("its workbook stream is empty");
        if (m_records.type() != recordBof) {
            throw WorkbookError("its workbook stream does not start with a BOF record");
        }
        RecordCursor bof(m_records, false);
        std::uint16_t version = bof.u16();
        if (version == 0x0600)
            m_biff8 = true;
        else if (version == 0x0500)
            m_biff8 = false;
        else if (version == 0 || version == 0x0700)
            m_biff8 = m_namedWorkbook; // some writers leave the version out
        else
            throw WorkbookError("its BIFF version " + std::to_string(version) + " is not supported");

        std::optional<std::uint64_t> sheetOffset;
        while (m_records.next() && m_records.type() != recordEof) {
            RecordCursor cursor(m_records, false);
            switch (m_records.type()) {
            case recordFilePass:
                throw WorkbookError("it is encrypted (password-protected)");
            case recordCodePage:
                if (!m_biff8)
                    m_codePage.setCodePage(cursor.u16());
                break;
            case recordDateMode:
                m_cells.setDate1904(cursor.u16() == 1);
                break;
            case recordFormat: {
                std::uint16_t id = cursor.u16();
                m_formats.defineNumberFormat(id, text(cursor, m_biff8));
                break;
            }
            case recordXf:
                cursor.skip(2);
                m_formats.addCellFormat(cursor.u16());
                break;
            case recordBoundSheet: {
                std::uint32_t offset = cursor.u32();
                cursor.skip(1); // visibility: a hidden worksheet still counts in the order
                std::uint8_t kind = cursor.u8();
                if (kind == 0 && !sheetOffset) // 1 macro sheet, 2 chart, 6 module
                    sheetOffset = offset;
                break;
            }
            case recordSst:
                if (m_biff8)
                    readSharedStrings();
                break;
            default:
                break;
            }
        }
        if (!sheetOffset)
            throw WorkbookError("it holds no worksheet");
        return *sheetOffset;
    }

    void readSharedStrings()
    {
        RecordCursor cursor(m_records, true);
        cursor.skip(4); // total references
        std::uint32_t unique = cursor.u32();
        // The count is only believed as far as the records go.
        for (std::uint32_t i = 0; i < unique && !cursor.atEnd(); ++i) {
            std::uint32_t count = cursor.u16();
            m_cells.addText(cursor.unicodeChars(count));
        }
        m_sharedStrings = m_cells.textCount();
    }

    /// The cell whose formula's text result the next STRING record holds, when pending.
    struct FormulaTextCell {
        bool pending = false;
        std::uint32_t row = 0, column = 0;
    };

    void readSheet()
    {
        int depth = 1; // charts embedded in the sheet come as BOF ... EOF blocks of their own
        FormulaTextCell formulaText;
        while (depth > 0 && m_records.next()) {
            std::uint16_t type = m_records.type();
            if (type == recordBof) {
                ++depth;
                continue;
            }
            if (type == recordEof) {
                --depth;
                continue;
            }
            if (depth != 1)
                continue;
            if (type == recordString) {
                if (formulaText.pending) {
                    RecordCursor cursor(m_records, m_biff8);
                    m_cells.putText(formulaText.row, formulaText.column, m_cells.addText(text(cursor, true)));
                    formulaText.pending = false;
                }
            } else if (type == recordMergedCells) {
                readMergedCells();
            } else if (isCellRecord(type)) {
                formulaText = readCell(type);
            }
        }
    }

    void readMergedCells()
    {
        RecordCursor cursor(m_records, false);
        std::uint32_t count = cursor.u16();
        for (std::uint32_t i = 0; i < count && cursor.left() >= 8; ++i) {
            std::uint32_t firstRow = cursor.u16(), lastRow = cursor.u16();
            std::uint32_t firstColumn = cursor.u16(), lastColumn = cursor.u16();
            m_cells.addMergedArea(firstRow + 1, firstColumn + 1, lastRow + 1, lastColumn + 1);
        }
    }

    /// Puts the value of a cell record; a formula whose text result follows is left for its record.
    FormulaTextCell readCell(std::uint16_t type)
    {
        RecordCursor cursor(m_records, type == recordLabel && m_biff8);
        std::uint32_t row = cursor.u16() + 1u;
        std::uint32_t column = cursor.u16() + 1u;
        if (type == recordMulRk) {
            while (cursor.left() > 2) {
                std::uint16_t format = cursor.u16();
                m_cells.putNumber(row, column++, rkNumber(cursor.u32()), m_formats.isDate(format));
            }
            return {};
        }
        std::uint16_t format = cursor.u16();
        switch (type) {
        case recordNumber:
            m_cells.putNumber(row, column, cursor.f64(), m_formats.isDate(format));
            break;
        case recordRk:
            m_cells.putNumber(row, column, rkNumber(cursor.u32()), m_formats.isDate(format));
            break;
        case recordLabelSst: {
            std::uint32_t index = cursor.u32();
            if (index >= m_sharedStrings)
                throw WorkbookError("a cell refers to shared string " + std::to_string(index) + " of only "
                    + std::to_string(m_sharedStrings));
            m_cells.putText(row, column, index);
            break;
        }
        case recordLabel:
        case recordRString:
            m_cells.putText(row, column, m_cells.addText(text(cursor, true)));
            break;
        case recordBoolErr: {
            std::uint8_t value = cursor.u8();
            if (cursor.u8())
                m_cells.putText(row, column, m_cells.addText(errorCode(value)));
            else
                m_cells.putBoolean(row, column, value != 0);
            break;
        }
        case recordFormula:
            if (readFormulaResult(cursor, row, column, format))
                return { true, row, column };
            break;
        default:
            break;
        }
        return {};
    }

    /// Puts a formula's cached result; true when it is a text, which the next STRING record holds.
    bool readFormulaResult(
        RecordCursor& cursor, std::uint32_t row, std::uint32_t column, std::uint16_t format)
    {
        std::uint8_t result[8];
        for (auto& byte : result)
            byte = cursor.u8();
        if (result[6] != 0xFF || result[7] != 0xFF) {
            double value = 0;
            std::memcpy(&value, result, sizeof value);
            m_cells.putNumber(row, column, value, m_formats.isDate(format));
        } else if (result[0] == 0) {
            return true;
        } else if (result[0] == 1) {
            m_cells.putBoolean(row, column, result[2] != 0);
        } else if (result[0] == 2) {
            m_cells.putText(row, column, m_cells.addText(errorCode(result[2])));
        } else if (result[0] == 3) {
            m_cells.putText(row, column, m_cells.addText(""));
        }
        return false;
    }

    static bool isCellRecord(std::uint16_t type)
    {
        switch (type) {
        case recordNumber:
        case recordRk:
        case recordMulRk:
        case recordLabelSst:
        case recordLabel:
        case recordRString:
        case recordBoolErr:
        case recordFormula:
            return true;
        default:
            return false;
        }
    }

    BiffRecords m_records;
    bool m_namedWorkbook;
    SheetCells& m_cells;
    bool m_biff8 = true;
    CodePageText m_codePage;
    CellFormats m_formats;
    std::size_t m_sharedStrings = 0;
};

// libgsf reports each fault of a damaged compound file on stderr (as warnings, or as failed checks
// that it then handles); the reader reports the failure itself, so those messages are dropped.
void silenceCompoundFileMessages()
{
    static const bool silenced = [] {
        auto drop = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {};
        auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING
            | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
        for (const char* domain : { "libgsf", "libgsf:msole" })
            g_log_set_handler(domain, levels, drop, nullptr);
        return true;
    }();
    (void)silenced;
}

bool sameName(const char* name, const char* wanted) { return name && g_ascii_strcasecmp(name, wanted) == 0; }

void readCompound(GsfInput* input, SheetCells& cells)
{
    silenceCompoundFileMessages();
    GError* error = nullptr;
    GObjectPtr<GsfInfile> compound(gsf_infile_msole_new(input, &error));
    if (!compound) {
        std::string reason = error ? error->message : "unknown reason";
        g_clear_error(&error);
        throw WorkbookError("it is not a valid OLE2 compound file (" + reason + ")");
    }
    int workbook = -1;
    bool namedWorkbook = false;
    int children = gsf_infile_num_children(compound.get());
    for (int i = 0; i < children; ++i) {
        const char* name = gsf_infile_name_by_index(compound.get(), i);
        if (sameName(name, "EncryptedPackage") || sameName(name, "EncryptionInfo"))
            throw WorkbookError("it is encrypted (password-protected)");
        if (sameName(name, "Workbook")) {
            workbook = i;
            namedWorkbook = true;
        } else if (sameName(name, "Book") && !namedWorkbook) {
            workbook = i;
        }
    }
    if (workbook < 0)
        throw WorkbookError("its compound file holds no workbook stream");
    // Through the class, not gsf_infile_child_by_index(), which would print the reason on stderr.
    auto* infileClass = GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(compound.get()));
    GObjectPtr<GsfInput> stream(infileClass->child_by_index(compound.get(), workbook, &error));
    if (!stream || error) {
        std::string reason = error ? error->message : "unknown reason";
        g_clear_error(&error);
        throw WorkbookError("its workbook stream cannot be read (" + reason + ")");
    }
    WorkbookStreamReader(stream.get(), namedWorkbook, cells).read();
}

} // namespace

void readXlsFile(const std::string& path, SheetCells& cells)
{
    GError* error = nullptr;
    GObjectPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &error));
    if (!input) {
        std::string reason = error ? error->message : "unknown reason";
        g_clear_error(&error);
        throw WorkbookError(reason);
    }
    readCompound(input.get(), cells);
}

void readXlsMemory(const void* data, std::size_t size, SheetCells& cells)
{
    GObjectPtr<GsfInput> input(
        gsf_input_memory_new(static_cast<const guint8*>(data), static_cast<gsf_off_t>(size), FALSE));
    readCompound(input.get(), cells);
}

} // namespace sorrelby
