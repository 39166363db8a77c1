// Tools, "Import station records...": station files from a public archive's daily records.
#pragma once

#include "run/import_run.h"

#include "app/tool_windows/work_dialog.h"

class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

/// Tools, "Import station records...": station files from a public archive's daily records, by
/// the same import as `sorrelby-cli import`, with its report as a table.
class TImportDialog : public sorrelby::WorkDialog {
    Q_OBJECT
public:
    /// The fields of fieldList within distance miles are the default selection; the folders start
    /// as the main window holds them.
    TImportDialog(const QString& fieldList, const QString& distance, const QString& weatherFolder,
        const QString& rainfallFolder, QWidget* parent = nullptr);

    const sorrelby::ImportOutcome& result() const { return m_outcome; }

signals:
    /// The user takes the folders just imported into for the run's station folders; rainfall is
    /// empty when no rainfall folder was given.
    void useFolders(const QString& weather, const QString& rainfall);

public slots:
    /// Imports now and fills the table; what is wrong with the choices is said in the summary.
    void ImportButtonClick();
    void UseFoldersButtonClick();

private:
    /// The import the choices describe; throws SorrelbyError naming the choice at fault.
    sorrelby::ImportJob job() const;
    void fillTable();
    void sourceKindChanged();
    void createSourceBoxes();
    void createSelectionBoxes(const QString& fieldList, const QString& distance);
    void createFoldersAndResults(const QString& weatherFolder, const QString& rainfallFolder);
    void layOut();
    void connectControls();

    QString m_fieldList;
    QComboBox* m_kind;
    QLineEdit* m_sources;
    QLineEdit* m_stations;
    QPushButton* m_stationsButton;
    QPushButton* m_filesButton;
    QPushButton* m_folderButton;
    QDialogButtonBox* m_closeButtons;
    QRadioButton* m_nearFields;
    QRadioButton* m_point;
    QRadioButton* m_box;
    QLineEdit* m_latitude;
    QLineEdit* m_longitude;
    QLineEdit* m_distance;
    QLineEdit* m_boxEdges;
    QLineEdit* m_weather;
    QLineEdit* m_rainfall;
    QPushButton* m_importButton;
    QPushButton* m_cancelButton;
    QPushButton* m_useFoldersButton;
    QProgressBar* m_progress;
    QLabel* m_summary;
    QTableWidget* m_table;
    sorrelby::ImportOutcome m_outcome;
};
