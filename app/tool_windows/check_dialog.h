// Tools, "Check station folders...": the findings of every station file of the folders.
#pragma once

#include "engine/check/station_check.h"
#include "engine/files/output_policy.h"

#include "app/tool_windows/work_dialog.h"

#include <optional>
#include <string>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

/// Tools, "Check station folders...": what a run would make of every station file of the weather
/// and rainfall folders, as a table of findings that sorts by any column and saves as CSV.
class TCheckDialog : public sorrelby::WorkDialog {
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
    /// Shows only the findings of the kind and the station chosen above the table.
    void applyFilters();

private:
    void createControls(const QString& weatherFolder, const QString& rainfallFolder);
    void layOut();
    void connectControls();
    void fillTable();
    /// The kinds and stations of the findings, each once, after "All kinds" and "All stations".
    void fillFilters();

    QLineEdit* m_weather;
    QLineEdit* m_rainfall;
    QPushButton* m_checkButton;
    QPushButton* m_cancelButton;
    QPushButton* m_saveButton;
    QProgressBar* m_progress;
    QLabel* m_summary;
    QComboBox* m_kindFilter;
    QComboBox* m_stationFilter;
    QTableWidget* m_table;
    QDialogButtonBox* m_closeButtons;
    sorrelby::FolderCheck m_check;
    sorrelby::OutputInputs m_checked; ///< the folders m_check read, which its findings may not replace
};
