// Reading the shards' run reports and writing their rows in list order.
#include "cli/report_merge.h"

#include "cli/arguments.h"
#include "cli/run_identity.h"
#include "core/errors.h"
#include "core/number_forms.h"
#include "engine/files/output_file.h"
#include "engine/files/output_policy.h"
#include "run/run_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <getopt.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sorrelby {

namespace {

constexpr const char* mergeUsage = R"(Usage:
  sorrelby-cli report-merge REPORT... [--out FILE]

Joins the --report files of the shards of one list run (sorrelby-cli
--shard K/N ... --report FILE) into the report one run over the whole
list writes: its rows in list order, without the shard columns. The
reports may be given in any order.

  --out FILE          write the report to FILE (default: standard
                      output); FILE is replaced only once the whole
                      report is made
  -h, --help          this text

Each shard's report names its run in its last column (the list's identity
and the options that change a field's files); reports of different runs
are refused, naming what differs. A copy saved with CR LF or LF line ends
or with a byte-order mark is read as the report itself. Nothing is
written, to FILE or to standard output, unless the whole report can be
made.

Exit status: 0 done, 2 wrong usage, a report that cannot be read or is no
shard report, reports of different runs, or a field of the list that is
in none of the reports (a shard that did not finish) or in more than one.

Examples:
  sorrelby-cli report-merge report-1.csv report-2.csv report-3.csv \
      --out report.csv
  sorrelby-cli report-merge report-*.csv > report.csv
)";

/// The longest record a report holds: a field's name and its error are far shorter.
constexpr std::size_t longestRecord = std::size_t { 1 } << 20;

/// The UTF-8 byte-order mark a spreadsheet may put before the header.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

/// One shard's report, read a CSV record at a time (a quoted field may hold a line break).
struct ShardReport {
    std::string path;
    std::ifstream in;
    std::string record; ///< the current row without its shard columns
    int position = 0; ///< of the current row, 1-based; 0 at the end
    std::string shard; ///< "K/N" of the rows read
    int fields = -1;

    int records = 0;
    std::string run; ///< the run column of the rows read

    /// The next physical line into line, without its LF; false at the end of the file. Throws once
    /// the record would pass longestRecord, quoting its start short.
    bool readLine(std::string& line, std::size_t recordSoFar)
    {
        line.clear();
        std::streambuf* buffer = in.rdbuf();
        for (;;) {
            const int c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof())
                return !line.empty();
            if (c == '\n')
                return true;
            if (recordSoFar + line.size() >= longestRecord)
                throw SorrelbyError(quote(path) + ": row " + std::to_string(records + 1) + " (from "
                    + quoteToken(line) + ") is longer than 1 MiB, which no report row is");
            line += static_cast<char>(c);
        }
    }

    /// The next record, without its line end; false at the end of the file.
    bool readRecord(std::string& text)
    {
        text.clear();
        std::string line;
        bool quoted = false;
        bool any = false;
        while (readLine(line, text.size())) {
            // A line break inside a quoted field stays as it was written.
            if (any)
                text += '\n';
            text += line;
            any = true;
            for (char c : line)
                if (c == '"')
                    quoted = !quoted;
            if (!quoted) {
                if (!text.empty() && text.back() == '\r')
                    text.pop_back();
                if (records++ == 0 && text.starts_with(byteOrderMark))
                    text.erase(0, byteOrderMark.size());
                return true;
            }
        }
        if (in.bad())
            throw SorrelbyError("cannot read " + quote(path) + ": " + std::strerror(errno));
        if (quoted)
            throw SorrelbyError(quote(path) + " ends inside a quoted field");
        return any;
    }

    /// Reads the next row and takes its shard columns off; position 0 at the end.
    void next()
    {
        std::string text;
        if (!readRecord(text)) {
            position = 0;
            return;
        }
        // The shard columns are plain numbers and words, never quoted: the last four commas end the row.
        std::size_t cut[4];
        std::size_t end = text.size();
        for (auto& at : cut) {
            at = end == 0 ? std::string::npos : text.rfind(',', end - 1);
            if (at == std::string::npos)
                throw SorrelbyError(quote(path) + ": a row without its shard columns");
            end = at;
        }
        std::string rowShard = text.substr(cut[3] + 1, cut[2] - cut[3] - 1);
        std::string rowRun = text.substr(cut[0] + 1);
        int rowPosition = 0;
        int rowFields = 0;
        if (!parseWhole(text.substr(cut[2] + 1, cut[1] - cut[2] - 1), rowPosition)
            || !parseWhole(text.substr(cut[1] + 1, cut[0] - cut[1] - 1), rowFields) || rowPosition < 1
            || rowPosition > rowFields)
            throw SorrelbyError(
                quote(path) + ": a row whose list position is not a number from 1 to " + "the list's fields");
        if (!shard.empty() && (rowShard != shard || rowFields != fields || rowRun != run))
            throw SorrelbyError(quote(path) + ": rows of different shards");
        if (rowPosition <= position)
            throw SorrelbyError(quote(path) + ": its rows are not in list order");
        shard = rowShard;
        fields = rowFields;
        run = rowRun;
        position = rowPosition;
        record = text.substr(0, cut[3]);
    }

    /// The field's name as the row has it, for messages.
    std::string fieldText() const
    {
        if (record.empty() || record[0] != '"')
            return record.substr(0, record.find(','));
        std::string name;
        for (std::size_t i = 1; i < record.size(); ++i) {
            if (record[i] == '"') {
                if (i + 1 < record.size() && record[i + 1] == '"')
                    ++i;
                else
                    break;
            }
            name += record[i];
        }
        return name;
    }
};

