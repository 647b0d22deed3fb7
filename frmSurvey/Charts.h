// The pictures of a survey: eight Qt charts fed from the bucketed chart data
// and the pattern picture. Views and series carry objectNames so tests and
// scripts find them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "ChartData.h"
#include "ChartViews.h"
#include "NumberAxis.h"
#include "PatternView.h"
#include "Range.h"

class QBarCategoryAxis;
class QBarSeries;
class QChart;
class QLineSeries;
class QScatterSeries;
class QStackedBarSeries;
class QWidget;

namespace quillomar::surveywin {

// The pictures in their order; each view's objectName is its key.
inline constexpr std::array<const char*, 9> kChartKeys = {
    "differences", "equals", "siblings", "siblingShares", "optimum", "equalsRatio", "quarterShare", "streams", "pattern"};
enum TChartIndex : size_t {
    kDifferencesChart,
    kEqualsChart,
    kSiblingsChart,
    kSharesChart,
    kOptimumChart,
    kEqualsRatioChart,
    kQuarterChart,
    kStreamsChart,
    kPatternChart
};
inline constexpr size_t kQtCharts = 8;


class TSurveyCharts {
public:
    // The views are children of aParent.
    explicit TSurveyCharts(QWidget* aParent);

    QWidget* View(size_t aChart) const { return fViews[aChart]; }
    TZoomChartView* ChartView(size_t aChart) const;
    QChart* Chart(size_t aChart) const { return aChart < kQtCharts ? fCharts[aChart] : nullptr; }
    TPatternView* PatternView() const { return fPattern; }
    void ResetZoom(size_t aChart);

    void SetXAxis(TXAxis aAxis);
    TXAxis XAxis() const noexcept { return fXAxis; }

    // Redraws the charts from aData, or only chart aOnly; an axis zoomed by
    // the user keeps its range. The data is kept for the exports.
    void Update(const TChartData& aData, std::optional<size_t> aOnly = std::nullopt);
    const TChartData& Data() const noexcept { return fData; }
    void SetPattern(std::shared_ptr<const TPatternPicture> aPicture);
    // The axes of chart aChart take the ranges of the same chart of aOther
    // (a copy drawn for an export shows what the window shows).
    void CopyRanges(const TSurveyCharts& aOther, size_t aChart);

    // The rows each point or bar of chart aChart stands for; 0 when the
    // chart shows the whole range at once.
    uint64_t RowsPerPoint(size_t aChart) const;
    // The split by parity and where 2 went as the differences chart draws it.
    const TSplitCounts& ShownSplit() const noexcept { return fShownSplit; }
    // The fitted constant of the equals chart.
    double FitConstant() const noexcept { return fData.FitConstant(); }

private:
    void UpdateDifferences();
    void UpdateEquals();
    void UpdateSiblings();
    void UpdateShares();
    void UpdateOptimum();
    void UpdateEqualsRatio();
    void UpdateQuarter();
    void UpdateStreams();
    // x of a bucket's first or last row on the axis chosen.
    double X(const TBucket& aBucket, bool aLast) const;
    void SetXRange(size_t aChart);
    void SetReference(QLineSeries* aLine, double aValue);

    TXAxis fXAxis = TXAxis::Prime;
    TChartData fData;
    TSplitCounts fShownSplit;
    std::vector<int64_t> fSplitDifferences;  // the bar sets of the differences chart
    std::array<QWidget*, kChartKeys.size()> fViews{};
    std::array<QChart*, kQtCharts> fCharts{};
    std::array<TNumberAxis*, kQtCharts> fX{};  // none for the bar charts
    std::array<TNumberAxis*, kQtCharts> fY{};
    QStackedBarSeries* fSplit{};
    QBarCategoryAxis* fSplitAxis{};
    QLineSeries *fEqualsMin{}, *fEqualsMean{}, *fEqualsMax{}, *fEqualsFit{};
    QLineSeries* fShareMean{};
    QScatterSeries* fShareMax{};
    QLineSeries* fShareQuarter{};
    QBarSeries* fShareBins{};
    QBarCategoryAxis* fShareAxis{};
    QLineSeries *fMisses{}, *fMissQuarter{};
    QLineSeries *fRatioMean{}, *fRatioHalf{}, *fRatioFit{};
    QLineSeries *fQuarterShare{}, *fTwoOverLog{};
    std::array<QScatterSeries*, kStreamDecades> fStreamDecades{};
    QLineSeries *fStreamZero{}, *fStreamTwo{};
    TPatternView* fPattern{};
};

}  // namespace quillomar::surveywin
