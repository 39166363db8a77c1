// The "*" marks of a station file's label line, which the import sets on its estimated columns.

#include "engine/stations/estimated_columns.h"

#include "engine/stations/station_reader.h"

namespace sorrelby {

EstimatedColumns estimatedColumnsOf(std::string_view labelLine)
{
    EstimatedColumns columns = 0;
    std::size_t at = 0;
    while (at < labelLine.size()) {
        while (at < labelLine.size() && static_cast<unsigned char>(labelLine[at]) < 33)
            ++at;
        std::size_t end = at;
        while (end < labelLine.size() && static_cast<unsigned char>(labelLine[end]) >= 33)
            ++end;
        const std::string_view token = labelLine.substr(at, end - at);
        at = end;
        if (token.size() < 2 || token.back() != '*')
            continue;
        // The label must match in full and in case: "RH*" leaves "RH", found at k = 2, which sets
        // the bit worth 4, while an unknown label sets nothing.
        for (int k = 0; k < dayValueCount; ++k)
            if (token.substr(0, token.size() - 1) == dayValues[k].label)
                columns |= static_cast<EstimatedColumns>(1u << k);
    }
    return columns;
}

EstimatedColumns readEstimatedColumns(StationReader& reader)
{
    reader.rewind();
    reader.skipLine();
    return estimatedColumnsOf(reader.readLine());
}

std::string estimatedLabels(EstimatedColumns columns)
{
    std::string text;
    for (int k = 0; k < dayValueCount; ++k)
        if (isEstimated(columns, k))
            text.append(text.empty() ? "" : ", ").append(dayValues[k].label);
    return text;
}

} // namespace sorrelby
