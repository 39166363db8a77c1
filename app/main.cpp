#include "Unit1.h"
#include "fonts.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorrelby");
    QApplication::setApplicationVersion(SORRELBY_VERSION);

    // The window takes no arguments of its own (Qt's, such as -platform, are gone by now).
    QCommandLineParser parser;
    parser.setApplicationDescription("Makes daily weather files for fields from nearby weather stations' files.");
    QCommandLineOption help({ "h", "help" }, "Shows this text.");
    QCommandLineOption version({ "v", "version" }, "Shows the version.");
    parser.addOption(help);
    parser.addOption(version);
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "-h" || argument == "--help" || argument == "-v" || argument == "--version")
            continue;
        std::fprintf(stderr, "sorrelby: %s %s\nTry 'sorrelby --help'.\n",
            argument.startsWith('-') ? "unknown option" : "unexpected argument", qPrintable(argument));
        return 2;
    }
    parser.process(arguments);
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("Sorrelby %s\n", SORRELBY_VERSION);
        return 0;
    }

    sorrelby::loadTahoma();
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
