// Settings.stg without a window: each line, files cut short, long lines, round trips, failures.
#include "tests/app/settings_file_test.h"

#include "app/main_window/settings_file.h"
#include "tests/app/app_test_support.h"

#include <QTest>

using namespace sorrelby;

namespace {

// Checks the reading and writing of the settings file, from a single whole-number line up to
// complete files and failures. The reading tests mostly start from nine sample lines, change or
// cut them, write them with CRLF into a temporary folder and compare what is read with the
// samples. The order is width, height, distance, workbook, weather folder, rainfall option,
// rainfall folder, output folder and model option. Tests count lines from 1 and arrays count from
// 0, so line n is sampleLines[n - 1]. The writing tests fill a SettingsLines and compare the
// bytes, the values read back or the error text.
const char* const sampleLines[]
    = { "900", "700", "75", "/data/fields.xlsx", "/data/weather", "1", "/data/rain", "/data/out", "0" };

std::string settingsText(std::vector<std::string> lines) { return crlf(lines); }

// A fresh copy for each caller, so a test can change or shorten its lines while sampleLines still
// holds the expected values.
std::vector<std::string> sample() { return { std::begin(sampleLines), std::end(sampleLines) }; }

// A value that is absent becomes the text none, which keeps it apart from a stored 0 and lets one
// text column hold both outcomes.
QString show(const std::optional<int>& value) { return value ? QString::number(*value) : QString("none"); }

} // namespace

void SettingsFileTest::wholeNumberLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "75"
                           << "75";
    QTest::newRow("leading zero") << "075"
                                  << "75";
    QTest::newRow("after a blank") << " 75"
                                   << "75";
    QTest::newRow("after a TAB") << "\t75"
                                 << "75";
    // A blank ends the number here, while the point in 7.5 and the comma in 7,5 below make the
    // line invalid instead of giving 7.
    QTest::newRow("rest of the line ignored") << "75 miles"
                                              << "75";
    QTest::newRow("negative") << "-12"
                              << "-12";
    QTest::newRow("plus sign") << "+12"
                               << "12";
    // The largest value of a 32-bit int. One more, in the row "too large", gives no value instead
    // of wrapping round.
    QTest::newRow("largest") << "2147483647"
                             << "2147483647";
    // An empty line gives no value rather than 0, so an emptied box can be told from a saved 0.
    QTest::newRow("empty") << ""
                           << "none";
    QTest::newRow("blanks only") << "   "
                                 << "none";
    QTest::newRow("a path") << "/home/user/fields.xlsx"
                            << "none";
    QTest::newRow("decimal") << "7.5"
                             << "none";
    QTest::newRow("decimal comma") << "7,5"
                                   << "none";
    QTest::newRow("too large") << "2147483648"
                               << "none";
    // Only one sign may stand before the digits, so this is no value rather than -5.
    QTest::newRow("two signs") << "+-5"
                               << "none";
    QTest::newRow("sign alone") << "-"
                                << "none";
}

void SettingsFileTest::wholeNumberLine()
{
    QFETCH(QString, line);
    QFETCH(QString, value);
    QCOMPARE(show(readWholeNumberLine(line.toStdString())), value);
}

void SettingsFileTest::readsNineLines()
{
    // A file written before the Tools menu's lines: they read as none, and the window keeps its defaults.
    {
        TempDir dir;
        const SettingsValues v = readSettingsFile(dir.write("Settings.stg", settingsText(sample())));
        QCOMPARE(show(v.modelOption), QString("0"));
        // Lines after the ninth come back without a value. This differs from a file cut within its
        // first nine lines, where absent numbers read as 0.
        QCOMPARE(show(v.dssatExport), QString("none"));
        QCOMPARE(show(v.apsimExport), QString("none"));
        QCOMPARE(show(v.csvExport), QString("none"));
    }
    TempDir dir;
    const SettingsValues v = readSettingsFile(dir.write("Settings.stg", settingsText(sample())));
    QCOMPARE(show(v.width), QString("900"));
    QCOMPARE(show(v.height), QString("700"));
    QCOMPARE(show(v.distance), QString("75"));
    QCOMPARE(v.workbookPath, std::string("/data/fields.xlsx"));
    QCOMPARE(v.weatherFolder, std::string("/data/weather"));
    QCOMPARE(show(v.rainfallOption), QString("1"));
    QCOMPARE(v.rainfallFolder, std::string("/data/rain"));
    QCOMPARE(v.outputFolder, std::string("/data/out"));
    QCOMPARE(show(v.modelOption), QString("0"));
    // A file of nine lines comes from an older version: the later lines keep their defaults.
    QVERIFY(!v.runReport);
}

