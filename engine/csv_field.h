#pragma once

#include <string>

namespace sorrelby {

/// A text as one CSV field: quoted, with its quotes doubled, when it holds a comma, quote or line end.
std::string csvField(const std::string& text);

} // namespace sorrelby
