// The report-merge subcommand: the shards' run reports joined into one.
#pragma once

#include <iosfwd>

namespace sorrelby {

struct CliStreams;

/// sorrelby-cli report-merge REPORT... [--out FILE]: joins the --report files of the shards of one
/// list run into the report a single run writes, in list order, to FILE or standard output. Returns
/// 0 when done, 2 for a file that is no shard report, or a field that is in none of the reports or
/// in more than one (then nothing is written to FILE); throws UsageError for wrong usage.
int runReportMergeCommand(int argc, char** argv, const CliStreams& streams);

} // namespace sorrelby
