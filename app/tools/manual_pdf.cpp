// Turns the user manual (Markdown) into "User instruction.pdf" with Qt's own PDF writer:
//   QT_QPA_PLATFORM=offscreen sorrelby-manual-pdf VERSION manual.md "User instruction.pdf"
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: sorrelby-manual-pdf VERSION MANUAL.md OUTPUT.pdf\n");
        return 2;
    }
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
    document.setMarkdown(text);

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
