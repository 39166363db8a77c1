// Reading sources in turn: folders in name order, tar archives member by member, gzip streamed.
#include "import/source_files.h"

#include "import/station_record.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelby {

namespace {

namespace fs = std::filesystem;

/// An archive that cannot be read on: no member after the failing one can be reached.
class DamagedArchive : public SourceFileError {
public:
    using SourceFileError::SourceFileError;
};

std::string lastPart(const std::string& name)
{
    auto slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

/// True when the file starts with the two bytes of a gzip stream.
bool startsAsGzip(const std::string& path)
{
    unsigned char magic[2] = { 0, 0 };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool gzip = ::read(fd, magic, 2) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    ::close(fd);
    return gzip;
}

/// Why libarchive stopped on path, as the error to throw: a stream that ends early is said to be
/// cut short, whether it ends in the gzip header, in the compressed data or in a tar member.
SourceFileError archiveFault(
    archive* reader, const std::string& what, const std::string& path, const char* otherwise)
{
    const char* why = archive_error_string(reader);
    const std::string words = why ? why : "";
    const bool ended = words.find("runcated") != std::string::npos
        || words.find("nexpected end") != std::string::npos || (words.empty() && startsAsGzip(path));
    if (ended)
        return SourceFileError("cannot read " + quote(path) + ": the file is cut short"
            + (words.empty() ? "" : " (" + words + ")"));
    return SourceFileError("cannot " + what + " " + quote(path) + ": " + (words.empty() ? otherwise : words));
}

/// True for a member that is an archive or a compressed file the import could want (by its
/// name): one inside an archive is not read, it must be unpacked first. A compressed single file
/// counts only when its name, with or without the ending, is one the import reads.
bool isNestedArchive(const std::string& name, const std::function<bool(const std::string&)>& wanted)
{
    for (const char* ending : { ".tar", ".tgz", ".tar.gz", ".tar.bz2", ".tar.xz", ".zip", ".7z" })
        if (endsWithNoCase(name, ending))
            return true;
    for (const std::string ending : { ".gz", ".bz2", ".xz", ".zst", ".Z" })
        if (endsWithNoCase(name, ending))
            return wanted(name) || wanted(name.substr(0, name.size() - ending.size()));
    return false;
}

/// The bytes of an archive's current member, as a LineReader takes them; fail("read") on an error.
template <typename Fail> auto memberBytes(archive* reader, const Fail& fail)
{
    return [reader, &fail](char* data, std::size_t size) {
        la_ssize_t n = archive_read_data(reader, data, size);
        if (n < 0)
            fail("read");
        return static_cast<std::size_t>(n);
    };
}

void readPlainFile(const std::string& path, const std::function<void(const SourceFile&)>& read)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SourceFileError("cannot open " + quote(path) + ": " + std::strerror(errno));
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* open) { ::close(*open); });
    LineReader lines(
        [&](char* data, std::size_t size) {
            for (;;) {
                ssize_t n = ::read(fd, data, size);
                if (n >= 0)
                    return static_cast<std::size_t>(n);
                if (errno != EINTR)
                    throw SourceFileError("cannot read " + quote(path) + ": " + std::strerror(errno));
            }
        },
        path);
    read(SourceFile { path, lastPart(path), lines });
}

/// A single gzip-compressed file (such as a by-station "X.csv.gz"), read as a stream.
void readGzipFile(const std::string& path, const std::function<void(const SourceFile&)>& read)
{
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_raw(reader.get());
    auto fail
        = [&](const std::string& what) { throw archiveFault(reader.get(), what, path, "not a gzip file"); };
    archive_entry* entry = nullptr;
    if (archive_read_open_filename(reader.get(), path.c_str(), 1 << 16) != ARCHIVE_OK
        || archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK)
        fail("open");
    // The raw format takes any bytes; only a gzip stream has its filter.
    if (archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_GZIP) {
        if (startsAsGzip(path))
            throw SourceFileError(
                "cannot read " + quote(path) + ": the file is cut short in its gzip header");
        throw SourceFileError("cannot open " + quote(path) + ": not a gzip file");
    }
    LineReader lines(memberBytes(reader.get(), fail), path);
    read(SourceFile { path, lastPart(path), lines });
}