void SettingsFileTest::eachLineStandsAlone_data()
{
    // An empty or wrong whole-number line must not shift the lines after it.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty distance") << 3 << "";
    QTest::newRow("distance with text") << 3 << "fifty";
    QTest::newRow("empty width") << 1 << "";
    QTest::newRow("rainfall option blank") << 6 << " ";
    QTest::newRow("model option word") << 9 << "yes";
}

void SettingsFileTest::eachLineStandsAlone()
{
    QFETCH(int, line);
    QFETCH(QString, text);
    auto lines = sample();
    lines[line - 1] = text.toStdString();
    TempDir dir;
    const SettingsValues v = readSettingsFile(dir.write("Settings.stg", settingsText(lines)));
    const std::optional<int> numbers[]
        = { v.width, v.height, v.distance, {}, {}, v.rainfallOption, {}, {}, v.modelOption };
    for (int i : { 1, 2, 3, 6, 9 })
        QCOMPARE(show(numbers[i - 1]), i == line ? QString("none") : QString(sampleLines[i - 1]));
    QCOMPARE(v.workbookPath, std::string("/data/fields.xlsx"));
    QCOMPARE(v.weatherFolder, std::string("/data/weather"));
    QCOMPARE(v.rainfallFolder, std::string("/data/rain"));
    QCOMPARE(v.outputFolder, std::string("/data/out"));
}

// The cuts fall before the first line, after the window's size, before the rainfall option and
// before the model option.
void SettingsFileTest::cutShort_data()
{
    QTest::addColumn<int>("kept");
    QTest::newRow("empty file") << 0;
    QTest::newRow("two lines") << 2;
    QTest::newRow("five lines") << 5;
    QTest::newRow("eight lines") << 8;
}

void SettingsFileTest::cutShort()
{
    // Missing lines read as 0 and as empty text, without an error.
    QFETCH(int, kept);
    auto lines = sample();
    // The rows keep at most eight of the nine lines, so this only drops lines from the end.
    lines.resize(kept);
    TempDir dir;
    const SettingsValues v = readSettingsFile(dir.write("Settings.stg", settingsText(lines)));
    // A line still in the file gives its sample value, a line past the cut gives 0. With 2 kept,
    // the width is 900 and the distance 0, not the none that an empty line would give.
    auto number = [&](int line, const std::optional<int>& value) {
        return show(value) == (line <= kept ? QString(sampleLines[line - 1]) : QString("0"));
    };
    auto text = [&](int line, const std::string& value) {
        return value == (line <= kept ? std::string(sampleLines[line - 1]) : std::string());
    };
    QVERIFY(number(1, v.width) && number(2, v.height) && number(3, v.distance));
    QVERIFY(text(4, v.workbookPath) && text(5, v.weatherFolder));
    QVERIFY(number(6, v.rainfallOption));
    QVERIFY(text(7, v.rainfallFolder) && text(8, v.outputFolder));
    QVERIFY(number(9, v.modelOption));
}

void SettingsFileTest::lastLineWithoutLineEnd()
{
    TempDir dir;
    std::string text = settingsText(sample());
    // Takes off the CR and LF of the last line, two bytes, so the file ends right after the model
    // option's 0.
    text.resize(text.size() - 2);
    const SettingsValues v = readSettingsFile(dir.write("Settings.stg", text));
    QCOMPARE(show(v.modelOption), QString("0"));
    // Line ends of LF alone (a file edited by hand) read the same.
    std::string lf;
    for (const char* line : sampleLines)
        lf += std::string(line) + "\n";
    const SettingsValues w = readSettingsFile(dir.write("lf.stg", lf));
    // The path is compared exactly, so a reader that took the last byte of each line for a CR
    // would show here.
    QCOMPARE(w.outputFolder, std::string("/data/out"));
    QCOMPARE(show(w.modelOption), QString("0"));
}

