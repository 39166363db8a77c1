// Opening a package's zip archive, unpacking its parts under a cap, resolving relationships.
#include "fieldlist/zip_package.h"

#include "fieldlist/workbook_error.h"
#include "fieldlist/workbook_limits.h"
#include "fieldlist/xml_elements.h"

#include <zip.h>

#include <array>

namespace sorrelby {

namespace {

// Zip entries are matched on the name with "/" for "\" and ASCII letters in lower case:
// writers differ from the relationship targets in both.
std::string partKey(std::string_view name)
{
    std::string key;
    key.reserve(name.size());
    for (char c : name) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        key += c;
    }
    // Leading slashes go, so "/xl/Workbook.xml" and "XL\workbook.xml" both give the key
    // "xl/workbook.xml"; a name of nothing but slashes gives an empty key.
    std::size_t slashes = key.find_first_not_of('/');
    return slashes == std::string::npos ? std::string() : key.substr(slashes);
}

std::string zipMessage(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string first, because the text belongs to the error object and goes with
    // zip_error_fini().
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return message;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass: "a%20b" becomes "a b" (2 * 16 + 0 = 32), and "%2541" becomes "%41",
// not "A". A "%" without two hex digits after it is kept as it stands.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// Joins target to the source's folder, then folds the segments. From "xl/worksheets/sheet1.xml",
// the target "../media/a.png" gives "xl/worksheets/../media/a.png" and then "xl/media/a.png".
std::string resolvePartName(std::string_view sourcePart, std::string_view target)
{
    if (target.find("://") != std::string_view::npos)
        return {};
    // The fragment is cut before decoding, so a "%23" in the target still ends up as a "#" in the
    // name. Without a "#", find() gives npos and substr() keeps the whole target.
    target = target.substr(0, target.find('#'));
    std::string path;
    if (!target.empty() && (target.front() == '/' || target.front() == '\\')) {
        path = target;
    } else {
        auto slash = sourcePart.find_last_of('/');
        path = slash == std::string_view::npos ? std::string() : std::string(sourcePart.substr(0, slash + 1));
        path += target;
    }
    // Decoding comes before the split, so an encoded slash or dot counts as a separator or a dot
    // segment too.
    path = percentDecoded(path);
    std::vector<std::string> segments;
    std::size_t start = 0;
    // start may equal path.size(): that pass sees an empty last segment, which is skipped, and
    // then start moves past the end and the loop stops.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." with nothing left to drop is ignored, so the name cannot climb above the
            // package root.
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(std::move(segment));
        }
        start = end + 1;
    }
    std::string name;
    for (const auto& segment : segments) {
        if (!name.empty())
            name += '/';
        name += segment;
    }
    return name;
}

// Takes ownership of archive, even when it throws.
ZipPackage::ZipPackage(zip_t* archive)
    : m_archive(archive)
{
    zip_int64_t count = zip_get_num_entries(m_archive, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > workbookLimits::maxZipEntries) {
        // The destructor does not run for an object whose constructor throws, so the archive has
        // to be released here.
        zip_discard(m_archive);
        throw WorkbookError(
            "its zip archive holds more than " + std::to_string(workbookLimits::maxZipEntries) + " entries");
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0);
        // try_emplace keeps the first entry when two names share a key, so later duplicates cannot
        // be reached. The index is kept because unpack() opens entries by it, not by name.
        if (name)
            m_entries.try_emplace(partKey(name), static_cast<std::uint64_t>(i));
    }
}

ZipPackage::ZipPackage(ZipPackage&& other) noexcept
    : m_archive(other.m_archive)
    , m_entries(std::move(other.m_entries))
{
    // Leaves the moved-from package without an archive, so that its destructor does not discard
    // the one now owned here.
    other.m_archive = nullptr;
}

ZipPackage::~ZipPackage()
{
    if (m_archive)
        zip_discard(m_archive); // read only: nothing to write back
}

ZipPackage ZipPackage::openFile(const std::string& path)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive)
        throw WorkbookError("it is not a valid zip archive (" + zipMessage(code) + ")");
    return ZipPackage(archive);
}

