// A folder picker that creates a folder typed but not there yet, when asked.
#include "app/tool_windows/folder_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace sorrelby {

FolderDialog::FolderDialog(QWidget* parent, const QString& title, const QString& startFolder)
    : QFileDialog(parent, title, startFolder)
{
    // Qt's own dialog: it is the one whose typed names reach accept() below.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
}

QString FolderDialog::folder() const
{
    const QStringList chosen = selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
}

void FolderDialog::accept()
{
    const QString path = folder();
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        const auto answer = QMessageBox::question(this, windowTitle(),
            QString("The folder \"%1\" does not exist.\nDo you want to create it?")
                .arg(QDir::toNativeSeparators(path)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
        if (!QDir().mkpath(path)) {
            QMessageBox::warning(this, windowTitle(),
                QString("The folder \"%1\" cannot be created.").arg(QDir::toNativeSeparators(path)));
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace sorrelby