void SettingsFileTest::longLineGivesTheDefault_data()
{
    // A line longer than the limit is not held: it reads as a line without a value, and the lines
    // after it stay in place.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("kept");
    // Taken from the reader's own constant, so the rows stay on the exact edge if it changes. The
    // length leaves out the CRLF: a line as long as the limit is kept, one byte more is not.
    const int limit = static_cast<int>(settingsLineLimit);
    QTest::newRow("workbook path one byte too long") << 4 << limit + 1 << false;
    QTest::newRow("output folder far too long") << 8 << 4 * limit << false;
    // The number stands at the start, well inside the limit, yet it is not read: the length of the
    // whole line decides.
    QTest::newRow("distance followed by blanks") << 3 << limit + 1 << false;
    QTest::newRow("weather folder at the limit") << 5 << limit << true;
    QTest::newRow("distance at the limit") << 3 << limit << true;
}

void SettingsFileTest::longLineGivesTheDefault()
{
    QFETCH(int, line);
    QFETCH(int, length);
    QFETCH(bool, kept);
    auto lines = sample();
    // A reference into the vector, so resizing it changes the line that is written, and the same
    // text later serves as the expected path.
    std::string& long_ = lines[static_cast<std::size_t>(line - 1)];
    // The padding leaves the line valid apart from its length: 75 followed by blanks is still 75,
    // while a path only grows by letters.
    long_.resize(static_cast<std::size_t>(length), line == 3 ? ' ' : 'a');
    TempDir dir;
    const SettingsValues v = readSettingsFile(dir.write("Settings.stg", settingsText(lines)));
    const std::string texts[]
        = { {}, {}, {}, v.workbookPath, v.weatherFolder, {}, v.rainfallFolder, v.outputFolder };
    const std::optional<int> numbers[]
        = { v.width, v.height, v.distance, {}, {}, v.rainfallOption, {}, {}, v.modelOption };
    // Goes over the nine lines and not just the changed one, since the rest of a long line taken
    // for a new line would shift what follows.
    for (int i = 1; i <= 9; ++i) {
        const bool number = i <= 3 || i == 6 || i == 9;
        const bool changed = i == line;
        // Over the limit a number reads as none and a path as empty; at the limit the number keeps
        // its sample value and the path its full padded text.
        if (number)
            QCOMPARE(show(numbers[i - 1]), changed && !kept ? QString("none") : QString(sampleLines[i - 1]));
        else
            QCOMPARE(
                texts[i - 1], changed ? (kept ? long_ : std::string()) : std::string(sampleLines[i - 1]));
    }
}

void SettingsFileTest::writesNineLinesWithCrLf()
{
    TempDir dir;
    SettingsLines lines;
    lines.width = 862;
    lines.height = -30;
    lines.distanceText = "";
    lines.workbookPath = "/home/me/Documents/Fields 2024.xlsx";
    lines.weatherFolder = "";
    lines.rainfallOption = true;
    lines.rainfallFolder = "/rain";
    // A line break written as it stands would split the path and push the later lines down by one.
    // The writer puts a blank in its place.
    lines.outputFolder = "/out\nput";
    lines.modelOption = false;
    lines.runReport = true;
    // The DSSAT and CSV exports are not set here and must come out as 0, so the last four lines
    // are 1, 0, 1, 0.
    lines.apsimExport = true;
    writeSettingsFile(dir.file("Settings.stg"), lines);
    // The nine lines of older versions, then the Tools menu's run report, DSSAT, APSIM and CSV exports.
    QCOMPARE(dir.read("Settings.stg"),
        crlf({ "862", "-30", "", "/home/me/Documents/Fields 2024.xlsx", "", "1", "/rain", "/out put", "0",
            "1", "0", "1", "0" }));
    // The settings file is the only entry, so a successful write leaves no work file beside it.
    QCOMPARE(dir.list(), std::vector<std::string> { "Settings.stg" });
}

