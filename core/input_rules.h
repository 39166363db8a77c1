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
/// What the inputs that several front ends share take, in the words of valueFaultText.
inline constexpr const char* distanceWanted = "a whole number of miles above 0";
inline constexpr const char* latitudeWanted = "a latitude from -90 to 90";
inline constexpr const char* longitudeWanted = "a longitude from -180 to 180";
/// A value its input does not take, named with the input and what it takes, in the one wording
/// every front end gives (the window's run keeps the conversion's own message):
/// `--distance "30.5": give a whole number of miles above 0`. The value is quoted, never acted on.
std::string valueFaultText(std::string_view input, std::string_view value, std::string_view wanted);
/// A latitude in decimal degrees from -90 to 90, south negative.
RuleResult<double> readLatitude(std::string_view text, std::string_view decimalMark = ".");
/// A longitude in decimal degrees from -180 to 180, west negative.
RuleResult<double> readLongitude(std::string_view text, std::string_view decimalMark = ".");

} // namespace sorrelby
