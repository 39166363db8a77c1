#include "engine/field/run_context.h"

#include "core/errors.h"
#include "engine/parallel/day_lines.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelby {

void sizeStationArrays(runContext& context, std::size_t n)
{
    for (auto& values : context.arrays.values)
        values.resize(n);
}

RunHelper* fieldHelper(runContext& context)
{
    if (!context.helper && context.readAhead && RunHelper::pays())
        context.helper = std::make_shared<RunHelper>();
    return context.helper.get();
}

void freeRunArrays(runContext& context) noexcept
{
    for (auto& values : context.arrays.values)
        std::vector<double>().swap(values);
    std::vector<stationRec>().swap(context.nearStations);
    std::vector<stationRec>().swap(context.coopStations);
    std::vector<stationRec>().swap(context.mixStations);
    context.nearCount = 0;
    context.usedCount = 0;
    context.helper.reset();
}

std::string folderWithSeparator(const std::string& folderText) { return folderText + "/"; }

// The entry itself: a link in the output folder to a station file is replaced, not followed.
void refuseStationFile(const runContext& context, const std::string& path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (std::binary_search(context.stationFileIds.begin(), context.stationFileIds.end(),
            std::make_pair(info.st_dev, info.st_ino)))
        throw FieldError("cannot write " + quote(path) + ": it is a station file that this run reads");
}

void identifyStationFiles(runContext& context)
{
    auto& ids = context.stationFileIds;
    ids.clear();
    auto add = [&ids](const std::string& folder, const std::vector<std::string>& names) {
        for (const auto& name : names) {
            struct stat info { };
            if (::stat((folder + name).c_str(), &info) == 0)
                ids.emplace_back(info.st_dev, info.st_ino);
        }
    };
    add(context.weatherFolder, context.weatherFiles);
    add(context.rainfallFolder, context.rainfallFiles);
    std::sort(ids.begin(), ids.end());
    context.stationFilesIdentified = true;
}

} // namespace sorrelby
