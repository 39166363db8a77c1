// A run's request from the texts of the window's boxes, or the fault of the box that holds no number.
#include "run/run_request_from_boxes.h"

#include "core/errors.h"
#include "core/input_rules.h"

#include <tuple>

namespace sorrelby {

std::variant<RunRequest, BoxFault> requestFromBoxes(const RunBoxes& boxes)
{
    return requestFromBoxes(boxes, readDistance(boxes.distance));
}

std::variant<RunRequest, BoxFault> requestFromBoxes(const RunBoxes& boxes, RuleResult<int> distance)
{
    // The distance's sign is not judged here: the front ends refuse 0 and below before a run.
    if (distance.fault == InputFault::notANumber)
        return BoxFault { "distance", quote(boxes.distance) + " is not a valid whole number" };
    RunRequest request;
    request.maxDistance = distance.value;
    request.weatherFolder = boxes.weatherFolder;
    request.rainfallFolder = boxes.rainfallFolder;
    request.outputFolder = boxes.outputFolder;
    request.decimalMark = boxes.decimalMark;
    if (boxes.listMode)
        return request;
    TypedField field;
    for (const auto& [box, text, value] : { std::tuple { "latitude", &boxes.latitude, &field.latitude },
             std::tuple { "longitude", &boxes.longitude, &field.longitude } })
        if (!parseDecimalText(*text, boxes.decimalMark, *value))
            return BoxFault { box, quote(*text) + " is not a valid decimal number" };
    field.name = boxes.latitude + ", " + boxes.longitude;
    request.typedField = std::move(field);
    return request;
}

} // namespace sorrelby
