// Starting a field's work afresh, sizing its station arrays, and naming the field's files.
#include "engine/field/field_work.h"

#include "engine/field/run_context.h"
#include "engine/parallel/day_lines.h"

namespace sorrelby {

RunHelper* ReadAheadHelper::get()
{
    // While there is no helper, each call asks again; on a single core the result stays null, and
    // the day line readers then read in turn. The shared_ptr takes its deleter here, so the header
    // needs only a forward declaration of RunHelper.
    if (!m_helper && RunHelper::pays())
        m_helper = std::make_shared<RunHelper>();
    return m_helper.get();
}

void FieldWork::startField(std::string name, double latitude, double longitude)
{
    fieldName = std::move(name);
    fieldLatitude = latitude;
    fieldLongitude = longitude;
    record = {};
    warnings.clear();
    rainfallDecision.reset();
}

FieldResult resultOf(const FieldWork& work)
{
    // The values follow the member order of FieldResult; they are copies, so the work can start
    // its next field.
    return { work.fieldName, work.fieldLatitude, work.fieldLongitude, work.record, work.nearCount,
        work.rainfallDecision, work.warnings };
}

void sizeStationArrays(FieldWork& work, std::size_t n)
{
    for (auto& values : work.arrays.values)
        values.resize(n);
}

void freeRunArrays(FieldWork& work) noexcept
{
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    for (auto& values : work.arrays.values)
        std::vector<double>().swap(values);
    std::vector<stationRec>().swap(work.nearStations);
    std::vector<stationRec>().swap(work.coopStations);
    std::vector<stationRec>().swap(work.mixStations);
    work.nearCount = 0;
    work.usedCount = 0;
}

std::string outputFilePath(const runContext& context, const std::string& fileName)
{
    // No separator is added, so outputFolder must end with one.
    return context.outputFolder + fileName;
}

std::string fieldFilePath(const runContext& context, const std::string& fieldName, const char* extension)
{
    return outputFilePath(context, fieldName + extension);
}

void nameFieldFiles(const runContext& context, FieldWork& work)
{
    // fieldTextIn and fieldTextOut can return this path, so it is set before a step opens its
    // files.
    work.fieldTxtFile = fieldFilePath(context, work.fieldName, ".txt");
    work.fieldWthFile = fieldFilePath(context, work.fieldName, ".wth");
}

} // namespace sorrelby
