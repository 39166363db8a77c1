// The About window: the program's name, version, makers, contact and disclaimer.
#include "app/main_window/Unit2.h"

#include "app/main_window/fonts.h"
#include "ui_Unit2.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#ifndef SORRELBY_VERSION
#define SORRELBY_VERSION "unknown"
#endif

// The logo lives in the window library's resources; a static library needs them pulled in by name,
// from outside any namespace.
static void loadResources() { Q_INIT_RESOURCE(sorrelby); }

namespace {

const char* const makerLines[] = {
    "Sorrelby",
    "",
    "Version " SORRELBY_VERSION,
    "",
    "The Sorrelby developers",
    "An independent open-source project",
    "",
    "Copyright (C) 2026 The Sorrelby developers",
};

const char* const contactLines[] = {
    "For further informtaion, contact:",
    "     The Sorrelby developers",
    "     through the issue tracker of the",
    "     Sorrelby source repository;",
    "     no e-mail or telephone support",
    "     is offered.",
};

const char* const disclaimerLines[] = {
    "Disclaimer:",
    "Sorrelby is provided as is, without warranty of any kind. Neither the Sorrelby",
    "developers nor the authors of the program accept any liability for errors or incorrect",
    "results from the program, or for problems with installing the program on your computer",
    "system. Check the weather files it makes before you rely on them.",
};

template <std::size_t n> void setLines(QTextEdit* memo, const char* const (&text)[n])
{
    QStringList list;
    for (const char* line : text)
        list << QString::fromUtf8(line);
    memo->setPlainText(list.join('\n'));
    // Lines as close as a memo sets them (the font's height, without its extra leading), so that
    // every line fits the memo's size.
    QTextBlockFormat format;
    format.setLineHeight(QFontMetrics(memo->font()).height(), QTextBlockFormat::FixedHeight);
    QTextCursor all(memo->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
}

} // namespace

TForm2::TForm2(QWidget* mainWindow)
    // Only a title and a close button: no minimise or maximise, whatever the window manager offers.
    : QDialog(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
    , ui(std::make_unique<Ui::TForm2>())
    , m_mainWindow(mainWindow)
{
    loadResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(473, 411);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setCursor(Qt::PointingHandCursor);
    setFont(sorrelby::tahomaFont(11));
    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, palette().color(QPalette::Button));
    setPalette(face);

    ui->Memo1->setFont(sorrelby::calibriFont(13));
    ui->Memo2->setFont(sorrelby::calibriFont(13));
    ui->Memo3->setFont(sorrelby::calibriFont(12));
    setLines(ui->Memo1, makerLines);
    setLines(ui->Memo2, contactLines);
    setLines(ui->Memo3, disclaimerLines);
    ui->Button1->setFont(sorrelby::calibriFont(13));
    for (QTextEdit* memo : { ui->Memo1, ui->Memo2, ui->Memo3 }) {
        QPalette palette = memo->palette();
        for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            palette.setColor(group, QPalette::Base, face.color(QPalette::Window));
        memo->setPalette(palette);
        memo->setFocusPolicy(Qt::StrongFocus);
        hideCaret(memo);
        memo->installEventFilter(this);
        memo->viewport()->installEventFilter(this);
    }
    ui->Image1->setPixmap(QPixmap(":/sorrelby/logo.png"));

    ui->Button1->setAutoDefault(false);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_mainWindow) {
        const QRect over = m_mainWindow->frameGeometry();
        move(over.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    ui->Button1->setFocus();
}

void TForm2::Button1Click()
{
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    close();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TForm2::FormClose()
{
    // Freed by WA_DeleteOnClose; the main window's pointer to it empties itself.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // "OK" is the cancel button: Esc presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ui->Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // Memo1KeyDown ... Memo3MouseDown: the text stays selectable, the caret never shows.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        for (QTextEdit* memo : { ui->Memo1, ui->Memo2, ui->Memo3 })
            if (watched == memo || watched == memo->viewport())
                hideCaret(memo);
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::hideCaret(QTextEdit* memo) { memo->setCursorWidth(0); }
