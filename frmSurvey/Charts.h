// The five pictures of a survey: four Qt charts fed from the bucketed chart
// data and the pattern picture. Series and views carry objectNames so tests
// and scripts find them.
#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "ChartData.h"
#include "ChartViews.h"
#include "PatternPicture.h"

class QAbstractAxis;
class QAreaSeries;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QLogValueAxis;
class QChart;

namespace quillomar::surveywin {

// The pictures in their order; each view's objectName is its key.
inline constexpr std::array<const char*, 5> kChartKeys = {"differences", "equals", "siblings", "optimum", "pattern"};

// The pattern picture as an image: a pixel per cell.
QImage PatternImage(const TPatternPicture& aPicture);

class TSurveyCharts {
public:
    // The views are children of aParent.
    explicit TSurveyCharts(QWidget* aParent);

    QWidget* View(size_t aChart) const { return fViews[aChart]; }
    TZoomChartView* ChartView(size_t aChart) const;
    TPatternView* PatternView() const { return fPattern; }
    void ResetZoom(size_t aChart);

    // Redraws the four charts from aData, or only chart aOnly; an axis
    // zoomed by the user keeps its range.
    void Update(const TChartData& aData, std::optional<size_t> aOnly = std::nullopt);
    void SetPattern(const TPatternPicture& aPicture);

private:
    void UpdateDifferences(const TChartData& aData);
    void UpdateEquals(const TChartData& aData);
    void UpdateSiblings(const TChartData& aData);
    void UpdateOptimum(const TChartData& aData);

    std::array<QWidget*, 5> fViews{};
    std::array<QChart*, 4> fCharts{};
    std::array<QValueAxis*, 4> fX{};
    std::array<QAbstractAxis*, 4> fY{};
    std::array<QAreaSeries*, kDifferenceClasses> fDifferences{};
    QLineSeries *fEqualsMin{}, *fEqualsMean{}, *fEqualsMax{};
    QScatterSeries *fSiblingsMean{}, *fSiblingsMax{};
    QLineSeries* fMisses{};
    TPatternView* fPattern{};
};

}  // namespace quillomar::surveywin
