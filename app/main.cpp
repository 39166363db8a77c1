#include "Unit1.h"
#include "fonts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorrelby");
    QApplication::setApplicationVersion(SORRELBY_VERSION);
    sorrelby::loadTahoma();
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
