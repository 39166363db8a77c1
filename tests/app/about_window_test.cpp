// The About window: its texts, how it opens and closes.
#include "app/main_window/Unit2.h"
#include "tests/app/window_test.h"
#include "tests/app/window_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <cmath>

namespace {

// Opens the About window from a shown main window and checks its size, texts, focus order, ways of
// closing and read-only memos. The tests each build their own Window, open and show it, call
// AboutSorrelby1Click and then fetch the window through aboutWindow(). While it is up the main
// window is disabled; closing it enables the main window again. Where a test follows the window
// past its closing, it holds it in a QPointer, which turns null on deletion where a raw pointer
// would dangle.
QStringList memoLines(QWidget* about, const char* name)
{
    return control<QTextEdit>(*about, name)->toPlainText().split('\n');
}

} // namespace

void AboutWindowTest::content()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.AboutSorrelby1Click();
    TForm2* about = f.aboutWindow();
    QVERIFY(about);
    // Frame geometry and viewport heights, compared below, can be relied on only once the window
    // is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->windowTitle(), QString("About Sorrelby"));
    QCOMPARE(about->minimumSize(), QSize(473, 411));
    QCOMPARE(about->maximumSize(), QSize(473, 411));
    QVERIFY(about->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(about->cursor().shape(), Qt::PointingHandCursor);
    // QRect::center() rounds to whole pixels (a width of 4 from 0 gives 1), so a centred window
    // may be off by one.
    QVERIFY(std::abs(about->frameGeometry().center().x() - f.frameGeometry().center().x()) <= 1);
    QVERIFY(std::abs(about->frameGeometry().center().y() - f.frameGeometry().center().y()) <= 1);

    const QStringList memo1 = memoLines(about, "Memo1");
    // split() keeps empty lines and they count here; a line added to the memo moves the indexes
    // checked below.
    QCOMPARE(memo1.size(), 8);
    QCOMPARE(memo1[0], QString("Sorrelby"));
    QCOMPARE(memo1[2], QString("Version " SORRELBY_VERSION));
    QCOMPARE(memo1[4], QString("The Sorrelby developers"));
    const QStringList memo2 = memoLines(about, "Memo2");
    QCOMPARE(memo2.size(), 6);
    QCOMPARE(memo2[0], QString("For further informtaion, contact:"));
    const QStringList memo3 = memoLines(about, "Memo3");
    QCOMPARE(memo3.size(), 5);
    QCOMPARE(memo3[0], QString("Disclaimer:"));
    for (const char* name : { "Memo1", "Memo2", "Memo3" }) {
        const auto* memo = control<QTextEdit>(*about, name);
        QVERIFY2(memo->isReadOnly(), name);
        // Every line on view without scrolling.
        QVERIFY2(memo->document()->size().height() <= memo->viewport()->height(), name);
    }
    // pixelSize() is -1 for a font set in points, so the memos have to set their sizes in pixels.
    QCOMPARE(control<QTextEdit>(*about, "Memo3")->font().pixelSize(), 12);
    QCOMPARE(control<QTextEdit>(*about, "Memo1")->font().pixelSize(), 13);

    const QPixmap logo = control<QLabel>(*about, "Image1")->pixmap();
    QCOMPARE(logo.size(), QSize(125, 52));

    // The focus starts on "OK"; then Memo1, Memo3, Memo2.
    QCOMPARE(about->focusWidget(), control(*about, "Button1"));
    // Each pass notes the current name, then steps on to the next widget named "Memo...". Four
    // passes give the button and three memos. The focus chain is a ring, so the step after the
    // fourth name still ends, back at a memo.
    QStringList chain;
    QWidget* at = control(*about, "Button1");
    for (int i = 0; i < 4; ++i) {
        chain << at->objectName();
        do
            at = at->nextInFocusChain();
        while (at->objectName().isEmpty() || at->objectName() == "Image1" || at->objectName() == "TForm2"
            || !at->objectName().startsWith("Memo"));
    }
    QCOMPARE(chain, QStringList({ "Button1", "Memo1", "Memo3", "Memo2" }));
    control<QPushButton>(*about, "Button1")->click();
    QVERIFY(w.close());
}

void AboutWindowTest::closingEnablesMainWindow_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("OK") << "OK";
    // Esc goes to Memo2 in the test, not to the window, so it must also work while a memo has the
    // keyboard.
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close button") << "close";
}

void AboutWindowTest::closingEnablesMainWindow()
{
    QFETCH(QString, way);
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.AboutSorrelby1Click();
    QPointer<TForm2> about = f.aboutWindow();
    QVERIFY(about && about->isVisible());
    QVERIFY(!f.isEnabled());
    QVERIFY(about->isEnabled());
    if (way == "OK")
        QTest::mouseClick(control(*about, "Button1"), Qt::LeftButton);
    else if (way == "Esc")
        QTest::keyClick(control(*about, "Memo2"), Qt::Key_Escape);
    else
        about->close();
    // The main window must be enabled as soon as the close returns, while the deletion may wait
    // for a later turn of the event loop, so that check is retried.
    QVERIFY(f.isEnabled());
    QTRY_VERIFY(!about);
    QVERIFY(!f.aboutWindow());
    QVERIFY(w.close());
}

void AboutWindowTest::noMinimiseOrMaximise()
{
    Window w;
    w.open();
    w.show();
    w.form->AboutSorrelby1Click();
    TForm2* about = w.form->aboutWindow();
    QVERIFY(about);
    const Qt::WindowFlags flags = about->windowFlags();
    // With this hint Qt drops its default title bar buttons, so the close button has to be asked
    // for by its own flag.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(about->minimumSize(), about->maximumSize());
    about->close();
    QVERIFY(w.close());
}

void AboutWindowTest::freshWindowPerUse()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.AboutSorrelby1Click();
    QPointer<TForm2> first = f.aboutWindow();
    control<QPushButton>(*first, "Button1")->click();
    // The first window must be gone before the next click, so that the second one cannot be the
    // first shown again.
    QTRY_VERIFY(!first);
    f.AboutSorrelby1Click();
    QPointer<TForm2> second = f.aboutWindow();
    QVERIFY(second && second->isVisible());
    QVERIFY(!f.isEnabled());
    // Closing the main window closes the About window with it.
    QVERIFY(w.close());
    QTRY_VERIFY(!second);
}

void AboutWindowTest::noCaretInMemos()
{
    Window w;
    w.open();
    w.show();
    TForm1& f = *w.form;
    f.AboutSorrelby1Click();
    TForm2* about = f.aboutWindow();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    for (const char* name : { "Memo1", "Memo2", "Memo3" }) {
        auto* memo = control<QTextEdit>(*about, name);
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        // Checked after the click and again after the key, since either could bring a caret back.
        QVERIFY2(memo->cursorWidth() == 0, name);
        QTest::keyClick(memo, Qt::Key_Right);
        QVERIFY2(memo->cursorWidth() == 0, name);
        QVERIFY2(memo->isReadOnly(), name);
    }
    control<QPushButton>(*about, "Button1")->click();
    QVERIFY(w.close());
}
