// Turns the user manual (Markdown) into "User instruction.pdf" with Qt's own PDF writer, then
// gives it bookmarks and links from its contents list to the sections with qpdf:
//   QT_QPA_PLATFORM=offscreen sorrelby-manual-pdf VERSION manual.md "User instruction.pdf"
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

/// Whether block is a line of a code block. A paragraph that merely starts with a command is not:
/// only a block that is fixed-pitch throughout is taken for code when the importer left no mark.
static bool isCode(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage))
        return true;
    if (block.begin() == block.end())
        return block.charFormat().fontFixedPitch();
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (!it.fragment().charFormat().fontFixedPitch())
            return false;
    return true;
}

/// Code blocks are commands to copy: a line of one is never broken, so that what a reader selects
/// is what the shell needs; a smaller fixed font keeps them within the page.
static void keepCommandsWhole(QTextDocument& document)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!isCode(block))
            continue;
        const QTextBlockFormat format = block.blockFormat();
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

/// Screenshots as wide as a column of text at most, height in proportion; throws when one cannot
/// be read.
static void fitPictures(QTextDocument& document, double maxWidth)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QString file = document.baseUrl().resolved(QUrl(image.name())).toLocalFile();
            const QImage picture(file);
            if (picture.isNull())
                throw std::runtime_error("cannot read the picture \"" + file.toStdString() + "\"");
            // Registered with the document itself: printing works on a copy that knows no base URL,
            // and would leave the picture out.
            document.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
            if (picture.width() <= maxWidth)
                continue;
            image.setWidth(maxWidth);
            image.setHeight(maxWidth * picture.height() / picture.width());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
}

/// A section of the manual and where it starts in the PDF.
struct Section {
    QString title;
    int page = 0; ///< from 0
    double top = 0; ///< device pixels below the top of the page's text area
};

/// The level-2 headings of the laid-out document, in order, with their pages.
static std::vector<Section> sections(const QTextDocument& document, double pageHeight)
{
    std::vector<Section> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 2)
            continue;
        // The heading's first line, not its block: the space above a heading that ends a page
        // stays on that page while the line itself moves on to the next.
        const QTextLayout* lines = block.layout();
        const double top = lines->position().y() + (lines->lineCount() > 0 ? lines->lineAt(0).y() : 0);
        const int page = static_cast<int>(std::floor(top / pageHeight));
        found.push_back({ block.text(), page, top - page * pageHeight });
    }
    return found;
}

/// The contents list's entries link to "#section-" and the section's index, which the PDF's
/// internal links to the sections' pages replace.
static const QString sectionLinkPrefix = "#section-";

/// The manual with its table of contents after the version line: every section (the contents'
/// own heading left out) with its page, counted from 1.
static QString withContents(const QString& text, const std::vector<Section>& found)
{
    QString contents = "\n## Contents\n\n| Section | Page |\n|:--|--:|\n";
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i].title != "Contents") {
            const QString target = "(" + sectionLinkPrefix + QString::number(i) + ")";
            QString title = found[i].title;
            title.replace('|', "\\|").replace('[', "\\[").replace(']', "\\]");
            contents += "| [" + title + "]" + target + " | [" + QString::number(found[i].page + 1) + "]"
                + target + " |\n";
        }
    const qsizetype version = text.indexOf("\nVersion ");
    const qsizetype after = version < 0 ? -1 : text.indexOf('\n', version + 1);
    if (after < 0)
        throw std::runtime_error("the manual has no \"Version\" line to put the contents after");
    return text.left(after + 1) + contents + text.mid(after + 1);
}

/// Where a PDF opens each section: its page, scrolled to its heading.
static std::vector<QPDFObjectHandle> destinations(QPDF& document, const std::vector<Section>& found,
    double pageHeightPoints, double textTopPoints, double pointsPerPixel)
{
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
    std::vector<QPDFObjectHandle> result;
    for (const Section& section : found) {
        if (section.page < 0 || static_cast<std::size_t>(section.page) >= pages.size())
            throw std::runtime_error("the section \"" + section.title.toStdString() + "\" lies on no page");
        QPDFObjectHandle destination = QPDFObjectHandle::newArray();
        destination.appendItem(pages[static_cast<std::size_t>(section.page)].getObjectHandle());
        destination.appendItem(QPDFObjectHandle::newName("/XYZ"));
        destination.appendItem(QPDFObjectHandle::newNull());
        destination.appendItem(
            QPDFObjectHandle::newReal(pageHeightPoints - textTopPoints - section.top * pointsPerPixel, 1));
        destination.appendItem(QPDFObjectHandle::newNull());
        result.push_back(destination);
    }
    return result;
}

