#include "frmSurvey.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "Captions.h"
#include "Export.h"
#include "Errors.h"
#include "Files.h"

namespace quillomar::surveywin {

namespace {

constexpr int kTickMs = 100;
constexpr int kTicksPerPictureRefresh = 5;

const QString kChartTabs[] = {Captions::TabDifferences(), Captions::TabEquals(), Captions::TabSiblings(),
                              Captions::TabOptimum(), Captions::TabPattern()};

QString Duration(double aSeconds) {
    if (!std::isfinite(aSeconds) || aSeconds < 0) return QStringLiteral("?");
    const auto lTotal = static_cast<qint64>(aSeconds + 0.5);
    if (lTotal < 60) return QStringLiteral("%1 s").arg(lTotal);
    if (lTotal < 3600) return QStringLiteral("%1 min %2 s").arg(lTotal / 60).arg(lTotal % 60);
    return QStringLiteral("%1 h %2 min").arg(lTotal / 3600).arg(lTotal % 3600 / 60);
}

QPushButton* NewButton(const QString& aCaption, const QString& aName, QWidget* aParent) {
    auto* lButton = new QPushButton(aCaption, aParent);
    lButton->setObjectName(aName);
    return lButton;
}

}  // namespace

TFormSurvey::TFormSurvey(TSurveyFunction aSurvey, QWidget* aParent)
    : QWidget(aParent), fRunner(std::move(aSurvey)) {
    setObjectName(QStringLiteral("frmSurvey"));
    setWindowTitle(Captions::WindowTitle());
    fChooseSaveFile = [this](const QString& aCaption, const QString& aSuggested, const QString& aFilter) {
        return QFileDialog::getSaveFileName(this, aCaption, aSuggested, aFilter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    fChooseFolder = [this](const QString& aCaption) {
        return QFileDialog::getExistingDirectory(this, aCaption, QString(),
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    };
    BuildControls();
    // What a label shows may come from a user's file (a list's name, a bad
    // piece of it): plain text, never markup.
    for (QLabel* lLabel : findChildren<QLabel*>()) lLabel->setTextFormat(Qt::PlainText);
    // A row that cannot be read (its file cut short from outside, a disk
    // error) is shown empty and the error in the status line, once.
    fModel->SetErrorHandler([this](const QString& aError) {
        QMetaObject::invokeMethod(this, [this, aError] { ShowStatus(Captions::Error(aError), true); },
                                  Qt::QueuedConnection);
    });
    fTimer.setInterval(kTickMs);
    connect(&fTimer, &QTimer::timeout, this, [this] { OnTick(); });
    // Ctrl+Q closes the window, a survey in progress included.
    auto* lQuit = new QShortcut(QKeySequence::Quit, this);
    connect(lQuit, &QShortcut::activated, this, &QWidget::close);
    resize(1100, 760);
}

TFormSurvey::~TFormSurvey() {
    fRunner.RequestStop();
    fRunner.Join();
}

void TFormSurvey::BuildControls() {
    auto* lRange = new QGridLayout();
    fRbCount = new QRadioButton(Captions::Count(), this);
    fRbCount->setObjectName(QStringLiteral("rbCount"));
    fRbCount->setChecked(true);
    fEdtCount = new QLineEdit(QStringLiteral("100000"), this);
    fEdtCount->setObjectName(QStringLiteral("edtCount"));
    fRbBelow = new QRadioButton(Captions::Below(), this);
    fRbBelow->setObjectName(QStringLiteral("rbBelow"));
    fEdtBelow = new QLineEdit(QStringLiteral("1000000"), this);
    fEdtBelow->setObjectName(QStringLiteral("edtBelow"));
    fRbFolder = new QRadioButton(Captions::Folder(), this);
    fRbFolder->setObjectName(QStringLiteral("rbFolder"));
    fEdtFolder = new QLineEdit(this);
    fEdtFolder->setObjectName(QStringLiteral("edtFolder"));
    fBtnFolder = NewButton(Captions::ChooseFolder(), QStringLiteral("btnFolder"), this);
    auto* lGroup = new QButtonGroup(this);
    for (QRadioButton* lButton : {fRbCount, fRbBelow, fRbFolder}) lGroup->addButton(lButton);
    lRange->addWidget(fRbCount, 0, 0);
    lRange->addWidget(fEdtCount, 0, 1);
    lRange->addWidget(new QLabel(Captions::CountUnit(), this), 0, 2);
    lRange->addWidget(fRbBelow, 1, 0);
    lRange->addWidget(fEdtBelow, 1, 1);
    lRange->addWidget(fRbFolder, 2, 0);
    lRange->addWidget(fEdtFolder, 2, 1);
    lRange->addWidget(fBtnFolder, 2, 2);
    connect(fBtnFolder, &QPushButton::clicked, this, [this] {
        const QString lFolder = fChooseFolder(Captions::Folder());
        if (!lFolder.isEmpty()) {
            fEdtFolder->setText(lFolder);
            fRbFolder->setChecked(true);
        }
    });
    connect(fEdtCount, &QLineEdit::textEdited, fRbCount, [this] { fRbCount->setChecked(true); });
    connect(fEdtBelow, &QLineEdit::textEdited, fRbBelow, [this] { fRbBelow->setChecked(true); });
    connect(fEdtFolder, &QLineEdit::textEdited, fRbFolder, [this] { fRbFolder->setChecked(true); });

    auto* lPatternLabel = new QLabel(Captions::PatternRows(), this);
    fSpnPattern = new QSpinBox(this);
    fSpnPattern->setObjectName(QStringLiteral("spnPattern"));
    fSpnPattern->setRange(0, kMaxPatternRows);
    fSpnPattern->setValue(kDefaultPatternRows);
    lRange->addWidget(lPatternLabel, 0, 3);
    lRange->addWidget(fSpnPattern, 0, 4);
    fBtnStart = NewButton(Captions::Start(), QStringLiteral("btnStart"), this);
    fBtnStop = NewButton(Captions::Stop(), QStringLiteral("btnStop"), this);
    fBtnStop->setEnabled(false);
    lRange->addWidget(fBtnStart, 1, 3);
    lRange->addWidget(fBtnStop, 1, 4);
    lRange->setColumnStretch(1, 1);
    connect(fBtnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(fBtnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });

    fBarProgress = new QProgressBar(this);
    fBarProgress->setObjectName(QStringLiteral("barProgress"));
    fBarProgress->setRange(0, 1000);
    fBarProgress->setValue(0);
    fLblProgress = new QLabel(this);
    fLblProgress->setObjectName(QStringLiteral("lblProgress"));
    auto* lProgress = new QHBoxLayout();
    lProgress->addWidget(fBarProgress, 1);
    lProgress->addWidget(fLblProgress, 2);

    fCharts = std::make_unique<TSurveyCharts>(this);
    fTabs = new QTabWidget(this);
    fTabs->setObjectName(QStringLiteral("tabs"));
    for (size_t i = 0; i < kChartKeys.size(); ++i) fTabs->addTab(BuildChartTab(i), kChartTabs[i]);
    fTabs->addTab(BuildRowsTab(), Captions::TabRows());
    connect(fTabs, &QTabWidget::currentChanged, this, [this] {
        if (fAwaitingEnd) RefreshPictures(false);
    });

    fLblStatus = new QLabel(Captions::Idle(), this);
    fLblStatus->setObjectName(QStringLiteral("lblStatus"));
    fLblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fLblStatus->setWordWrap(true);

    auto* lLayout = new QVBoxLayout(this);
    lLayout->addLayout(lRange);
    lLayout->addLayout(lProgress);
    lLayout->addWidget(fTabs, 1);
    lLayout->addWidget(fLblStatus);
}

QWidget* TFormSurvey::BuildChartTab(size_t aChart) {
    auto* lPage = new QWidget(this);
    const QString lKey = QString::fromLatin1(kChartKeys[aChart]);
    QWidget* lView = fCharts->View(aChart);
    lView->setParent(lPage);
    auto* lButtons = new QHBoxLayout();
    auto* lHint = new QLabel(Captions::ZoomHint(), lPage);
    auto* lReset = NewButton(Captions::ResetZoom(), QStringLiteral("reset_") + lKey, lPage);
    auto* lPng = NewButton(Captions::ExportPng(), QStringLiteral("png_") + lKey, lPage);
    auto* lSvg = NewButton(Captions::ExportSvg(), QStringLiteral("svg_") + lKey, lPage);
    lButtons->addWidget(lHint, 1);
    lButtons->addWidget(lReset);
    lButtons->addWidget(lPng);
    lButtons->addWidget(lSvg);
    connect(lReset, &QPushButton::clicked, this, [this, aChart] { fCharts->ResetZoom(aChart); });
    connect(lPng, &QPushButton::clicked, this, [this, aChart] { ExportChart(aChart, false); });
    connect(lSvg, &QPushButton::clicked, this, [this, aChart] { ExportChart(aChart, true); });
    auto* lLayout = new QVBoxLayout(lPage);
    lLayout->addWidget(lView, 1);
    lLayout->addLayout(lButtons);
    return lPage;
}

QWidget* TFormSurvey::BuildRowsTab() {
    auto* lPage = new QWidget(this);
    fModel = new TRowTableModel(this);
    fTblRows = new QTableView(lPage);
    fTblRows->setObjectName(QStringLiteral("tblRows"));
    fTblRows->setModel(fModel);
    fTblRows->verticalHeader()->setVisible(false);
    fTblRows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fTblRows->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    fTblRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTblRows->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* lJumpLabel = new QLabel(Captions::Jump(), lPage);
    fEdtJump = new QLineEdit(lPage);
    fEdtJump->setObjectName(QStringLiteral("edtJump"));
    auto* lJump = NewButton(Captions::JumpButton(), QStringLiteral("btnJump"), lPage);
    auto* lPrevious = NewButton(QStringLiteral("◀"), QStringLiteral("btnPagePrevious"), lPage);
    auto* lNext = NewButton(QStringLiteral("▶"), QStringLiteral("btnPageNext"), lPage);
    fLblPage = new QLabel(Captions::Page(0, 0, 0), lPage);
    fLblPage->setObjectName(QStringLiteral("lblPage"));
    auto* lCsv = NewButton(Captions::ExportCsv(), QStringLiteral("btnCsv"), lPage);
    connect(lJump, &QPushButton::clicked, this, [this] { JumpToPrime(); });
    connect(fEdtJump, &QLineEdit::returnPressed, this, [this] { JumpToPrime(); });
    connect(lPrevious, &QPushButton::clicked, this, [this] {
        if (fModel->Page() > 0) fModel->ShowPage(fModel->Page() - 1);
        UpdatePage();
    });
    connect(lNext, &QPushButton::clicked, this, [this] {
        fModel->ShowPage(fModel->Page() + 1);
        UpdatePage();
    });
    connect(lCsv, &QPushButton::clicked, this, [this] { ExportRows(); });

    auto* lTools = new QHBoxLayout();
    lTools->addWidget(lJumpLabel);
    lTools->addWidget(fEdtJump);
    lTools->addWidget(lJump);
    lTools->addSpacing(24);
    lTools->addWidget(lPrevious);
    lTools->addWidget(fLblPage);
    lTools->addWidget(lNext);
    lTools->addStretch(1);
    lTools->addWidget(lCsv);
    auto* lLayout = new QVBoxLayout(lPage);
    lLayout->addWidget(fTblRows, 1);
    lLayout->addLayout(lTools);
    return lPage;
}

void TFormSurvey::SetRange(const TRangeSpec& aRange) {
    // The options besides the range go with every survey started here.
    fOptions = aRange;
    if (aRange.RangesGiven == 0) return;
    switch (aRange.Range.Kind) {
        case survey::TRange::TKind::Count:
            fRbCount->setChecked(true);
            fEdtCount->setText(QString::number(aRange.Range.Count));
            break;
        case survey::TRange::TKind::Below:
            fRbBelow->setChecked(true);
            fEdtBelow->setText(QString::number(aRange.Range.Below));
            break;
        case survey::TRange::TKind::List:
            // The file itself: the field takes a folder or a file.
            fRbFolder->setChecked(true);
            fEdtFolder->setText(QString::fromStdString(aRange.From));
            break;
    }
}

void TFormSurvey::SetPatternRows(int aRows) {
    fSpnPattern->setValue(aRows);
}

TRangeSpec TFormSurvey::RangeFromControls() const {
    TRangeSpec lRange = fOptions;
    lRange.RangesGiven = 0;
    if (fRbFolder->isChecked()) {
        // A folder's primes.txt, or the file named.
        const QString lPath = fEdtFolder->text().trimmed();
        if (lPath.isEmpty()) throw EUsageError(Captions::NoFolder().toStdString());
        const QString lFile = QFileInfo(lPath).isDir() ? QDir(lPath).filePath(QStringLiteral("primes.txt")) : lPath;
        survey::ApplySurveyOption(lRange, *survey::FindSurveyOption("--from"), lFile.toStdString());
    } else {
        const bool lBelow = fRbBelow->isChecked();
        const QLineEdit* lField = lBelow ? fEdtBelow : fEdtCount;
        const uint64_t lNumber = survey::ParseWholeNumber(lField->text().trimmed().toStdString(),
                                                          (lBelow ? Captions::Below() : Captions::Count()).toStdString(),
                                                          1, UINT64_MAX);
        lRange.Range.Kind = lBelow ? survey::TRange::TKind::Below : survey::TRange::TKind::Count;
        (lBelow ? lRange.Range.Below : lRange.Range.Count) = lNumber;
        lRange.RangesGiven = 1;
    }
    return lRange;
}

void TFormSurvey::ShowStatus(const QString& aText, bool aError) {
    fLblStatus->setText(aText);
    fLblStatus->setStyleSheet(aError ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
}

void TFormSurvey::SetRunning(bool aRunning) {
    fBtnStart->setEnabled(!aRunning);
    fBtnStop->setEnabled(aRunning);
    for (QWidget* lControl : std::initializer_list<QWidget*>{fRbCount, fRbBelow, fRbFolder, fEdtCount, fEdtBelow,
                                                             fEdtFolder, fBtnFolder, fSpnPattern}) {
        lControl->setEnabled(!aRunning);
    }
}

void TFormSurvey::btnStartClick() {
    if (fAwaitingEnd) return;
    TRangeSpec lRange;
    try {
        lRange = RangeFromControls();
        fSink = std::make_shared<TSurveySink>(fSpnPattern->value());
    } catch (const std::exception& e) {
        ShowStatus(Captions::Error(QString::fromStdString(MessageOf(e))), true);
        return;
    }
    fSummary = {};
    fModel->SetSink(fSink);
    fCharts->Update(TChartData());
    fCharts->SetPattern(TPatternPicture());
    UpdatePage();
    fBarProgress->setValue(0);
    fLblProgress->clear();
    ShowStatus(lRange.Range.Kind == survey::TRange::TKind::List ? Captions::Loading() : Captions::Running(), false);
    SetRunning(true);
    fAwaitingEnd = true;
    fTicks = 0;
    fClock.start();
    fTimer.start();
    fRunner.Start(lRange, fSink, [this](const TSurveyOutcome& aOutcome) {
        // On the worker thread: hand the outcome to the window's thread. A
        // window already gone drops it.
        QMetaObject::invokeMethod(this, [this, aOutcome] { OnSurveyEnded(aOutcome); }, Qt::QueuedConnection);
    });
}

void TFormSurvey::btnStopClick() {
    if (!fAwaitingEnd) return;
    fRunner.RequestStop();
    fBtnStop->setEnabled(false);
    ShowStatus(Captions::Stopping(), false);
}

void TFormSurvey::OnTick() {
    const TSurveyProgress& lProgress = fRunner.Progress();
    const uint64_t lDone = lProgress.Done.load(), lTotal = lProgress.Total.load();
    if (lTotal > 0) {
        fBarProgress->setValue(static_cast<int>(std::min<uint64_t>(1000, lDone * 1000 / lTotal)));
        const double lSeconds = static_cast<double>(fClock.elapsed()) / 1000.0;
        const double lShare = static_cast<double>(std::min(lDone, lTotal)) / static_cast<double>(lTotal);
        const double lLeft = lShare > 0 ? lSeconds * (1 - lShare) / lShare : NAN;
        fLblProgress->setText(Captions::Progress(lShare, Duration(lLeft)));
    }
    if (++fTicks % kTicksPerPictureRefresh == 0) RefreshPictures(false);
}

void TFormSurvey::RefreshPictures(bool aAllCharts) {
    if (!fSink) return;
    if (aAllCharts) {
        fCharts->Update(fSink->Charts());
    } else if (const int lTab = fTabs->currentIndex(); lTab >= 0 && lTab < 4) {
        fCharts->Update(fSink->Charts(), static_cast<size_t>(lTab));
    }
    fModel->Refresh();
    UpdatePage();
}

void TFormSurvey::OnSurveyEnded(const TSurveyOutcome& aOutcome) {
    fRunner.Join();
    fTimer.stop();
    OnTick();
    RefreshPictures(true);
    fCharts->SetPattern(*fSink->Pattern());
    fSummary = aOutcome.Summary;
    const uint64_t lRows = fSink->Rows();
    if (aOutcome.Failed) {
        ShowStatus(Captions::Error(QString::fromStdString(aOutcome.Error)), true);
        // Nothing runs any more: no share of work, no time left.
        fBarProgress->setValue(0);
        fLblProgress->clear();
    } else {
        const survey::TSummary& r = aOutcome.Summary;
        QString lText = r.Stopped ? Captions::Stopped(lRows, r.Total) : Captions::Done(lRows, r.Seconds);
        if (r.Count > 0) {
            lText += Captions::Extremes(r.MaxAbsDifference, r.MaxAbsDifferencePrime, r.MaxEquals, r.MaxEqualsPrime,
                                        r.MaxSiblings, r.MaxSiblingsPrime);
            if (r.HasOptimum) lText += Captions::AboveOptimum(r.AboveOptimum);
        }
        if (!r.Stopped) fBarProgress->setValue(1000);
        ShowStatus(lText, false);
    }
    // No time left once the survey is over: the primes it covered.
    if (!aOutcome.Failed && aOutcome.Summary.Total > 0) {
        fLblProgress->setText(Captions::ProgressEnded(lRows, aOutcome.Summary.Total));
    }
    fAwaitingEnd = false;
    SetRunning(false);
    Q_EMIT surveyEnded();
}

void TFormSurvey::UpdatePage() {
    const uint64_t lTotal = fModel->Total();
    const uint64_t lFirst = fModel->FirstPosition();
    const uint64_t lShown = static_cast<uint64_t>(fModel->rowCount());
    fLblPage->setText(Captions::Page(lShown ? lFirst + 1 : 0, lFirst + lShown, lTotal));
}

void TFormSurvey::ExportChart(size_t aChart, bool aSvg) {
    const QString lKey = QString::fromLatin1(kChartKeys[aChart]);
    const QString lPath = fChooseSaveFile(aSvg ? Captions::ExportSvg() : Captions::ExportPng(),
                                          lKey + (aSvg ? QStringLiteral(".svg") : QStringLiteral(".png")),
                                          aSvg ? QStringLiteral("SVG (*.svg)") : QStringLiteral("PNG (*.png)"));
    if (lPath.isEmpty()) return;
    try {
        if (aSvg) ExportSvg(fCharts->View(aChart), lPath, kChartTabs[aChart]);
        else ExportPng(fCharts->View(aChart), lPath);
        ShowStatus(Captions::Saved(lPath), false);
    } catch (const std::exception& e) {
        ShowStatus(Captions::Error(QString::fromStdString(MessageOf(e))), true);
    }
}

void TFormSurvey::ExportRows() {
    const QString lPath = fChooseSaveFile(Captions::ExportCsv(), QStringLiteral("rows.csv"), QStringLiteral("CSV (*.csv)"));
    if (lPath.isEmpty()) return;
    try {
        WriteFileSafely(lPath.toStdString(), CsvOf(fModel->PageRows()));
        ShowStatus(Captions::Saved(lPath), false);
    } catch (const std::exception& e) {
        ShowStatus(Captions::Error(QString::fromStdString(MessageOf(e))), true);
    }
}

void TFormSurvey::JumpToPrime() {
    const QString lText = fEdtJump->text().trimmed();
    bool lOk = false;
    const qlonglong lPrime = lText.toLongLong(&lOk);
    std::optional<uint64_t> lPosition;
    try {
        if (lOk && fSink) lPosition = fSink->Find(lPrime);
    } catch (const std::exception& e) {
        ShowStatus(Captions::Error(QString::fromStdString(MessageOf(e))), true);
        return;
    }
    if (!lPosition) {
        ShowStatus(Captions::NotFound(lText), true);
        return;
    }
    const int lRow = fModel->ShowPosition(*lPosition);
    UpdatePage();
    fTabs->setCurrentWidget(fTblRows->parentWidget());
    const QModelIndex lIndex = fModel->index(lRow, 1);
    fTblRows->setCurrentIndex(lIndex);
    fTblRows->scrollTo(lIndex, QAbstractItemView::PositionAtCenter);
}

void TFormSurvey::closeEvent(QCloseEvent* aEvent) {
    // A survey in progress ends here: asked to stop, then joined.
    fRunner.RequestStop();
    fRunner.Join();
    fTimer.stop();
    aEvent->accept();
}

}  // namespace quillomar::surveywin
