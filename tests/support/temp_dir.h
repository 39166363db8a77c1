// A temporary folder for a test, removed at the end, and CR LF line joining.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// The folder's path with a trailing "/".
    std::string folder() const { return m_path.string() + "/"; }
    /// path / name as text.
    std::string file(const std::string& name) const { return (m_path / name).string(); }

    /// Writes a file (creating its folders) with exactly these bytes; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    /// Creates a sub-folder; returns its path with a trailing "/".
    std::string makeFolder(const std::string& name) const;
    /// The whole content of a file, or "<missing>" when it does not exist.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    /// Names of the entries of a sub-folder ("" for the folder itself), sorted.
    std::vector<std::string> list(const std::string& sub = "") const;

private:
    std::filesystem::path m_path;
};

/// Joins lines with CR LF, each line ended too.
std::string crlf(const std::vector<std::string>& lines);
