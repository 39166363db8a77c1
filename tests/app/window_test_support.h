// The window tests' shared helpers: controls found by name, a window in its own home, settings lines.
#pragma once

#include "app/main_window/Unit1.h"
#include "app/main_window/check_list_box.h"
#include "tests/app/app_test_support.h"

#include <QLineEdit>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using sorrelby::CheckListBox;

inline const QSize designClient(846, 572);

template <class T = QWidget> T* control(QWidget& form, const char* name)
{
    T* widget = form.findChild<T*>(name);
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

inline QLineEdit* edit(QWidget& form, const char* name) { return control<QLineEdit>(form, name); }
inline CheckListBox* list(QWidget& form) { return control<CheckListBox>(form, "CheckListBox1"); }

/// A window in its own temporary home, made after the home's settings are written.
struct Window {
    TempHome home;
    std::unique_ptr<TForm1> form;

    void open() { form = std::make_unique<TForm1>(); }
    void show()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    /// Closes the window as the user would; true when it closed.
    bool close() { return form->close(); }
    std::string path(const std::string& name) const { return home.dir().file(name); }
};

inline std::string sampleWorkbook() { return sampleFile("fields.xlsx"); }

inline QStringList itemTexts(CheckListBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->item(i)->text();
    return texts;
}

inline QStringList checkedTexts(CheckListBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        if (box->isChecked(i))
            texts << box->item(i)->text();
    return texts;
}

inline void tick(CheckListBox* box, const QString& name)
{
    const auto found = box->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    found.first()->setCheckState(Qt::Checked);
}

/// Settings.stg lines as the window writes them, with these changes.
inline std::string settings(std::map<int, std::string> changes)
{
    std::vector<std::string> lines = { "862", "630", "50", "", "", "0", "", "", "1" };
    for (const auto& [line, text] : changes)
        lines[line - 1] = text;
    return crlf(lines);
}

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

inline int scaled(int value, double scale) { return int(std::lround(value * scale)); }

/// A window set for a list run over two sample stations near Toledo and Detroit.
struct RunWindow : Window {
    std::string weather, out;

    void prepare()
    {
        weather = home.dir().makeFolder("weather");
        out = home.dir().makeFolder("out");
        for (const char* station : { "TOLEDO.TXT", "DETROIT.TXT" })
            std::filesystem::copy_file(sampleFile(std::string("weather/") + station), weather + station);
        open();
        show();
        edit(*form, "Edit4")->setText(QString::fromStdString(weather));
        edit(*form, "Edit6")->setText(QString::fromStdString(out));
        form->openFieldListBook(QString::fromStdString(sampleWorkbook()));
    }
    std::vector<std::string> outputs() const { return home.dir().list("out"); }
};
