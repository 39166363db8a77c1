// The window's folder pickers and the rainfall option's folder.
#include "tests/app/window_test.h"
#include "tests/app/window_test_support.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

void MainWindowTest::folderPickers()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    ModalAnswerer answerer;

    // Cancelled: the box keeps what was typed; the picker started in the documents folder anyway.
    edit(f, "Edit4")->setText("/typed/by/hand");
    QString folder;
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        folder = dialog->directory().absolutePath();
        QTimer::singleShot(0, dialog, &QDialog::reject);
    });
    f.BitBtn6Click();
    QCOMPARE(folder, QString::fromStdString(w.home.documentsFolder()));
    QCOMPARE(edit(f, "Edit4")->text(), QString("/typed/by/hand"));

    // A new folder's name: the picker asks, creates it with its parents, and the box takes it.
    const QString created = QString::fromStdString(w.home.documentsFolder() + "/out/2024");
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->selectFile(created);
        QTimer::singleShot(0, dialog, &QDialog::accept);
    });
    answerer.pressInMessageBox(QMessageBox::Yes);
    f.BitBtn8Click();
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts[0].contains("does not exist"), qPrintable(answerer.texts[0]));
    QVERIFY(QFileInfo(created).isDir());
    QCOMPARE(edit(f, "Edit6")->text(), created);

    // An existing folder replaces a different path in the box.
    answerer.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->selectFile(created);
        QTimer::singleShot(0, dialog, &QDialog::accept);
    });
    f.BitBtn6Click();
    QCOMPARE(edit(f, "Edit4")->text(), created);
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(w.close());
}

void MainWindowTest::rainfallOption()
{
    Window w;
    w.open();
    TForm1& f = *w.form;
    control<QCheckBox>(f, "CheckBox1")->click();
    QVERIFY(control(f, "BitBtn7")->isEnabled());
    QVERIFY(control(f, "Edit5")->isEnabled());
    control<QCheckBox>(f, "CheckBox1")->click();
    QVERIFY(!control(f, "BitBtn7")->isEnabled());
    QVERIFY(!control(f, "Edit5")->isEnabled());
    QVERIFY(w.close());
}
