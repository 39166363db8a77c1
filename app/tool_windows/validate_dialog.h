// Tools, "Validate station network...": the leave-one-out validation of the station folders.
#pragma once

#include "run/validation.h"

#include "app/tool_windows/work_dialog.h"
#include <QImage>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace sorrelby {

/// A plot drawn as large as its tab allows, whole: it shrinks with the dialog rather than scroll.
class PlotView : public QWidget {
public:
    void setImage(QImage image)
    {
        m_image = std::move(image);
        update();
    }
    const QImage& image() const { return m_image; }
    /// Where the plot is drawn: the widget's inside, less what keeps the plot's proportions.
    QRect drawnRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

/// Tools -> "Validate station network...": leaves each station of the weather folder (and each
/// rain gauge) out in turn, shows the summary table and the plots, and saves the report. The
/// validation runs on the window's thread like a processing run, with a progress bar and Cancel.
class ValidateDialog : public WorkDialog {
    Q_OBJECT
public:
    /// Starts with the folders and the distance given (an empty rainfall folder: no gauges).
    ValidateDialog(QWidget* parent, const QString& weatherFolder, const QString& rainfallFolder,
        const QString& distance);

    const ValidationReport& report() const { return m_report; }
    /// The folders and distance of the last validation that ended with a report.
    const ValidationInputs& inputs() const { return m_inputs; }

    QLineEdit* weatherEdit() const { return m_weather; }
    QLineEdit* rainfallEdit() const { return m_rainfall; }
    QLineEdit* distanceEdit() const { return m_distance; }
    QPushButton* validateButton() const { return m_validateButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* saveButton() const { return m_saveButton; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* statusLabel() const { return m_status; }
    QTableWidget* summaryTable() const { return m_table; }
    /// A row per station and column, and one with the reason for a station not validated.
    QTableWidget* stationTable() const { return m_stationTable; }
    QTabWidget* tabs() const { return m_tabs; }

signals:
    /// A validation ran to its end (not cancelled); report() and inputs() hold it.
    void validated();

public slots:
    /// Runs the validation with the inputs in the boxes; returns when it has ended or was cancelled.
    void validate();
    /// Asks for a folder, then saves the report there.
    void saveReportClick();
    /// Writes the two CSV files and the two plots into folder; false (after saying why) on failure.
    bool saveReport(const QString& folder);

private:
    QFormLayout* createInputForm(
        const QString& weatherFolder, const QString& rainfallFolder, const QString& distance);
    QHBoxLayout* createProgressRow();
    void createTabs();
    void showReport();
    void fillSummaryTable();
    void fillStationTable();
    void setRunning(bool running);
    QString folderText(const QLineEdit* edit) const;

    QLineEdit* m_weather;
    QLineEdit* m_rainfall;
    QLineEdit* m_distance;
    QPushButton* m_validateButton;
    QPushButton* m_cancelButton;
    QPushButton* m_saveButton;
    QPushButton* m_closeButton;
    QProgressBar* m_progress;
    QLabel* m_status;
    QTabWidget* m_tabs;
    QTableWidget* m_table;
    QTableWidget* m_stationTable;
    PlotView* m_scatter;
    PlotView* m_maeDistance;
    ValidationReport m_report;
    ValidationInputs m_inputs;
    bool m_haveReport = false;
};

} // namespace sorrelby
