// The main window: the six steps of a run's inputs, the Tools menu, and the run's progress.
#pragma once

#include "app/main_window/app_folders.h"
#include "app/main_window/elastic_form.h"
#include "app/models/map_fields.h"
#include "app/models/run_checks.h"
#include "fieldlist/field_list_book.h"
#include "run/run_observer.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <variant>

class QAction;
class QLabel;
class QLineEdit;
class QMessageBox;

namespace Ui {
class TForm1;
}

namespace sorrelby {
class CsvFieldList;
class FieldSource;
class ProcessingRun;
class RunReport;
struct BoxFault;
struct RunRequest;
class ResultsWindow;
struct RunResults;
struct SessionValidation;
struct ValidationInputs;
struct ValidationReport;
}

class TForm2;
class TMapWindow;

/// The main window: the six steps of a run's inputs, the run's progress, and the Help menu. It is
/// the window of the runs it starts, which tell it of their progress.
class TForm1 : public QMainWindow, public sorrelby::RunObserver {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    const sorrelby::AppFolders& folders() const { return m_folders; }
    /// The About window on view, or null.
    TForm2* aboutWindow() const;
    /// True while a run started by "Process..." is going on.
    bool runActive() const;
    /// The window of the last run's results on view, or null.
    sorrelby::ResultsWindow* resultsWindow() const;
    /// Keeps a validation of this session, whose errors the fields' stories of runs over the same
    /// folders quote.
    void keepValidation(const sorrelby::ValidationReport& report, const sorrelby::ValidationInputs& inputs);
    /// The check list's items in their order, ticked or not.
    std::vector<std::string> checkListItems() const;

    // The run's inputs as the boxes hold them.
    std::string distanceText();
    std::string weatherFolderText();
    std::string rainfallFolderText();
    std::string outputFolderText();
    std::string latitudeText();
    std::string longitudeText();
    bool rainfallOption();
    bool modelOption();
    bool listMode();
    int itemCount();
    std::string itemText(int index);
    bool itemChecked(int index);

    // RunObserver
    void showTimeLeft(bool visible) override;
    void setTimeLeft(const std::string& text) override;
    void repaint() override;
    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;
    void showProgress(bool visible) override;
    void showAbort(bool visible) override;
    void enableProcess(bool enabled) override;
    void processEvents() override;
    void beep() override;
    void messageBox(const std::string& text, const std::string& details) override;
    /// The end message: its first line, the summary below it, the details, "Open output folder".
    void endMessage(const std::string& text, const sorrelby::RunSummary& summary) override;
    /// "n of N" in the progress bar and the field's name beside the time left.
    void showField(const std::string& fieldName, int number, int count) override;
    /// Into the results of the run, and the report when one is written.
    void fieldReported(const sorrelby::FieldOutcome& outcome) override;

public slots:
    void RadioButton1Click();
    void RadioButton2Click();
    void BitBtn4Click();
    void CheckListBox1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void CheckBox1Click();
    void BitBtn1Click();
    void BitBtn5Click();
    void usermanual1Click();
    void AboutSorrelby1Click();
    /// Tools, "Check station folders...".
    void CheckStationFolders1Click();
    /// Tools, "Validate station network...": the dialog starts from Steps 4a, 4b (when ticked) and 1.
    void ValidateStationNetwork1Click();
    /// Tools, "Import station records...".
    void ImportStationRecords1Click();
    /// Tools, "Map of fields and stations": the fields of the list (or the typed field) and the
    /// stations of Steps 4a and 4b, at the distance of Step 1.
    void MapOfFieldsAndStations1Click();
    /// Tools, "Results of the last run", and "Show results" in the end message.
    void ResultsOfTheLastRun1Click();
    /// Takes the folders an import wrote into as Steps 4a and 4b; an empty rainfall folder turns
    /// the rainfall stations off.
    void useImportedFolders(const QString& weather, const QString& rainfall);
    void ElasticForm1AfterResize();

