// The window's field list: loading, the check list's ticks and columns, drops and the list dialog.
#include "run/field_source.h"
#include "tests/app/window_test.h"
#include "tests/app/window_test_support.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

void MainWindowTest::checkAllOnEmptyList()
{
    Window w;
    w.open();
    control<QPushButton>(*w.form, "BitBtn2")->click();
    QCOMPARE(edit(*w.form, "Edit3")->text(), QString("0"));
    edit(*w.form, "Edit3")->clear();
    control<QPushButton>(*w.form, "BitBtn3")->click();
    QCOMPARE(edit(*w.form, "Edit3")->text(), QString("0"));
    QVERIFY(w.close());
}

void MainWindowTest::loadEmptiesCount()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(sampleWorkbook()));
    QCOMPARE(edit(f, "Edit3")->text(), QString());
    QCOMPARE(list(f)->count(), 28);
    // Sorted as the command line sorts a workbook's names, so both run a list in one order.
    std::vector<std::string> names;
    for (const QString& text : itemTexts(list(f)))
        names.push_back(text.toStdString());
    std::vector<std::string> sorted = names;
    sorrelby::sortAsCheckList(sorted);
    QVERIFY(names == sorted);
    QCOMPARE(itemTexts(list(f)).first(), QString("1207"));
    QCOMPARE(itemTexts(list(f)).filter("Webberville").size(), 2);

    control<QPushButton>(f, "BitBtn2")->click();
    QCOMPARE(edit(f, "Edit3")->text(), QString("28"));
    // A second load replaces every item, all unchecked, and empties the count again.
    f.openFieldListBook(QString::fromStdString(sampleFile("fields.xls")));
    QCOMPARE(list(f)->count(), 28);
    QCOMPARE(checkedTexts(list(f)), QStringList());
    QCOMPARE(edit(f, "Edit3")->text(), QString());
    QVERIFY(w.close());
}

void MainWindowTest::failedLoadKeepsList()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    tick(list(f), "Norwalk Hill");
    f.CheckListBox1Click();
    // A CSV list without the name,latitude,longitude header, a workbook that is none, a missing
    // file: each is refused, and the path box goes on naming the list still shown.
    const std::string badCsv = w.home.dir().write("fields.csv", "Field,Lat,Lon\r\nA,40,-83\r\n");
    const std::string notAWorkbook = w.home.dir().write("fields.xlsx", "not a workbook");
    for (const std::string& refused : { badCsv, notAWorkbook, w.path("missing.xlsx") }) {
        ModalAnswerer answerer;
        answerer.pressInMessageBox();
        f.openFieldListBook(QString::fromStdString(refused));
        QCOMPARE(answerer.texts, QStringList({ "Sorry, Can't open field list file." }));
        QVERIFY2(answerer.details.first().contains(QFileInfo(QString::fromStdString(refused)).fileName()),
            qPrintable(answerer.details.first()));
        QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(sampleWorkbook()));
        QCOMPARE(edit(f, "Edit3")->text(), QString("1"));
        QCOMPARE(list(f)->count(), 28);
        QCOMPARE(checkedTexts(list(f)), QStringList({ "Norwalk Hill" }));
    }
    QVERIFY(w.close());
}

void MainWindowTest::clickOnItemBoxRecounts()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    CheckListBox* box = list(f);
    QListWidgetItem* item = box->item(3);

    QStyleOptionViewItem option;
    option.initFrom(box);
    option.rect = box->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.font = box->font();
    const QRect indicator = box->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, box);

    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator.center());
    QCOMPARE(item->checkState(), Qt::Checked);
    QCOMPARE(edit(f, "Edit3")->text(), QString("1"));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator.center());
    QCOMPARE(item->checkState(), Qt::Unchecked);
    QCOMPARE(edit(f, "Edit3")->text(), QString("0"));

    // A click on a name selects it without changing its mark, and counts.
    edit(f, "Edit3")->clear();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(5)).center());
    QCOMPARE(box->item(5)->checkState(), Qt::Unchecked);
    QCOMPARE(edit(f, "Edit3")->text(), QString("0"));
    QVERIFY(w.close());
}

void MainWindowTest::enterChecksAll()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));

    // From an edit box, the check list or a check box: "Check all".
    for (const char* name : { "Edit1", "Edit4", "CheckListBox1", "CheckBox2" }) {
        control<QPushButton>(f, "BitBtn3")->click();
        QCOMPARE(edit(f, "Edit3")->text(), QString("0"));
        control(f, name)->setFocus();
        QTest::keyClick(control(f, name), Qt::Key_Return);
        QVERIFY2(edit(f, "Edit3")->text() == "28", name);
    }
    // A focused button takes Enter itself.
    control(f, "BitBtn3")->setFocus();
    QTest::keyClick(control(f, "BitBtn3"), Qt::Key_Return);
    QCOMPARE(edit(f, "Edit3")->text(), QString("0"));

    // In single-field mode "Check all" is disabled: Enter does nothing.
    control<QRadioButton>(f, "RadioButton1")->click();
    QTest::keyClick(edit(f, "Edit7"), Qt::Key_Return);
    QCOMPARE(checkedTexts(list(f)), QStringList());
    QCOMPARE(edit(f, "Edit3")->text(), QString("0"));
    QVERIFY(w.close());
}

