#pragma once

#include <string>

namespace sorrelby {

/// A folder of one run alone for its work files, made anew and removed with its content when the
/// object goes, so that two runs never share a work file.
class workFolder {
public:
    /// Makes "<parent>/<prefix>XXXXXX". Throws OutputFileError naming parent when it cannot, also
    /// when the paths of its files would not fit the storage kept for a signal handler.
    workFolder(const std::string& parent, const std::string& prefix);
    ~workFolder();
    workFolder(const workFolder&) = delete;
    workFolder& operator=(const workFolder&) = delete;

    /// The folder, ending with "/".
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
};

/// The folder for temporary files: TMPDIR, else /tmp.
std::string temporaryFolder();

} // namespace sorrelby