    /// Loads the names of the field list at path (a workbook, or a CSV file named *.csv) into the
    /// check list. A failure beeps and says so; Edit2 then names the list still shown: the one
    /// before when it was kept, none when the list was emptied on the way.
    void openFieldListBook(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectControls();
    void FormCreate();
    void FormClose();
    void applyDesignLook();
    void applyTextColours();
    /// The folder box under a point of the window, or null.
    QLineEdit* folderBoxAt(const QPoint& position) const;
    void applySettingsFile();
    void createToolsMenu();
    void connectToolsMenu();
    void pickFolder(QLineEdit* target, const QString& title);
    void placeAtStart();
    void showError(const QString& text);
    /// Enables the controls of one mode, list (true) or single location, and greys the other's.
    void showMode(bool list);
    /// The checks made before a run reads or writes anything: empty when the run may start, else one
    /// message naming the box at fault by its step and caption, and why.
    QString checkBeforeRun();
    /// The boxes the checks before a run or the map read, and how their messages name them.
    sorrelby::PreRunBoxes preRunBoxes() const;
    sorrelby::PreRunCaptions preRunCaptions() const;
    /// The map's fields: the check list's items found in the list loaded, or the typed field.
    sorrelby::MapFields mapFields() const;
    /// The run's request from the boxes, with source set to the list's lookups for the run; or the
    /// box whose text is no number.
    std::variant<sorrelby::RunRequest, sorrelby::BoxFault> runRequest(
        std::unique_ptr<sorrelby::FieldSource>& source);
    /// After a run: its results kept for the map and the results window, and a close asked for
    /// during it done.
    void runEnded();
    void widenDetails(QMessageBox& box);
    std::string decimalMark() const;
    /// The folder the field list dialog opens in: that of the last list chosen, else documentsFolder.
    QString fieldListFolder() const;

    std::unique_ptr<Ui::TForm1> ui;
    /// Tools: the crop-model files each field gets besides its own.
    QAction* ExportDSSAT1 = nullptr;
    QAction* ExportAPSIM1 = nullptr;
    QAction* ExportCSV1 = nullptr;
    sorrelby::ElasticForm* ElasticForm1 = nullptr;
    sorrelby::fieldListBook m_fieldListBook;
    /// The CSV field list shown in place of the workbook's names, or null.
    std::shared_ptr<sorrelby::CsvFieldList> m_csvList;
    QString m_lastListFolder; ///< folder of the last file chosen in the field list dialog
    QAction* OpenFieldList1 = nullptr; ///< Tools, "Open field list...", Ctrl+O
    QAction* Quit1 = nullptr; ///< Tools, "Quit", Ctrl+Q
    QLabel* Label19 = nullptr; ///< during a run: the field in progress
    sorrelby::AppFolders m_folders;
    QPointer<TForm2> Form2;
    QAction* RunReport1 = nullptr; ///< Tools, "Write a run report": checked, each run writes one
    QAction* CheckStationFolders1 = nullptr;
    QAction* ValidateStationNetwork1 = nullptr; ///< Tools, "Validate station network..."
    QAction* ImportStationRecords1 = nullptr; ///< Tools, "Import station records..."
    QAction* MapOfFieldsAndStations1 = nullptr; ///< Tools, "Map of fields and stations"
    QPointer<TMapWindow> m_mapWindow; ///< the map on view, or null
    QAction* ResultsOfTheLastRun1 = nullptr; ///< Tools, "Results of the last run": live once a run has ended
    /// The fields of the run in progress as they end; the last run's once its end message is up.
    std::shared_ptr<sorrelby::RunResults> m_runResults;
    std::shared_ptr<const sorrelby::RunResults> m_lastResults;
    std::shared_ptr<const sorrelby::SessionValidation> m_lastValidation;
    QPointer<sorrelby::ResultsWindow> m_resultsWindow;
    sorrelby::ProcessingRun* m_run = nullptr;
    sorrelby::RunReport* m_runReport = nullptr; ///< of the run in progress, when it writes one
    bool m_closeRequested = false;
    bool m_shown = false;
    bool m_placedWithFrame = false;
};
