// Writing an image as a PNG file, its failures said as every failed write is.
#pragma once

#include <QIODevice>
#include <QImage>

#include <string>

namespace sorrelby {

/// Writes image as PNG onto device, the file path names in messages. The PNG is made in memory
/// first, so that a write that fails (a full disk) is said as every other failed write is, never
/// in the PNG library's words. Throws SorrelbyError "cannot write "path": <reason>".
void writePng(const QImage& image, QIODevice& device, const std::string& path);

} // namespace sorrelby
