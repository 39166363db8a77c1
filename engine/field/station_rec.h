// One candidate station of a field: where its file is and how far it lies from the field.
#pragma once

#include <string>

namespace sorrelby {

/// One candidate station: where its file is and how far it lies from the field.
struct stationRec {
    std::string fileName; ///< name inside its folder, as listed
    std::string folder; ///< ends with the path separator; full path is folder + fileName
    double distance = 0; ///< statute miles, never 0

    std::string path() const { return folder + fileName; }
    bool operator==(const stationRec&) const = default;
};

} // namespace sorrelby
