/*
 * Turns a TRowDetail into plain text and shows it in a dialog whose worker thread runs
 * ComputeDetail. The constructor shows a placeholder and starts the worker, which posts its result
 * back to the window's thread. There Show replaces the text, sets Ready and emits detailReady.
 * Closing deletes the dialog, and its destructor stops and joins the worker.
 */
#include "RowDetailDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Captions.h"
#include "Numbers.h"

namespace quillomar::surveywin {

namespace {

// Entries of a list shown before "… and N more".
constexpr size_t kShownEntries = 2000;
// Characters of the pure flow shown before "… and N more".
constexpr size_t kShownFlow = 20000;

// A caption with the pan's count and sum, then its first kShownEntries primes on one indented
// line; with 2500 primes the line ends with a note of 500 more.
QString PanText(bool aUpper, const survey::TPan& aPan) {
    QString lText = Captions::DetailPan(aUpper, aPan.Primes.size(), Integer(aPan.Sum)) + QLatin1Char('\n');
    const size_t lShown = std::min(kShownEntries, aPan.Primes.size());
    QStringList lNumbers;
    for (size_t i = 0; i < lShown; ++i) lNumbers << QString::number(aPan.Primes[i]);
    lText += QStringLiteral("  ") + lNumbers.join(QLatin1Char(' '));
    if (lShown < aPan.Primes.size()) lText += QLatin1Char(' ') + Captions::DetailMore(Integer(aPan.Primes.size() - lShown));
    return lText + QLatin1Char('\n');
}

}  // namespace

QString DetailText(const TRowDetail& d) {
    QString lText;
    if (d.HasGreedy) {
        // The gap shown is the upper pan's sum less the lower pan's.
        lText += Captions::DetailGreedy(Integer(d.GreedyUpper.Sum - d.GreedyLower.Sum)) + QLatin1Char('\n');
        lText += PanText(true, d.GreedyUpper) + PanText(false, d.GreedyLower) + QLatin1Char('\n');
    }
    if (d.HasOptimal) {
        lText += Captions::DetailOptimal(Integer(d.OptimalUpper.Sum - d.OptimalLower.Sum)) + QLatin1Char('\n');
        lText += PanText(true, d.OptimalUpper) + PanText(false, d.OptimalLower) + QLatin1Char('\n');
    } else if (d.OptimalBeyondLimit) {
        lText += Captions::DetailBeyondPartition(Integer(survey::kPartitionLimit)) + QStringLiteral("\n\n");
    } else {
        lText += Captions::DetailNoOptimum() + QStringLiteral("\n\n");
    }
    // Without the greedy walk there is no flow or sibling to show either, so the text ends with
    // the index limit.
    if (!d.HasGreedy) {
        lText += Captions::DetailTooFar(Integer(kDetailIndexLimit)) + QLatin1Char('\n');
        return lText;
    }
    lText += Captions::DetailFlow() + QLatin1Char('\n');
    lText += QStringLiteral("  ") + QString::fromStdString(d.PureFlow.substr(0, kShownFlow));
    if (d.PureFlow.size() > kShownFlow) lText += QLatin1Char(' ') + Captions::DetailMore(Integer(d.PureFlow.size() - kShownFlow));
    lText += QStringLiteral("\n\n");
    lText += (d.Row.LeastPositive == survey::kNoLeastPositive
                  ? Captions::DetailNoLeastPositive()
                  : Captions::DetailLeastPositive(Integer(d.Row.LeastPositive), Integer(1 - d.Row.LeastPositive))) +
             QStringLiteral("\n\n");
    // A row with no siblings ends the text here; otherwise the count found is set against the
    // row's own count, and SearchCut adds the last index searched.
    if (d.Row.Siblings == 0) {
        lText += Captions::DetailNoSiblings() + QLatin1Char('\n');
        return lText;
    }
    lText += Captions::DetailSiblings(Integer(d.Siblings.size()), Integer(d.Row.Siblings)) + QLatin1Char('\n');
    QStringList lNumbers;
    for (const int64_t s : d.Siblings) lNumbers << QString::number(s);
    lText += QStringLiteral("  ") + lNumbers.join(QLatin1Char(' ')) + QLatin1Char('\n');
    if (d.SearchCut) lText += Captions::DetailSearchCut(Integer(d.SearchedThrough)) + QLatin1Char('\n');
    return lText;
}

TRowDetailDialog::TRowDetailDialog(const survey::TRow& aRow, TValueOf aValue, uint64_t aLastIndex, QWidget* aParent)
    : QDialog(aParent), fLblRow(new QLabel(this)), fTxtDetail(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("dlgRowDetail"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Captions::DetailTitle(Integer(aRow.Prime)));
    fLblRow->setObjectName(QStringLiteral("lblDetailRow"));
    fLblRow->setTextFormat(Qt::PlainText);
    fLblRow->setWordWrap(true);
    fLblRow->setText(Captions::DetailRow(Integer(aRow.Index), Integer(aRow.Prime), Integer(aRow.Difference),
                                         Integer(aRow.Equals), aRow.Two == '^', Integer(aRow.Siblings)));
    fTxtDetail->setObjectName(QStringLiteral("txtDetail"));
    fTxtDetail->setReadOnly(true);
    fTxtDetail->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fTxtDetail->setPlainText(Captions::DetailComputing());
    auto* lButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    lButtons->button(QDialogButtonBox::Close)->setText(Captions::DetailClose());
    connect(lButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lLayout = new QVBoxLayout(this);
    lLayout->addWidget(fLblRow);
    lLayout->addWidget(fTxtDetail, 1);
    lLayout->addWidget(lButtons);
    resize(760, 520);
    // The row is copied and the value function moved into the worker, so it needs nothing from the
    // caller afterwards; an exception from ComputeDetail becomes the error text Show puts in place
    // of the detail.
    fWorker = std::jthread([this, aRow, lValue = std::move(aValue), aLastIndex](std::stop_token aStop) {
        TRowDetail lDetail;
        QString lError;
        try {
            lDetail = ComputeDetail(aRow, lValue, aLastIndex, aStop);
        } catch (const std::exception& e) {
            lError = QString::fromStdString(e.what());
        }
        // A stop comes from the dialog's destruction, so nothing is posted.
        if (aStop.stop_requested()) return;
        // To the window's thread; a dialog already gone drops it.
        QMetaObject::invokeMethod(this, [this, lDetail = std::move(lDetail), lError] { Show(lDetail, lError); },
                                  Qt::QueuedConnection);
    });
}

// Stopping and joining here makes ComputeDetail end at its next stop check, and no thread still
// uses this once the dialog's own members and widgets go.
TRowDetailDialog::~TRowDetailDialog() {
    fWorker.request_stop();
    if (fWorker.joinable()) fWorker.join();
}

QString TRowDetailDialog::Text() const {
    return fTxtDetail->toPlainText();
}

// Runs on the window's thread through the queued call; an error replaces the detail, and Ready and
// detailReady tell callers that Text now holds the result.
void TRowDetailDialog::Show(const TRowDetail& aDetail, const QString& aError) {
    fTxtDetail->setPlainText(aError.isEmpty() ? DetailText(aDetail) : Captions::Error(aError));
    fReady = true;
    Q_EMIT detailReady();
}

}  // namespace quillomar::surveywin
