// The window program: --help and --version without a display, then the main window.
#include "app/main_window/Unit1.h"
#include "app/main_window/fonts.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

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
            std::printf("Usage: sorrelby [FILE] [Qt options such as -platform offscreen]\n"
                        "  or:  sorrelby --help | --version\n\n"
                        "Opens the Sorrelby window, which makes daily weather files for fields\n"
                        "from the nearest weather stations. FILE, a field list (.xlsx, .xls or\n"
                        ".csv), is loaded into the window as \"Select field list file\" would.\n"
                        "Help > User instruction opens the manual; sorrelby-cli runs the same\n"
                        "job from a terminal.\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorrelby");
    QApplication::setApplicationVersion(SORRELBY_VERSION);
    // One field list may follow (a file manager's "Open with" gives it); Qt's own options, such as
    // -platform, are gone by now.
    const QStringList arguments = QApplication::arguments();
    QString fieldList;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith('-') && fieldList.isEmpty()) {
            fieldList = QFileInfo(argument).absoluteFilePath();
            continue;
        }
        std::fprintf(stderr, "sorrelby: %s %s\nTry 'sorrelby --help'.\n",
            argument.startsWith('-') ? "unknown option" : "unexpected argument", qPrintable(argument));
        return 2;
    }
    // The desktop entry's name: the window manager matches the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName("sorrelby");
    sorrelby::loadTahoma();
    TForm1 Form1;
    Form1.show();
    // After the saved settings, which may name another list; once the window is up, so that a
    // refusal shows over it.
    if (!fieldList.isEmpty())
        QTimer::singleShot(0, &Form1, [&Form1, fieldList] { Form1.openFieldListBook(fieldList); });
    return app.exec();
}
