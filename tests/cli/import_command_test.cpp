#include "cli/cli.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

/// Runs sorrelby-cli with {dir} in the arguments replaced by the folder.
Result run(const TempDir& dir, std::vector<std::string> arguments)
{
    std::vector<std::string> texts = { "sorrelby-cli" };
    for (auto& a : arguments) {
        for (std::size_t at; (at = a.find("{dir}")) != std::string::npos;)
            a.replace(at, 5, dir.path().string());
        texts.push_back(a);
    }
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    int status = sorrelby::runCli(static_cast<int>(texts.size()), argv.data(), out, err, false);
    std::string errText = err.str();
    for (std::size_t at; (at = errText.find(dir.path().string())) != std::string::npos;)
        errText.replace(at, dir.path().string().size(), "{dir}");
    return { status, out.str(), errText };
}

std::string sample(const std::string& name)
{
    std::ifstream in(std::string(SORRELBY_IMPORT_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

const std::string stationsText = "USC00411885  32.0500  -96.4500  150.0 TX CORSICANA\n"
                                 "USC00410001  32.1000  -96.5000  140.0 TX RAIN ONLY\n"
                                 "USC00999999  45.0000 -120.0000  900.0 OR FAR AWAY\n";

/// A .dly line of PRCP for July 1912 with 5 mm on each day.
std::string rainOnlyDly()
{
    std::string line = "USC00410001191207PRCP";
    for (int day = 1; day <= 31; ++day)
        line += "   50  7";
    return line + "\n";
}

void writeTarGz(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open_filename(writer, path.c_str());
    for (const auto& [name, text] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, text.data(), text.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

} // namespace

TEST(ImportCommand, TableOfArguments)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* outStart; ///< the first line of stdout
        const char* err;
        std::vector<std::string> weatherFiles;
    };
    const std::vector<std::string> ghcn = { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt",
        "--weather", "{dir}/weather", "{dir}/USC00411885.dly" };
    auto with = [&](std::vector<std::string> more) {
        auto arguments = ghcn;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    const Case cases[] = {
        { "help", { "import", "--help" }, 0,
            "Usage: sorrelby-cli import --from ghcn|power SOURCE... --weather DIR [options]", "", {} },
        { "the sample record: estimated columns, so status 1", ghcn, 1,
            "1 station files written, 0 stations without a file", "", { "USC00411885.TXT" } },
        { "selected by the point and distance", with({ "--lat", "32", "--lon", "-96.5", "--distance", "10" }),
            1, "1 station files written, 0 stations without a file", "", { "USC00411885.TXT" } },
        { "selected by a box",
            with({ "--box", "32,-97,33,-96", "--start", "1912-06-01", "--end", "1912-06-30" }), 1,
            "1 station files written, 0 stations without a file", "", { "USC00411885.TXT" } },
        { "nothing in the box", with({ "--box", "40,-97,41,-96" }), 2, "",
            "sorrelby-cli import: no station of \"{dir}/stations.txt\" is selected\n", {} },
        { "another id", with({ "--id", "USC00999999" }), 2, "",
            "sorrelby-cli import: no station was selected from the sources\n", {} },
        { "a period without data", with({ "--start", "1950-01-01" }), 2,
            "0 station files written, 1 stations without a file", "", {} },
        { "no --stations",
            { "import", "--from", "ghcn", "--weather", "{dir}/weather", "{dir}/USC00411885.dly" }, 2, "",
            "sorrelby-cli import: --from ghcn needs --stations ghcnd-stations.txt for the stations' "
            "positions\n"
            "Try 'sorrelby-cli import --help'.\n",
            {} },
        { "a source not read yet", { "import", "--from", "gsod", "--weather", "{dir}/weather", "x.csv" }, 2,
            "",
            "sorrelby-cli import: --from \"gsod\": this version reads ghcn and power\n"
            "Try 'sorrelby-cli import --help'.\n",
            {} },
        { "a report that cannot be made: nothing is imported", with({ "--report", "{dir}/gone/report.csv" }),
            2, "",
            "sorrelby-cli import: cannot create \"{dir}/gone/report.csv\": No such file or directory\n", {} },
        { "a mistyped option", with({ "--strat", "2001-01-01" }), 2, "",
            "sorrelby-cli import: unknown option --strat (did you mean --start?)\nTry 'sorrelby-cli import "
            "--help'.\n",
            {} },
        { "a date that is none", with({ "--end", "2001-02-29" }), 2, "",
            "sorrelby-cli import: --end \"2001-02-29\": give a date as YYYY-MM-DD\nTry 'sorrelby-cli import "
            "--help'.\n",
            {} },
        { "NASA POWER",
            { "import", "--from", "power", "--weather", "{dir}/weather",
                "{dir}/power-daily-ag-year-doy.csv" },
            1, "1 station files written, 0 stations without a file", "", { "POWER_S8950_W17950.TXT" } },
        { "NASA POWER, two files of one position: the first is written",
            { "import", "--from", "power", "--weather", "{dir}/weather", "{dir}/power-daily-ag-year-doy.csv",
                "{dir}/power-daily-sb-year-mo-dy.csv" },
            1, "1 station files written, 1 stations without a file", "", { "POWER_S8950_W17950.TXT" } },
        { "NASA POWER outside the box",
            { "import", "--from", "power", "--weather", "{dir}/weather", "{dir}/power-daily-ag-year-doy.csv",
                "--box", "-80,-180,-70,180" },
            2, "", "sorrelby-cli import: no station was selected from the sources\n", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.makeFolder("weather");
        dir.write("stations.txt", stationsText);
        for (const char* name :
            { "USC00411885.dly", "power-daily-ag-year-doy.csv", "power-daily-sb-year-mo-dy.csv" })
            dir.write(name, sample(name));
        Result result = run(dir, c.arguments);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(firstLine(result.out), c.outStart);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(dir.list("weather"), c.weatherFiles);
    }
}

TEST(ImportCommand, ImportedFoldersPassTheCheckAndARunWithExports)
{
    TempDir dir;
    dir.makeFolder("weather");
    dir.makeFolder("rain");
    dir.makeFolder("out");
    dir.write("stations.txt", stationsText);
    dir.write("ghcn/USC00411885.dly", sample("USC00411885.dly"));
    dir.write("ghcn/USC00410001.dly", rainOnlyDly());
    Result imported = run(dir,
        { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt", "{dir}/ghcn", "--weather",
            "{dir}/weather", "--rainfall", "{dir}/rain", "--report", "{dir}/report.csv" });
    EXPECT_EQ(imported.status, 1) << imported.err;
    EXPECT_EQ(dir.list("rain"), std::vector<std::string> { "USC00410001.TXT" });
    const std::string gauge = dir.read("rain/USC00410001.TXT");
    EXPECT_EQ(gauge.substr(0, gauge.find("7\t2\t")),
        "RAIN ONLY (USC00410001)  Latitude = 32.1  Longitude = 96.5  Elevation = 140\r\n"
        "Month\tDay\tYear\tDOY\tPrecip\tSnow\r\n\t\t\t\tin\tin\r\n7\t1\t1912\t183\t0.197\t0\r\n");

    // Days of the sample checked by hand: as read, and filled where a quality flag dropped a value.
    const std::string station = dir.read("weather/USC00411885.TXT");
    for (const char* start : {
             "1\t26\t1912\t26\t22.2\t14.4\t", // the first day with both temperatures
             "8\t1\t1912\t214\t33.3\t24.4\t", // TMIN 27.8 flagged I: between 24.4 and 24.4
             "11\t1\t1912\t306\t19.4\t4.4\t", // TMAX 14.4 flagged I: between 26.7 and 12.2
             "2\t3\t1913\t34\t13.3\t4.4\t", // the last day before a gap of more than 3 days
         }) {
        SCOPED_TRACE(start);
        EXPECT_NE(station.find(std::string("\r\n") + start), std::string::npos);
    }
    // PRCP 0 flagged P (missing, presumed zero) is 0; the columns after Tmin are estimated.
    EXPECT_NE(
        station.find("\r\n9\t1\t1912\t245\t33.3\t23.3\t78.0\t2.0\t28.3\t17.76\t0.00\t"), std::string::npos);
    EXPECT_EQ(station.substr(station.size() - 2), "\r\n");
    EXPECT_EQ(station.find("\r\n2\t4\t1913"), std::string::npos);

    // The report: a row per column, with what was read, dropped, filled and cut.
    std::istringstream report(dir.read("report.csv"));
    std::vector<std::string> rows;
    for (std::string row; std::getline(report, row);)
        rows.push_back(row);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0],
        "station,source,file,column,read,dropped_by_flag,multi_day_totals,interpolated,estimated,method,"
        "unfilled,"
        "first_day,last_day,days_cut,note\r");
    EXPECT_EQ(rows[3],
        "USC00411885," + dir.file("ghcn/USC00411885.dly") + "," + dir.file("weather/USC00411885.TXT")
            + ",Tmin,374,6,0,1,0,linear interpolation,0,1912-01-26,1913-02-03,1913-02-04 to 1914-06-30,\r");

    Result check = run(dir, { "check", "--weather", "{dir}/weather", "--rainfall", "{dir}/rain" });
    // No error; the warnings are the 343 unfilled rainfalls (each a marker above 300 mm), the wind
    // of 2 m/s on every day and the gauge's same rain every day.
    EXPECT_EQ(firstLine(check.out), "2 station files, 0 errors, 692 warnings");
    EXPECT_EQ(check.status, 1);

    Result field = run(dir,
        { "--weather", "{dir}/weather", "--rainfall", "{dir}/rain", "--out", "{dir}/out", "--lat", "32.06",
            "--lon", "-96.46", "--export", "dssat,apsim" });
    EXPECT_EQ(field.status, 0) << field.err;
    EXPECT_EQ(dir.list("out").size(), 3u);
}

TEST(ImportCommand, ArchiveMembersNeverBecomePathsAndADamagedOneLeavesTheOthers)
{
    TempDir dir;
    dir.makeFolder("weather");
    dir.write("stations.txt", stationsText);
    std::string damaged = rainOnlyDly();
    damaged.replace(29, 5, "   4x");
    writeTarGz(dir.file("all.tar.gz"),
        { { "../../USC00411885.dly", sample("USC00411885.dly") }, { "/tmp/USC00410001.dly", damaged },
            { "ghcnd_all/USC00999998.dly", "not read: not in the stations file" } });
    Result result = run(dir,
        { "import", "--from", "ghcn", "--stations", "{dir}/stations.txt", "--weather", "{dir}/weather",
            "--rainfall", "{dir}/weather", "{dir}/all.tar.gz" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
        "sorrelby-cli import: cannot read \"{dir}/all.tar.gz:/tmp/USC00410001.dly\": line 1: \"4x\" is not a "
        "whole number\n");
    EXPECT_EQ(dir.list("weather"), std::vector<std::string> { "USC00411885.TXT" });
    EXPECT_EQ(dir.list(), std::vector<std::string>({ "all.tar.gz", "stations.txt", "weather" }));
}
