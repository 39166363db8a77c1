// A run's own work folder, the lock that marks it live, and the tidying of dead runs' folders.
#pragma once

#include <string>
#include <vector>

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

/// Marks a run's work folder as the folder of a live run: a lock held on the file "lock" inside it
/// for the life of the object, the file naming the folders that get the run's hidden files. A
/// later run that can take the lock knows the run is dead (a lock dies with its process, SIGKILL
/// too) and removes what it left: removeDeadRuns().
class RunLock {
public:
    /// Takes the lock of workFolder (a WorkFolder's folder, ending with "/") and names in it the
    /// folders where the run writes hidden files. Throws OutputFileError naming the lock file.
    RunLock(const std::string& workFolder, const std::vector<std::string>& hiddenFileFolders);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    /// The tag of the run's hidden files: the six characters that make its work folder's name unique.
    const std::string& tag() const { return m_tag; }

private:
    int m_fd = -1;
    std::string m_tag;
};

/// Removes what dead runs left: each work folder "<parent>/<prefix>XXXXXX" of this user whose lock
/// can be taken and names its folders, with the hidden files of that run in them. A live run's
/// folder holds its lock, and one whose lock names nothing yet is still starting: both are left
/// alone. Failures are ignored: this only tidies.
void removeDeadRuns(const std::string& parent, const std::string& prefix);

/// The folder for temporary files: TMPDIR, else /tmp.
std::string temporaryFolder();

} // namespace sorrelby
