// Turns the user manual (Markdown) into "User instruction.pdf" with Qt's own PDF writer:
//   QT_QPA_PLATFORM=offscreen sorrelby-manual-pdf VERSION manual.md "User instruction.pdf"
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <cstring>

/// Code blocks are commands to copy: a line of one is never broken, so that what a reader selects
/// is what the shell needs; a smaller fixed font keeps them within the page.
static void keepCommandsWhole(QTextDocument& document)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool code = format.hasProperty(QTextFormat::BlockCodeFence)
            || format.hasProperty(QTextFormat::BlockCodeLanguage) || block.charFormat().fontFixedPitch()
            || (block.begin() != block.end() && block.begin().fragment().charFormat().fontFixedPitch());
        if (!code)
            continue;
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextBlockFormat whole = format;
        whole.setNonBreakableLines(true);
        cursor.setBlockFormat(whole);
        QTextCharFormat small;
        small.setFontPointSize(8.5);
        small.setFontStyleStrategy(QFont::PreferNoShaping);
        cursor.mergeCharFormat(small);
    }
}

/// Screenshots as wide as a column of text at most, height in proportion.
static void fitPictures(QTextDocument& document, double maxWidth)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QImage picture(document.baseUrl().resolved(QUrl(image.name())).toLocalFile());
            if (picture.isNull() || picture.width() <= maxWidth)
                continue;
            image.setWidth(maxWidth);
            image.setHeight(maxWidth * picture.height() / picture.width());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
}

int main(int argc, char** argv)
{
    // The arguments are looked at before Qt takes its own options out of them.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("usage: sorrelby-manual-pdf VERSION MANUAL.md OUTPUT.pdf\nWrites the user manual "
                        "MANUAL.md as the PDF OUTPUT.pdf.\n");
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr,
                "sorrelby-manual-pdf: unknown option %s\nusage: sorrelby-manual-pdf VERSION MANUAL.md "
                "OUTPUT.pdf\n",
                argv[i]);
            return 2;
        }
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: sorrelby-manual-pdf VERSION MANUAL.md OUTPUT.pdf\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString version = QString::fromLocal8Bit(argv[1]);
    const QString input = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);

    QFile source(input);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sorrelby-manual-pdf: cannot read \"%s\": %s\n", argv[2],
            qPrintable(source.errorString()));
        return 1;
    }
    QString text = QString::fromUtf8(source.readAll());
    text.replace("@SORRELBY_VERSION@", version);

    QTextDocument document;
    QFont font;
    font.setFamilies({ "Carlito", "Calibri" });
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10.5);
    // Carlito's ligatures ("ti", "tt", "ft", "fi") reach the PDF as glyphs without their letters, so
    // that a reader's search and copied text miss every word that holds one: draw the letters alone.
    font.setStyleStrategy(QFont::PreferNoShaping);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet("table { border-collapse: collapse; } th, td { padding: 3px; }");
    // Pictures are named relative to the manual's own folder.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(input).absolutePath() + "/"));
    document.setMarkdown(text);
    keepCommandsWhole(document);
    fitPictures(document, 440);

    // Written under another name and moved into place only when complete.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "sorrelby-manual-pdf: cannot write \"%s\": %s\n", argv[3],
            qPrintable(file.errorString()));
        return 1;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle("Sorrelby - User instruction");
        writer.setCreator("Sorrelby " + version);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (!file.commit()) {
        std::fprintf(stderr, "sorrelby-manual-pdf: cannot write \"%s\": %s\n", argv[3],
            qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
