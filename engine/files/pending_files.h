// The files a hard stop must remove, kept where a signal handler can reach them.
#pragma once

#include "engine/files/removal_list.h"

namespace sorrelby {

/// The files a run is writing that must not outlive a hard stop (the hidden files of outputFile
/// and the run's private work files), in storage fixed beforehand so that a signal handler can
/// remove them: it may only use async-signal-safe calls.
namespace pendingFiles {

/// Room for so many files at once, each path shorter than pathSize bytes.
inline constexpr int slotCount = 20;
inline constexpr int pathSize = removalPathSize;

/// Notes a path; returns its slot, or -1 when the path is too long or every slot is taken (the
/// file is then left out of removeAll).
int add(const char* path) noexcept;
/// Forgets the path of a slot from add(); -1 is ignored.
void remove(int slot) noexcept;
/// Removes every file noted. Async-signal-safe: unlink only.
void removeAll() noexcept;

/// Holds off a hard stop while a file or folder the hard stop must remove is made and noted (a
/// hidden file, a work file, a worker's folder): the signals that stop a run (SIGINT, SIGTERM,
/// SIGHUP) wait on this thread meanwhile, and once closeAndWait() has begun, a new guard never lets
/// its thread go on: the process is about to end, and nothing made after the removal could be found.
class CreationGuard {
public:
    CreationGuard() noexcept;
    ~CreationGuard();
    CreationGuard(const CreationGuard&) = delete;
    CreationGuard& operator=(const CreationGuard&) = delete;

private:
    unsigned char m_previousMask[128]; ///< the thread's signal mask, restored at the end
};

/// For the hard stop's signal handler: lets no further file be made and waits until the files being
/// made are noted, so that removeAll() and the removal of the work folders leave nothing behind.
/// Async-signal-safe.
void closeAndWait() noexcept;

} // namespace pendingFiles

} // namespace sorrelby
