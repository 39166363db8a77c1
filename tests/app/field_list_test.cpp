// The main window's field list without a window: which list a load leaves, and the rows its items find.
#include "tests/app/field_list_test.h"

#include "app/models/csv_check_list_source.h"
#include "app/models/field_list_loading.h"
#include "app/models/map_fields.h"
#include "run/csv_field_list.h"
#include "tests/support/temp_dir.h"

#include <QTest>

#include <filesystem>

using namespace sorrelby;

namespace {

/// Rows A, B, A again: the later A is refused when a run asks for it.
const char* const twiceA = "name,latitude,longitude\nA,40,-81\nB,41,-82\nA,42,-83\n";

// Checks how a field list file is loaded and how the items of a check list find their rows in it.
// loadFieldList is handed a workbook and a shared CSV list: a load that succeeds leaves just one
// of them in use, and one that fails leaves both as they were. CsvCheckListSource then matches
// items to rows of its CsvFieldList, and listFieldsForMap reads through it to pick the fields a
// map can show. Typed coordinates go through typedFieldForMap instead, without a list.
std::vector<std::string> names(std::initializer_list<const char*> list)
{
    return { list.begin(), list.end() };
}

} // namespace

void FieldListTest::loadsACsvListThenAWorkbook()
{
    const TempDir dir;
    fieldListBook book;
    std::shared_ptr<CsvFieldList> csv;
    const FieldListLoading fromCsv = loadFieldList(dir.write("fields.txt", twiceA), ".", book, csv);
    QCOMPARE(int(fromCsv.outcome), int(FieldListLoading::Outcome::loaded));
    // The names come in file order with the repeated one kept; loading does not refuse the later
    // A.
    QCOMPARE(fromCsv.names, names({ "A", "B", "A" }));
    QVERIFY(csv);
    QVERIFY(!book.isOpen());

    // Told by its name, and then the CSV list is gone.
    const FieldListLoading fromBook = loadFieldList(SORRELBY_SAMPLES "/fields.xlsx", ".", book, csv);
    QCOMPARE(int(fromBook.outcome), int(FieldListLoading::Outcome::loaded));
    QVERIFY(!fromBook.names.empty());
    QVERIFY(!csv);
    QCOMPARE(book.path(), std::string(SORRELBY_SAMPLES "/fields.xlsx"));

    // A workbook named otherwise is told by its first bytes.
    const std::string renamed = dir.file("fields.list");
    // The ending says nothing of a workbook here, so the load succeeds only if the content is
    // looked at.
    std::filesystem::copy_file(SORRELBY_SAMPLES "/fields.xlsx", renamed);
    QCOMPARE(int(loadFieldList(renamed, ".", book, csv).outcome), int(FieldListLoading::Outcome::loaded));
    QVERIFY(!csv);
}

void FieldListTest::aFileThatIsNoListKeepsTheListBefore_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bytes");
    // The first line is data where the header belongs.
    QTest::newRow("CSV without its header") << "fields.csv"
                                            << "A,40,-81\n";
    // A header with no rows counts as a failure, not as an empty list.
    QTest::newRow("CSV without fields") << "fields.csv"
                                        << "name,latitude,longitude\n";
    // The same text loads as CSV under the name fields.txt, so it is the ending, in capitals too,
    // that makes it fail.
    QTest::newRow("named a workbook, holds text") << "fields.XLSX" << QString(twiceA);
}

void FieldListTest::aFileThatIsNoListKeepsTheListBefore()
{
    QFETCH(QString, name);
    QFETCH(QString, bytes);
    const TempDir dir;
    // The list before is held in book or in csv depending on its kind, so a failed load is tried
    // after each.
    for (const bool workbookBefore : { false, true }) {
        fieldListBook book;
        std::shared_ptr<CsvFieldList> csv;
        const std::string before
            = workbookBefore ? std::string(SORRELBY_SAMPLES "/fields.xlsx") : dir.write("before.csv", twiceA);
        QCOMPARE(int(loadFieldList(before, ".", book, csv).outcome), int(FieldListLoading::Outcome::loaded));
        // Compared as a pointer below: the very same list must stay, not an equal one read again.
        // After a workbook it is null.
        const std::shared_ptr<CsvFieldList> csvBefore = csv;

        const std::string path = dir.write(name.toStdString(), bytes.toStdString());
        const FieldListLoading loading = loadFieldList(path, ".", book, csv);
        QCOMPARE(int(loading.outcome), int(FieldListLoading::Outcome::keptBefore));
        QVERIFY2(!loading.reason.empty(), workbookBefore ? "after a workbook" : "after a CSV list");
        QVERIFY(loading.names.empty());
        QCOMPARE(csv, csvBefore);
        // After a CSV list the path must still be empty: the failed load may not leave a workbook
        // half open.
        QCOMPARE(book.path(), workbookBefore ? before : std::string());
    }
}

