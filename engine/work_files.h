#pragma once

namespace sorrelby {

// Names of a run's work files in its settings or work folder. The window, the run and the
// interrupt handler must agree on them: what one leaves behind another finds and removes.

/// The rainfall step's new interpolated file until it is moved into place.
inline constexpr const char tempWorkName[] = "temp.~";
/// The crop-model file until it is moved onto <field>.wth.
inline constexpr const char modelTempWorkName[] = "temp2.~";
/// The interpolated file while a later step of the field still works on it.
inline constexpr const char fieldWorkName[] = "field.~";

} // namespace sorrelby
