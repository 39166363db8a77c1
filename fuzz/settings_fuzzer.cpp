// Feeds any bytes to the window's settings file reader, as "Settings.stg" and as one line.
#include "app/main_window/settings_file.h"
#include "fuzz/fuzz_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = sorrelby::fuzzFolder() + "Settings.stg";
    sorrelby::writeInput(path, data, size);
    try {
        sorrelby::readSettingsFile(path);
    } catch (const sorrelby::SettingsError&) {
    }
    sorrelby::readWholeNumberLine(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
