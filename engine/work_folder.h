#pragma once

#include <string>

namespace sorrelby {

/// A folder of one run alone for its work files, made anew and removed with its content when the
/// object goes, so that two runs never share a work file.
class WorkFolder {
public:
    /// Makes "<parent>/<prefix>XXXXXX". Throws OutputFileError naming parent when it cannot, also
    /// when the paths of its files would not fit the storage kept for a signal handler.
    WorkFolder(const std::string& parent, const std::string& prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    /// The folder, ending with "/".
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
};

/// The folder for temporary files: TMPDIR, else /tmp.
std::string temporaryFolder();

} // namespace sorrelby
