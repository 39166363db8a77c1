// The rules of the numbers a user types: a distance limit and a place on earth.
#pragma once

#include <string>
#include <string_view>

namespace sorrelby {

/// What is wrong with a typed input; each front end words it in its own message.
enum class InputFault {
    none,
    notANumber,
    outOfRange, ///< a coordinate beyond the range of the earth
    notAboveZero, ///< a distance of 0 miles or less
};

/// A typed input read by its rule: the number, or what is wrong with it. A number the rule refuses
/// is kept too, for the messages that show it.
template <typename T> struct RuleResult {
    T value {};
    InputFault fault = InputFault::none;
    explicit operator bool() const { return fault == InputFault::none; }
};

/// The largest latitude and longitude in decimal degrees, either sign.
inline constexpr double latitudeLimit = 90;
inline constexpr double longitudeLimit = 180;

/// A number typed with the given decimal mark: with a mark other than ".", only that mark
/// separates the decimals and a "." is no part of a number. False for a non-finite value.
bool parseDecimalText(std::string_view text, std::string_view decimalMark, double& value);

/// A distance limit: a whole number of miles above 0 (sign and digits, 32-bit).
RuleResult<int> readDistance(std::string_view text);
/// What is wrong with a distance text that readDistance judged, in the words every front end gives
/// after the option or box that holds it (the window's run keeps the conversion's own message);
/// empty for none. "\"12.5\" is not a whole number of miles", "\"0\": the distance must be more
/// than 0 miles".
std::string distanceFaultText(std::string_view text, InputFault fault);
/// A latitude in decimal degrees from -90 to 90, south negative.
RuleResult<double> readLatitude(std::string_view text, std::string_view decimalMark = ".");
/// A longitude in decimal degrees from -180 to 180, west negative.
RuleResult<double> readLongitude(std::string_view text, std::string_view decimalMark = ".");

} // namespace sorrelby