void SettingsFileTest::roundTrip()
{
    TempDir dir;
    SettingsLines lines;
    lines.width = 1200;
    lines.height = 800;
    // Written as typed but read as a number: 075 comes back as 75.
    lines.distanceText = "075";
    lines.workbookPath = "/a/b.xlsx";
    lines.weatherFolder = "/w";
    lines.rainfallOption = false;
    lines.rainfallFolder = "/r";
    lines.outputFolder = "/o";
    lines.modelOption = true;
    lines.runReport = true;
    writeSettingsFile(dir.file("Settings.stg"), lines);
    const SettingsValues v = readSettingsFile(dir.file("Settings.stg"));
    QCOMPARE(show(v.runReport), QString("1"));
    QCOMPARE(show(v.width), QString("1200"));
    QCOMPARE(show(v.height), QString("800"));
    QCOMPARE(show(v.distance), QString("75"));
    QCOMPARE(v.workbookPath, lines.workbookPath);
    QCOMPARE(show(v.rainfallOption), QString("0"));
    QCOMPARE(show(v.modelOption), QString("1"));
    QCOMPARE(show(v.dssatExport), QString("0"));
    QCOMPARE(show(v.apsimExport), QString("0"));
    QCOMPARE(show(v.csvExport), QString("0"));
    // Goes through the eight combinations of the three exports, so two of them swapped between
    // writing and reading would show. Each pass writes over the file of the one before.
    for (bool dssat : { false, true })
        for (bool apsim : { false, true })
            for (bool csv : { false, true }) {
                lines.dssatExport = dssat;
                lines.apsimExport = apsim;
                lines.csvExport = csv;
                writeSettingsFile(dir.file("Settings.stg"), lines);
                const SettingsValues w = readSettingsFile(dir.file("Settings.stg"));
                QCOMPARE(show(w.dssatExport), QString(dssat ? "1" : "0"));
                QCOMPARE(show(w.apsimExport), QString(apsim ? "1" : "0"));
                QCOMPARE(show(w.csvExport), QString(csv ? "1" : "0"));
                // The model option was set to true before the loop and must stay 1 while lines
                // after it change.
                QCOMPARE(show(w.modelOption), QString("1"));
            }
}

void SettingsFileTest::writeFailureNamesTheFile()
{
    TempDir dir;
    const std::string missing = dir.file("no such folder/Settings.stg");
    try {
        writeSettingsFile(missing, SettingsLines());
        // Reached only if nothing was thrown; QFAIL records the failure and leaves the test.
        QFAIL("no error");
    } catch (const SettingsError& e) {
        // The message is compared whole: the full path in quotes, then the reason in the wording
        // Linux uses.
        QCOMPARE(QString(e.what()),
            QString("cannot write \"%1\": No such file or directory").arg(missing.c_str()));
    }
    // The file's name taken by a folder: the old content is not touched and no work file is left.
    dir.makeFolder("Settings.stg");
    try {
        writeSettingsFile(dir.file("Settings.stg"), SettingsLines());
        QFAIL("no error");
    } catch (const SettingsError& e) {
        QCOMPARE(QString(e.what()),
            QString("cannot write \"%1\": Is a directory").arg(dir.file("Settings.stg").c_str()));
    }
    QCOMPARE(dir.list(), std::vector<std::string> { "Settings.stg" });
}

void SettingsFileTest::readFailureNamesTheFile()
{
    TempDir dir;
    const std::string missing = dir.file("Settings.stg");
    try {
        // An absent file is an error, unlike an empty one, which reads as zeros and empty paths. A
        // caller that may start without a file has to deal with this itself.
        readSettingsFile(missing);
        QFAIL("no error");
    } catch (const SettingsError& e) {
        QCOMPARE(
            QString(e.what()), QString("cannot open \"%1\": No such file or directory").arg(missing.c_str()));
    }
}
