// CSV quoting: a field quoted, its quotes doubled, only when it needs it.
#include "engine/files/csv_field.h"

namespace sorrelby {

std::string csvField(const std::string& text)
{
    std::string field;
    appendCsvField(field, text);
    return field;
}

void appendCsvField(std::string& out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace sorrelby
