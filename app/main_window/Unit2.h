// The About window, shown modeless over the main window.
#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QTextEdit;

namespace Ui {
class TForm2;
}

/// The About window: the program's name, version, makers, contact and disclaimer. Shown modeless
/// over a main window that stays disabled until it closes, whichever way it closes.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    /// mainWindow is enabled again when this window closes; it is not the Qt parent, since a
    /// disabled parent would disable this window too.
    explicit TForm2(QWidget* mainWindow);
    ~TForm2() override;

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormClose();
    static void hideCaret(QTextEdit* memo);

    std::unique_ptr<Ui::TForm2> ui;
    QPointer<QWidget> m_mainWindow;
};
