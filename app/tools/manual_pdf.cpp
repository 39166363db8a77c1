// Turns the user manual (Markdown) into "User instruction.pdf" with Qt's own PDF writer:
//   QT_QPA_PLATFORM=offscreen sorrelby-manual-pdf VERSION manual.md "User instruction.pdf"
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QImageReader>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The arguments are looked at before Qt takes its own options out of them.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("usage: sorrelby-manual-pdf VERSION MANUAL.md OUTPUT.pdf\nWrites the user manual MANUAL.md as the PDF OUTPUT.pdf.\n");
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "sorrelby-manual-pdf: unknown option %s\nusage: sorrelby-manual-pdf VERSION MANUAL.md OUTPUT.pdf\n", argv[i]);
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
    document.setDefaultFont(font);
    document.setDefaultStyleSheet("table { border-collapse: collapse; } th, td { padding: 3px; }");
    // Pictures are found beside the manual, and drawn no wider than the text.
    document.setBaseUrl(QUrl::fromLocalFile(input));
    document.setMarkdown(text);
    const double textWidth = 600;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QSize size = QImageReader(document.baseUrl().resolved(QUrl(image.name())).toLocalFile()).size();
            if (size.width() <= textWidth)
                continue;
            image.setWidth(textWidth);
            image.setHeight(textWidth * size.height() / size.width());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }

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
