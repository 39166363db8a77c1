// Quoting a text as one CSV field.
#pragma once

#include <string>
#include <string_view>

namespace sorrelby {

/// A text as one CSV field: quoted, with its quotes doubled, when it holds a comma, quote or line end.
std::string csvField(const std::string& text);
/// Appends csvField(text) to out.
void appendCsvField(std::string& out, std::string_view text);

} // namespace sorrelby
