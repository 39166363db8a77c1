// The import tests' support: collected lines and records built from rows.
#pragma once

#include "import/source_files.h"
#include "import/station_record.h"
#include "import/station_writer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

/// Collects written lines.
class CollectedLines final : public sorrelby::LineSink {
public:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

/// A record with one value a day from firstDay on; each row gives tmax, tmin and precip
/// (NaN for missing), the other columns missing.
inline sorrelby::StationRecord recordOf(
    std::int32_t firstDay, const std::vector<std::array<double, 3>>& rows, double latitude = 40)
{
    sorrelby::StationRecord record;
    record.id = "TEST1";
    record.name = "Test station";
    record.latitude = latitude;
    record.longitude = -96.5;
    record.elevation = 300;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& day = record.day(firstDay + static_cast<std::int32_t>(i));
        day[sorrelby::tmaxValue] = rows[i][0];
        day[sorrelby::tminValue] = rows[i][1];
        day[sorrelby::precipitationValue] = rows[i][2];
    }
    return record;
}

/// A file's lines from a text, as the readers take them.
struct TextSource {
    std::string text;
    std::size_t at = 0;
    sorrelby::LineReader lines { [this](char* data, std::size_t size) {
        std::size_t n = std::min(size, text.size() - at);
        text.copy(data, n, at);
        at += n;
        return n;
    } };
    sorrelby::SourceFile file { "X.dly", "X.dly", lines };

    explicit TextSource(std::string content)
        : text(std::move(content))
    {
    }
};

/// The text of a file of the fixtures.
std::string importFixture(const std::string& name);