/// Adds a bookmark per section, pointing at its heading, and opens the PDF with them shown.
static void addBookmarks(
    QPDF& document, const std::vector<Section>& found, const std::vector<QPDFObjectHandle>& destinations)
{
    QPDFObjectHandle outlines = document.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    std::vector<QPDFObjectHandle> items;
    for (std::size_t i = 0; i < found.size(); ++i) {
        QPDFObjectHandle item = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(found[i].title.toStdString()));
        item.replaceKey("/Parent", outlines);
        item.replaceKey("/Dest", destinations[i]);
        if (!items.empty()) {
            item.replaceKey("/Prev", items.back());
            items.back().replaceKey("/Next", item);
        }
        items.push_back(item);
    }
    if (items.empty())
        return;
    outlines.replaceKey("/First", items.front());
    outlines.replaceKey("/Last", items.back());
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
    document.getRoot().replaceKey("/Outlines", outlines);
    document.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

/// Turns the contents list's links, which the PDF writer left as web addresses, into links to the
/// sections' pages; throws when one names no section.
static void linkContents(QPDF& document, const std::vector<QPDFObjectHandle>& destinations)
{
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(document).getAllPages())
        for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations("/Link")) {
            QPDFObjectHandle link = annotation.getObjectHandle();
            QPDFObjectHandle action = link.getKey("/A");
            if (!action.isDictionary() || !action.getKey("/URI").isString())
                continue;
            const QString uri = QString::fromStdString(action.getKey("/URI").getUTF8Value());
            // The writer puts a "u:" before an address that has no scheme of its own.
            const qsizetype at = uri.indexOf(sectionLinkPrefix);
            if (at < 0)
                continue;
            bool number = false;
            const std::size_t index = uri.mid(at + sectionLinkPrefix.size()).toULongLong(&number);
            if (!number || index >= destinations.size())
                throw std::runtime_error("the contents link \"" + uri.toStdString() + "\" names no section");
            link.removeKey("/A");
            link.replaceKey("/Dest", destinations[index]);
        }
}

/// The PDF with a bookmark per section and its contents list linked to the sections.
static QByteArray withNavigation(const QByteArray& pdf, const std::vector<Section>& found,
    double pageHeightPoints, double textTopPoints, double pointsPerPixel)
{
    QPDF document;
    document.processMemoryFile("manual", pdf.constData(), static_cast<std::size_t>(pdf.size()));
    const std::vector<QPDFObjectHandle> targets
        = destinations(document, found, pageHeightPoints, textTopPoints, pointsPerPixel);
    addBookmarks(document, found, targets);
    linkContents(document, targets);
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(
        reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

namespace {

/// The exit status for arguments that ask for help or are wrong, or -1 to go on.
int checkArguments(int argc, char** argv)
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
    return -1;
}

QFont manualFont()
{
    QFont font;
    font.setFamilies({ "Carlito", "Calibri" });
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10.5);
    // Carlito's ligatures ("ti", "tt", "ft", "fi") reach the PDF as glyphs without their letters, so
    // that a reader's search and copied text miss every word that holds one: draw the letters alone.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

/// Lays the manual out with its contents list, again until the contents' page numbers hold; the
/// sections found. Throws when they do not settle.
std::vector<Section> layOutWithContents(QTextDocument& document, const QString& text, const QSizeF& page)
{
    auto layOut = [&](const QString& markdown) {
        document.setMarkdown(markdown);
        QTextFrameFormat frame = document.rootFrame()->frameFormat();
        frame.setMargin(0);
        frame.setBottomMargin(30);
        document.rootFrame()->setFrameFormat(frame);
        keepCommandsWhole(document);
        fitPictures(document, 600);
        return sections(document, page.height());
    };
    // The contents list moves what follows it: lay out again until its page numbers hold.
    std::vector<Section> found = layOut(text);
    for (int attempt = 0;; ++attempt) {
        std::vector<Section> again = layOut(withContents(text, found));
        auto pagesOf = [](const std::vector<Section>& list) {
            std::vector<std::pair<QString, int>> pages;
            for (const Section& section : list)
                if (section.title != "Contents")
                    pages.emplace_back(section.title, section.page);
            return pages;
        };
        const bool same = pagesOf(again) == pagesOf(found);
        found = again;
        if (same)
            break;
        if (attempt == 3)
            throw std::runtime_error("the pages of the contents do not settle");
    }
    return found;
}

/// Draws the lines of the paragraph that runs onto the page area from the page before, if any, and
/// returns where the rest of the page starts. The layout would draw the last line of that
/// paragraph on the page before again: hidden by the clip, but in the text a reader searches.
static double drawContinuedParagraph(QPainter& painter, const QTextDocument& document, const QRectF& area)
{
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextLayout* lines = it.currentBlock().isValid() ? it.currentBlock().layout() : nullptr;
        if (!lines || lines->lineCount() == 0)
            continue;
        // Where the lines are once the page breaks have moved them, in the document.
        const double origin = lines->position().y();
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        if (origin + lines->lineAt(0).y() >= area.top())
            break;
        if (origin + last.y() < area.top())
            continue;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const double top = origin + lines->lineAt(i).y();
            if (top >= area.top() && top < area.bottom())
                lines->lineAt(i).draw(&painter, lines->position());
        }
        return origin + last.y() + last.height() + 1;
    }
    return area.top();
}

