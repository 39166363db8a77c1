// The window's fonts: the Tahoma-compatible face and Calibri's stand-in, by pixel size.
#include "app/main_window/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace sorrelby {

void loadTahoma()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const QStringList files = {
        "/usr/share/wine/fonts/tahoma.ttf",
        "/usr/share/wine/fonts/tahomabd.ttf",
    };
    for (const QString& file : files)
        QFontDatabase::addApplicationFont(file); // -1 when missing: the fallback below takes over
}

QFont tahomaFont(int pixelSize)
{
    QFont font;
    font.setFamilies({ "Tahoma", "DejaVu Sans" });
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QFont calibriFont(int pixelSize, bool bold, bool italic)
{
    QFont font;
    font.setFamilies({ "Calibri", "Carlito" });
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace sorrelby
