/*
 * Builds the survey's Qt charts and the pattern view, and redraws them from a TChartData. The
 * constructor creates each chart's series, axes and view once and ends with an empty Update.
 * Update copies the data into fData and runs the Update* method of every chart, or of only the one
 * asked for. Those methods regroup the buckets into at most kMaxPoints points, replace the series'
 * points and set axis ranges only while the user has not zoomed. X and SetXRange turn a bucket
 * into the x axis chosen by SetXAxis: the prime when the data ascend, otherwise the index, either
 * of them optionally as log10. Many setters compare with the current value first, so unchanged
 * values are not set again.
 */
#include "Charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCursor>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "Captions.h"
#include "Numbers.h"

namespace quillomar::surveywin {

namespace {

// Points per drawn line.
constexpr size_t kMaxPoints = 1024;

// Differences −2 … 2 have fixed colours. Any other difference picks one of four colours by its
// remainder mod 4, shifted into 0 … 3 so that negatives work: −3 % 4 is −3, plus 4 gives 1, so
// kOthers[1]; 3 gives kOthers[3].
QColor DifferenceColour(int64_t aDifference) {
    switch (aDifference) {
        case 0: return QColor(90, 160, 90);
        case 1: return QColor(60, 120, 200);
        case 2: return QColor(240, 150, 50);
        case -1: return QColor(150, 90, 190);
        case -2: return QColor(200, 60, 60);
        default: break;
    }
    static const QColor kOthers[] = {QColor(40, 40, 40), QColor(120, 120, 120), QColor(160, 110, 60),
                                     QColor(60, 160, 160)};
    return kOthers[static_cast<size_t>((aDifference % 4 + 4) % 4)];
}

QChart* NewChart(const QString& aTitle) {
    auto* lChart = new QChart();  // owned by its view
    lChart->setTitle(aTitle);
    QFont lFont = lChart->titleFont();
    lFont.setPointSizeF(lFont.pointSizeF() * 1.2);
    lFont.setBold(true);
    lChart->setTitleFont(lFont);
    lChart->legend()->setAlignment(Qt::AlignBottom);
    lChart->setAnimationOptions(QChart::NoAnimation);
    // Plain white to the edge, as a picture in a paper wants it.
    lChart->setBackgroundRoundness(0);
    lChart->setDropShadowEnabled(false);
    lChart->layout()->setContentsMargins(0, 0, 0, 0);
    return lChart;
}

// Dashed and dotted lines get a slightly thinner pen (1.4) than solid ones (1.6). The series is
// parented to the chart and added to it at once.
QLineSeries* NewLine(QChart* aChart, const char* aName, const QString& aCaption, QColor aColour,
                     Qt::PenStyle aStyle = Qt::SolidLine) {
    auto* lSeries = new QLineSeries(aChart);
    lSeries->setObjectName(QString::fromLatin1(aName));
    lSeries->setName(aCaption);
    QPen lPen(aColour);
    lPen.setWidthF(aStyle == Qt::SolidLine ? 1.6 : 1.4);
    lPen.setStyle(aStyle);
    lSeries->setPen(lPen);
    aChart->addSeries(lSeries);
    return lSeries;
}

QScatterSeries* NewPoints(QChart* aChart, const char* aName, const QString& aCaption, QColor aColour) {
    auto* lSeries = new QScatterSeries(aChart);
    lSeries->setObjectName(QString::fromLatin1(aName));
    lSeries->setName(aCaption);
    lSeries->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    lSeries->setMarkerSize(5);
    lSeries->setColor(aColour);
    lSeries->setBorderColor(aColour);
    aChart->addSeries(lSeries);
    return lSeries;
}

// Attaches the axes to every series the chart holds at this moment, so it must come after all of
// the chart's series are added. A series added later would stay unattached.
void Attach(QChart* aChart, QAbstractAxis* aX, QAbstractAxis* aY) {
    aChart->addAxis(aX, Qt::AlignBottom);
    aChart->addAxis(aY, Qt::AlignLeft);
    for (QAbstractSeries* lSeries : aChart->series()) {
        lSeries->attachAxis(aX);
        lSeries->attachAxis(aY);
    }
}

// The buckets merged into groups of aGroup neighbours.
size_t GroupOf(const TChartData& aData, size_t aMost) {
    // The smallest power of two such that ceil(buckets / group) ≤ aMost. For example, 2048 buckets
    // with aMost 1024: a group of 1 gives 2048 points, a group of 2 gives 1024, so the result is
    // 2.
    size_t lGroup = 1;
    while ((aData.Buckets().size() + lGroup - 1) / lGroup > aMost) lGroup *= 2;
    return lGroup;
}

// Opens a fresh TBucket at every lGroup-th bucket and merges that bucket and the ones after it
// into it. The last group may hold fewer buckets than the others.
std::vector<TBucket> Grouped(const TChartData& aData, size_t aMost) {
    const size_t lGroup = GroupOf(aData, aMost);
    std::vector<TBucket> lGroups;
    lGroups.reserve(aData.Buckets().size() / lGroup + 1);
    for (size_t i = 0; i < aData.Buckets().size(); ++i) {
        if (i % lGroup == 0) lGroups.emplace_back();
        lGroups.back().Merge(aData.Buckets()[i]);
    }
    return lGroups;
}

// The colour of a place from 0 (the fewest walks: light blue) to 1 (the
// most: dark red), through green and yellow.
QColor DecadeColour(double aPlace) {
    // Interpolates linearly between neighbouring colours of the six-colour ramp. With place 0.5,
    // lAt is 2.5, which is halfway between kRamp[2] and kRamp[3]. Place 1 gives lAt 5, and the
    // check below returns the last colour without reading past the array.
    static const QColor kRamp[] = {QColor(150, 190, 235), QColor(60, 150, 140), QColor(150, 190, 60),
                                   QColor(240, 180, 40),  QColor(220, 90, 40),  QColor(130, 20, 50)};
    constexpr size_t kLast = std::size(kRamp) - 1;
    const double lAt = std::clamp(aPlace, 0.0, 1.0) * static_cast<double>(kLast);
    const auto lLow = static_cast<size_t>(lAt);
    if (lLow >= kLast) return kRamp[kLast];
    const double t = lAt - static_cast<double>(lLow);
    const QColor &a = kRamp[lLow], &b = kRamp[lLow + 1];
    return QColor::fromRgbF(static_cast<float>(a.redF() + t * (b.redF() - a.redF())),
                            static_cast<float>(a.greenF() + t * (b.greenF() - a.greenF())),
                            static_cast<float>(a.blueF() + t * (b.blueF() - a.blueF())));
}

// The label of a bin of the sibling shares.
QString ShareBinLabel(int aBin) {
    // Bin 0 is the zero bin and bin 1 is the share 1. A bin b ≥ 2 shows "2" followed by
    // PowerOfTen's label for −(b−1) without its first two characters. The deepest bin also
    // collects everything smaller, hence the "≤ " before it.
    if (aBin == 0) return Captions::ShareZero();
    if (aBin == 1) return Integer(1);
    const QString lPower = QStringLiteral("2") + PowerOfTen(-(aBin - 1)).mid(2);
    return aBin == kShareBins - 1 ? QStringLiteral("≤ ") + lPower : lPower;
}

void SetTitle(QChart* aChart, const QString& aTitle) {
    if (aChart->title() != aTitle) aChart->setTitle(aTitle);
}

void ShowTip(const QString& aText) {
    QToolTip::showText(QCursor::pos(), aText);
}

}  // namespace

TSurveyCharts::TSurveyCharts(QWidget* aParent) {
    // The split: per group of rows, the share of each difference, stacked.
    QChart* lChart = NewChart(Captions::TitleDifferences());
    fSplit = new QStackedBarSeries(lChart);
    fSplit->setObjectName(QStringLiteral("split"));
    fSplit->setBarWidth(0.6);
    lChart->addSeries(fSplit);
    fCharts[kDifferencesChart] = lChart;
    fSplitAxis = new QBarCategoryAxis(lChart);
    fSplitAxis->setObjectName(QStringLiteral("splitGroups"));
    fSplitAxis->setTruncateLabels(false);
    fSplitAxis->setTitleText(Captions::AxisGroup());
    fY[kDifferencesChart] = new TNumberAxis(Captions::AxisShare());

    lChart = NewChart(Captions::TitleEquals());
    fEqualsMin = NewLine(lChart, "equalsMin", Captions::SeriesMin(), QColor(60, 120, 200));
    fEqualsMean = NewLine(lChart, "equalsMean", Captions::SeriesMean(), QColor(40, 40, 40));
    fEqualsMax = NewLine(lChart, "equalsMax", Captions::SeriesMax(), QColor(200, 60, 60));
    fEqualsFit = NewLine(lChart, "equalsFit", Captions::SeriesFit(Decimal(0, 3)), QColor(20, 150, 60), Qt::DashLine);
    fCharts[kEqualsChart] = lChart;
    fY[kEqualsChart] = new TNumberAxis(Captions::AxisEquals(), true);

    lChart = NewChart(Captions::TitleSiblings());
    fShareMax = NewPoints(lChart, "shareMax", Captions::SeriesMax(), QColor(200, 60, 60));
    fShareMean = NewLine(lChart, "shareMean", Captions::SeriesMean(), QColor(40, 40, 40));
    fShareQuarter = NewLine(lChart, "shareQuarter", Captions::SeriesQuarter(), QColor(110, 110, 110), Qt::DashLine);
    fCharts[kSiblingsChart] = lChart;
    fY[kSiblingsChart] = new TNumberAxis(Captions::AxisSiblingShare());

    lChart = NewChart(Captions::TitleSiblingShares());
    fShareBins = new QBarSeries(lChart);
    fShareBins->setObjectName(QStringLiteral("shareBins"));
    fShareBins->setBarWidth(0.8);
    auto* lSet = new QBarSet(Captions::SeriesPrimes(), fShareBins);
    lSet->setColor(QColor(60, 120, 200));
    fShareBins->append(lSet);
    // The tooltip shows the hovered bin's axis label and its share as a percentage. fShareAxis is
    // only read on hover, which comes after it is assigned below.
    QObject::connect(lSet, &QBarSet::hovered, lSet, [this, lSet](bool aOn, int aIndex) {
        if (!aOn) return;
        const QString lBin = fShareAxis->at(aIndex);
        ShowTip(lBin + QStringLiteral(": ") + Percent(lSet->at(aIndex), 2));
    });
    lChart->addSeries(fShareBins);
    lChart->legend()->setVisible(false);
    fCharts[kSharesChart] = lChart;
    fShareAxis = new QBarCategoryAxis(lChart);
    fShareAxis->setObjectName(QStringLiteral("shareBinsAxis"));
    fShareAxis->setTitleText(Captions::AxisSiblingShare());
    fY[kSharesChart] = new TNumberAxis(Captions::AxisShareOfPrimes());

    lChart = NewChart(Captions::TitleOptimum());
    fMisses = NewLine(lChart, "missShare", Captions::SeriesMisses(), QColor(200, 60, 60));
    fMissQuarter = NewLine(lChart, "missQuarter", Captions::SeriesQuarter(), QColor(110, 110, 110), Qt::DashLine);
    fCharts[kOptimumChart] = lChart;
    fY[kOptimumChart] = new TNumberAxis(Captions::AxisShare());

    lChart = NewChart(Captions::TitleEqualsRatio());
    fRatioMean = NewLine(lChart, "ratioMean", Captions::SeriesMean(), QColor(40, 40, 40));
    fRatioHalf = NewLine(lChart, "ratioHalf", Captions::SeriesHalf(), QColor(110, 110, 110), Qt::DashLine);
    fRatioFit = NewLine(lChart, "ratioFit", Captions::SeriesRatioNoFit(), QColor(20, 150, 60), Qt::DashLine);
    fCharts[kEqualsRatioChart] = lChart;
    fY[kEqualsRatioChart] = new TNumberAxis(Captions::AxisEqualsRatio());

    lChart = NewChart(Captions::TitleQuarter());
    fQuarterShare = NewLine(lChart, "quarterShare", Captions::SeriesQuarterShare(), QColor(60, 120, 200));
    fTwoOverLog = NewLine(lChart, "twoOverLog", Captions::SeriesTwoOverLog(), QColor(110, 110, 110), Qt::DashLine);
    fCharts[kQuarterChart] = lChart;
    fY[kQuarterChart] = new TNumberAxis(Captions::AxisQuarter());

    lChart = NewChart(Captions::TitleStreams());
    fStreamZero = NewLine(lChart, "streamsZero", Captions::SeriesLevel(), QColor(150, 150, 150), Qt::DotLine);
    fStreamTwo = NewLine(lChart, "streamsTwo", Captions::SeriesLevel(), QColor(150, 150, 150), Qt::DotLine);
    // Each decade of walk counts gets its own scatter series, named by its range 10^d … 10^(d+1)
    // and first coloured by its place on the ramp. UpdateStreams recolours and resizes these
    // series for the decades actually drawn.
    for (size_t d = 0; d < kStreamDecades; ++d) {
        const QString lName = QStringLiteral("streamsDecade%1").arg(d);
        fStreamDecades[d] = NewPoints(lChart, lName.toLatin1().constData(),
                                      Captions::SeriesWalks(PowerOfTen(static_cast<int>(d)),
                                                            PowerOfTen(static_cast<int>(d) + 1)),
                                      DecadeColour(static_cast<double>(d) / (kStreamDecades - 1)));
    }
    fCharts[kStreamsChart] = lChart;
    fY[kStreamsChart] = new TNumberAxis(Captions::AxisState(), true);

    // The two bar charts use their category axis as x and get no rubber band. Every other chart
    // gets a new number axis in fX. fX is left unset for the bar charts, and SetXAxis and
    // CopyRanges test for that.
    for (size_t i = 0; i < kQtCharts; ++i) {
        const bool lBars = i == kDifferencesChart || i == kSharesChart;
        QAbstractAxis* lX = i == kDifferencesChart ? static_cast<QAbstractAxis*>(fSplitAxis)
                            : i == kSharesChart    ? static_cast<QAbstractAxis*>(fShareAxis)
                                                   : (fX[i] = new TNumberAxis(Captions::AxisPrime(), true));
        Attach(fCharts[i], lX, fY[i]);
        auto* lView = new TZoomChartView(fCharts[i], aParent, !lBars);
        lView->setBackgroundBrush(Qt::white);
        lView->setObjectName(QString::fromLatin1(kChartKeys[i]));
        fViews[i] = lView;
    }
    // The charts that plot shares start on 0 … 1. Their Update* methods later narrow the range,
    // except while zoomed.
    for (const size_t i : {kDifferencesChart, kSiblingsChart, kSharesChart, kOptimumChart}) fY[i]->setRange(0, 1);
    // The normalised equals: always against log p, where the law's drift
    // would show.
    fX[kEqualsRatioChart]->SetScale(TNumberAxis::TScale::Log10);
    fX[kEqualsRatioChart]->setTitleText(Captions::AxisLogPrime());
    fX[kStreamsChart]->setTitleText(Captions::AxisIndex());
    // The pattern view is not a QChart. It fills only the kPatternChart slot of fViews, with no
    // entry in fCharts, fX or fY.
    fPattern = new TPatternView(aParent);
    fPattern->setObjectName(QString::fromLatin1(kChartKeys[kPatternChart]));
    fViews[kPatternChart] = fPattern;
    // An empty data set draws every chart in its empty state: no points and ranges of 0 … 1.
    Update(TChartData());
}

// nullptr for the pattern view or any index past the Qt charts.
TZoomChartView* TSurveyCharts::ChartView(size_t aChart) const {
    return aChart < kQtCharts ? static_cast<TZoomChartView*>(fViews[aChart]) : nullptr;
}

// Any index from kQtCharts on resets the pattern view.
void TSurveyCharts::ResetZoom(size_t aChart) {
    if (aChart < kQtCharts) ChartView(aChart)->ResetZoom();
    else fPattern->ResetZoom();
}

// Each chart's zoom is reset before its scale changes, because a zoomed range in the old units
// would be meaningless. The equals-ratio chart always runs against log p and the streams chart
// always against the index, so both are left alone. The charts are then redrawn from the kept
// data.
void TSurveyCharts::SetXAxis(TXAxis aAxis) {
    if (aAxis == fXAxis) return;
    fXAxis = aAxis;
    for (size_t i = 0; i < kQtCharts; ++i) {
        if (!fX[i] || i == kEqualsRatioChart || i == kStreamsChart) continue;
        ChartView(i)->ResetZoom();
        fX[i]->SetScale(aAxis == TXAxis::LogPrime ? TNumberAxis::TScale::Log10 : TNumberAxis::TScale::Linear);
    }
    Update(fData);
}

// The prime is used only when the axis is not Index and the primes ascend; otherwise the index is
// used. In log mode, values below 1 are clamped to 1 and so land at 0. For example, a last prime
// of 1000 gives 3.
double TSurveyCharts::X(const TBucket& aBucket, bool aLast) const {
    const bool lPrime = fXAxis != TXAxis::Index && fData.Ascending();
    const double lValue = lPrime ? static_cast<double>(aLast ? aBucket.LastPrime : aBucket.FirstPrime)
                                 : static_cast<double>(aLast ? aBucket.LastIndex : aBucket.FirstIndex);
    return fXAxis == TXAxis::LogPrime ? std::log10(std::max(lValue, 1.0)) : lValue;
}

// The axis title follows the axis mode even while zoomed, but the range is set only while not
// zoomed. A lone bucket whose first and last x coincide gets a range one unit wide.
void TSurveyCharts::SetXRange(size_t aChart) {
    TNumberAxis* lAxis = fX[aChart];
    const bool lPrime = fXAxis != TXAxis::Index && fData.Ascending();
    const QString lTitle = fXAxis == TXAxis::LogPrime ? (lPrime ? Captions::AxisLogPrime() : Captions::AxisLogIndex())
                                                      : (lPrime ? Captions::AxisPrime() : Captions::AxisIndex());
    if (lAxis->titleText() != lTitle) lAxis->setTitleText(lTitle);
    if (fCharts[aChart]->isZoomed()) return;
    if (fData.Buckets().empty()) {  // no rows yet: nothing of the survey before stays
        lAxis->SetRangeIfChanged(0, 1);
        return;
    }
    const double lLow = X(fData.Buckets().front(), false);
    double lHigh = X(fData.Buckets().back(), true);
    if (lHigh <= lLow) lHigh = lLow + 1;
    lAxis->SetRangeIfChanged(lLow, lHigh);
}

// A horizontal line at aValue from the first bucket's first x to the last bucket's last x. With no
// buckets it has no points. It is replaced only when the points differ.
void TSurveyCharts::SetReference(QLineSeries* aLine, double aValue) {
    QList<QPointF> lPoints;
    if (!fData.Buckets().empty()) {
        lPoints << QPointF(X(fData.Buckets().front(), false), aValue) << QPointF(X(fData.Buckets().back(), true), aValue);
    }
    if (aLine->points() != lPoints) aLine->replace(lPoints);
}

// SetXAxis passes fData itself, so the copy is skipped when the argument is the member. With
// aOnly, only that chart is redrawn.
void TSurveyCharts::Update(const TChartData& aData, std::optional<size_t> aOnly) {
    if (&aData != &fData) fData = aData;
    if (!aOnly || *aOnly == kDifferencesChart) UpdateDifferences();
    if (!aOnly || *aOnly == kEqualsChart) UpdateEquals();
    if (!aOnly || *aOnly == kSiblingsChart) UpdateSiblings();
    if (!aOnly || *aOnly == kSharesChart) UpdateShares();
    if (!aOnly || *aOnly == kOptimumChart) UpdateOptimum();
    if (!aOnly || *aOnly == kEqualsRatioChart) UpdateEqualsRatio();
    if (!aOnly || *aOnly == kQuarterChart) UpdateQuarter();
    if (!aOnly || *aOnly == kStreamsChart) UpdateStreams();
}

// The number of rows behind one drawn point: rows per bucket times the group size from GroupOf.
// For example, 4 rows per bucket and 2048 buckets give a group of 2, so 8. The result is 0 for the
// charts not drawn from grouped buckets.
uint64_t TSurveyCharts::RowsPerPoint(size_t aChart) const {
    if (aChart == kDifferencesChart || aChart == kSharesChart || aChart == kStreamsChart || aChart >= kQtCharts) return 0;
    return fData.RowsPerBucket() * GroupOf(fData, kMaxPoints);
}

// Gathers the distinct differences of all four groups in ascending order, with one bar set per
// difference. The sets are rebuilt only when that list changes. QBarSeries::clear deletes the old
// sets.
void TSurveyCharts::UpdateDifferences() {
    fShownSplit = fData.Split();
    std::vector<int64_t> lDifferences;
    for (const auto& lGroup : fShownSplit) {
        for (const auto& [lDifference, lCount] : lGroup) lDifferences.push_back(lDifference);
    }
    std::sort(lDifferences.begin(), lDifferences.end());
    lDifferences.erase(std::unique(lDifferences.begin(), lDifferences.end()), lDifferences.end());
    if (lDifferences != fSplitDifferences) {
        fSplit->clear();
        for (const int64_t d : lDifferences) {
            auto* lSet = new QBarSet(Captions::SeriesDifference(Integer(d)));
            lSet->setObjectName(QStringLiteral("difference%1").arg(d));
            lSet->setColor(DifferenceColour(d));
            lSet->setBorderColor(DifferenceColour(d).darker(130));
            // The count in the tooltip is read from fShownSplit when the hover happens, so it
            // shows the latest update. Indexes outside the four groups are ignored.
            QObject::connect(lSet, &QBarSet::hovered, lSet, [this, lSet, d](bool aOn, int aIndex) {
                if (!aOn || aIndex < 0 || aIndex >= kSplitGroups) return;
                const auto& lGroup = fShownSplit[static_cast<size_t>(aIndex)];
                const auto lCount = lGroup.find(d);
                ShowTip(lSet->label() + QStringLiteral(": ") + Integer(lCount == lGroup.end() ? 0 : lCount->second) +
                        QStringLiteral(" (") + Percent(lSet->at(aIndex), 2) + QStringLiteral(")"));
            });
            fSplit->append(lSet);  // owned by the series
        }
        fSplitDifferences = lDifferences;
    }
    const QString lNames[kSplitGroups] = {Captions::GroupEvenUpShort(), Captions::GroupEvenDownShort(),
                                          Captions::GroupOddUpShort(), Captions::GroupOddDownShort()};
    QStringList lCategories;
    // Each category label holds the group's short name and, on a second line, its total row count.
    // Each bar is that difference's fraction of the group's total, or 0 when the group is empty.
    for (int g = 0; g < kSplitGroups; ++g) {
        uint64_t lTotal = 0;
        for (const auto& [lDifference, lCount] : fShownSplit[static_cast<size_t>(g)]) lTotal += lCount;
        lCategories << lNames[g] + QStringLiteral("<br>") + Integer(lTotal);
        for (size_t s = 0; s < fSplitDifferences.size(); ++s) {
            const auto& lGroup = fShownSplit[static_cast<size_t>(g)];
            const auto lCount = lGroup.find(fSplitDifferences[s]);
            const double lShare = lTotal == 0 || lCount == lGroup.end()
                                      ? 0.0
                                      : static_cast<double>(lCount->second) / static_cast<double>(lTotal);
            QBarSet* lSet = fSplit->barSets()[static_cast<qsizetype>(s)];
            // After a rebuild the sets are empty, and because g ascends, append puts each value at
            // index g. On later passes only values that changed are replaced.
            if (lSet->count() <= g) lSet->append(lShare);
            else if (lSet->at(g) != lShare) lSet->replace(g, lShare);
        }
    }
    if (fSplitAxis->categories() != lCategories) {
        fSplitAxis->clear();
        fSplitAxis->append(lCategories);
    }
}

// Each group gives points at its last x: minimum, maximum, mean equals (EqualsSum / Rows), and the
// fit C times the group's mean p/ln²p. The fit series' name carries C to three decimals.
void TSurveyCharts::UpdateEquals() {
    const std::vector<TBucket> lBuckets = Grouped(fData, kMaxPoints);
    const double lConstant = fData.FitConstant();
    QList<QPointF> lMin, lMean, lMax, lFit;
    uint64_t lHighest = 0;
    for (const TBucket& b : lBuckets) {
        const double lX = X(b, true);
        const double lRows = static_cast<double>(b.Rows);
        lMin.append(QPointF(lX, static_cast<double>(b.EqualsMin)));
        lMean.append(QPointF(lX, b.EqualsSum / lRows));
        lMax.append(QPointF(lX, static_cast<double>(b.EqualsMax)));
        lFit.append(QPointF(lX, lConstant * b.ScaleSum / lRows));
        lHighest = std::max(lHighest, b.EqualsMax);
    }
    SetXRange(kEqualsChart);
    if (!fCharts[kEqualsChart]->isZoomed()) {
        // The top is 10% above the largest equals plus 0.5, at least 1. For example, a maximum of
        // 20 gives 22.5.
        fY[kEqualsChart]->SetRangeIfChanged(0, std::max<double>(1.0, static_cast<double>(lHighest) * 1.1 + 0.5));
    }
    fEqualsMin->replace(lMin);
    fEqualsMean->replace(lMean);
    fEqualsMax->replace(lMax);
    fEqualsFit->replace(lFit);
    const QString lName = Captions::SeriesFit(Decimal(lConstant, 3));
    if (fEqualsFit->name() != lName) fEqualsFit->setName(lName);
}

// Groups without a shared row give no point, so the lines skip them. The y top is 1.1 times the
// largest share, held between 0.3 and 1. The title warns while rows exist but SiblingsThrough is
// still 0.
void TSurveyCharts::UpdateSiblings() {
    const std::vector<TBucket> lBuckets = Grouped(fData, kMaxPoints);
    QList<QPointF> lMean, lMax;
    double lHighest = 0;
    for (const TBucket& b : lBuckets) {
        if (b.Shared == 0) continue;
        const double lX = X(b, true);
        lMean.append(QPointF(lX, b.ShareSum / static_cast<double>(b.Shared)));
        lMax.append(QPointF(lX, b.ShareMax));
        lHighest = std::max(lHighest, b.ShareMax);
    }
    SetXRange(kSiblingsChart);
    if (!fCharts[kSiblingsChart]->isZoomed()) {
        fY[kSiblingsChart]->SetRangeIfChanged(0, std::clamp(lHighest * 1.1, 0.3, 1.0));
    }
    SetTitle(fCharts[kSiblingsChart],
             fData.Rows() > 0 && fData.SiblingsThrough() == 0 ? Captions::SharesNeedEnd() : Captions::TitleSiblings());
    fShareMean->replace(lMean);
    fShareMax->replace(lMax);
    SetReference(fShareQuarter, 0.25);
}

// The categories are "0" followed by the bins from the deepest non-empty one back to bin 1, so the
// x axis runs from the smallest share seen up to 1. Bin 1 always shows. Each bar is the bin's
// fraction of the rows with a share, and all bars are 0 when there are none.
void TSurveyCharts::UpdateShares() {
    const auto& lBins = fData.ShareBins();
    const double lAll = static_cast<double>(fData.SharedRows());
    // "0", then the shares from the smallest that occurs up to 1.
    int lDeepest = 1;
    for (int b = 1; b < kShareBins; ++b) {
        if (lBins[static_cast<size_t>(b)] > 0) lDeepest = b;
    }
    QStringList lCategories{ShareBinLabel(0)};
    QList<qreal> lValues{lAll > 0 ? static_cast<double>(lBins[0]) / lAll : 0.0};
    double lHighest = lValues.front();
    for (int b = lDeepest; b >= 1; --b) {
        lCategories << ShareBinLabel(b);
        lValues << (lAll > 0 ? static_cast<double>(lBins[static_cast<size_t>(b)]) / lAll : 0.0);
        lHighest = std::max(lHighest, lValues.back());
    }
    if (fShareAxis->categories() != lCategories) {
        fShareAxis->clear();
        fShareAxis->append(lCategories);
    }
    QBarSet* lSet = fShareBins->barSets().front();
    // A different bar count resets the set, and the same count replaces only the values that
    // changed.
    if (lSet->count() != lValues.size()) {
        lSet->remove(0, lSet->count());
        lSet->append(lValues);
    } else {
        for (qsizetype i = 0; i < lValues.size(); ++i) {
            if (lSet->at(i) != lValues[i]) lSet->replace(i, lValues[i]);
        }
    }
    // The top rounds up to a tenth with at least half a tenth of room, held between 0.1 and 1. For
    // example, 0.34 gives ceil(3.9)/10 = 0.4, and 0.36 gives ceil(4.1)/10 = 0.5. This chart does
    // not zoom, so no zoom check is needed.
    fY[kSharesChart]->SetRangeIfChanged(0, std::clamp(std::ceil(lHighest * 10 + 0.5) / 10, 0.1, 1.0));
    SetTitle(fCharts[kSharesChart],
             fData.Rows() > 0 && fData.SiblingsThrough() == 0 ? Captions::SharesNeedEnd() : Captions::TitleSiblingShares());
}

// The counts accumulate across groups, so each point is the miss share of all rows up to that
// group. For example, groups of (10 with an optimum, 2 misses) and (10, 4) give 0.2 and then 0.3.
// Groups before the first row with an optimum give no point.
void TSurveyCharts::UpdateOptimum() {
    QList<QPointF> lShare;
    uint64_t lWith = 0, lMisses = 0;
    double lHighest = 0;
    for (const TBucket& b : Grouped(fData, kMaxPoints)) {
        lWith += b.WithOptimum;
        lMisses += b.Misses;
        if (lWith == 0) continue;
        const double lValue = static_cast<double>(lMisses) / static_cast<double>(lWith);
        lShare.append(QPointF(X(b, true), lValue));
        lHighest = std::max(lHighest, lValue);
    }
    SetTitle(fCharts[kOptimumChart],
             lWith == 0 && !fData.Buckets().empty() ? Captions::TitleNoOptimum() : Captions::TitleOptimum());
    SetXRange(kOptimumChart);
    if (!fCharts[kOptimumChart]->isZoomed()) {
        fY[kOptimumChart]->SetRangeIfChanged(0, std::clamp(lHighest * 1.2, 0.3, 1.0));
    }
    fMisses->replace(lShare);
    SetReference(fMissQuarter, 0.25);
}

// Drawn only when the rows are the first primes. The x is log10 of each group's last prime
// whatever SetXAxis chose, and the fit a + b/ln p is drawn at the same x. lLow takes the first
// value it sees, then the minimum.
void TSurveyCharts::UpdateEqualsRatio() {
    QList<QPointF> lMean, lFit;
    double lLow = 0, lHigh = 0;
    double a = 0, b = 0;
    const bool lFirst = fData.FirstPrimes();
    const bool lFitted = lFirst && fData.RatioFit(a, b);
    if (lFirst) {
        for (const TBucket& g : Grouped(fData, kMaxPoints)) {
            if (g.Normalised == 0) continue;
            const double lPrime = static_cast<double>(g.LastPrime);
            const double lX = std::log10(lPrime);
            const double lValue = g.RatioSum / static_cast<double>(g.Normalised);
            lMean.append(QPointF(lX, lValue));
            if (lFitted) lFit.append(QPointF(lX, a + b / std::log(lPrime)));
            lLow = lMean.size() == 1 ? lValue : std::min(lLow, lValue);
            lHigh = std::max(lHigh, lValue);
        }
    }
    SetTitle(fCharts[kEqualsRatioChart], lFirst || fData.Rows() == 0 ? Captions::TitleEqualsRatio()
                                                                     : Captions::TitleEqualsRatioNeedsFirst());
    QList<QPointF> lHalf;
    if (!lMean.isEmpty()) lHalf << QPointF(lMean.front().x(), 0.5) << QPointF(lMean.back().x(), 0.5);
    if (!fCharts[kEqualsRatioChart]->isZoomed()) {
        if (lMean.isEmpty()) {
            fX[kEqualsRatioChart]->SetRangeIfChanged(0, 1);
            fY[kEqualsRatioChart]->SetRangeIfChanged(0, 1);
        } else {
            // From the first point drawn (a group's last prime), on a y
            // range close enough around ½ that a drift shows.
            const double lLeft = lMean.size() > 1 ? lMean.front().x()
                                                  : std::log10(static_cast<double>(fData.Buckets().front().FirstPrime));
            fX[kEqualsRatioChart]->SetRangeIfChanged(lLeft, std::max(lMean.back().x(), lLeft + 0.1));
            // The y range covers the values and ½, padded by 10% of its span or at least 0.02. For
            // example, values 0.47 … 0.52 give a pad of 0.02, so 0.45 … 0.54.
            const double lBottom = std::min(lLow, 0.5), lTop = std::max(lHigh, 0.5);
            const double lPad = std::max(0.02, (lTop - lBottom) * 0.1);
            fY[kEqualsRatioChart]->SetRangeIfChanged(lBottom - lPad, lTop + lPad);
        }
    }
    fRatioMean->replace(lMean);
    fRatioFit->replace(lFit);
    if (fRatioHalf->points() != lHalf) fRatioHalf->replace(lHalf);
    const QString lName =
        lFitted ? Captions::SeriesRatioFit(Decimal(a, 4), Decimal(b, 4)) : Captions::SeriesRatioNoFit();
    if (fRatioFit->name() != lName) fRatioFit->setName(lName);
}

// For each group with shared rows, plots the fraction of them near ¼ against the mean 2/ln p. lLow
// and lHigh take the positive values of every group except the last, or of the last too when it is
// the only group.
void TSurveyCharts::UpdateQuarter() {
    QList<QPointF> lShare, lReference;
    double lLow = 0, lHigh = 0;  // the smallest and largest value above 0
    const std::vector<TBucket> lGroups = Grouped(fData, kMaxPoints);
    for (size_t k = 0; k < lGroups.size(); ++k) {
        const TBucket& g = lGroups[k];
        if (g.Shared == 0) continue;
        const double lX = X(g, true);
        const double lRows = static_cast<double>(g.Shared);
        lShare.append(QPointF(lX, static_cast<double>(g.Quarter) / lRows));
        lReference.append(QPointF(lX, g.TwoOverLogSum / lRows));
        // The last group's primes have few later ones, their shares are
        // coarse: the scale is chosen by the others.
        if (k + 1 == lGroups.size() && k > 0) continue;
        for (const double v : {lShare.back().y(), lReference.back().y()}) {
            if (!(v > 0)) continue;
            lLow = lLow == 0 ? v : std::min(lLow, v);
            lHigh = std::max(lHigh, v);
        }
    }
    // A logarithmic y where the values span more than a decade; the zeros
    // are then left out.
    const bool lLog = lLow > 0 && lHigh / lLow > 10;
    TNumberAxis* lY = fY[kQuarterChart];
    const auto lScale = lLog ? TNumberAxis::TScale::Log10 : TNumberAxis::TScale::Linear;
    if (lY->Scale() != lScale) {
        ChartView(kQuarterChart)->ResetZoom();
        lY->SetScale(lScale);
        lY->setTitleText(lLog ? Captions::AxisQuarterLog() : Captions::AxisQuarter());
    }
    // On the log scale the axis takes log10 values, so the points are converted and those at or
    // below 0 dropped.
    if (lLog) {
        for (QList<QPointF>* lLine : {&lShare, &lReference}) {
            QList<QPointF> lKept;
            for (const QPointF& q : *lLine) {
                if (q.y() > 0) lKept.append(QPointF(q.x(), std::log10(q.y())));
            }
            *lLine = lKept;
        }
    }
    SetXRange(kQuarterChart);
    if (!fCharts[kQuarterChart]->isZoomed()) {
        if (lLog) {
            // The bottom also takes the last group's own share (converted back from log10), so
            // that point stays inside the range. The range then runs between whole decades, e.g.
            // 0.002 … 0.3 gives −3 … 0.
            double lBottom = lLow;
            for (const QPointF& q : lShare) lBottom = std::min(lBottom, std::pow(10.0, q.y()));
            lY->SetRangeIfChanged(std::floor(std::log10(lBottom)), std::ceil(std::log10(lHigh)));
        }
        else lY->SetRangeIfChanged(0, std::clamp(lHigh * 1.1, 0.3, 1.5));
    }
    SetTitle(fCharts[kQuarterChart],
             fData.Rows() > 0 && fData.SiblingsThrough() == 0 ? Captions::SharesNeedEnd() : Captions::TitleQuarter());
    fQuarterShare->replace(lShare);
    fTwoOverLog->replace(lReference);
}

// Each sampled state is placed at (index, state) in the series of its count's decade. The y range
// always includes 0 … 2 and widens only to states whose magnitude is below half their prime. For
// example, with prime 11 a state of 4 counts, while −6 does not.
void TSurveyCharts::UpdateStreams() {
    const std::vector<TStreamPoint>& lStreams = fData.Streams();
    std::array<QList<QPointF>, kStreamDecades> lPoints;
    int64_t lLow = 0, lHigh = 2;
    for (const TStreamPoint& q : lStreams) {
        lPoints[StreamDecade(q.Count)].append(QPointF(static_cast<double>(q.Index), static_cast<double>(q.State)));
        // The range holds the states near the level, where siblings are
        // made; the streams that stand near ±p before p lie outside it.
        if (q.State < 0 ? -q.State < q.Prime / 2 : q.State < q.Prime / 2) {
            lLow = std::min(lLow, q.State);
            lHigh = std::max(lHigh, q.State);
        }
    }
    QChart* lChart = fCharts[kStreamsChart];
    // The colours spread over the decades drawn, light for the fewest
    // walks, dark for the most; the larger counts drawn larger, on top.
    size_t lFewest = kStreamDecades, lMost = 0;
    for (size_t d = 0; d < kStreamDecades; ++d) {
        if (lPoints[d].isEmpty()) continue;
        lFewest = std::min(lFewest, d);
        lMost = std::max(lMost, d);
    }
    for (size_t d = 0; d < kStreamDecades; ++d) {
        // The drawn decades spread from 0 (fewest) to 1 (most) on the ramp, with marker sizes from
        // 3 to 6. When at most one decade is drawn, every decade gets place 1.
        const double lPlace = lMost > lFewest && d >= lFewest ? static_cast<double>(d - lFewest) / static_cast<double>(lMost - lFewest) : 1.0;
        const QColor lColour = DecadeColour(lPlace);
        if (fStreamDecades[d]->color() != lColour) {
            fStreamDecades[d]->setColor(lColour);
            fStreamDecades[d]->setBorderColor(lColour);
        }
        fStreamDecades[d]->setMarkerSize(3 + 3 * lPlace);
        fStreamDecades[d]->replace(lPoints[d]);
        // The legend names only the decades drawn.
        for (QLegendMarker* lMarker : lChart->legend()->markers(fStreamDecades[d])) {
            lMarker->setVisible(!lPoints[d].isEmpty());
        }
    }
    // Both level lines carry the same caption, so the second one's legend entry is hidden and the
    // legend names the level once.
    for (QLegendMarker* lMarker : lChart->legend()->markers(fStreamTwo)) lMarker->setVisible(false);
    // The x range runs from the first to the last sampled index and is at least 1 wide, or 0 … 1
    // when nothing was sampled.
    const double lLeft = lStreams.empty() ? 0 : static_cast<double>(lStreams.front().Index);
    const double lRight = lStreams.empty() ? 1 : std::max(lLeft + 1, static_cast<double>(lStreams.back().Index));
    QList<QPointF> lZero, lTwo;
    if (!lStreams.empty()) {
        lZero << QPointF(lLeft, 0) << QPointF(lRight, 0);
        lTwo << QPointF(lLeft, 2) << QPointF(lRight, 2);
    }
    if (fStreamZero->points() != lZero) fStreamZero->replace(lZero);
    if (fStreamTwo->points() != lTwo) fStreamTwo->replace(lTwo);
    SetTitle(lChart, lStreams.empty() && fData.Rows() > 0 ? Captions::TitleStreamsNone() : Captions::TitleStreams());
    if (!lChart->isZoomed()) {
        fX[kStreamsChart]->SetRangeIfChanged(lLeft, lRight);
        fY[kStreamsChart]->SetRangeIfChanged(static_cast<double>(lLow) - 1, static_cast<double>(lHigh) + 1);
    }
}

void TSurveyCharts::SetPattern(std::shared_ptr<const TPatternPicture> aPicture) {
    fPattern->SetPicture(std::move(aPicture));
}

// For a Qt chart, copies the other set's axis ranges, with x only where this chart has a number x
// axis. For the pattern view, only its visibility is copied.
void TSurveyCharts::CopyRanges(const TSurveyCharts& aOther, size_t aChart) {
    if (aChart >= kQtCharts) {
        fPattern->SetVisible(aOther.fPattern->Visible());
        return;
    }
    if (fX[aChart]) fX[aChart]->SetRangeIfChanged(aOther.fX[aChart]->min(), aOther.fX[aChart]->max());
    fY[aChart]->SetRangeIfChanged(aOther.fY[aChart]->min(), aOther.fY[aChart]->max());
}

}  // namespace quillomar::surveywin
