/*
 * The axis is a QCategoryAxis whose categories are generated ticks. On every range change or scale
 * switch, Relabel asks NiceTicks for positions in axis units and appends one label per tick at its
 * position. Linear axes step by 1, 2 or 5 times a power of ten. Log axes hold positions as log10
 * of the value but label them with the value, and ToAxis and FromAxis convert data between value
 * and position.
 */
#include "NumberAxis.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"

namespace quillomar::surveywin {

namespace {

// The tick count aimed for; Linear stops at four times this as a guard against tiny steps.
constexpr size_t kMostTicks = 12;

// Round ticks from aLow to aHigh, aStep apart.
void Linear(double aLow, double aHigh, double aStep, TTicks& aTicks) {
    // The 1e-9 slack keeps a bound that rounding has nudged past a multiple as the first tick: low
    // 0.30000000000000004 with step 0.1 starts at 0.3.
    const double lFirst = std::ceil(aLow / aStep - 1e-9) * aStep;
    for (double k = 0;; ++k) {
        const double lValue = lFirst + k * aStep;
        if (lValue > aHigh + aStep * 1e-9 || aTicks.Values.size() > 4 * kMostTicks) break;
        // A value within rounding noise of zero is stored as exactly 0, so its label shows no tiny
        // negative.
        aTicks.Values.push_back(std::abs(lValue) < aStep * 1e-9 ? 0.0 : lValue);
        aTicks.Steps.push_back(aStep);
    }
}

}  // namespace

double NiceStep(double aSpan, bool aWhole) {
    // A zero, negative, NaN or infinite span falls back to a step of 1.
    if (!(aSpan > 0) || !std::isfinite(aSpan)) return 1;
    const double lRough = aSpan / 6;
    const double lPower = std::pow(10.0, std::floor(std::log10(lRough)));
    const double lMantissa = lRough / lPower;
    // About a sixth of the span is rounded to 1, 2, 5 or 10 times its power of ten. For span 730:
    // rough 121.7, power 100, mantissa 1.217, step 100.
    const double lStep = (lMantissa < 1.5 ? 1 : lMantissa < 3.5 ? 2 : lMantissa < 7.5 ? 5 : 10) * lPower;
    return aWhole ? std::max(1.0, lStep) : lStep;
}

TTicks NiceTicks(double aLow, double aHigh, bool aLog, bool aWhole) {
    TTicks lTicks;
    if (!std::isfinite(aLow) || !std::isfinite(aHigh) || aHigh <= aLow) return lTicks;
    if (!aLog) {
        Linear(aLow, aHigh, NiceStep(aHigh - aLow, aWhole), lTicks);
        // Zoomed between two whole numbers: the fractions between them.
        if (lTicks.Values.size() < 2 && aWhole) return NiceTicks(aLow, aHigh, false, false);
        return lTicks;
    }
    // Whole decades when the range spans a few; 1, 2 and 5 times them when
    // it spans less; within a decade, round values as on a linear axis.
    const double lDecades = aHigh - aLow;
    // From two decades up there is a tick every ceil(decades/8) decades, so 0 to 20 ticks every 3
    // decades.
    if (lDecades >= 2) {
        const double lEvery = std::ceil(lDecades / 8);
        for (double d = std::ceil(aLow / lEvery - 1e-9) * lEvery; d <= aHigh + 1e-9; d += lEvery) {
            lTicks.Values.push_back(d);
            lTicks.Steps.push_back(std::pow(10.0, d));
        }
        return lTicks;
    }
    // Under two decades, 1, 2 and 5 times each power of ten inside the range are ticked. Positions
    // 0.2 to 1.1 (values 1.6 to 12.6) give 2, 5 and 10.
    for (double d = std::floor(aLow); d <= std::ceil(aHigh); ++d) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double lPosition = d + std::log10(m);
            if (lPosition >= aLow - 1e-9 && lPosition <= aHigh + 1e-9) {
                lTicks.Values.push_back(lPosition);
                lTicks.Steps.push_back(std::pow(10.0, d));
            }
        }
    }
    if (lTicks.Values.size() >= 3) return lTicks;
    // With fewer than three ticks, round linear values between the real bounds are taken and
    // turned back into log positions.
    TTicks lLinear;
    const double lLow = std::pow(10.0, aLow), lHigh = std::pow(10.0, aHigh);
    Linear(lLow, lHigh, NiceStep(lHigh - lLow, aWhole), lLinear);
    for (double& v : lLinear.Values) v = std::log10(v);
    return lLinear;
}

TNumberAxis::TNumberAxis(const QString& aTitle, bool aWhole, QObject* aParent)
    : QCategoryAxis(aParent), fWhole(aWhole) {
    setTitleText(aTitle);
    // Labels sit at their category values, not between boundaries; minor ticks are off because the
    // categories are the ticks.
    setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    setMinorTickCount(0);
    setTruncateLabels(false);
    // Every range change, from a zoom or from setRange, rebuilds the labels.
    connect(this, &QValueAxis::rangeChanged, this, [this] { Relabel(); });
    Relabel();
}

void TNumberAxis::SetScale(TScale aScale) {
    if (aScale == fScale) return;
    fScale = aScale;
    Relabel();
}

double TNumberAxis::ToAxis(double aValue) const {
    // Values at or below zero are clamped to 1e-300, so the position stays finite at -300.
    return fScale == TScale::Log10 ? std::log10(std::max(aValue, 1e-300)) : aValue;
}

double TNumberAxis::FromAxis(double aPosition) const {
    return fScale == TScale::Log10 ? std::pow(10.0, aPosition) : aPosition;
}

void TNumberAxis::SetRangeIfChanged(double aLow, double aHigh) {
    // Skipping an unchanged range avoids a rangeChanged and the relabel it triggers.
    if (min() == aLow && max() == aHigh) return;
    setRange(aLow, aHigh);
}

void TNumberAxis::Relabel() {
    const bool lLog = fScale == TScale::Log10;
    // Whole-number steps apply only on a linear scale.
    fTicks = NiceTicks(min(), max(), lLog, fWhole && !lLog);
    // All old categories are removed before new ones are appended, and the start value is the
    // minimum so the first category begins there.
    for (const QString& lLabel : categoriesLabels()) remove(lLabel);
    setStartValue(min());
    for (size_t i = 0; i < fTicks.Values.size(); ++i) {
        const double lValue = FromAxis(fTicks.Values[i]);
        // A log tick is labelled with its value, 10 to the position, and a linear tick with its
        // position; the tick's step goes along to AxisNumber.
        append(AxisNumber(lLog ? lValue : fTicks.Values[i], fTicks.Steps[i]), fTicks.Values[i]);
    }
}

}  // namespace quillomar::surveywin
