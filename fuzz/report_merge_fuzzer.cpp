// Feeds any bytes to report-merge as one shard's report, beside a whole report of the other shard
// of a two-field list, to standard output and through --out.
#include "cli/arguments.h"
#include "cli/report_merge.h"
#include "fuzz/fuzz_folder.h"
#include "run/run_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sorrelby;

/// The report of shard 2/2 of a two-field list, as a run writes it.
std::string otherShard()
{
    std::string report = std::string(RunReport::columns()) + "," + RunReport::shardColumns() + "\r\n";
    const std::string columns = RunReport::columns();
    const auto count = static_cast<std::size_t>(std::count(columns.begin(), columns.end(), ',')) + 1;
    report += "b,40,-100,written,b.wth" + std::string(count - 5, ',');
    report += ",2/2,2,2,list=00000000 distance=50 rainfall=off model=on exports=-\r\n";
    return report;
}

int merge(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    return runReportMergeCommand(static_cast<int>(arguments.size()), argv.data(), { out, err });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = fuzzFolder();
    static const bool written = [] {
        const std::string other = otherShard();
        writeInput(folder + "r2.csv", reinterpret_cast<const std::uint8_t*>(other.data()), other.size());
        return true;
    }();
    (void)written;
    writeInput(folder + "r1.csv", data, size);
    try {
        merge({ "report-merge", folder + "r1.csv", folder + "r2.csv" });
        merge({ "report-merge", "--out", folder + "merged.csv", folder + "r2.csv", folder + "r1.csv" });
    } catch (const UsageError&) {
    }
    return 0;
}
