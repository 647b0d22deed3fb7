// The survey window: the range, Start and Stop, the progress, the six
// pictures and the table of rows. The survey runs on a worker thread; the
// window polls its progress and its sink on a timer and never waits for it,
// except to join it once it has been asked to stop at close.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "Charts.h"
#include "CsvExport.h"
#include "RowDetailDialog.h"
#include "RowTableModel.h"
#include "SurveyRunner.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace quillomar::surveywin {

class TElidedLabel;
class TSplitTable;

class TFormSurvey : public QWidget {
    Q_OBJECT

public:
    // aSurvey: the library's survey in the program.
    explicit TFormSurvey(TSurveyFunction aSurvey, QWidget* aParent = nullptr);
    ~TFormSurvey() override;

    // Where the window asks for a file to write and a folder to read; the
    // defaults are Qt's own dialogs.
    using TSaveFileChooser = std::function<QString(const QString& aCaption, const QString& aSuggested,
                                                   const QString& aFilter)>;
    using TFolderChooser = std::function<QString(const QString& aCaption)>;
    void SetSaveFileChooser(TSaveFileChooser aChooser) { fChooseSaveFile = std::move(aChooser); }

    // Presets the range controls, and the options every survey started
    // here takes (threads, rows, checkpoint).
    void SetRange(const TRangeSpec& aRange);
    void SetPatternRows(int aRows);
    void SetXAxis(TXAxis aAxis);
    void SetExportSize(QSize aSize);
    // How long a message (an export's) stands in the status line before the
    // survey's summary comes back.
    void SetMessageDuration(int aMilliseconds) { fMessageTimer.setInterval(aMilliseconds); }

    // From Start until the window has taken in the end of the survey.
    bool SurveyRunning() const noexcept { return fAwaitingEnd; }
    // The worker thread is still inside the survey.
    bool WorkerRunning() const noexcept { return fRunner.Running(); }
    const TSurveyProgress& Progress() const noexcept { return fRunner.Progress(); }
    const TSurveyCharts& Charts() const noexcept { return *fCharts; }
    TRowTableModel& RowModel() const noexcept { return *fModel; }
    std::shared_ptr<const TSurveySink> Sink() const noexcept { return fSink; }
    const survey::TSummary& LastSummary() const noexcept { return fSummary; }
    // The status line's text: a message, or the survey's summary.
    QString StatusText() const;
    // The row detail opened last (until it is closed).
    TRowDetailDialog* Detail() const { return fDetail; }

    void btnStartClick();
    void btnStopClick();
    // Opens the detail of row aRow of the page shown.
    void OpenDetail(int aRow);

Q_SIGNALS:
    // A survey ended (finished, stopped or failed) and the window shows all it gave.
    void surveyEnded();
    // An export of every row ended (written, cancelled or failed).
    void csvExportEnded();

protected:
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void BuildControls();
    QWidget* BuildChartTab(size_t aChart);
    QWidget* BuildRowsTab();
    TRangeSpec RangeFromControls() const;
    void SetRunning(bool aRunning);
    void OnTick();
    void OnSurveyEnded(const TSurveyOutcome& aOutcome);
    // Takes in the sink's rows: every chart, or during a survey only the
    // chart shown (drawing all of them would stall the window).
    void RefreshPictures(bool aAllCharts);
    void ShowSplitTable();
    void UpdatePage();
    bool ExportSize(QSize& aSize);
    void ExportChart(size_t aChart, bool aSvg);
    void ExportPageRows();
    void ExportAllRows();
    void OnCsvExportEnded(const TCsvOutcome& aOutcome, const QString& aPath);
    void JumpToPrime();
    // The survey's summary (or its error), which stays.
    void ShowStatus(const QString& aText, bool aError);
    // A message that stands until the message time is over.
    void ShowMessage(const QString& aText, bool aError);
    void ShowInStatusLine(const QString& aText, bool aError);

    TRangeSpec fOptions;
    TSaveFileChooser fChooseSaveFile;
    TFolderChooser fChooseFolder;

    QRadioButton *fRbCount{}, *fRbBelow{}, *fRbFolder{};
    QLineEdit *fEdtCount{}, *fEdtBelow{}, *fEdtFolder{}, *fEdtJump{}, *fEdtExportSize{};
    QPushButton *fBtnFolder{}, *fBtnStart{}, *fBtnStop{}, *fBtnCsv{};
    QComboBox* fCmbXAxis{};
    QSpinBox* fSpnPattern{};
    QProgressBar* fBarProgress{};
    QLabel *fLblProgress{}, *fLblPage{};
    TElidedLabel* fLblStatus{};
    QTabWidget* fTabs{};
    QTableView* fTblRows{};
    TSplitTable* fSplitTable{};
    TRowTableModel* fModel{};
    QAction *fActCsvAll{}, *fActCsvPage{};
    std::unique_ptr<TSurveyCharts> fCharts;
    QTimer fTimer;
    QTimer fMessageTimer;
    int fTicks = 0;
    bool fAwaitingEnd = false;
    QString fStatus;
    bool fStatusError = false;
    QString fRangeCaption;
    std::shared_ptr<TSurveySink> fSink;
    survey::TSummary fSummary;
    QPointer<TRowDetailDialog> fDetail;
    QPointer<QProgressDialog> fCsvProgress;
    QTimer fCsvTimer;
    std::unique_ptr<TCsvExport> fCsvExport;
    TSurveyRunner fRunner;  // last: stopped and joined first
};

}  // namespace quillomar::surveywin
