// The survey window: the range, Start and Stop, the progress, the five
// pictures and the table of rows. The survey runs on a worker thread; the
// window polls its progress and its sink on a timer and never waits for it,
// except to join it once it has been asked to stop at close.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "Charts.h"
#include "RowTableModel.h"
#include "SurveyRunner.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace quillomar::surveywin {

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
    void SetFolderChooser(TFolderChooser aChooser) { fChooseFolder = std::move(aChooser); }

    // Presets the range controls, and the options every survey started
    // here takes (threads, rows, checkpoint).
    void SetRange(const TRangeSpec& aRange);
    void SetPatternRows(int aRows);

    // From Start until the window has taken in the end of the survey.
    bool SurveyRunning() const noexcept { return fAwaitingEnd; }
    // The worker thread is still inside the survey.
    bool WorkerRunning() const noexcept { return fRunner.Running(); }
    const TSurveyProgress& Progress() const noexcept { return fRunner.Progress(); }
    const TSurveyCharts& Charts() const noexcept { return *fCharts; }
    TRowTableModel& RowModel() const noexcept { return *fModel; }
    std::shared_ptr<const TSurveySink> Sink() const noexcept { return fSink; }
    const survey::TSummary& LastSummary() const noexcept { return fSummary; }

    void btnStartClick();
    void btnStopClick();

Q_SIGNALS:
    // A survey ended (finished, stopped or failed) and the window shows all it gave.
    void surveyEnded();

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
    void UpdatePage();
    void ExportChart(size_t aChart, bool aSvg);
    void ExportRows();
    void JumpToPrime();
    void ShowStatus(const QString& aText, bool aError);

    TRangeSpec fOptions;
    TSaveFileChooser fChooseSaveFile;
    TFolderChooser fChooseFolder;

    QRadioButton *fRbCount{}, *fRbBelow{}, *fRbFolder{};
    QLineEdit *fEdtCount{}, *fEdtBelow{}, *fEdtFolder{}, *fEdtJump{};
    QPushButton *fBtnFolder{}, *fBtnStart{}, *fBtnStop{};
    QSpinBox* fSpnPattern{};
    QProgressBar* fBarProgress{};
    QLabel *fLblProgress{}, *fLblStatus{}, *fLblPage{};
    QTabWidget* fTabs{};
    QTableView* fTblRows{};
    TRowTableModel* fModel{};
    std::unique_ptr<TSurveyCharts> fCharts;
    QTimer fTimer;
    QElapsedTimer fClock;
    int fTicks = 0;
    bool fAwaitingEnd = false;
    std::shared_ptr<TSurveySink> fSink;
    survey::TSummary fSummary;
    TSurveyRunner fRunner;  // last: stopped and joined first
};

}  // namespace quillomar::surveywin
