// The rules of the numbers a user types: a distance limit and a place on earth.
#include "core/input_rules.h"

#include "core/errors.h"

#include "core/number_forms.h"

#include <cmath>
#include <string>

namespace sorrelby {

namespace {

// Turns the text of a typed distance, latitude or longitude into a RuleResult that carries the
// number and its fault together. Both coordinate readers hand their limit to one helper, which
// parses through parseDecimalText, while a distance goes through parseWhole.
RuleResult<double> readCoordinate(std::string_view text, std::string_view decimalMark, double limit)
{
    RuleResult<double> result;
    if (!parseDecimalText(text, decimalMark, result.value))
        result.fault = InputFault::notANumber;
    else if (!(result.value >= -limit && result.value <= limit))
        result.fault = InputFault::outOfRange;
    return result;
}

} // namespace

bool parseDecimalText(std::string_view text, std::string_view decimalMark, double& value)
{
    std::string token(text);
    if (!decimalMark.empty() && decimalMark != ".") {
        // With "," as the mark, "1.5" is refused and "1,5" becomes "1.5" for parseReal; a second
        // comma stays in the token and makes the parse fail.
        if (token.find('.') != std::string::npos)
            return false;
        if (auto at = token.find(decimalMark); at != std::string::npos)
            token.replace(at, decimalMark.size(), ".");
    }
    return parseReal(token, value) && std::isfinite(value);
}

RuleResult<int> readDistance(std::string_view text)
{
    RuleResult<int> result;
    // A text that does not parse leaves value at 0, whereas "-5" keeps -5 beside its fault.
    if (!parseWhole(text, result.value))
        result.fault = InputFault::notANumber;
    else if (result.value <= 0)
        result.fault = InputFault::notAboveZero;
    return result;
}

std::string valueFaultText(std::string_view input, std::string_view value, std::string_view wanted)
{
    return std::string(input) + " " + quote(std::string(value)) + ": give " + std::string(wanted);
}

RuleResult<double> readLatitude(std::string_view text, std::string_view decimalMark)
{
    return readCoordinate(text, decimalMark, latitudeLimit);
}

RuleResult<double> readLongitude(std::string_view text, std::string_view decimalMark)
{
    return readCoordinate(text, decimalMark, longitudeLimit);
}

} // namespace sorrelby
