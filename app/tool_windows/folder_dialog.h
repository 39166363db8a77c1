// A folder picker that also takes a folder not made yet.
#pragma once

#include <QFileDialog>

namespace sorrelby {

/// A folder picker that also takes the name of a folder that does not exist yet: it asks whether
/// to create it and, when the user agrees, creates it with every missing parent folder.
class FolderDialog : public QFileDialog {
    Q_OBJECT
public:
    FolderDialog(QWidget* parent, const QString& title, const QString& startFolder);

    /// The chosen folder, without a trailing separator.
    QString folder() const;

public slots:
    void accept() override;
};

} // namespace sorrelby
