// What a field's rainfall station selection decided, as the field's work and result keep it.
#pragma once

namespace sorrelby {

/// What the rainfall station selection decided for the field.
enum class RainfallOutcome {
    noCoopStation, ///< no COOP station in range: the field ends here
    note, ///< no COOP station among the three nearest: line 1 gets the note
    substitute, ///< rainfall replaced from the first S stations of the mixed list
};

} // namespace sorrelby
