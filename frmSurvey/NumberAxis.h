// A chart axis labelled by the window's own number format: ticks at round
// values (1, 2 or 5 times a power of ten), labels in the locale ("2 565",
// "2·10⁶", never "2e+06"), recomputed whenever the range changes, so a zoom
// or a range that grows a million times keeps a handful of ticks. A
// logarithmic axis holds log10 of the values and is labelled with the
// values themselves.
#pragma once

#include <QCategoryAxis>
#include <vector>

namespace quillomar::surveywin {

struct TTicks {
    std::vector<double> Values;  // in the axis' own units (log10 on a logarithmic axis)
    std::vector<double> Steps;   // per tick, the precision its label needs
};

// The span between round ticks: five to ten of them over aSpan; at least 1
// on an axis of whole numbers.
double NiceStep(double aSpan, bool aWhole = false);
// The ticks between aLow and aHigh (log10 values when aLog).
TTicks NiceTicks(double aLow, double aHigh, bool aLog, bool aWhole);

class TNumberAxis : public QCategoryAxis {
public:
    enum class TScale { Linear, Log10 };
    explicit TNumberAxis(const QString& aTitle, bool aWhole = false, QObject* aParent = nullptr);

    // A logarithmic axis holds log10 of the values.
    void SetScale(TScale aScale);
    TScale Scale() const noexcept { return fScale; }
    bool Whole() const noexcept { return fWhole; }
    // The value a position on the axis stands for, and back.
    double ToAxis(double aValue) const;
    double FromAxis(double aPosition) const;
    // The tick values as labelled.
    const TTicks& Ticks() const noexcept { return fTicks; }
    // Sets the range only when it changes (every change redraws the series).
    void SetRangeIfChanged(double aLow, double aHigh);
    // Labels the ticks again, in the current locale.
    void Relabel();

private:
    TScale fScale = TScale::Linear;
    bool fWhole;
    TTicks fTicks;
};

}  // namespace quillomar::surveywin
