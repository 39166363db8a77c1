#include "fonts.h"
#include "settings_file_test.h"
#include "window_test.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A user's decimal comma, in the C library and in the regional settings: the files keep "."
    // and the typed coordinates follow the region.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    sorrelby::loadTahoma();

    int failed = 0;
    SettingsFileTest settingsFile;
    MainWindowTest mainWindow;
    SettingsWindowTest settingsWindow;
    AboutWindowTest aboutWindow;
    WindowRunTest windowRun;
    for (QObject* test : std::initializer_list<QObject*> {
             &settingsFile, &mainWindow, &settingsWindow, &aboutWindow, &windowRun })
        failed += QTest::qExec(test, argc, argv);
    return failed == 0 ? 0 : 1;
}
