#include "Charts.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "Captions.h"

namespace quillomar::surveywin {

namespace {

enum : size_t { kDifferencesChart, kEqualsChart, kSiblingsChart, kOptimumChart };

const QColor kClassColours[kDifferenceClasses] = {
    QColor(120, 40, 140), QColor(200, 60, 60), QColor(240, 160, 60), QColor(90, 160, 90),
    QColor(60, 120, 200), QColor(230, 90, 40), QColor(40, 40, 40)};

// Where a bucket ends and begins on the x axis: its last and first prime, or
// index.
double BucketX(const TBucket& aBucket, bool aByPrime) {
    return aByPrime ? static_cast<double>(aBucket.LastPrime) : static_cast<double>(aBucket.LastIndex);
}
double FirstX(const TBucket& aBucket, bool aByPrime) {
    return aByPrime ? static_cast<double>(aBucket.FirstPrime) : static_cast<double>(aBucket.FirstIndex);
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
    return lChart;
}

QLineSeries* NewLine(QChart* aChart, const char* aName, const QString& aCaption, QColor aColour) {
    auto* lSeries = new QLineSeries(aChart);
    lSeries->setObjectName(QString::fromLatin1(aName));
    lSeries->setName(aCaption);
    QPen lPen(aColour);
    lPen.setWidthF(1.6);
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

// Ticks at round values (see RoundTicks): a range from 3 to 179,424,673 is
// labelled 0, 2e+07, 4e+07 and so on, not 3, 3.58849e+07, ...
QValueAxis* NewValueAxis(const QString& aTitle, const char* aFormat) {
    auto* lAxis = new QValueAxis();  // owned by the chart once added
    lAxis->setTitleText(aTitle);
    lAxis->setLabelFormat(QString::fromLatin1(aFormat));
    lAxis->setTickCount(6);
    lAxis->setTickAnchor(0);
    lAxis->setMinorTickCount(0);
    QObject::connect(lAxis, &QValueAxis::rangeChanged, lAxis, [lAxis] { RoundTicks(lAxis); });
    RoundTicks(lAxis);
    return lAxis;
}

void Attach(QChart* aChart, QAbstractAxis* aX, QAbstractAxis* aY) {
    aChart->addAxis(aX, Qt::AlignBottom);
    aChart->addAxis(aY, Qt::AlignLeft);
    for (QAbstractSeries* lSeries : aChart->series()) {
        lSeries->attachAxis(aX);
        lSeries->attachAxis(aY);
    }
}

// Series redraw at every change of an axis: only real changes are made.
void SetRange(QAbstractAxis* aAxis, double aLow, double aHigh) {
    if (auto* lLog = qobject_cast<QLogValueAxis*>(aAxis)) {
        if (lLog->min() != aLow || lLog->max() != aHigh) lLog->setRange(aLow, aHigh);
        return;
    }
    auto* lAxis = static_cast<QValueAxis*>(aAxis);
    if (lAxis->min() == aLow && lAxis->max() == aHigh) return;
    LeaveRoundTicks(lAxis);
    lAxis->setRange(aLow, aHigh);
    RoundTicks(lAxis);  // also when setRange changed nothing it announces
}

// The buckets merged into groups of neighbours (a power of two of them), at
// most aMost groups.
std::vector<TBucket> Grouped(const TChartData& aData, size_t aMost) {
    size_t lGroup = 1;
    while ((aData.Buckets().size() + lGroup - 1) / lGroup > aMost) lGroup *= 2;
    std::vector<TBucket> lGroups;
    lGroups.reserve(aData.Buckets().size() / lGroup + 1);
    for (size_t i = 0; i < aData.Buckets().size(); ++i) {
        if (i % lGroup == 0) lGroups.emplace_back();
        lGroups.back().Merge(aData.Buckets()[i]);
    }
    return lGroups;
}

// Points per drawn series: bands of the stacked shares, and lines.
constexpr size_t kMaxBands = 128;
constexpr size_t kMaxPoints = 1024;

void SetXRange(QValueAxis* aAxis, const TChartData& aData, bool aZoomed) {
    const QString lTitle = aData.Ascending() ? Captions::AxisPrime() : Captions::AxisIndex();
    if (aAxis->titleText() != lTitle) aAxis->setTitleText(lTitle);
    if (aZoomed) return;
    if (aData.Buckets().empty()) {  // no rows yet: nothing of the survey before stays
        SetRange(aAxis, 0, 1);
        return;
    }
    const bool lByPrime = aData.Ascending();
    double lLow = aData.Buckets().front().FirstIndex;
    if (lByPrime) lLow = static_cast<double>(aData.Buckets().front().FirstPrime);
    double lHigh = BucketX(aData.Buckets().back(), lByPrime);
    if (lHigh <= lLow) lHigh = lLow + 1;
    SetRange(aAxis, lLow, lHigh);
}

}  // namespace

QImage PatternImage(const TPatternPicture& aPicture) {
    if (aPicture.Rows() == 0) return {};
    QImage lImage(aPicture.Columns(), aPicture.Rows(), QImage::Format_RGB32);
    const QRgb lUp = Captions::UpColour().rgb(), lDown = Captions::DownColour().rgb(), lEmpty = qRgb(255, 255, 255);
    for (int r = 0; r < aPicture.Rows(); ++r) {
        auto* lLine = reinterpret_cast<QRgb*>(lImage.scanLine(r));
        for (int c = 0; c < aPicture.Columns(); ++c) {
            const auto lCell = aPicture.Cell(r, c);
            lLine[c] = lCell == TPatternPicture::Up ? lUp : lCell == TPatternPicture::Down ? lDown : lEmpty;
        }
    }
    return lImage;
}

TSurveyCharts::TSurveyCharts(QWidget* aParent) {
    // Differences: one stacked band per difference class.
    QChart* lChart = NewChart(Captions::TitleDifferences());
    for (int c = 0; c < kDifferenceClasses; ++c) {
        auto* lUpper = new QLineSeries(lChart);
        auto* lLower = new QLineSeries(lChart);
        auto* lArea = new QAreaSeries(lUpper, lLower);
        lArea->setParent(lChart);
        lArea->setObjectName(QStringLiteral("difference%1").arg(c));
        lArea->setName(Captions::SeriesDifference(QString::fromStdString(DifferenceClassName(c))));
        lArea->setColor(kClassColours[c]);
        lArea->setBorderColor(kClassColours[c].darker(130));
        lChart->addSeries(lArea);
        fDifferences[static_cast<size_t>(c)] = lArea;
    }
    fCharts[kDifferencesChart] = lChart;
    auto* lShareAxis = NewValueAxis(Captions::AxisShare(), "%.2f");
    lShareAxis->setRange(0, 1);
    fY[kDifferencesChart] = lShareAxis;

    lChart = NewChart(Captions::TitleEquals());
    fEqualsMin = NewLine(lChart, "equalsMin", Captions::SeriesMin(), QColor(60, 120, 200));
    fEqualsMean = NewLine(lChart, "equalsMean", Captions::SeriesMean(), QColor(40, 40, 40));
    fEqualsMax = NewLine(lChart, "equalsMax", Captions::SeriesMax(), QColor(200, 60, 60));
    fCharts[kEqualsChart] = lChart;
    fY[kEqualsChart] = NewValueAxis(Captions::AxisEquals(), "%.0f");

    lChart = NewChart(Captions::TitleSiblings());
    // Points, not lines: buckets without siblings leave gaps a line would bridge.
    fSiblingsMax = NewPoints(lChart, "siblingsMax", Captions::SeriesMax(), QColor(200, 60, 60));
    fSiblingsMean = NewPoints(lChart, "siblingsMean", Captions::SeriesMean(), QColor(40, 40, 40));
    fCharts[kSiblingsChart] = lChart;
    auto* lLogAxis = new QLogValueAxis();
    lLogAxis->setTitleText(Captions::AxisSiblings());
    lLogAxis->setBase(10);
    lLogAxis->setLabelFormat(QStringLiteral("%.10g"));  // 0.1 for a mean below 1, 10000000 in full
    lLogAxis->setMinorTickCount(-1);
    lLogAxis->setRange(1, 10);
    fY[kSiblingsChart] = lLogAxis;

    lChart = NewChart(Captions::TitleOptimum());
    fMisses = NewLine(lChart, "missShare", Captions::SeriesMisses(), QColor(200, 60, 60));
    fCharts[kOptimumChart] = lChart;
    auto* lMissAxis = NewValueAxis(Captions::AxisShare(), "%.3f");
    lMissAxis->setRange(0, 1);
    fY[kOptimumChart] = lMissAxis;

    for (size_t i = 0; i < fCharts.size(); ++i) {
        fX[i] = NewValueAxis(Captions::AxisPrime(), "%.6g");
        Attach(fCharts[i], fX[i], fY[i]);
        auto* lView = new TZoomChartView(fCharts[i], aParent);
        lView->setObjectName(QString::fromLatin1(kChartKeys[i]));
        fViews[i] = lView;
    }
    fPattern = new TPatternView(aParent);
    fPattern->setObjectName(QString::fromLatin1(kChartKeys[4]));
    fViews[4] = fPattern;
    Update(TChartData());
}

TZoomChartView* TSurveyCharts::ChartView(size_t aChart) const {
    return aChart < fCharts.size() ? static_cast<TZoomChartView*>(fViews[aChart]) : nullptr;
}

void TSurveyCharts::ResetZoom(size_t aChart) {
    if (aChart < fCharts.size()) ChartView(aChart)->ResetZoom();
    else fPattern->ResetZoom();
}

void TSurveyCharts::Update(const TChartData& aData, std::optional<size_t> aOnly) {
    if (!aOnly || *aOnly == kDifferencesChart) UpdateDifferences(aData);
    if (!aOnly || *aOnly == kEqualsChart) UpdateEquals(aData);
    if (!aOnly || *aOnly == kSiblingsChart) UpdateSiblings(aData);
    if (!aOnly || *aOnly == kOptimumChart) UpdateOptimum(aData);
}

void TSurveyCharts::UpdateDifferences(const TChartData& aData) {
    const bool lByPrime = aData.Ascending();
    // Shares of single rows are only 0 or 1: the bands are drawn over
    // groups of neighbouring buckets.
    const std::vector<TBucket> lBuckets = Grouped(aData, kMaxBands);
    SetXRange(fX[kDifferencesChart], aData, fCharts[kDifferencesChart]->isZoomed());
    // Each band is a step: flat from the end of the group before to its own end.
    std::vector<double> lBase(lBuckets.size(), 0.0);
    for (int c = 0; c < kDifferenceClasses; ++c) {
        QList<QPointF> lLower, lUpper;
        lLower.reserve(static_cast<qsizetype>(2 * lBuckets.size()));
        lUpper.reserve(static_cast<qsizetype>(2 * lBuckets.size()));
        for (size_t b = 0; b < lBuckets.size(); ++b) {
            const double lFrom = b == 0 ? FirstX(lBuckets[0], lByPrime) : BucketX(lBuckets[b - 1], lByPrime);
            const double lTo = BucketX(lBuckets[b], lByPrime);
            const double lShare = static_cast<double>(lBuckets[b].Differences[static_cast<size_t>(c)]) /
                                  static_cast<double>(lBuckets[b].Rows);
            lLower << QPointF(lFrom, lBase[b]) << QPointF(lTo, lBase[b]);
            lBase[b] += lShare;
            lUpper << QPointF(lFrom, lBase[b]) << QPointF(lTo, lBase[b]);
        }
        QAreaSeries* lArea = fDifferences[static_cast<size_t>(c)];
        const bool lSeen = aData.DifferenceTotals()[static_cast<size_t>(c)] > 0;
        if (lArea->isVisible() != lSeen) {
            lArea->setVisible(lSeen);
            for (QLegendMarker* lMarker : fCharts[kDifferencesChart]->legend()->markers(lArea)) {
                lMarker->setVisible(lSeen);
            }
        }
        if (lSeen || lArea->upperSeries()->count() > 0) {
            lArea->lowerSeries()->replace(lLower);
            lArea->upperSeries()->replace(lUpper);
        }
    }
}

void TSurveyCharts::UpdateEquals(const TChartData& aData) {
    const bool lByPrime = aData.Ascending();
    const std::vector<TBucket> lBuckets = Grouped(aData, kMaxPoints);
    QList<QPointF> lMin, lMean, lMax;
    uint64_t lHighest = 0;
    for (const TBucket& b : lBuckets) {
        const double lX = BucketX(b, lByPrime);
        lMin.append(QPointF(lX, static_cast<double>(b.EqualsMin)));
        lMean.append(QPointF(lX, b.EqualsSum / static_cast<double>(b.Rows)));
        lMax.append(QPointF(lX, static_cast<double>(b.EqualsMax)));
        lHighest = std::max(lHighest, b.EqualsMax);
    }
    SetXRange(fX[kEqualsChart], aData, fCharts[kEqualsChart]->isZoomed());
    if (!fCharts[kEqualsChart]->isZoomed()) {
        SetRange(fY[kEqualsChart], 0, std::max<double>(1.0, static_cast<double>(lHighest) * 1.1 + 0.5));
    }
    fEqualsMin->replace(lMin);
    fEqualsMean->replace(lMean);
    fEqualsMax->replace(lMax);
}

void TSurveyCharts::UpdateSiblings(const TChartData& aData) {
    const bool lByPrime = aData.Ascending();
    const std::vector<TBucket> lBuckets = Grouped(aData, kMaxPoints);
    QList<QPointF> lMean, lMax;
    double lHighest = 1;
    double lLowest = 1;
    for (const TBucket& b : lBuckets) {
        const double lX = BucketX(b, lByPrime);
        const double lAverage = b.SiblingsSum / static_cast<double>(b.Rows);
        // A logarithmic axis has no place for zero.
        if (lAverage > 0) {
            lMean.append(QPointF(lX, lAverage));
            lLowest = std::min(lLowest, lAverage);
        }
        if (b.SiblingsMax > 0) lMax.append(QPointF(lX, static_cast<double>(b.SiblingsMax)));
        lHighest = std::max(lHighest, static_cast<double>(b.SiblingsMax));
    }
    SetXRange(fX[kSiblingsChart], aData, fCharts[kSiblingsChart]->isZoomed());
    if (!fCharts[kSiblingsChart]->isZoomed()) {
        const double lBottom = std::pow(10.0, std::floor(std::log10(lLowest)));
        const double lTop = std::pow(10.0, std::ceil(std::log10(lHighest * 1.05)));
        // A hair below the power of ten: its tick and label stay on the axis
        // however log10 rounds it (10^-1 is not quite 0.1).
        SetRange(fY[kSiblingsChart], lBottom * (1 - 1e-9), std::max(lTop, lBottom * 10));
    }
    fSiblingsMean->replace(lMean);
    fSiblingsMax->replace(lMax);
}

void TSurveyCharts::UpdateOptimum(const TChartData& aData) {
    const bool lByPrime = aData.Ascending();
    QList<QPointF> lShare;
    uint64_t lWith = 0, lMisses = 0;
    double lHighest = 0;
    for (const TBucket& b : Grouped(aData, kMaxPoints)) {
        lWith += b.WithOptimum;
        lMisses += b.Misses;
        if (lWith == 0) continue;
        const double lValue = static_cast<double>(lMisses) / static_cast<double>(lWith);
        lShare.append(QPointF(BucketX(b, lByPrime), lValue));
        lHighest = std::max(lHighest, lValue);
    }
    const QString lTitle =
        lWith == 0 && !aData.Buckets().empty() ? Captions::TitleNoOptimum() : Captions::TitleOptimum();
    if (fCharts[kOptimumChart]->title() != lTitle) fCharts[kOptimumChart]->setTitle(lTitle);
    SetXRange(fX[kOptimumChart], aData, fCharts[kOptimumChart]->isZoomed());
    if (!fCharts[kOptimumChart]->isZoomed()) SetRange(fY[kOptimumChart], 0, std::clamp(lHighest * 1.2, 0.05, 1.0));
    fMisses->replace(lShare);
}

void TSurveyCharts::SetPattern(const TPatternPicture& aPicture) {
    fPattern->SetImage(PatternImage(aPicture));
}

}  // namespace quillomar::surveywin