constexpr const char* program = "sorrelby-cli: report-merge: ";

/// Throws naming both reports and the first of their run's words that differ.
void refuseOtherRun(const ShardReport& first, const ShardReport& other)
{
    if (auto differ = firstDifference(first.run, other.run))
        throw SorrelbyError(quote(first.path) + " and " + quote(other.path)
            + " are reports of different runs: " + differ->first + " in the one, " + differ->second
            + " in the other");
}

/// Writes the merged rows to out, or throws naming the report or the field at fault.
template <typename Sink> void merge(std::vector<std::unique_ptr<ShardReport>>& reports, Sink& sink)
{
    const std::string header = std::string(RunReport::columns()) + ',' + RunReport::shardColumns();
    int fields = -1;
    const ShardReport* fieldsFrom = nullptr;
    for (auto& report : reports) {
        report->in.open(report->path, std::ios::binary);
        if (!report->in)
            throw SorrelbyError("cannot open " + quote(report->path) + ": " + std::strerror(errno));
        std::string first;
        if (!report->readRecord(first) || first != header)
            throw SorrelbyError(quote(report->path)
                + " is no shard's report: its first row is not the "
                  "header of a report made with --shard");
        report->next();
        if (report->position == 0)
            continue; // a shard with no field of the list
        if (fieldsFrom)
            refuseOtherRun(*fieldsFrom, *report);
        if (fields >= 0 && report->fields != fields)
            throw SorrelbyError(quote(report->path) + " is of a list of " + std::to_string(report->fields)
                + " fields, " + quote(fieldsFrom->path) + " of " + std::to_string(fields));
        fields = report->fields;
        fieldsFrom = report.get();
    }
    sink(header.substr(0, header.size() - std::strlen(RunReport::shardColumns()) - 1));
    for (int expected = 1;; ++expected) {
        ShardReport* first = nullptr;
        for (auto& report : reports) {
            if (report->position == 0)
                continue;
            if (report->fields != fields)
                throw SorrelbyError(quote(report->path) + " is of a list of " + std::to_string(report->fields)
                    + " fields, " + quote(fieldsFrom->path) + " of " + std::to_string(fields));
            refuseOtherRun(*fieldsFrom, *report);
            if (first && report->position == first->position)
                throw SorrelbyError("the field at list position " + std::to_string(first->position) + " ("
                    + quote(first->fieldText()) + ") is in both " + quote(first->path) + " and "
                    + quote(report->path));
            if (!first || report->position < first->position)
                first = report.get();
        }
        if (!first) {
            if (expected <= fields)
                throw SorrelbyError("the fields from list position " + std::to_string(expected) + " to "
                    + std::to_string(fields) + " are in none of the reports");
            return;
        }
        if (first->position != expected)
            throw SorrelbyError("the field at list position " + std::to_string(expected)
                + " is in none of the reports (the next one, " + quote(first->fieldText()) + " in "
                + quote(first->path) + ", is at " + std::to_string(first->position) + ")");
        sink(first->record);
        first->next();
    }
}

