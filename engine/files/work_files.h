// The names of a field's work files and of the run's work folders.
#pragma once

#include <string>

namespace sorrelby {

// Names of a run's work files in its settings or work folder. The window, the run and the
// interrupt handler must agree on them: what one leaves behind another finds and removes.

/// The rainfall step's new interpolated file until it is moved into place.
inline constexpr const char tempWorkName[] = "temp.~";
/// The crop-model file until it is moved onto <field>.wth.
inline constexpr const char modelTempWorkName[] = "temp2.~";
/// The interpolated file while a later step of the field still works on it.
inline constexpr const char fieldWorkName[] = "field.~";

/// The lock of a run's work folder: held while the run lives (RunLock).
inline constexpr const char runLockName[] = "lock";

/// At most so many fields of a run at once: each has its own work folder, and the hidden files
/// of all of them must fit the pending files' slots.
inline constexpr int maxFieldWorkers = 4;
/// The work folder of field worker `worker` (0 up to maxFieldWorkers - 1), inside the run's own,
/// ending with "/": the work files keep their names.
inline std::string fieldWorkerFolderName(int worker) { return "worker-" + std::to_string(worker + 1) + "/"; }

} // namespace sorrelby