void MainWindowTest::checkListColumns()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.openFieldListBook(QString::fromStdString(sampleWorkbook()));
    CheckListBox* box = list(f);
    QCOMPARE(box->gridSize().width(), box->viewport()->width() / 7);
    QCOMPARE(box->gridSize().height(), 14);
    // Down the first column, then on to the second, as many rows in each as the height holds.
    const QRect first = box->visualItemRect(box->item(0));
    int perColumn = 1;
    while (box->visualItemRect(box->item(perColumn)).left() == first.left()) {
        QCOMPARE(box->visualItemRect(box->item(perColumn)).top(), first.top() + 14 * perColumn);
        ++perColumn;
    }
    QVERIFY2(perColumn * 14 <= box->viewport()->height() && (perColumn + 2) * 14 > box->viewport()->height(),
        qPrintable(QString::number(perColumn)));
    const QRect next = box->visualItemRect(box->item(perColumn));
    QCOMPARE(next.left(), first.left() + box->gridSize().width());
    QCOMPARE(next.top(), first.top());
    QCOMPARE(box->horizontalScrollBar()->maximum(), 0);

    // More names than seven columns hold: the list scrolls sideways.
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QString("Field %1").arg(i, 3, 10, QChar('0'));
    box->setNames(many);
    QTRY_VERIFY(box->horizontalScrollBar()->maximum() > 0);
    QVERIFY(!box->verticalScrollBar()->isVisible());
    QVERIFY(w.close());
}

void MainWindowTest::longNamesElidedWithTooltip()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    CheckListBox* box = list(f);
    box->setNames({ "Short", "Bad Axe Beet Ground, the north-east corner by the creek" });
    const auto found
        = box->findItems("Bad Axe Beet Ground, the north-east corner by the creek", Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // The name is wider than its column: it is drawn cut with "…", and its tooltip holds all of it.
    QVERIFY(box->fontMetrics().horizontalAdvance(found[0]->text()) > box->visualItemRect(found[0]).width());
    QCOMPARE(box->textElideMode(), Qt::ElideRight);
    for (int i = 0; i < box->count(); ++i)
        QCOMPARE(box->item(i)->toolTip(), box->item(i)->text());
    QVERIFY(w.close());
}

void MainWindowTest::dropsOnTheWindow()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    const std::string folder = w.home.dir().makeFolder("dropped");
    const auto drop = [&](const std::string& path, const char* onto) {
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(QString::fromStdString(path)) });
        QWidget* target = control(f, onto);
        const QPoint at = target->mapTo(&f, target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    // A workbook anywhere on the window loads as the file dialog's choice would.
    QVERIFY(drop(sampleWorkbook(), "CheckListBox1"));
    QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(sampleWorkbook()));
    QVERIFY(list(f)->count() > 0);
    // A folder sets the folder box it lands on, and no other.
    QString trimmed = QString::fromStdString(folder);
    if (trimmed.endsWith('/'))
        trimmed.chop(1);
    QVERIFY(drop(folder, "Edit6"));
    QCOMPARE(edit(f, "Edit6")->text(), trimmed);
    QCOMPARE(edit(f, "Edit4")->text(), QString());
    QVERIFY(drop(folder, "Edit4"));
    QCOMPARE(edit(f, "Edit4")->text(), trimmed);
    // The rainfall box is disabled while its option is off; a folder off any box changes nothing.
    QVERIFY(!drop(folder, "Edit5"));
    QCOMPARE(edit(f, "Edit5")->text(), QString());
    QVERIFY(!drop(folder, "Label1"));
    QVERIFY(w.close());
}

void MainWindowTest::fieldListDialog()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    ModalAnswerer answerer;
    QString title, folder;
    QStringList filters;
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        QTimer::singleShot(0, dialog, &QDialog::reject);
    });
    f.BitBtn4Click();
    QCOMPARE(title, QString(" Select file for the list of fields"));
    QCOMPARE(folder, QString::fromStdString(w.home.documentsFolder()));
    QCOMPARE(filters, QStringList({ "Field lists (*.xlsx *.xls *.csv)", "All files (*)" }));
    QCOMPARE(edit(f, "Edit2")->text(), QString());

    // A chosen file is loaded, and the next dialog opens in its folder, also after a refused file.
    const QString lists = QString::fromStdString(w.home.dir().makeFolder("lists"));
    const std::string csv
        = w.home.dir().write("lists/fields.csv", "name,latitude,longitude\nOak,41.9,-83.6\n");
    const std::string refused = w.home.dir().write("fields.xls", "no workbook");
    for (const std::string& chosen : { sampleWorkbook(), csv, refused }) {
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->selectFile(QString::fromStdString(chosen));
            QTimer::singleShot(0, dialog, &QDialog::accept);
        });
        if (chosen == refused)
            answerer.pressInMessageBox();
        f.BitBtn4Click();
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            folder = dialog->directory().absolutePath();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        f.BitBtn4Click();
        QCOMPARE(folder, QFileInfo(QString::fromStdString(chosen)).absolutePath());
    }
    QCOMPARE(edit(f, "Edit2")->text(), QString::fromStdString(csv));
    QCOMPARE(itemTexts(list(f)), QStringList({ "Oak" }));
    QVERIFY(w.close());
}