/// Empty when --out may be written, else why not: it replaces none of the reports.
std::string refusedMergeFile(const std::string& out, const std::vector<std::unique_ptr<ShardReport>>& reports)
{
    OutputInputs inputs;
    for (const auto& report : reports)
        inputs.file("report", report->path);
    return refusedOutput("--out", out, inputs);
}

/// The merged report on out, given only once it is whole: it is made in an unnamed work file first,
/// so that a merge refused halfway leaves nothing for a pipe to take as a report.
void mergeToOutput(std::vector<std::unique_ptr<ShardReport>>& reports, std::ostream& out)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> spool(std::tmpfile(), &std::fclose);
    if (!spool)
        throw SorrelbyError(std::string("cannot make a work file for the report: ") + std::strerror(errno));
    auto sink = [&spool](const std::string& row) {
        if (std::fwrite(row.data(), 1, row.size(), spool.get()) != row.size()
            || std::fwrite("\r\n", 1, 2, spool.get()) != 2)
            throw SorrelbyError(std::string("cannot write the report's work file: ") + std::strerror(errno));
    };
    merge(reports, sink);
    if (std::fflush(spool.get()) != 0 || std::fseek(spool.get(), 0, SEEK_SET) != 0)
        throw SorrelbyError(std::string("cannot read the report's work file: ") + std::strerror(errno));
    char buffer[1 << 16];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, spool.get()))
        out.write(buffer, static_cast<std::streamsize>(got));
    if (std::ferror(spool.get()))
        throw SorrelbyError(std::string("cannot read the report's work file: ") + std::strerror(errno));
}

} // namespace

int runReportMergeCommand(int argc, char** argv, const CliStreams& streams)
{
    enum OptionCode : int { outOption = 1000 };
    const option longOptions[] = {
        { "out", required_argument, nullptr, outOption },
        { "help", no_argument, nullptr, 'h' },
        { nullptr, 0, nullptr, 0 },
    };
    std::optional<std::string> outPath;
    bool help = false;
    // Options may stand among the reports.
    const int first = readOptions(argc, argv, ":h", longOptions, [&](const ReadOption& read) {
        if (read.code == outOption)
            outPath = read.value;
        help = read.code == 'h';
        return !help;
    });
    if (help) {
        streams.out << mergeUsage;
        return 0;
    }
    if (first >= argc)
        throw UsageError("give the shards' reports");
    std::vector<std::unique_ptr<ShardReport>> reports;
    for (int i = first; i < argc; ++i) {
        reports.push_back(std::make_unique<ShardReport>());
        reports.back()->path = argv[i];
    }
    if (auto why = outPath ? refusedMergeFile(*outPath, reports) : ""; !why.empty()) {
        streams.err << "sorrelby-cli: " << why << '\n';
        return 2;
    }
    try {
        if (outPath) {
            OutputFile file(*outPath);
            file.keepTargetMode();
            auto sink = [&file](const std::string& row) { file.writeLine(row); };
            merge(reports, sink);
            file.commit();
        } else {
            mergeToOutput(reports, streams.out);
        }
    } catch (const std::exception& error) {
        streams.err << program << error.what() << '\n';
        return 2;
    }
    return 0;
}

} // namespace sorrelby
