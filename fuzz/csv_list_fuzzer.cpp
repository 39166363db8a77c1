// Feeds any bytes to the command line's CSV field list and to the lookups a run makes in it.
#include "core/errors.h"
#include "run/csv_field_list.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes as those already taken from a pipe, the rest of which is empty.
    static const int empty = ::open("/dev/null", O_RDONLY);
    std::optional<sorrelby::CsvFieldList> list;
    try {
        list.emplace(empty, std::string_view(reinterpret_cast<const char*>(data), size), "fields.csv");
    } catch (const sorrelby::SorrelbyError&) {
        return 0;
    }
    const auto names = list->names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        try {
            if (auto row = list->findFieldRow(static_cast<int>(i), names[i]))
                list->readFieldCoordinates(*row);
        } catch (const sorrelby::SorrelbyError&) {
        }
    }
    return 0;
}
