// The window's fonts: Tahoma and Calibri, or the nearest faces found.
#pragma once

#include <QFont>

namespace sorrelby {

/// Loads the Tahoma-compatible face that fonts-wine ships but the font configuration does not list.
/// Safe to call more than once; without it Tahoma falls back to the nearest sans face.
void loadTahoma();

/// Tahoma, pixelSize pixels high, or the nearest sans face.
QFont tahomaFont(int pixelSize);
/// Calibri (Carlito, its metric-compatible face, where Calibri is missing), pixelSize pixels high.
QFont calibriFont(int pixelSize, bool bold = false, bool italic = false);

} // namespace sorrelby
