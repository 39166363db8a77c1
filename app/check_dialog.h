#pragma once

#include "engine/station_check.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

/// Tools, "Check station folders...": what a run would make of every station file of the weather
/// and rainfall folders, as a table of findings that sorts by any column and saves as CSV.
class TCheckDialog : public QDialog {
    Q_OBJECT
public:
    /// The folders start as the main window holds them; an empty rainfall folder is not checked.
    TCheckDialog(const QString& weatherFolder, const QString& rainfallFolder, QWidget* parent = nullptr);

    const sorrelby::FolderCheck& result() const { return m_check; }

public slots:
    /// Checks the folders now and fills the table; a folder that cannot be listed is said in the summary.
    void CheckButtonClick();
    /// Asks for a file name and saves the findings there.
    void SaveButtonClick();
    /// Saves the findings as CSV at path; false (after saying why) when it cannot be written.
    bool saveAs(const QString& path);

private:
    void fillTable();

    QLineEdit* m_weather;
    QLineEdit* m_rainfall;
    QPushButton* m_checkButton;
    QPushButton* m_saveButton;
    QProgressBar* m_progress;
    QLabel* m_summary;
    QTableWidget* m_table;
    sorrelby::FolderCheck m_check;
};