/// Draws the laid-out pages into writer, each with its number in the bottom margin.
void paintPages(QPdfWriter& writer, QTextDocument& document, const QSizeF& page, const QFont& font)
{
    const int pages = document.pageCount();
    QPainter painter(&writer);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int number = 0; number < pages; ++number) {
        if (number > 0)
            writer.newPage();
        const QRectF area(0, number * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -area.top());
        // The painter's clip hides what lies outside the page, but the PDF keeps its text for search
        // and copy, so the layout is given a clip that leaves out every line off the page: it draws
        // a line that starts right on the page's lower edge, and the line above its clip.
        painter.setClipRect(area);
        painter.setPen(Qt::black);
        const double top = drawContinuedParagraph(painter, document, area);
        context.clip = QRectF(area.left(), top, area.width(), area.bottom() - top - 1);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(QFont(font, &writer));
        painter.drawText(
            QRectF(QPointF(0, 0), page), Qt::AlignRight | Qt::AlignBottom, QString::number(number + 1));
    }
}

/// Writes the PDF with the sections' bookmarks and links to output (named outputName in messages); the exit
/// status.
int writeWithNavigation(const QPdfWriter& writer, const QByteArray& pdf, const std::vector<Section>& found,
    const QString& output, const char* outputName)
{
    QByteArray bookmarked;
    try {
        const QPageLayout layout = writer.pageLayout();
        bookmarked = withNavigation(pdf, found, layout.fullRect(QPageLayout::Point).height(),
            layout.paintRect(QPageLayout::Point).top(), 72.0 / writer.resolution());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorrelby-manual-pdf: cannot add the bookmarks and links: %s\n", e.what());
        return 1;
    }

    // Written under another name and moved into place only when complete.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(bookmarked) != bookmarked.size() || !file.commit()) {
        std::fprintf(stderr, "sorrelby-manual-pdf: cannot write \"%s\": %s\n", outputName,
            qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int status = checkArguments(argc, argv); status >= 0)
        return status;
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
    const QFont font = manualFont();
    document.setDefaultFont(font);
    document.setDefaultStyleSheet("table { border-collapse: collapse; } th, td { padding: 3px; }");
    // Pictures are named relative to the manual's own folder.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(input).absolutePath() + "/"));

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setTitle("Sorrelby - User instruction");
    writer.setCreator("Sorrelby " + version);
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    // Laid out on the writer itself, in pages of its text area, so that the pages of the sections
    // are known before anything is drawn. The root frame's bottom margin, on every page, holds the
    // page number.
    const QSizeF page(writer.width(), writer.height());
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(page);
    std::vector<Section> found;
    try {
        found = layOutWithContents(document, text, page);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorrelby-manual-pdf: %s\n", e.what());
        return 1;
    }
    paintPages(writer, document, page, font);
    pdf.close();

    return writeWithNavigation(writer, pdf.data(), found, output, argv[3]);
}