ZipPackage ZipPackage::openMemory(const void* data, std::size_t size)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free data. It does not copy the bytes either, so the caller must
    // keep them alive as long as the package.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        // An archive that opens takes over the source; when opening fails the source is still ours
        // to free.
        if (source)
            zip_source_free(source);
        throw WorkbookError("it is not a valid zip archive (" + message + ")");
    }
    zip_error_fini(&error);
    return ZipPackage(archive);
}

bool ZipPackage::has(std::string_view partName) const { return m_entries.count(partKey(partName)) > 0; }

void ZipPackage::readXml(const std::string& partName, XmlElementStream& xml) const
{
    // Also catches a WorkbookError thrown by the stream's handler while it is being fed, such as
    // the limit in relationships(), so that message names the part as well.
    try {
        unpack(partName, xml);
    } catch (const WorkbookError& error) {
        throw WorkbookError("part \"" + partName + "\": " + error.what());
    }
}

void ZipPackage::unpack(const std::string& partName, XmlElementStream& xml) const
{
    auto entry = m_entries.find(partKey(partName));
    if (entry == m_entries.end())
        throw WorkbookError("the part is missing");
    zip_file_t* file = zip_fopen_index(m_archive, entry->second, 0);
    if (!file) {
        int code = zip_error_code_zip(zip_get_error(m_archive));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
            throw WorkbookError("it is encrypted (password-protected)");
        throw WorkbookError(std::string("it cannot be unpacked (") + zip_strerror(m_archive) + ")");
    }
    // Closes the entry on every way out, including exceptions from feed() and finish().
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer { file };
    std::array<char, 1 << 16> buffer;
    std::uint64_t total = 0;
    for (;;) {
        zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0)
            throw WorkbookError(std::string("it cannot be unpacked (") + zip_file_strerror(file) + ")");
        if (got == 0)
            break;
        // Counts the bytes really unpacked, not a size the archive declares, and checks before
        // feeding, so the block that passes the cap never reaches xml. A part of exactly
        // maxPartBytes is accepted.
        total += static_cast<std::uint64_t>(got);
        if (total > workbookLimits::maxPartBytes)
            throw WorkbookError(
                "it unpacks to more than " + std::to_string(workbookLimits::maxPartBytes) + " bytes");
        xml.feed(buffer.data(), static_cast<std::size_t>(got));
    }
    xml.finish();
}

std::vector<PackageRelationship> ZipPackage::relationships(const std::string& partName) const
{
    std::string relsName;
    if (partName.empty()) {
        relsName = "_rels/.rels";
    } else {
        auto slash = partName.find_last_of('/');
        std::string folder = slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? partName : partName.substr(slash + 1);
        // "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels"; a part at the
        // root, "a.xml", in "_rels/a.xml.rels".
        relsName = folder + "_rels/" + base + ".rels";
    }
    std::vector<PackageRelationship> found;
    // A part without a relationships part simply has none; readXml() would throw for the missing
    // name.
    if (!has(relsName))
        return found;
    // A path of one name means a direct child of the root element, whatever the root is called.
    XmlElementStream xml([](const std::vector<std::string>& path,
                             std::string_view name) { return path.size() == 1 && name == "Relationship"; },
        [&](pugi::xml_node node) {
            // Checked before adding, so exactly maxRelationships are accepted and the next one
            // throws.
            if (found.size() >= workbookLimits::maxRelationships)
                throw WorkbookError("it lists more than " + std::to_string(workbookLimits::maxRelationships)
                    + " relationships");
            PackageRelationship relationship;
            // pugixml gives an empty string for an attribute that is absent, so a relationship
            // lacking one is still listed, with that field empty.
            relationship.id = node.attribute("Id").value();
            relationship.type = node.attribute("Type").value();
            if (std::string_view(node.attribute("TargetMode").value()) != "External")
                relationship.target = resolvePartName(partName, node.attribute("Target").value());
            found.push_back(std::move(relationship));
        });
    readXml(relsName, xml);
    return found;
}

} // namespace sorrelby
