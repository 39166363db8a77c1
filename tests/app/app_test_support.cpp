// The window tests' support: a temporary home, answers to modal windows, recorded links.
#include "tests/app/app_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Gives window tests a throwaway home, scripted answers to modal windows and a record of the file
// links opened. TempHome swaps these variables and the working directory when made and puts them
// back when destroyed, so it has to outlive the code that reads them. ModalAnswerer polls on a
// timer, which also fires inside a modal window's own event loop, and hands each new window to the
// oldest queued action.
const char* const variables[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" };
}

TempHome::TempHome()
{
    for (int i = 0; i < 4; ++i)
        m_saved[i] = qgetenv(variables[i]);
    const QString home = QString::fromStdString(m_dir.path().string());
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
    m_dir.makeFolder("Documents");
    m_savedCurrent = QDir::currentPath();
    QDir::setCurrent(home);
}

TempHome::~TempHome()
{
    // Done before m_dir is destroyed, so that the process no longer stands in the temporary
    // folder.
    QDir::setCurrent(m_savedCurrent);
    for (int i = 0; i < 4; ++i) {
        // A null array means the variable was not set, an empty one that it was set to nothing;
        // each is restored as it was.
        if (m_saved[i].isNull())
            qunsetenv(variables[i]);
        else
            qputenv(variables[i], m_saved[i]);
    }
}

void TempHome::writeSettings(const std::string& bytes) const
{
    m_dir.write(".local/share/Sorrelby/Settings.stg", bytes);
}

std::string TempHome::readSettings() const { return m_dir.read(".local/share/Sorrelby/Settings.stg"); }

ModalAnswerer::ModalAnswerer()
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(5);
}

void ModalAnswerer::then(Action action) { m_actions.push_back(std::move(action)); }

void ModalAnswerer::pressInMessageBox(int standardButton)
{
    then([this, standardButton](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box) {
            qWarning("expected a message box, got %s", window->metaObject()->className());
            window->close();
            return;
        }
        texts << box->text();
        details << box->detailedText();
        informative << box->informativeText();
        icons << box->icon();
        QAbstractButton* button = box->button(QMessageBox::StandardButton(standardButton));
        if (!button)
            button = box->defaultButton();
        // Clicked from the event loop, so that the action returns to poll() first and whatever the
        // click opens does not run inside it.
        QTimer::singleShot(0, button, &QAbstractButton::click);
    });
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // m_last keeps a window still on view from using up a second action. With no action queued it
    // is not noted, so one queued later still answers it.
    if (!modal || modal == m_last || !modal->isVisible() || m_actions.empty())
        return;
    m_last = modal;
    Action action = std::move(m_actions.front());
    m_actions.pop_front();
    action(modal);
}

UrlRecorder::UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "openUrl"); }

UrlRecorder::~UrlRecorder() { QDesktopServices::unsetUrlHandler("file"); }

void UrlRecorder::openUrl(const QUrl& url) { paths << url.toLocalFile(); }

std::string sampleFile(const std::string& name) { return std::string(SORRELBY_SAMPLES) + "/" + name; }
