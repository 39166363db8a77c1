#include "app/Unit1.h"
#include "app/fonts.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before the window system is reached, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("sorrelby (Sorrelby) %s\n", SORRELBY_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: sorrelby [--help | --version] [Qt options such as -platform offscreen]\n\n"
                        "Opens the Sorrelby window, which makes daily weather files for fields\n"
                        "from the nearest weather stations. Help > User instruction opens the\n"
                        "manual; sorrelby-cli runs the same job from a terminal.\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorrelby");
    QApplication::setApplicationVersion(SORRELBY_VERSION);
    // The window takes no arguments of its own (Qt's, such as -platform, are gone by now).
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        std::fprintf(stderr, "sorrelby: %s %s\nTry 'sorrelby --help'.\n",
            argument.startsWith('-') ? "unknown option" : "unexpected argument", qPrintable(argument));
        return 2;
    }
    // The desktop entry's name: the window manager matches the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName("sorrelby");
    sorrelby::loadTahoma();
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
