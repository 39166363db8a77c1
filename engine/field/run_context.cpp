// Keeping a run's fields off its station files, and a folder's trailing separator.
#include "engine/field/run_context.h"

#include "core/errors.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelby {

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

void identifyStationFiles(const runContext& context)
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
