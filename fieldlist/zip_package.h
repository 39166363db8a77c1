// An Office Open XML package: its parts by name, unpacked as streams, and their relationships.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct zip zip_t;

namespace sorrelby {

class XmlElementStream;

/// One relationship of a package part: its id, type and the part it points to.
struct PackageRelationship {
    std::string id;
    std::string type;
    std::string target; ///< part name, resolved from the source part; empty for external targets
};

/// The parts of an Office Open XML package (a zip archive). Parts are found by name whatever the
/// letter case or the kind of slash in the zip entry, and are unpacked as a stream, never beyond
/// a cap on their size.
class ZipPackage {
public:
    static ZipPackage openFile(const std::string& path);
    static ZipPackage openMemory(const void* data, std::size_t size);
    ZipPackage(ZipPackage&& other) noexcept;
    ZipPackage& operator=(ZipPackage&&) = delete;
    ~ZipPackage();

    bool has(std::string_view partName) const;
    /// Unpacks a part into xml and finishes it; failures name the part.
    void readXml(const std::string& partName, XmlElementStream& xml) const;
    /// The relationships of a part ("" for the package's own).
    std::vector<PackageRelationship> relationships(const std::string& partName) const;

private:
    explicit ZipPackage(zip_t* archive);
    void unpack(const std::string& partName, XmlElementStream& xml) const;

    zip_t* m_archive;
    std::unordered_map<std::string, std::uint64_t> m_entries; // by part key
};

/// The part name (no leading slash) that target names, relative to sourcePart's folder unless it
/// starts with "/"; empty for an external target.
std::string resolvePartName(std::string_view sourcePart, std::string_view target);

} // namespace sorrelby
