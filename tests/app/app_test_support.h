// The window tests' support: a temporary home, answers to modal windows, recorded links.
#pragma once

#include "tests/support/temp_dir.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <string>

class QWidget;

/// A fresh home for one test: HOME and the XDG folders point into a temporary folder, which is also
/// the working directory; everything is put back at the end.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const TempDir& dir() const { return m_dir; }
    std::string settingsFolder() const { return m_dir.folder() + ".local/share/Sorrelby/"; }
    std::string settingsFile() const { return settingsFolder() + "Settings.stg"; }
    std::string documentsFolder() const { return m_dir.folder() + "Documents"; }
    /// Writes "Settings.stg" with exactly these bytes.
    void writeSettings(const std::string& bytes) const;
    std::string readSettings() const;

private:
    TempDir m_dir;
    QByteArray m_saved[4];
    QString m_savedCurrent;
};

/// Answers the modal windows the code under test opens (message boxes, dialogs), one action per
/// window in order, and records what the message boxes said.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    /// An action gets the modal window; it must not block (defer anything that opens another).
    using Action = std::function<void(QWidget*)>;

    ModalAnswerer();
    /// Queues an action for the next modal window.
    void then(Action action);
    /// Queues "press this button of a message box" (OK when none is named).
    void pressInMessageBox(int standardButton = 0x00000400 /* QMessageBox::Ok */);

    QStringList texts; ///< text of each message box answered
    QStringList details; ///< its detailed text
    QStringList informative; ///< its informative text, the lines below the first
    QList<int> icons; ///< its icon (QMessageBox::Icon)
    int pending() const { return int(m_actions.size()); }

private:
    void poll();

    QTimer m_timer;
    std::deque<Action> m_actions;
    QPointer<QWidget> m_last;
};

/// Takes the "file" URLs that QDesktopServices would hand to the desktop, for the time of a test.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    QStringList paths; ///< local paths asked to be opened, in order

public slots:
    void openUrl(const QUrl& url);
};

/// A file of samples/.
std::string sampleFile(const std::string& name);
