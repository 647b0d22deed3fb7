/*
 * Runs a survey from a window and shows its results. Start reads the range from the controls,
 * makes a fresh sink and hands both to fRunner, whose end callback posts the outcome back to the
 * window's thread. While the survey runs, a 100 ms timer polls the runner's progress and, every
 * fifth tick, redraws the chart on the current tab and refreshes the row table from the sink.
 * OnSurveyEnded joins the worker, redraws every chart and writes the summary. The status line
 * keeps a lasting text (ShowStatus) under short messages (ShowMessage) that a single-shot timer
 * replaces with it again. Exporting every row runs in a TCsvExport, polled by its own timer into a
 * progress dialog.
 */
#include "frmSurvey.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Captions.h"
#include "ElidedLabel.h"
#include "Export.h"
#include "Errors.h"
#include "Files.h"
#include "Numbers.h"
#include "RowDetailDialog.h"
#include "SplitTable.h"

namespace quillomar::surveywin {

namespace {

// Poll interval shared by the progress timer and the CSV export timer.
constexpr int kTickMs = 100;
// The pictures are redrawn twice a second at most while a survey runs.
constexpr int kTicksPerPictureRefresh = 5;
// How long a message stays before the lasting status comes back; SetMessageDuration changes it.
constexpr int kMessageMs = 8000;
// The rows tab is added right after one tab per chart key, so its index equals the number of keys;
// JumpToPrime switches to it.
constexpr int kRowsTab = static_cast<int>(kChartKeys.size());

// Maps a chart index to its tab caption; any index not listed gets the pattern caption.
// ExportChart also uses it as the SVG title.
QString ChartTab(size_t aChart) {
    switch (aChart) {
        case kDifferencesChart: return Captions::TabDifferences();
        case kEqualsChart: return Captions::TabEquals();
        case kSiblingsChart: return Captions::TabSiblings();
        case kSharesChart: return Captions::TabSiblingShares();
        case kOptimumChart: return Captions::TabOptimum();
        case kEqualsRatioChart: return Captions::TabEqualsRatio();
        case kQuarterChart: return Captions::TabQuarter();
        case kStreamsChart: return Captions::TabStreams();
        default: return Captions::TabPattern();
    }
}

// Rounds to whole seconds and picks the unit by size: 45.2 gives seconds 45, 125 gives 2 min 5 s,
// 3725 gives 1 h 2 min (the seconds are dropped). NaN, infinity and negatives give "?"; OnTick
// passes -1 when no estimate exists.
QString Duration(double aSeconds) {
    if (!std::isfinite(aSeconds) || aSeconds < 0) return QStringLiteral("?");
    // Adding 0.5 before truncating rounds to nearest, so 59.5 becomes 60 and takes the minutes
    // form.
    const auto lTotal = static_cast<int64_t>(aSeconds + 0.5);
    if (lTotal < 60) return Captions::Seconds(Integer(lTotal));
    if (lTotal < 3600) return Captions::MinutesSeconds(Integer(lTotal / 60), Integer(lTotal % 60));
    return Captions::HoursMinutes(Integer(lTotal / 3600), Integer(lTotal % 3600 / 60));
}

// The object name lets the button be looked up by name.
QPushButton* NewButton(const QString& aCaption, const QString& aName, QWidget* aParent) {
    auto* lButton = new QPushButton(aCaption, aParent);
    lButton->setObjectName(aName);
    return lButton;
}

// The number of a range field, or an error in the window's language.
uint64_t NumberOf(const QLineEdit* aField, const QString& aWhat) {
    // Surrounding spaces are ignored, so " 100 " reads as 100.
    const QString lText = aField->text().trimmed();
    try {
        // Zero is rejected: the accepted range is 1 to UINT64_MAX.
        return survey::ParseWholeNumber(lText.toStdString(), aWhat.toStdString(), 1, UINT64_MAX);
    } catch (const EUsage&) {
        // Only EUsage is rewritten, into a message built from the window's captions (field name,
        // upper bound, text typed); other exceptions pass on to btnStartClick, which catches
        // std::exception.
        throw EUsage(Captions::BadNumber(aWhat, Integer(std::numeric_limits<uint64_t>::max()), lText).toStdString());
    }
}

// The entries of a survey's list by index, read from its rows a block at a
// time (index 0 is the one no row carries).
TValueOf ValuesOf(std::shared_ptr<const TSurveySink> aSink) {
    // A cache of one block of rows. First starts at UINT64_MAX with no rows, so the first lookup
    // always misses and reads.
    struct TBlock {
        uint64_t First = UINT64_MAX;
        std::vector<survey::TRow> Rows;
    };
    // The lambda's call operator is const, so the cache sits behind a shared_ptr it can still
    // change; copies of the returned function share one cache and one reference to the sink.
    return [lSink = std::move(aSink), lBlock = std::make_shared<TBlock>()](uint64_t aIndex) -> int64_t {
        // Index 0 is the sink's first value, or 0 when it has none.
        if (aIndex == 0) return lSink->FirstValue().value_or(0);
        // Index n is row n-1. For example, index 5000 is position 4999; with rows 0 to 4095 cached
        // it misses, and rows 4999 onward are read.
        const uint64_t lPosition = aIndex - 1;
        if (lPosition < lBlock->First || lPosition >= lBlock->First + lBlock->Rows.size()) {
            // The block starts at the position asked for, so later indexes up to 4095 beyond it
            // are served without reading.
            lBlock->First = lPosition;
            lBlock->Rows = lSink->Read(lPosition, 4096);
            // An empty read means the position is past the last row; First is already moved, so
            // the next call reads again.
            if (lBlock->Rows.empty()) throw std::out_of_range("survey row outside the rows");
        }
        return lBlock->Rows[lPosition - lBlock->First].Prime;
    };
}

// Where a stopped survey keeps its work for a later Start on the same range:
// the user's cache folder. Empty (no keeping) when it cannot be made.
std::string CheckpointDirectory() {
    // The generic cache folder, not one named for the application.
    const QString lCache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Empty means the runner keeps no checkpoint.
    if (lCache.isEmpty()) return {};
    const QString lDirectory = lCache + QStringLiteral("/quillomar/surveys");
    // mkpath also creates missing parent folders; if it fails, nothing is kept.
    if (!QDir().mkpath(lDirectory)) return {};
    // encodeName gives the local 8-bit form of the path for the std::string interface.
    return QFile::encodeName(lDirectory).toStdString();
}

}  // namespace

// The checkpoint folder is found once here and handed to the runner with the survey.
TFormSurvey::TFormSurvey(TSurveyFunction aSurvey, QWidget* aParent)
    : QWidget(aParent), fRunner(std::move(aSurvey), CheckpointDirectory()) {
    setObjectName(QStringLiteral("frmSurvey"));
    setWindowTitle(Captions::WindowTitle());
    // Default choosers use Qt's non-native dialogs; SetSaveFileChooser can replace the save
    // chooser.
    fChooseSaveFile = [this](const QString& aCaption, const QString& aSuggested, const QString& aFilter) {
        return QFileDialog::getSaveFileName(this, aCaption, aSuggested, aFilter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    fChooseFolder = [this](const QString& aCaption) {
        return QFileDialog::getExistingDirectory(this, aCaption, QString(),
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    };
    // Must come before the label loop, so that every label exists, and before SetErrorHandler,
    // since fModel is made in BuildRowsTab.
    BuildControls();
    // What a label shows may come from a user's file (a list's name, a bad
    // piece of it): plain text, never markup.
    for (QLabel* lLabel : findChildren<QLabel*>()) lLabel->setTextFormat(Qt::PlainText);
    // A row that cannot be read (a failure computing it again) is shown
    // empty and the error in the status line, once.
    fModel->SetErrorHandler([this](const QString& aError) {
        // Queued, so the status line is only changed on the window's thread; with this as the
        // context, the call is dropped if the window is gone first.
        QMetaObject::invokeMethod(this, [this, aError] { ShowStatus(Captions::Error(aError), true); },
                                  Qt::QueuedConnection);
    });
    fTimer.setInterval(kTickMs);
    connect(&fTimer, &QTimer::timeout, this, [this] { OnTick(); });
    // On timeout the lasting status and its error flag come back after a message.
    fMessageTimer.setSingleShot(true);
    fMessageTimer.setInterval(kMessageMs);
    connect(&fMessageTimer, &QTimer::timeout, this, [this] { ShowInStatusLine(fStatus, fStatusError); });
    fCsvTimer.setInterval(kTickMs);
    connect(&fCsvTimer, &QTimer::timeout, this, [this] {
        // fCsvProgress is a QPointer and is null once the dialog is deleted; Rows() > 0 guards the
        // division.
        if (fCsvExport && fCsvProgress && fCsvExport->Rows() > 0) {
            // Per mille to match the dialog's 0–1000 range: 2500 written of 10000 gives 250.
            fCsvProgress->setValue(static_cast<int>(fCsvExport->Written() * 1000 / fCsvExport->Rows()));
        }
    });
    // Ctrl+Q closes the window, a survey in progress included.
    auto* lQuit = new QShortcut(QKeySequence::Quit, this);
    // close runs closeEvent, which stops and joins the survey.
    connect(lQuit, &QShortcut::activated, this, &QWidget::close);
    resize(1100, 760);
}

// Also stops and joins when the window is destroyed without being closed.
TFormSurvey::~TFormSurvey() {
    fRunner.RequestStop();
    fRunner.Join();
}

void TFormSurvey::BuildControls() {
    auto* lRange = new QGridLayout();
    fRbCount = new QRadioButton(Captions::Count(), this);
    fRbCount->setObjectName(QStringLiteral("rbCount"));
    fRbCount->setChecked(true);
    // Default ranges: a count of 100000, or primes below 1000000.
    fEdtCount = new QLineEdit(QStringLiteral("100000"), this);
    fEdtCount->setObjectName(QStringLiteral("edtCount"));
    // Room for a number up to 2^64 however small the window.
    const int lNumberWidth = fEdtCount->fontMetrics().horizontalAdvance(QStringLiteral("18446744073709551615")) + 16;
    fEdtCount->setMinimumWidth(lNumberWidth);
    fRbBelow = new QRadioButton(Captions::Below(), this);
    fRbBelow->setObjectName(QStringLiteral("rbBelow"));
    fEdtBelow = new QLineEdit(QStringLiteral("1000000"), this);
    fEdtBelow->setObjectName(QStringLiteral("edtBelow"));
    fEdtBelow->setMinimumWidth(lNumberWidth);
    fRbFolder = new QRadioButton(Captions::Folder(), this);
    fRbFolder->setObjectName(QStringLiteral("rbFolder"));
    fEdtFolder = new QLineEdit(this);
    fEdtFolder->setObjectName(QStringLiteral("edtFolder"));
    fBtnFolder = NewButton(Captions::ChooseFolder(), QStringLiteral("btnFolder"), this);
    auto* lGroup = new QButtonGroup(this);
    // The group makes the three choices exclusive.
    for (QRadioButton* lButton : {fRbCount, fRbBelow, fRbFolder}) lGroup->addButton(lButton);
    lRange->addWidget(fRbCount, 0, 0);
    lRange->addWidget(fEdtCount, 0, 1);
    lRange->addWidget(new QLabel(Captions::CountUnit(), this), 0, 2);
    lRange->addWidget(fRbBelow, 1, 0);
    lRange->addWidget(fEdtBelow, 1, 1);
    lRange->addWidget(fRbFolder, 2, 0);
    lRange->addWidget(fEdtFolder, 2, 1);
    lRange->addWidget(fBtnFolder, 2, 2);
    // An empty result means the dialog was cancelled; the field and the choice stay as they were.
    connect(fBtnFolder, &QPushButton::clicked, this, [this] {
        const QString lFolder = fChooseFolder(Captions::Folder());
        if (!lFolder.isEmpty()) {
            fEdtFolder->setText(lFolder);
            fRbFolder->setChecked(true);
        }
    });
    // textEdited fires only on typing, not on setText, so typing in a field chooses its range; the
    // radio button as receiver ends the connection with it.
    connect(fEdtCount, &QLineEdit::textEdited, fRbCount, [this] { fRbCount->setChecked(true); });
    connect(fEdtBelow, &QLineEdit::textEdited, fRbBelow, [this] { fRbBelow->setChecked(true); });
    connect(fEdtFolder, &QLineEdit::textEdited, fRbFolder, [this] { fRbFolder->setChecked(true); });

    fSpnPattern = new QSpinBox(this);
    fSpnPattern->setObjectName(QStringLiteral("spnPattern"));
    // Zero is allowed; the survey's sink is made with this value at Start.
    fSpnPattern->setRange(0, kMaxPatternRows);
    fSpnPattern->setValue(kDefaultPatternRows);
    lRange->addWidget(new QLabel(Captions::PatternRows(), this), 0, 3);
    lRange->addWidget(fSpnPattern, 0, 4);
    fBtnStart = NewButton(Captions::Start(), QStringLiteral("btnStart"), this);
    fBtnStop = NewButton(Captions::Stop(), QStringLiteral("btnStop"), this);
    // Stop stays disabled until a survey starts; SetRunning switches the two.
    fBtnStop->setEnabled(false);
    lRange->addWidget(fBtnStart, 1, 3);
    lRange->addWidget(fBtnStop, 1, 4);
    fCmbXAxis = new QComboBox(this);
    fCmbXAxis->setObjectName(QStringLiteral("cmbXAxis"));
    // Each item carries its TXAxis as data, so SetXAxis finds the item by data, not by position.
    fCmbXAxis->addItem(Captions::XByIndex(), static_cast<int>(TXAxis::Index));
    fCmbXAxis->addItem(Captions::XByPrime(), static_cast<int>(TXAxis::Prime));
    fCmbXAxis->addItem(Captions::XByLogPrime(), static_cast<int>(TXAxis::LogPrime));
    // Set before the change signal is connected and before fCharts exists, so this first choice
    // calls nothing.
    fCmbXAxis->setCurrentIndex(1);
    fCmbXAxis->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lRange->addWidget(new QLabel(Captions::XAxis(), this), 0, 5);
    lRange->addWidget(fCmbXAxis, 0, 6);
    // Default size as width×height; ExportSize parses this text back at each export.
    fEdtExportSize = new QLineEdit(QStringLiteral("%1×%2").arg(kDefaultExportSize.width()).arg(kDefaultExportSize.height()), this);
    fEdtExportSize->setObjectName(QStringLiteral("edtExportSize"));
    // Fixed to fit two five-digit sides and the sign.
    fEdtExportSize->setFixedWidth(fEdtExportSize->fontMetrics().horizontalAdvance(QStringLiteral("00000×00000")) + 16);
    auto* lSize = new QHBoxLayout();
    lSize->addWidget(fEdtExportSize);
    lSize->addWidget(new QLabel(Captions::ExportSizeUnit(), this));
    lRange->addWidget(new QLabel(Captions::ExportSize(), this), 1, 5);
    lRange->addLayout(lSize, 1, 6);
    // Only the field column grows with the window.
    lRange->setColumnStretch(1, 1);
    connect(fBtnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(fBtnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    // Runs on user changes and on SetXAxis; fCharts exists by then.
    connect(fCmbXAxis, &QComboBox::currentIndexChanged, this, [this] {
        fCharts->SetXAxis(static_cast<TXAxis>(fCmbXAxis->currentData().toInt()));
    });

    fBarProgress = new QProgressBar(this);
    fBarProgress->setObjectName(QStringLiteral("barProgress"));
    // A 0–1000 range gives per-mille steps; the bar still shows a percent through %p.
    fBarProgress->setRange(0, 1000);
    fBarProgress->setValue(0);
    fBarProgress->setFormat(Captions::Percent(QStringLiteral("%p")));
    fLblProgress = new QLabel(this);
    fLblProgress->setObjectName(QStringLiteral("lblProgress"));
    auto* lProgress = new QHBoxLayout();
    lProgress->addWidget(fBarProgress, 1);
    lProgress->addWidget(fLblProgress, 2);

    // Must exist before the tabs, since BuildChartTab takes each chart's view from it.
    fCharts = std::make_unique<TSurveyCharts>(this);
    fTabs = new QTabWidget(this);
    fTabs->setObjectName(QStringLiteral("tabs"));
    // Tab i shows chart i, so RefreshPictures can use the tab index as the chart index.
    for (size_t i = 0; i < kChartKeys.size(); ++i) fTabs->addTab(BuildChartTab(i), ChartTab(i));
    fTabs->addTab(BuildRowsTab(), Captions::TabRows());
    // During a survey only the current chart is redrawn, so a newly shown tab is drawn at once
    // instead of at the next refresh.
    connect(fTabs, &QTabWidget::currentChanged, this, [this] {
        if (fAwaitingEnd) RefreshPictures(false);
    });

    // fStatus starts as Idle too, so a message before any survey falls back to Idle.
    fLblStatus = new TElidedLabel(Captions::Idle(), this);
    fLblStatus->setObjectName(QStringLiteral("lblStatus"));
    fStatus = Captions::Idle();

    auto* lLayout = new QVBoxLayout(this);
    lLayout->addLayout(lRange);
    lLayout->addLayout(lProgress);
    lLayout->addWidget(fTabs, 1);
    lLayout->addWidget(fLblStatus);
}

// Moves the chart's view into a new page, with zoom reset where the chart zooms and PNG and SVG
// export; object names carry the chart key.
QWidget* TFormSurvey::BuildChartTab(size_t aChart) {
    auto* lPage = new QWidget(this);
    const QString lKey = QString::fromLatin1(kChartKeys[aChart]);
    QWidget* lView = fCharts->View(aChart);
    lView->setParent(lPage);
    auto* lButtons = new QHBoxLayout();
    // The differences and shares charts get no zoom hint or reset button.
    const bool lZooms = aChart != kDifferencesChart && aChart != kSharesChart;
    if (lZooms) {
        auto* lHint = new TElidedLabel(Captions::ZoomHint(), lPage);
        lHint->setObjectName(QStringLiteral("hint_") + lKey);
        auto* lReset = NewButton(Captions::ResetZoom(), QStringLiteral("reset_") + lKey, lPage);
        lButtons->addWidget(lHint, 1);
        lButtons->addWidget(lReset);
        connect(lReset, &QPushButton::clicked, this, [this, aChart] { fCharts->ResetZoom(aChart); });
    } else {
        lButtons->addStretch(1);
    }
    auto* lPng = NewButton(Captions::ExportPng(), QStringLiteral("png_") + lKey, lPage);
    auto* lSvg = NewButton(Captions::ExportSvg(), QStringLiteral("svg_") + lKey, lPage);
    lButtons->addWidget(lPng);
    lButtons->addWidget(lSvg);
    connect(lPng, &QPushButton::clicked, this, [this, aChart] { ExportChart(aChart, false); });
    connect(lSvg, &QPushButton::clicked, this, [this, aChart] { ExportChart(aChart, true); });
    auto* lLayout = new QVBoxLayout(lPage);
    lLayout->addWidget(lView, 1);
    // fSplitTable is made only here, so btnStartClick and ShowSplitTable need kDifferencesChart
    // among the chart keys.
    if (aChart == kDifferencesChart) {
        // Under the chart, the counts it is drawn from.
        fSplitTable = new TSplitTable(lPage);
        lLayout->addWidget(fSplitTable);
    }
    lLayout->addLayout(lButtons);
    return lPage;
}

QWidget* TFormSurvey::BuildRowsTab() {
    auto* lPage = new QWidget(this);
    // The model belongs to the window; its sink is set at each Start.
    fModel = new TRowTableModel(this);
    fTblRows = new QTableView(lPage);
    fTblRows->setObjectName(QStringLiteral("tblRows"));
    fTblRows->setModel(fModel);
    fTblRows->verticalHeader()->setVisible(false);
    // Fixed row heights and stretched columns; rows are read-only and selected one at a time.
    fTblRows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fTblRows->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    fTblRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTblRows->setSelectionMode(QAbstractItemView::SingleSelection);
    fTblRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The index is the row within the page shown, which is what OpenDetail expects.
    connect(fTblRows, &QTableView::doubleClicked, this, [this](const QModelIndex& aIndex) {
        if (aIndex.isValid()) OpenDetail(aIndex.row());
    });

    auto* lJumpLabel = new QLabel(Captions::Jump(), lPage);
    fEdtJump = new QLineEdit(lPage);
    fEdtJump->setObjectName(QStringLiteral("edtJump"));
    auto* lJump = NewButton(Captions::JumpButton(), QStringLiteral("btnJump"), lPage);
    auto* lPrevious = NewButton(QStringLiteral("◀"), QStringLiteral("btnPagePrevious"), lPage);
    auto* lNext = NewButton(QStringLiteral("▶"), QStringLiteral("btnPageNext"), lPage);
    fLblPage = new QLabel(Captions::NoRows(), lPage);
    fLblPage->setObjectName(QStringLiteral("lblPage"));
    fBtnCsv = NewButton(Captions::ExportCsv(), QStringLiteral("btnCsv"), lPage);
    // The menu's two actions get their texts from UpdatePage, refreshed each time the menu opens,
    // so the row counts shown are current.
    auto* lCsvMenu = new QMenu(fBtnCsv);
    lCsvMenu->setObjectName(QStringLiteral("mnuCsv"));
    fActCsvAll = lCsvMenu->addAction(QString());
    fActCsvAll->setObjectName(QStringLiteral("actCsvAll"));
    fActCsvPage = lCsvMenu->addAction(QString());
    fActCsvPage->setObjectName(QStringLiteral("actCsvPage"));
    fBtnCsv->setMenu(lCsvMenu);
    connect(lCsvMenu, &QMenu::aboutToShow, this, [this] { UpdatePage(); });
    connect(fActCsvAll, &QAction::triggered, this, [this] { ExportAllRows(); });
    connect(fActCsvPage, &QAction::triggered, this, [this] { ExportPageRows(); });
    connect(lJump, &QPushButton::clicked, this, [this] { JumpToPrime(); });
    connect(fEdtJump, &QLineEdit::returnPressed, this, [this] { JumpToPrime(); });
    connect(lPrevious, &QPushButton::clicked, this, [this] {
        // Previous stops at page 0; for Next the model decides what page it shows.
        if (fModel->Page() > 0) fModel->ShowPage(fModel->Page() - 1);
        UpdatePage();
    });
    connect(lNext, &QPushButton::clicked, this, [this] {
        fModel->ShowPage(fModel->Page() + 1);
        UpdatePage();
    });
    auto* lHint = new TElidedLabel(Captions::DetailHint(), lPage);
    lHint->setObjectName(QStringLiteral("hint_rows"));

    auto* lTools = new QHBoxLayout();
    lTools->addWidget(lJumpLabel);
    lTools->addWidget(fEdtJump);
    lTools->addWidget(lJump);
    lTools->addSpacing(24);
    lTools->addWidget(lPrevious);
    lTools->addWidget(fLblPage);
    lTools->addWidget(lNext);
    lTools->addSpacing(12);
    lTools->addWidget(lHint, 1);
    lTools->addWidget(fBtnCsv);
    auto* lLayout = new QVBoxLayout(lPage);
    lLayout->addWidget(fTblRows, 1);
    lLayout->addLayout(lTools);
    // Fills the page label and action texts while the model has no sink.
    UpdatePage();
    return lPage;
}

void TFormSurvey::SetRange(const TRangeSpec& aRange) {
    // The options besides the range go with every survey started here.
    fOptions = aRange;
    // With no range given, only the options are taken and the controls stay as they are.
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
            // The list's file path goes into the folder field; RangeFromControls accepts a file as
            // well as a folder.
            fEdtFolder->setText(QString::fromStdString(aRange.From));
            break;
    }
}

void TFormSurvey::SetPatternRows(int aRows) {
    fSpnPattern->setValue(aRows);
}

void TFormSurvey::SetXAxis(TXAxis aAxis) {
    fCmbXAxis->setCurrentIndex(fCmbXAxis->findData(static_cast<int>(aAxis)));
}

void TFormSurvey::SetExportSize(QSize aSize) {
    fEdtExportSize->setText(QStringLiteral("%1×%2").arg(aSize.width()).arg(aSize.height()));
}

TRangeSpec TFormSurvey::RangeFromControls() const {
    TRangeSpec lRange = fOptions;
    // Cleared first; the count and below branch sets it back to 1, and the list branch leaves it
    // to the --from option.
    lRange.RangesGiven = 0;
    if (fRbFolder->isChecked()) {
        // A folder's primes.txt, or the file named.
        const QString lPath = fEdtFolder->text().trimmed();
        if (lPath.isEmpty()) throw EUsage(Captions::NoFolder().toStdString());
        // A folder means its primes.txt: "/data" becomes "/data/primes.txt"; anything else is
        // taken as the file.
        const QString lFile = QFileInfo(lPath).isDir() ? QDir(lPath).filePath(QStringLiteral("primes.txt")) : lPath;
        // The list goes through the same option handling as the command line's --from.
        survey::ApplySurveyOption(lRange, *survey::FindSurveyOption("--from"), lFile.toStdString());
    } else {
        const bool lBelow = fRbBelow->isChecked();
        const uint64_t lNumber =
            lBelow ? NumberOf(fEdtBelow, Captions::Below()) : NumberOf(fEdtCount, Captions::Count());
        lRange.Range.Kind = lBelow ? survey::TRange::TKind::Below : survey::TRange::TKind::Count;
        (lBelow ? lRange.Range.Below : lRange.Range.Count) = lNumber;
        lRange.RangesGiven = 1;
    }
    return lRange;
}

QString TFormSurvey::StatusText() const {
    return fLblStatus->text();
}

// Starts from the window's own palette and font, so a non-error text drops any earlier red and
// bold.
void TFormSurvey::ShowInStatusLine(const QString& aText, bool aError) {
    fLblStatus->setText(aText);
    QPalette lPalette = palette();
    if (aError) lPalette.setColor(QPalette::WindowText, QColor(176, 0, 0));
    fLblStatus->setPalette(lPalette);
    QFont lFont = font();
    lFont.setBold(aError);
    fLblStatus->setFont(lFont);
}

// The text to come back to after messages; stopping the message timer lets the new status replace
// any message at once.
void TFormSurvey::ShowStatus(const QString& aText, bool aError) {
    fStatus = aText;
    fStatusError = aError;
    fMessageTimer.stop();
    ShowInStatusLine(aText, aError);
}

// Leaves fStatus alone; restarting the timer gives each message the full time.
void TFormSurvey::ShowMessage(const QString& aText, bool aError) {
    ShowInStatusLine(aText, aError);
    fMessageTimer.start();
}

// Locks the range and pattern controls during a survey; the X axis, export size and exports stay
// usable.
void TFormSurvey::SetRunning(bool aRunning) {
    fBtnStart->setEnabled(!aRunning);
    fBtnStop->setEnabled(aRunning);
    for (QWidget* lControl : std::initializer_list<QWidget*>{fRbCount, fRbBelow, fRbFolder, fEdtCount, fEdtBelow,
                                                             fEdtFolder, fBtnFolder, fSpnPattern}) {
        lControl->setEnabled(!aRunning);
    }
}

void TFormSurvey::btnStartClick() {
    // A second Start is ignored until the last survey's end has been taken in.
    if (fAwaitingEnd) return;
    TRangeSpec lRange;
    // On a bad range or a failing sink, the error is shown and the previous results stay as they
    // were.
    try {
        lRange = RangeFromControls();
        fSink = std::make_shared<TSurveySink>(fSpnPattern->value());
    } catch (const std::exception& e) {
        ShowStatus(Captions::Error(QString::fromStdString(MessageOf(e))), true);
        return;
    }
    // Clears everything from the previous survey before the new sink starts filling.
    fSummary = {};
    fRangeCaption = RangeCaption(lRange);
    fModel->SetSink(fSink);
    fCharts->Update(TChartData());
    fCharts->SetPattern(nullptr);
    fSplitTable->Show(TSplitCounts(), false);
    UpdatePage();
    fBarProgress->setValue(0);
    fLblProgress->clear();
    // A list from a file shows Loading, the other ranges Running.
    ShowStatus(lRange.Range.Kind == survey::TRange::TKind::List ? Captions::Loading() : Captions::Running(), false);
    SetRunning(true);
    fAwaitingEnd = true;
    fTicks = 0;
    fTimer.start();
    // The callback is called on the worker thread; the outcome is copied into the posted call.
    fRunner.Start(lRange, fSink, [this](const TSurveyOutcome& aOutcome) {
        // On the worker thread: hand the outcome to the window's thread. A
        // window already gone drops it.
        QMetaObject::invokeMethod(this, [this, aOutcome] { OnSurveyEnded(aOutcome); }, Qt::QueuedConnection);
    });
}

void TFormSurvey::btnStopClick() {
    // Only asks for the stop; the end still arrives through OnSurveyEnded. Stop is disabled so it
    // is asked once, and Start stays disabled until then.
    if (!fAwaitingEnd) return;
    fRunner.RequestStop();
    fBtnStop->setEnabled(false);
    ShowStatus(Captions::Stopping(), false);
}

void TFormSurvey::OnTick() {
    // The share of the work: as the survey reports it in its status, else
    // from its units of work. The time left is the survey's own estimate,
    // the one every front end shows; unknown until its status gives one.
    const TSurveyProgress& lProgress = fRunner.Progress();
    // The values are loaded one at a time, so Done can exceed Total; min caps the share at 1.
    const uint64_t lDone = lProgress.Done.load(), lTotal = lProgress.Total.load();
    const bool lStatus = lProgress.HasStatus.load();
    // Nothing changes until the survey reports a status or a total, which also keeps Total 0 out
    // of the division.
    if (lStatus || lTotal > 0) {
        const double lShare = lStatus ? std::clamp(lProgress.Fraction.load(), 0.0, 1.0)
                                      : static_cast<double>(std::min(lDone, lTotal)) / static_cast<double>(lTotal);
        fBarProgress->setValue(static_cast<int>(lShare * 1000));
        // -1 makes Duration show "?".
        const double lLeft = lStatus ? lProgress.SecondsLeft.load() : -1;
        fLblProgress->setText(Captions::Progress(Percent(lShare, 1), Duration(lLeft)));
    }
    // With 100 ms ticks this redraws every 500 ms.
    if (++fTicks % kTicksPerPictureRefresh == 0) RefreshPictures(false);
}

void TFormSurvey::RefreshPictures(bool aAllCharts) {
    // Nothing to draw before the first Start.
    if (!fSink) return;
    if (aAllCharts) {
        fCharts->Update(fSink->Charts());
        ShowSplitTable();
    } else if (const int lTab = fTabs->currentIndex(); lTab >= 0 && lTab < static_cast<int>(kQtCharts)) {
        fCharts->Update(fSink->Charts(), static_cast<size_t>(lTab));
        if (lTab == kDifferencesChart) ShowSplitTable();
    }
    // The table and page label follow the sink in every case.
    fModel->Refresh();
    UpdatePage();
}

void TFormSurvey::ShowSplitTable() {
    // The summary's own table once there is one; the rows' until then.
    const TSplitCounts lSummary = SplitOfSummary(fSummary);
    // A summary with any non-empty group wins; until then the counts come from the chart shown.
    // The flag tells the table which source it has.
    const bool lFromSummary = std::any_of(lSummary.begin(), lSummary.end(), [](const auto& g) { return !g.empty(); });
    fSplitTable->Show(lFromSummary ? lSummary : fCharts->ShownSplit(), lFromSummary);
}

void TFormSurvey::OnSurveyEnded(const TSurveyOutcome& aOutcome) {
    // The worker has finished before the sink's final state is read.
    fRunner.Join();
    fTimer.stop();
    // A last poll, so the bar and label show the final progress.
    OnTick();
    // Stored before RefreshPictures(true), so ShowSplitTable already takes the summary's counts.
    fSummary = aOutcome.Summary;
    RefreshPictures(true);
    // The pattern is only given to the charts once the survey is over.
    fCharts->SetPattern(fSink->Pattern());
    const uint64_t lRows = fSink->Rows();
    if (aOutcome.Failed) {
        ShowStatus(Captions::Error(QString::fromStdString(aOutcome.Error)), true);
        // Nothing runs any more: no share of work, no time left.
        fBarProgress->setValue(0);
        fLblProgress->clear();
    } else {
        const survey::TSummary& r = aOutcome.Summary;
        // A stopped survey reports rows out of the total; a finished one reports rows and seconds.
        QString lText = r.Stopped ? Captions::Stopped(lRows, Integer(r.Total))
                                  : Captions::Done(lRows, Decimal(r.Seconds, 2));
        // Extremes only when the survey counted something.
        if (r.Count > 0) {
            lText += Captions::Extremes(Integer(r.MaxAbsDifference), Integer(r.MaxAbsDifferencePrime),
                                        Integer(r.MaxEquals), Integer(r.MaxEqualsPrime), Integer(r.MaxSiblings),
                                        Integer(r.MaxSiblingsPrime));
            if (r.HasOptimum) lText += Captions::AboveOptimum(Integer(r.AboveOptimum));
        }
        // A survey whose work was not kept is reported, and the status is shown as an error.
        if (!aOutcome.NotKept.empty()) lText += Captions::NotKept(QString::fromStdString(aOutcome.NotKept));
        // A stopped survey leaves the bar at its last share.
        if (!r.Stopped) fBarProgress->setValue(1000);
        ShowStatus(lText, !aOutcome.NotKept.empty());
    }
    // No time left once the survey is over: the primes it covered.
    if (!aOutcome.Failed && aOutcome.Summary.Total > 0) {
        // Replaces the time left with rows covered out of the total.
        fLblProgress->setText(Captions::ProgressEnded(Integer(lRows), Integer(aOutcome.Summary.Total)));
    }
    // Cleared only after everything is shown, so SurveyRunning stays true until then.
    fAwaitingEnd = false;
    SetRunning(false);
    Q_EMIT surveyEnded();
}

// Example: first position 200, 100 rows shown, 1000 in all gives 201 to 300 of 1000; with no rows
// shown the first is 0.
void TFormSurvey::UpdatePage() {
    const uint64_t lTotal = fModel->Total();
    const uint64_t lFirst = fModel->FirstPosition();
    const uint64_t lShown = static_cast<uint64_t>(fModel->rowCount());
    fLblPage->setText(lTotal == 0 ? Captions::NoRows()
                                  : Captions::Page(Integer(lShown ? lFirst + 1 : 0), Integer(lFirst + lShown),
                                                   Integer(lTotal)));
    fActCsvAll->setText(Captions::CsvAllRows(Integer(lTotal)));
    fActCsvPage->setText(Captions::CsvPageRows(Integer(lShown)));
}

bool TFormSurvey::ExportSize(QSize& aSize) {
    if (ParseExportSize(fEdtExportSize->text(), aSize)) return true;
    // The message names the text and the allowed side range.
    ShowMessage(Captions::Error(Captions::BadExportSize(fEdtExportSize->text(), Integer(kMinExportSide), Integer(kMaxExportSide))), true);
    return false;
}

void TFormSurvey::ExportChart(size_t aChart, bool aSvg) {
    QSize lSize;
    // The size is checked before any dialog opens.
    if (!ExportSize(lSize)) return;
    const QString lKey = QString::fromLatin1(kChartKeys[aChart]);
    const QString lSuffix = aSvg ? QStringLiteral(".svg") : QStringLiteral(".png");
    // The suggested name is the chart's key with the suffix.
    QString lPath = fChooseSaveFile(aSvg ? Captions::ExportSvg() : Captions::ExportPng(), lKey + lSuffix,
                                    aSvg ? QStringLiteral("SVG (*.svg)") : QStringLiteral("PNG (*.png)"));
    if (lPath.isEmpty()) return;
    lPath = WithSuffix(lPath, lSuffix);
    try {
        // Before any survey the caption says there are no rows; it also carries the rows per point
        // and today's date.
        const QString lCaption = ExportCaption(fRangeCaption.isEmpty() ? Captions::NoRows() : fRangeCaption,
                                               fCharts->RowsPerPoint(aChart), QDate::currentDate());
        if (aSvg) ExportSvg(*fCharts, aChart, lSize, lCaption, ChartTab(aChart), lPath);
        else ExportPng(*fCharts, aChart, lSize, lCaption, lPath);
        ShowMessage(Captions::Saved(lPath), false);
    } catch (const std::exception& e) {
        ShowMessage(Captions::Error(QString::fromStdString(MessageOf(e))), true);
    }
}

// Writes only the page shown, synchronously on the window's thread.
void TFormSurvey::ExportPageRows() {
    QString lPath = fChooseSaveFile(Captions::ExportCsv(), QStringLiteral("rows.csv"), QStringLiteral("CSV (*.csv)"));
    if (lPath.isEmpty()) return;
    lPath = WithSuffix(lPath, QStringLiteral(".csv"));
    try {
        WriteFileSafely(lPath.toStdString(), CsvOf(fModel->PageRows()));
        ShowMessage(Captions::Saved(lPath), false);
    } catch (const std::exception& e) {
        ShowMessage(Captions::Error(QString::fromStdString(MessageOf(e))), true);
    }
}

void TFormSurvey::ExportAllRows() {
    // One full export at a time, and only once a survey has made a sink.
    if (fCsvExport || !fSink) return;
    QString lPath = fChooseSaveFile(Captions::ExportCsv(), QStringLiteral("rows.csv"), QStringLiteral("CSV (*.csv)"));
    if (lPath.isEmpty()) return;
    lPath = WithSuffix(lPath, QStringLiteral(".csv"));
    // Window-modal, shown after 300 ms; with no auto close or reset it stays until
    // OnCsvExportEnded deletes it.
    auto* lProgress = new QProgressDialog(Captions::CsvWriting(), Captions::CsvCancel(), 0, 1000, this);
    lProgress->setObjectName(QStringLiteral("dlgCsvProgress"));
    lProgress->setWindowModality(Qt::WindowModal);
    lProgress->setMinimumDuration(300);
    lProgress->setAutoClose(false);
    lProgress->setAutoReset(false);
    lProgress->setValue(0);
    fCsvProgress = lProgress;
    // The row count is read now, when the export starts.
    fCsvExport = std::make_unique<TCsvExport>(RowsOf(fSink), fSink->Rows(), lPath.toStdString(),
                                              [this, lPath](const TCsvOutcome& aOutcome) {
                                                  QMetaObject::invokeMethod(
                                                      this, [this, aOutcome, lPath] { OnCsvExportEnded(aOutcome, lPath); },
                                                      Qt::QueuedConnection);
                                              });
    // Cancel only asks; the end still comes through OnCsvExportEnded.
    connect(lProgress, &QProgressDialog::canceled, this, [this] {
        if (fCsvExport) fCsvExport->Cancel();
    });
    fCsvTimer.start();
}

void TFormSurvey::OnCsvExportEnded(const TCsvOutcome& aOutcome, const QString& aPath) {
    fCsvTimer.stop();
    // Resetting also lets ExportAllRows start the next export.
    fCsvExport.reset();  // the worker's last act was to post this: the join is at once
    // Deleted later, since this may run while its events are being handled.
    if (fCsvProgress) fCsvProgress->deleteLater();
    // Cancellation is reported before any error.
    if (aOutcome.Cancelled) ShowMessage(Captions::CsvCancelled(aPath), false);
    else if (!aOutcome.Error.empty()) ShowMessage(Captions::Error(QString::fromStdString(aOutcome.Error)), true);
    else ShowMessage(Captions::Saved(aPath), false);
    Q_EMIT csvExportEnded();
}

void TFormSurvey::OpenDetail(int aRow) {
    // aRow is a row of the page shown; anything else, or no sink, does nothing.
    if (!fSink || aRow < 0 || aRow >= fModel->rowCount()) return;
    // One detail at a time; fDetail is a QPointer and becomes null once the dialog is destroyed.
    if (fDetail) fDetail->close();
    // The dialog can look up any row's value by index through ValuesOf.
    fDetail = new TRowDetailDialog(fModel->RowAt(aRow), ValuesOf(fSink), fSink->Rows(), this);
    fDetail->show();
}

void TFormSurvey::JumpToPrime() {
    const QString lText = fEdtJump->text().trimmed();
    int64_t lPrime = 0;
    std::optional<uint64_t> lPosition;
    try {
        // Text that is not an integer, or no sink, leaves lPosition empty and reports the text as
        // not found; Find's exceptions show as errors.
        if (ParseInteger(lText, lPrime) && fSink) lPosition = fSink->Find(lPrime);
    } catch (const std::exception& e) {
        ShowMessage(Captions::Error(QString::fromStdString(MessageOf(e))), true);
        return;
    }
    if (!lPosition) {
        ShowMessage(Captions::NotFound(lText), true);
        return;
    }
    // The model moves to the page holding the position and returns the row within it.
    const int lRow = fModel->ShowPosition(*lPosition);
    UpdatePage();
    fTabs->setCurrentIndex(kRowsTab);
    // Column 1 is selected and centred in view.
    const QModelIndex lIndex = fModel->index(lRow, 1);
    fTblRows->setCurrentIndex(lIndex);
    fTblRows->scrollTo(lIndex, QAbstractItemView::PositionAtCenter);
}

void TFormSurvey::closeEvent(QCloseEvent* aEvent) {
    // A survey in progress ends here: asked to stop, then joined; so does
    // an export of the rows.
    fRunner.RequestStop();
    fRunner.Join();
    // Ends any running export of all rows before the window closes.
    fCsvExport.reset();
    fTimer.stop();
    // The close always goes ahead.
    aEvent->accept();
}

}  // namespace quillomar::surveywin
