// A temporary folder for a test, removed at the end, and CR LF line joining.
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// Gives a test its own folder under the system's temporary directory, creates, reads and lists
// files by names relative to it, and deletes the whole tree on destruction. Failures to set up or
// write throw, while cleanup ignores errors.
TempDir::TempDir()
{
    // mkdtemp overwrites the six X in place, so it needs a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "sorrelby-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overloads report failures here instead of throwing out of a destructor.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can be removed.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    fs::path p = m_path / name;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open also leaves the stream failed, so this covers both steps.
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
    return p.string();
}

std::string TempDir::makeFolder(const std::string& name) const
{
    fs::create_directories(m_path / name);
    // The trailing slash lets callers append a file name directly.
    return (m_path / name).string() + "/";
}

std::string TempDir::read(const std::string& name) const
{
    std::ifstream in(m_path / name, std::ios::binary);
    // An empty file gives "" instead, so the two cases stay distinct.
    if (!in)
        return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const { return fs::exists(m_path / name); }

std::vector<std::string> TempDir::list(const std::string& sub) const
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_path / sub))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string crlf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}
