// Telling a file a run writes for a field by its name or by its device and inode.
#include "cli/output_guard.h"

#include "core/errors.h"
#include "core/folder_form.h"

#include <cctype>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelby {

namespace {

/// A name of --dssat-names: a four-character code, two digits of year and two of years, ".WTH".
bool dssatFileName(const std::string& name)
{
    // The length is tested first so that the loop may index eight characters: 4 + 4 + the 4 of
    // ".WTH" make 12. "PALM2401.WTH" passes, "Palm2401.WTH" fails at its second character.
    if (name.size() != 12 || !name.ends_with(".WTH"))
        return false;
    for (std::size_t i = 0; i < 8; ++i) {
        // The character classes of cctype are undefined for a negative char, which a UTF-8 byte
        // can be.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i < 4 ? !(std::isupper(c) || std::isdigit(c)) : !std::isdigit(c))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> fieldFileEndings(bool model, const ExportOptions& exports)
{
    // The interpolated file always: it stays where a later step fails.
    std::vector<std::string> endings = { ".txt" };
    if (model)
        endings.push_back(".wth");
    // With dssatNames the file is not named by field and ending, so refusedAlone() tests for it by
    // its shape instead.
    if (exports.dssat && !exports.dssatNames)
        endings.push_back(dssatFileEnding(model));
    if (exports.apsim)
        endings.push_back(".met");
    if (exports.csv)
        endings.push_back(".csv");
    return endings;
}

RunFileGuard::RunFileGuard(std::string option, std::string path, const std::string& outputFolder,
    std::vector<std::string> endings, bool dssatNames, std::string remedy)
    : m_option(std::move(option))
    , m_path(std::move(path))
    , m_outputFolder(withTrailingSeparator(outputFolder))
    , m_endings(std::move(endings))
    , m_dssatNames(dssatNames)
    , m_remedy(std::move(remedy))
{
    struct stat folder { };
    struct stat output { };
    m_outputExists = ::stat(outputFolder.c_str(), &output) == 0;
    m_name = std::filesystem::path(m_path).filename().string();
    // Comparing the folders themselves, not their spelling, lets "out/a.txt" and "./out/a.txt"
    // count as the same place. The output folder must be looked up first, since this reads its
    // result.
    m_inOutput = m_outputExists && ::stat(folderOf(m_path).c_str(), &folder) == 0 && sameFile(folder, output);
    m_exists = ::stat(m_path.c_str(), &m_file) == 0;
}

std::string RunFileGuard::refused(const std::string& runFile) const
{
    return m_option + " " + quote(m_path) + " would replace " + quote(runFile)
        + ", a file this run writes: " + m_remedy;
}

std::string RunFileGuard::refusedAlone() const
{
    // No field name is needed here: a name of this shape in the output folder is refused whether
    // or not a field will get it.
    if (m_inOutput && m_dssatNames && dssatFileName(m_name))
        return refused(m_outputFolder + m_name);
    return {};
}

std::string RunFileGuard::refusedFor(const std::string& fieldName) const
{
    if (!m_outputExists)
        return {};
    for (const auto& ending : m_endings) {
        const std::string runFile = fieldName + ending;
        // The name decides even when neither file exists yet: field "North" with ".wth" matches a
        // path "North.wth" in the output folder.
        if (m_inOutput && m_name == runFile)
            return refused(m_outputFolder + runFile);
        struct stat written { };
        // This catches a path that reaches the run's file under another name, such as a symbolic
        // or hard link, which the name test above misses.
        if (m_exists && ::stat((m_outputFolder + runFile).c_str(), &written) == 0
            && sameFile(m_file, written))
            return refused(m_outputFolder + runFile);
    }
    return {};
}

} // namespace sorrelby
