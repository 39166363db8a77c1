// Import sources: archive members as streams, folders in name order, gzip and cut files.
#include "import/source_files.h"
#include "import/station_record.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

using namespace sorrelby;

namespace {

// Checks readSourceFiles on small archives and folders made in a temporary directory. writeTar
// turns a list of members into a tar file through libarchive, readAll runs the reader over the
// sources and gathers what it delivers, and the tests compare the result with exact lists.
// Failures arrive by two ways: those given to the error callback are collected while reading goes
// on, and those thrown out of readSourceFiles also leave readAll, so that what was seen until then
// is lost and the test has to catch them.
struct Member {
    std::string name;
    std::string text;
    unsigned type = AE_IFREG;
};

/// Writes a tar archive, gzip-compressed when the name says so.
void writeTar(const std::string& path, const std::vector<Member>& members)
{
    // libarchive wants the format and filters set before the file is opened, then for each member
    // its header before its data.
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    if (path.ends_with(".gz"))
        archive_write_add_filter_gzip(writer);
    // ASSERT_EQ returns from this function alone, which must therefore return void; the calling
    // test goes on after a failure here.
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    for (const auto& m : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, m.name.c_str());
        archive_entry_set_filetype(entry, m.type);
        archive_entry_set_perm(entry, 0644);
        // For a link, text is the target and goes into the header. The size also stands in the
        // header, before the data, so it must be known here; a folder gets 0.
        if (m.type == AE_IFLNK)
            archive_entry_set_symlink(entry, m.text.c_str());
        else
            archive_entry_set_size(entry, static_cast<la_int64_t>(m.type == AE_IFREG ? m.text.size() : 0));
        archive_write_header(writer, entry);
        if (m.type == AE_IFREG)
            archive_write_data(writer, m.text.data(), m.text.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the gzip filter, so it must come before a
    // test reads the file.
    archive_write_close(writer);
    archive_write_free(writer);
}

struct Seen {
    std::vector<std::string> files; // base name: lines
    std::vector<std::string> errors;
};

// Runs the reader once and turns each file into one string: "one\r\ntwo\r\n" in A.dly becomes
// "A.dly:one|two|", which shows lost or extra lines and leftover carriage returns.
Seen readAll(const std::vector<std::string>& sources)
{
    Seen seen;
    // The name test picks among the contents of folders and archives. A file given directly as a
    // source is read whatever its name, as A.csv.gz is further down.
    readSourceFiles(
        sources, [](const std::string& name) { return endsWithNoCase(name, ".dly"); },
        [&](const SourceFile& file) {
            std::string text = file.baseName + ":";
            for (std::string line; file.lines.next(line);)
                text += line + "|";
            // Throwing from the reading callback stands for a damaged file: the error must reach
            // the error callback, and the members after it must still be read.
            if (file.baseName == "BAD.dly")
                throw SourceFileError("cannot read " + quote(file.shownName) + ": line 1: damaged");
            // Reached only when the whole file was read, so a file that throws appears in errors
            // and not in files.
            seen.files.push_back(text);
        },
        [&](const std::string&, const std::exception& error) { seen.errors.push_back(error.what()); });
    return seen;
}

} // namespace

TEST(SourceFiles, ArchiveMembersAreReadAsStreamsAndOnlyRegularOnes)
{
    TempDir dir;
    // The same members, plain and compressed, must give the same result.
    for (const std::string name : { "all.tar", "all.tar.gz" }) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        writeTar(path,
            {
                { "ghcnd_all/", "", AE_IFDIR },
                { "ghcnd_all/A.dly", "one\r\ntwo\r\n" },
                { "ghcnd_all/notes.txt", "skipped" },
                { "../../B.dly", "up" },
                { "/etc/C.DLY", "rooted\nno end" },
                { "ghcnd_all/BAD.dly", "x" },
                { "ghcnd_all/L.dly", "/etc/passwd", AE_IFLNK },
                { "ghcnd_all/D.dly", "after the damaged one" },
            });
        Seen seen = readAll({ path });
        // Names reach the reader as their last part only; the link is never followed.
        const std::vector<std::string> files
            = { "A.dly:one|two|", "B.dly:up|", "C.DLY:rooted|no end|", "D.dly:after the damaged one|" };
        EXPECT_EQ(seen.files, files);
        // An assertion that stops the test, since errors[0] below needs an element. The message
        // shows the member's full path after the archive's, unlike the base name the reader gets.
        ASSERT_EQ(seen.errors.size(), 1u);
        EXPECT_EQ(seen.errors[0], "cannot read \"" + path + ":ghcnd_all/BAD.dly\": line 1: damaged");
    }
}

