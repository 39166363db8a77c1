// A run's request from the texts of the window's boxes, or the fault of the box that holds no number.
#pragma once

#include "core/input_rules.h"
#include "run/run_request.h"

#include <string>
#include <variant>

namespace sorrelby {

/// The run's boxes as typed, and the choices that decide which of them count.
struct RunBoxes {
    std::string distance;
    std::string weatherFolder;
    std::string rainfallFolder;
    std::string outputFolder;
    std::string latitude; ///< read in single-field mode only
    std::string longitude;
    bool listMode = true;
    std::string decimalMark = ".";
};

/// A box whose text is no number: which box, and the conversion's own message.
struct BoxFault {
    const char* box; ///< "distance", "latitude" or "longitude"
    std::string message; ///< e.g. "\"fifty\" is not a valid whole number"
};

/// The request of the boxes, with the distance and, in single-field mode, the field's place as
/// numbers, or the first box in the run's order (distance, latitude, longitude) that holds no
/// number. A number out of range is the caller's to judge; the options, a list run's items and the
/// run's folders are the caller's to add.
std::variant<RunRequest, BoxFault> requestFromBoxes(const RunBoxes& boxes);
/// The same with the distance box already read by its rule, by a front end that judged it before.
std::variant<RunRequest, BoxFault> requestFromBoxes(const RunBoxes& boxes, RuleResult<int> distance);

} // namespace sorrelby
