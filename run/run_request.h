// The run's request: what a processing run needs, judged before it starts.
#pragma once

#include "engine/field/model_exports.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace sorrelby {

class FieldSource;

/// The one field of a single-field run.
struct TypedField {
    std::string name; ///< the latitude and longitude texts as typed, joined by ", "
    double latitude = 0;
    double longitude = 0;
};

/// The items of a list run, in display order.
struct ListedFields {
    int count = 0; ///< the items, chosen or not: the progress bar's maximum
    /// Item index's name, asked as the run reaches the item.
    std::function<std::string(int index)> name;
    /// Whether item index is chosen, asked as the run reaches it: a tick changed during the run counts.
    std::function<bool(int index)> chosen;
    /// Finds each chosen item's row and coordinates; kept by the caller for the run. When null,
    /// every lookup fails: no field list is open.
    FieldSource* source = nullptr;
};

/// Everything a processing run takes from its front end. The numbers are numbers already; the two
/// options are sources, read by the run for every field anew, so that the window's boxes changed
/// between fields are seen, while the command line gives constants.
struct RunRequest {
    using Clock = std::chrono::steady_clock;

    int maxDistance = 50; ///< miles
    std::string weatherFolder; ///< the folders as given; the run adds the separator
    std::string rainfallFolder;
    std::string outputFolder;
    std::function<bool()> rainfallOption = [] { return false; };
    std::function<bool()> modelOption = [] { return true; };
    /// Read again for the end message ("<n> fields were processed" or "It is done"); when empty, a
    /// run without a typed field is a list run.
    std::function<bool()> listMode;
    ExportOptions exports; ///< the crop-model files each field gets besides its own
    /// The one field of a single-field run; when empty, the run takes the list's chosen items.
    std::optional<TypedField> typedField;
    /// The list: in both modes its items and chosen items are counted at the start, as the
    /// progress bar and the count of fields show them.
    ListedFields list;
    /// How many fields of a list run may be processed at once. More than 1 only where the options
    /// are constants: they are then read once, and the observer still sees every field in display
    /// order, as in a run in turn.
    int fieldWorkers = 1;
    /// A resumed list run: true when a located field's files are already complete in the output
    /// folder, so it is left as it is and reported "already done". Must not throw; optional.
    std::function<bool(const std::string& fieldName)> alreadyDone;
    std::string settingsFolder; ///< ends with "/"; the run's work folder is made in it
    /// A folder of this run alone for its work files, ending with "/"; when empty, the run makes one
    /// in settingsFolder and removes it at its end, so that two runs never share a work file.
    std::string workFolder;
    std::string decimalMark = "."; ///< the user's regional decimal mark
    /// The clock of the remaining-time estimate; tests give their own.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

} // namespace sorrelby
