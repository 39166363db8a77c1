// Feeds any bytes to the station file readers as a run and the check use them: as the only weather
// station of a field (selection, interpolated and model files), as the rain gauge of a field whose
// rainfall it replaces (its kind, 2 or 3, taken from its line 2 as a run does), and to the check of
// a weather and of a rainfall folder.
#include "core/errors.h"
#include "engine/check/station_check.h"
#include "engine/field/process_field.h"
#include "engine/field/run_context.h"
#include "engine/stations/station_file.h"
#include "fuzz/fuzz_folder.h"

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

namespace {

using namespace sorrelby;

/// The folders of the three uses and a weather station at the field for the rainfall one, with
/// days in 1990 as the samples' gauges have them.
struct Folders {
    std::string weather = make("weather");
    std::string withGauge = make("weather-with-gauge");
    std::string rainfall = make("rainfall");
    std::string output = make("out");
    std::string work = make("work");

    Folders()
    {
        std::string station = "W Lat= 40.0 Long= 100.0 Elev= 300\r\nlabels\r\nunits\r\n";
        for (int day = 1; day <= 59; ++day) {
            int month = day <= 31 ? 1 : 2;
            int dayOfMonth = day <= 31 ? day : day - 31;
            station += std::to_string(month) + " " + std::to_string(dayOfMonth) + " 1990 "
                + std::to_string(day) + " 10.0 2.0 50 3.0 5.0 10.0 1.5 2.0\r\n";
        }
        writeInput(
            withGauge + "W.TXT", reinterpret_cast<const std::uint8_t*>(station.data()), station.size());
    }

    static std::string make(const char* name)
    {
        std::string folder = fuzzFolder() + name + "/";
        ::mkdir(folder.c_str(), 0700);
        return folder;
    }
};

class CountingSink : public FindingSink {
public:
    void add(const StationFinding&) override { ++count; }
    std::size_t count = 0;
};

void runField(const Folders& folders, const std::string& weatherFolder, bool rainfall)
{
    runContext context;
    context.maxDistance = 20000; // every station on earth is in range, whatever its header says
    context.weatherFolder = weatherFolder;
    context.outputFolder = folders.output;
    context.settingsFolder = folders.work;
    context.weatherFiles = listStationFiles(weatherFolder);
    if (rainfall) {
        context.rainfallFolder = folders.rainfall;
        context.rainfallFiles = listStationFiles(folders.rainfall);
    }
    context.rainfallOption = [rainfall] { return rainfall; };
    context.modelOption = [] { return true; };
    FieldWork work; // no read-ahead helper: one thread, so each input behaves the same every time
    work.workFolder = folders.work;
    work.startField("F", 40.0, -100.0);
    try {
        processField(context, work);
    } catch (const SorrelbyError&) {
    }
    freeRunArrays(work);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Folders folders;
    writeInput(folders.weather + "S.TXT", data, size);
    writeInput(folders.rainfall + "G.TXT", data, size);

    runField(folders, folders.weather, false);
    runField(folders, folders.withGauge, true);

    CountingSink sink;
    for (const auto& [folder, name, rainfall] : { std::tuple { &folders.weather, "S.TXT", false },
             std::tuple { &folders.rainfall, "G.TXT", true } }) {
        try {
            checkStationFile(*folder, name, rainfall, sink);
        } catch (const SorrelbyError&) {
        }
    }
    return 0;
}
