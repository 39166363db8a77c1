// Draws app/resources/logo.png, the About window's 125 x 52 logo:
//   QT_QPA_PLATFORM=offscreen ./sorrelby-draw-logo app/resources/logo.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstring>

namespace {

/// The exit status for arguments that ask for help or are wrong, or -1 to go on.
int checkArguments(int argc, char** argv)
{
    // The arguments are looked at before Qt takes its own options out of them.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf(
                "usage: sorrelby-draw-logo OUTPUT.png\nDraws the About window's logo into OUTPUT.png.\n");
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr,
                "sorrelby-draw-logo: unknown option %s\nusage: sorrelby-draw-logo OUTPUT.png\n", argv[i]);
            return 2;
        }
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: sorrelby-draw-logo OUTPUT.png\n");
        return 2;
    }
    return -1;
}

void drawLogo(QPainter& p)
{
    const QColor sorrel(150, 62, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 246, 236));
    p.drawRoundedRect(QRectF(0.5, 0.5, 124, 51), 7, 7);

    // A sun over three furrows of a field, and a rain drop.
    p.setBrush(QColor(240, 170, 30));
    p.drawEllipse(QPointF(17, 17), 8, 8);
    p.setBrush(QColor(40, 110, 200));
    QPainterPath drop;
    drop.moveTo(33, 9);
    drop.cubicTo(36, 15, 39, 18, 39, 21);
    drop.arcTo(QRectF(27, 15, 12, 12), 0, -180);
    drop.cubicTo(27, 18, 30, 15, 33, 9);
    p.drawPath(drop);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(70 + 25 * i, 140 - 10 * i, 40), 3, Qt::SolidLine, Qt::RoundCap));
        QPainterPath furrow;
        furrow.moveTo(5, 33 + 6 * i);
        furrow.quadTo(22, 28 + 6 * i, 42, 33 + 6 * i);
        p.drawPath(furrow);
    }

    p.setPen(sorrel);
    QFont name;
    name.setFamilies({ "Carlito", "Calibri" });
    name.setPixelSize(21);
    name.setBold(true);
    p.setFont(name);
    p.drawText(QRectF(47, 6, 76, 26), Qt::AlignLeft | Qt::AlignVCenter, "Sorrelby");
    QFont note = name;
    note.setPixelSize(10);
    note.setBold(false);
    p.setFont(note);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRectF(48, 30, 76, 14), Qt::AlignLeft | Qt::AlignVCenter, "weather for fields");
}

} // namespace

int main(int argc, char** argv)
{
    if (const int status = checkArguments(argc, argv); status >= 0)
        return status;
    QGuiApplication app(argc, argv);
    QImage image(125, 52, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawLogo(p);
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
