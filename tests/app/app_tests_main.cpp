// The window tests' program: every Qt Test class in turn, or one named, in a German locale.
#include "app/main_window/fonts.h"
#include "tests/app/field_list_test.h"
#include "tests/app/import_dialog_test.h"
#include "tests/app/results_window_test.h"
#include "tests/app/run_checks_test.h"
#include "tests/app/settings_file_test.h"
#include "tests/app/validate_dialog_test.h"
#include "tests/app/window_test.h"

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

    SettingsFileTest settingsFile;
    MainWindowTest mainWindow;
    SettingsWindowTest settingsWindow;
    AboutWindowTest aboutWindow;
    WindowRunTest windowRun;
    ValidateDialogTest validateDialog;
    ImportDialogTest importDialog;
    ResultsWindowTest resultsWindow;
    RunChecksTest runChecks;
    FieldListTest fieldList;
    QList<QObject*> tests = { &settingsFile, &mainWindow, &settingsWindow, &aboutWindow, &windowRun,
        &validateDialog, &importDialog, &resultsWindow, &runChecks, &fieldList };
    // "app_tests WindowRunTest listRun": one class, then Qt Test's own arguments for it.
    if (argc > 1) {
        for (QObject* test : tests)
            if (QString(argv[1]) == test->metaObject()->className()) {
                argv[1] = argv[0];
                return QTest::qExec(test, argc - 1, argv + 1) == 0 ? 0 : 1;
            }
    }
    int failed = 0;
    for (QObject* test : tests)
        failed += QTest::qExec(test, argc, argv);
    return failed == 0 ? 0 : 1;
}
