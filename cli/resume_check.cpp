// Telling a finished field's files by their names and the run record.
#include "cli/resume_check.h"

#include "core/errors.h"
#include "core/folder_form.h"
#include "engine/stations/station_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace sorrelby {

namespace {

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

ResumeCheck::ResumeCheck(std::string outputFolder, bool model, const ExportOptions& exports,
    const std::vector<std::string>& stationFolders, const std::string& record)
    : m_outputFolder(withTrailingSeparator(outputFolder))
{
    m_finalEndings.push_back(model ? ".wth" : ".txt");
    if (exports.dssat)
        m_finalEndings.push_back(dssatFileEnding(model));
    if (exports.apsim)
        m_finalEndings.push_back(".met");
    if (exports.csv)
        m_finalEndings.push_back(".csv");
    // The model step removes the field's <field>.txt after its <field>.wth is in place: both there
    // means the field was stopped in between.
    if (model)
        m_transientEndings.push_back(".txt");

    auto newest = [this](const std::string& path) {
        struct stat info { };
        if (::stat(path.c_str(), &info) != 0)
            throw SorrelbyError("cannot read " + quote(path) + ": " + std::strerror(errno));
        if (earlier(m_newestInput, info.st_ctim))
            m_newestInput = info.st_ctim;
    };
    // A field written in the clock tick the record was written in is of its options; the station
    // files' ticks are stricter, since a station changed in the tick of a field's file may be newer.
    struct stat info { };
    if (::stat(record.c_str(), &info) != 0)
        throw SorrelbyError("cannot read " + quote(record) + ": " + std::strerror(errno));
    m_recordChanged = info.st_ctim;
    for (const auto& folder : stationFolders) {
        // The folder's own time changes when a station file is added, removed or renamed.
        newest(folder);
        for (const auto& name : listStationFiles(withTrailingSeparator(folder)))
            newest(withTrailingSeparator(folder) + name);
    }
}

bool ResumeCheck::done(const std::string& fieldName) const
{
    const std::string base = m_outputFolder + fieldName;
    struct stat info { };
    for (const auto& ending : m_finalEndings)
        if (::stat((base + ending).c_str(), &info) != 0 || !S_ISREG(info.st_mode)
            || !earlier(m_newestInput, info.st_ctim) || earlier(info.st_ctim, m_recordChanged))
            return false;
    for (const auto& ending : m_transientEndings)
        if (::lstat((base + ending).c_str(), &info) == 0 || errno != ENOENT)
            return false;
    return true;
}

} // namespace sorrelby
