#pragma once

namespace sorrelby {

/// The files a run is writing that must not outlive a hard stop (the hidden files of outputFile
/// and the run's private work files), in storage fixed beforehand so that a signal handler can
/// remove them: it may only use async-signal-safe calls.
namespace pendingFiles {

/// Room for so many files at once, each path shorter than pathSize bytes.
inline constexpr int slotCount = 20;
inline constexpr int pathSize = 4096;

/// Notes a path; returns its slot, or -1 when the path is too long or every slot is taken (the
/// file is then left out of removeAll).
int add(const char* path) noexcept;
/// Forgets the path of a slot from add(); -1 is ignored.
void remove(int slot) noexcept;
/// Removes every file noted. Async-signal-safe: unlink only.
void removeAll() noexcept;

} // namespace pendingFiles

} // namespace sorrelby
