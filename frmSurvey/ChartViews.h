// The views of the charts: a chart view and the pattern picture's view, both
// zoomed with a rubber band drawn with the left mouse button and reset by a
// right click, a double click or Escape.
#pragma once

#include <QChartView>
#include <QImage>
#include <QPointer>
#include <QRubberBand>
#include <QWidget>

class QValueAxis;

namespace quillomar::surveywin {

// Ticks at round values: multiples of 1, 2 or 5 times a power of ten, five
// to ten of them over the axis's range. Qt lays the ticks out for a new range
// before anyone hears of it, with the interval of the old one (a range grown
// a million times would get a million ticks): an axis leaves round ticks
// (FixedTicks) before its range changes, and RoundTicks, connected to
// rangeChanged, brings them back for the new range.
double NiceStep(double aSpan);
void RoundTicks(QValueAxis* aAxis);
void LeaveRoundTicks(QValueAxis* aAxis);

class TZoomChartView : public QChartView {
public:
    TZoomChartView(QChart* aChart, QWidget* aParent);
    void ResetZoom();

protected:
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;
};

class TPatternView : public QWidget {
public:
    explicit TPatternView(QWidget* aParent);

    void SetImage(QImage aImage);
    const QImage& Image() const noexcept { return fImage; }
    // The part of the image shown, in its pixels.
    QRectF Visible() const noexcept { return fVisible; }
    void ResetZoom();
    // Where the image goes inside aArea (the rest holds the title and legend).
    static QRect PictureArea(const QRect& aArea);

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;

private:
    QImage fImage;
    QRectF fVisible;
    QPoint fPressAt;
    QRubberBand* fBand;  // child
};

}  // namespace quillomar::surveywin