void FieldListTest::eachItemOfANameFindsItsOwnRow()
{
    const TempDir dir;
    auto list = std::make_shared<CsvFieldList>(dir.write("fields.csv", twiceA));
    // As the sorted check list shows them, with an item no row holds.
    CsvCheckListSource source(list, names({ "A", "A", "B", "C" }));
    // The first argument is the item's place in the check list, the result a row counted from 0
    // after the header.
    QCOMPARE(source.findFieldRow(0, "A"), std::optional<int>(0));
    QCOMPARE(source.readFieldCoordinates(0), std::make_pair(40.0, -81.0));
    QCOMPARE(source.findFieldRow(2, "B"), std::optional<int>(1));
    // Item 1 is the second A, so it belongs to row 2. It must throw there rather than fall back to
    // row 0, which would give it the first A's coordinates.
    QVERIFY_THROWS_EXCEPTION(std::exception, source.findFieldRow(1, "A")); // the later A, refused
    // A name that no row holds gives an empty optional, unlike a refused row, which throws.
    QCOMPARE(source.findFieldRow(3, "C"), std::optional<int>());
    // An item the source was not made with finds the first row of its name.
    QCOMPARE(source.findFieldRow(4, "A"), std::optional<int>(0));
}

void FieldListTest::mapLeavesOffWhatCannotBeRead()
{
    const TempDir dir;
    auto list = std::make_shared<CsvFieldList>(
        dir.write("fields.csv", "name,latitude,longitude\nA,40,-81\nB,north,-82\nA,42,-83\nD,43,-84\n"));
    const std::vector<std::string> items = names({ "A", "A", "B", "C", "D" });
    CsvCheckListSource source(list, items);
    const MapFields map = listFieldsForMap(source, items);
    // Of the five items, 1 is the repeated A, 2 has "north" for a latitude and 3 has no row, which
    // leaves 0 and 4. items and fields run in parallel, so fields[1] is item 4, D.
    QCOMPARE(map.items, std::vector<int>({ 0, 4 }));
    QCOMPARE(map.fields.size(), std::size_t(2));
    QCOMPARE(map.fields[1].name, std::string("D"));
    QCOMPARE(map.fields[1].latitude, 43.0);
    QCOMPARE(map.fields[1].longitude, -84.0);
}

void FieldListTest::typedFieldOnTheMap_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("shown");
    QTest::newRow("point") << "40.5"
                           << "-81"
                           << "." << true;
    QTest::newRow("comma") << "40,5"
                           << "-81"
                           << "," << true;
    // The mark given is the only one accepted: a point is not taken as a second choice.
    QTest::newRow("point where comma is the mark") << "40.5"
                                                   << "-81"
                                                   << "," << false;
    QTest::newRow("no number") << "40.5"
                               << "west"
                               << "." << false;
}

void FieldListTest::typedFieldOnTheMap()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, mark);
    QFETCH(bool, shown);
    const MapFields map
        = typedFieldForMap(latitude.toStdString(), longitude.toStdString(), mark.toStdString());
    QCOMPARE(map.fields.size(), std::size_t(shown ? 1 : 0));
    // A refused entry leaves no fields, so fields[0] below would be out of range.
    if (!shown)
        return;
    // A typed field stands for no item of the check list, which -1 marks.
    QCOMPARE(map.items, std::vector<int>({ -1 }));
    // The name keeps the text as typed, decimal comma included: "40,5" and "-81" give "40,5, -81",
    // while the latitude is 40.5 with either mark.
    QCOMPARE(QString::fromStdString(map.fields[0].name), latitude + ", " + longitude);
    QCOMPARE(map.fields[0].latitude, 40.5);
}
