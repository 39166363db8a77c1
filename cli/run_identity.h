// What tells one run's field files from another's: its options, and the identity of its list.
#pragma once

#include "cli/arguments.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorrelby {

/// The options that change a field's files, as one line of "name=value" words without commas:
/// "distance=50 rainfall=off model=on exports=dssat+csv dssat-insi=- dssat-refht=2 dssat-wndht=2".
/// The folders' paths are left out: the shards of one run may read copies at other paths. miles:
/// the distance as the run takes it; when none (a text that is no number), the text stands.
std::string runOptionsText(const CliOptions& options, std::optional<int> miles);

/// The list's identity: a CRC-32 of the names of its selected fields in list order, as
/// "list=" and eight hex digits. Two lists whose names differ anywhere differ here.
class ListChecksum {
public:
    void add(const std::string& name);
    std::string text() const;

private:
    std::uint32_t m_crc = 0;
};

/// The first word of two runOptionsText lines (or shard identities) that differs, as
/// `distance=50` and `distance=30`; none when they are the same.
std::optional<std::pair<std::string, std::string>> firstDifference(
    const std::string& a, const std::string& b);

/// The file in the output folder that holds the options of the last list run into it.
inline constexpr const char* runRecordName = ".sorrelby-run";

/// The options a run into outputFolder recorded, or none when there is no record. Throws
/// SorrelbyError naming a record that cannot be read.
std::optional<std::string> readRunRecord(const std::string& outputFolder);

/// Records options in outputFolder (through a hidden file and a rename) unless the record holds
/// them already: its change time then keeps telling which field files are older than the options.
/// Throws OutputFileError naming it.
void writeRunRecord(const std::string& outputFolder, const std::string& options);

} // namespace sorrelby