TEST(SourceFiles, FoldersInNameOrderAndSourcesThatCannotBeRead)
{
    TempDir dir;
    // B.dly is written before A.dly, so that the expected order comes from the names and not from
    // the order of creation.
    dir.write("in/B.dly", "b");
    dir.write("in/A.dly", "a");
    dir.write("in/x.csv", "c");
    EXPECT_EQ(readAll({ dir.file("in") }).files, std::vector<std::string>({ "A.dly:a|", "B.dly:b|" }));

    dir.write("broken.tar.gz", "this is no archive");
    try {
        readAll({ dir.file("broken.tar.gz") });
        // Without this line a reader that throws nothing would pass the test.
        ADD_FAILURE() << "no error";
    } catch (const SourceFileError& error) {
        EXPECT_EQ(std::string(error.what()),
            "cannot open \"" + dir.file("broken.tar.gz") + "\": Unrecognized archive format");
    }
    // An archive cut short ends the reading at the cut, after the members before it.
    const std::string whole = dir.file("whole.tar.gz");
    writeTar(whole, { { "A.dly", std::string(200000, 'a') }, { "B.dly", "b" } });
    const std::string text = dir.read("whole.tar.gz");
    // Half of the bytes still hold the gzip header, so the archive opens and the error begins with
    // "cannot read", not "cannot open".
    dir.write("cut.tar.gz", text.substr(0, text.size() / 2));
    try {
        readAll({ dir.file("cut.tar.gz") });
        ADD_FAILURE() << "no error";
    } catch (const SourceFileError& error) {
        // rfind from position 0 compares the beginning only; the reason after the colon is left
        // open here.
        EXPECT_EQ(std::string(error.what()).rfind("cannot read \"" + dir.file("cut.tar.gz") + "\": ", 0), 0u)
            << error.what();
    }
    try {
        readAll({ dir.file("gone.dly") });
        ADD_FAILURE() << "no error";
    } catch (const SourceFileError& error) {
        EXPECT_EQ(std::string(error.what()),
            "cannot open \"" + dir.file("gone.dly") + "\": No such file or directory");
    }
}

TEST(SourceFiles, AGzipFileIsReadUncompressed)
{
    TempDir dir;
    const std::string path = dir.file("A.csv.gz");
    archive* writer = archive_write_new();
    // The raw format writes the data with no archive structure around it, so the result is a plain
    // gzip file.
    archive_write_set_format_raw(writer);
    archive_write_add_filter_gzip(writer);
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_write_header(writer, entry);
    const std::string text = "one\r\ntwo\n";
    archive_write_data(writer, text.data(), text.size());
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
    // Makes sure that the file on disk is really compressed; otherwise reading the same text back
    // would prove nothing.
    ASSERT_NE(dir.read("A.csv.gz"), text);

    // The name promises gzip but the bytes are plain text: the file is refused through the error
    // callback, and the good file before it is kept.
    dir.write("plain.csv.gz", "one\n");
    const Seen seen = readAll({ path, dir.file("plain.csv.gz") });
    EXPECT_EQ(seen.files, std::vector<std::string>({ "A.csv.gz:one|two|" }));
    EXPECT_EQ(seen.errors,
        std::vector<std::string>({ "cannot open \"" + dir.file("plain.csv.gz") + "\": not a gzip file" }));
}

TEST(SourceFiles, AFileCutShortIsSaidToBeSo)
{
    TempDir dir;
    const std::string whole = dir.file("whole.tar.gz");
    writeTar(whole, { { "A.dly", std::string(200000, 'a') }, { "B.dly", "b" } });
    // This string hides libarchive's type of the same name for the rest of the test.
    const std::string archive = dir.read("whole.tar.gz");
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; ///< after "cannot read "<file>": "
    };
    // A single gzip file: the archive's bytes are a gzip stream as good as any.
    const Case cases[] = {
        { "x.csv.gz", archive.substr(0, 6), "the file is cut short in its gzip header" },
        { "y.csv.gz", archive.substr(0, archive.size() / 2), "the file is cut short (truncated gzip input)" },
        { "cut.tar.gz", archive.substr(0, archive.size() / 2),
            "the file is cut short (truncated gzip input)" },
    };
    // The first case keeps 6 bytes, fewer than the 10 of the shortest gzip header; the others are
    // cut in the middle of the stream.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, c.bytes);
        // Takes the message from either way, callback or exception. Comparing with a list of one
        // also fails when there is no message or a second one.
        std::vector<std::string> messages;
        try {
            messages = readAll({ dir.file(c.name) }).errors;
        } catch (const SourceFileError& error) {
            messages.push_back(error.what());
        }
        EXPECT_EQ(
            messages, std::vector<std::string>({ "cannot read \"" + dir.file(c.name) + "\": " + c.message }));
    }
}

TEST(SourceFiles, ArchivesInsideAnArchiveAreCountedAndSaid)
{
    TempDir dir;
    const std::string path = dir.file("outer.tar");
    // Two members count as unread: inner.tar.gz, and B.dly.gz, whose name without .gz is one the
    // import takes. notes.txt.gz is passed over silently, and C.dly shows that reading goes on.
    writeTar(path,
        {
            { "A.dly", "a" },
            { "2020/inner.tar.gz", "not read" },
            { "B.dly.gz", "not read" },
            { "notes.txt.gz", "no file the import reads" },
            { "C.dly", "c" },
        });
    const Seen seen = readAll({ path });
    EXPECT_EQ(seen.files, std::vector<std::string>({ "A.dly:a|", "C.dly:c|" }));
    // One message covers the whole archive: it names the first such member and counts the others,
    // so 2 members read as one name "and 1 more".
    EXPECT_EQ(seen.errors,
        std::vector<std::string>({ "cannot read 2 members of \"" + path
            + "\": \"2020/inner.tar.gz\" and 1 more are archives or compressed files inside the archive; "
              "unpack them and give them as sources" }));
}