/// The members of an archive that are archives or compressed files themselves: counted, and the
/// first named, so that the import says what it did not read.
struct NestedArchives {
    long count = 0;
    std::string first;
    void add(const std::string& member)
    {
        if (count++ == 0)
            first = member;
    }
    std::string why(const std::string& path) const
    {
        const bool one = count == 1;
        return "cannot read " + std::to_string(count) + (one ? " member" : " members") + " of " + quote(path)
            + ": " + quote(first)
            + (one ? " is an archive or compressed file"
                   : " and " + std::to_string(count - 1) + " more are archives or compressed files")
            + " inside the archive; unpack "
            + (one ? "it and give it as a source" : "them and give them as sources");
    }
};

void readArchive(const std::string& path, const std::function<bool(const std::string&)>& wanted,
    const std::function<void(const SourceFile&)>& read,
    const std::function<void(const std::string&, const std::exception&)>& onError)
{
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    auto fail = [&](const std::string& what) {
        throw DamagedArchive(archiveFault(reader.get(), what, path, "not a tar archive").what());
    };
    if (archive_read_open_filename(reader.get(), path.c_str(), 1 << 16) != ARCHIVE_OK)
        fail("open");
    NestedArchives nested;
    for (;;) {
        archive_entry* entry = nullptr;
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            fail("read");
        const char* name = archive_entry_pathname(entry);
        const std::string member = name ? name : "";
        const std::string base = lastPart(member);
        if (archive_entry_filetype(entry) != AE_IFREG || base.empty())
            continue; // the next header skips the member's data
        if (isNestedArchive(base, wanted)) {
            nested.add(member);
            continue;
        }
        if (!wanted(base))
            continue;
        const std::string shown = path + ":" + member;
        LineReader lines(memberBytes(reader.get(), fail), shown);
        try {
            read(SourceFile { shown, base, lines });
        } catch (const DamagedArchive&) {
            throw;
        } catch (const std::exception& error) {
            onError(shown, error);
        }
    }
    if (nested.count > 0)
        onError(path, SourceFileError(nested.why(path)));
}

} // namespace

bool endsWithNoCase(const std::string& name, const std::string& ending)
{
    if (name.size() < ending.size())
        return false;
    return std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
        [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

void readSourceFiles(const std::vector<std::string>& sources,
    const std::function<bool(const std::string&)>& wanted, const std::function<void(const SourceFile&)>& read,
    const std::function<void(const std::string&, const std::exception&)>& onError)
{
    auto readOne = [&](const std::string& path) {
        try {
            if (endsWithNoCase(path, ".gz"))
                readGzipFile(path, read);
            else
                readPlainFile(path, read);
        } catch (const std::exception& error) {
            onError(path, error);
        }
    };
    for (const auto& source : sources) {
        std::error_code code;
        if (fs::is_directory(source, code)) {
            std::vector<std::string> names;
            for (fs::directory_iterator it(source, code), end; !code && it != end; it.increment(code))
                if (it->is_regular_file(code) && wanted(it->path().filename().string()))
                    names.push_back(it->path().string());
            if (code)
                throw SourceFileError("cannot list the folder " + quote(source) + ": " + code.message());
            std::sort(names.begin(), names.end());
            for (const auto& name : names)
                readOne(name);
        } else if (endsWithNoCase(source, ".tar") || endsWithNoCase(source, ".tar.gz")
            || endsWithNoCase(source, ".tgz")) {
            readArchive(source, wanted, read, onError);
        } else {
            struct stat info { };
            if (::stat(source.c_str(), &info) != 0)
                throw SourceFileError("cannot open " + quote(source) + ": " + std::strerror(errno));
            readOne(source);
        }
    }
}

} // namespace sorrelby
