#include "ChartViews.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>
#include <cmath>

#include "Captions.h"

namespace quillomar::surveywin {

double NiceStep(double aSpan) {
    if (!(aSpan > 0) || !std::isfinite(aSpan)) return 1;
    const double lRough = aSpan / 6;
    const double lPower = std::pow(10.0, std::floor(std::log10(lRough)));
    const double lMantissa = lRough / lPower;
    return (lMantissa < 1.5 ? 1 : lMantissa < 3.5 ? 2 : lMantissa < 7.5 ? 5 : 10) * lPower;
}

void RoundTicks(QValueAxis* aAxis) {
    const double lStep = NiceStep(aAxis->max() - aAxis->min());
    if (aAxis->tickInterval() != lStep) aAxis->setTickInterval(lStep);
    if (aAxis->tickType() != QValueAxis::TicksDynamic) aAxis->setTickType(QValueAxis::TicksDynamic);
}

void LeaveRoundTicks(QValueAxis* aAxis) {
    if (aAxis->tickType() != QValueAxis::TicksFixed) aAxis->setTickType(QValueAxis::TicksFixed);
}

TZoomChartView::TZoomChartView(QChart* aChart, QWidget* aParent) : QChartView(aChart, aParent) {
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
}

void TZoomChartView::ResetZoom() {
    if (!chart()->isZoomed()) return;
    QList<QValueAxis*> lAxes;
    for (QAbstractAxis* lAxis : chart()->axes()) {
        if (auto* lValue = qobject_cast<QValueAxis*>(lAxis)) lAxes.append(lValue);
    }
    for (QValueAxis* lAxis : lAxes) LeaveRoundTicks(lAxis);
    chart()->zoomReset();
    for (QValueAxis* lAxis : lAxes) RoundTicks(lAxis);
}

void TZoomChartView::mouseReleaseEvent(QMouseEvent* aEvent) {
    if (aEvent->button() == Qt::RightButton) {
        ResetZoom();
        aEvent->accept();
        return;
    }
    QChartView::mouseReleaseEvent(aEvent);
}

void TZoomChartView::mouseDoubleClickEvent(QMouseEvent* aEvent) {
    ResetZoom();
    aEvent->accept();
}

void TZoomChartView::keyPressEvent(QKeyEvent* aEvent) {
    if (aEvent->key() == Qt::Key_Escape) {
        ResetZoom();
        aEvent->accept();
        return;
    }
    QChartView::keyPressEvent(aEvent);
}

TPatternView::TPatternView(QWidget* aParent)
    : QWidget(aParent), fBand(new QRubberBand(QRubberBand::Rectangle, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void TPatternView::SetImage(QImage aImage) {
    fImage = std::move(aImage);
    ResetZoom();
}

void TPatternView::ResetZoom() {
    fVisible = QRectF(QPointF(0, 0), QSizeF(fImage.size()));
    update();
}

QRect TPatternView::PictureArea(const QRect& aArea) {
    constexpr int kTitle = 56, kMargin = 16;
    return aArea.adjusted(kMargin, kTitle, -kMargin, -kMargin);
}

void TPatternView::paintEvent(QPaintEvent*) {
    QPainter lPainter(this);
    lPainter.fillRect(rect(), Qt::white);
    QFont lFont = font();
    lFont.setPointSizeF(lFont.pointSizeF() * 1.3);
    lFont.setBold(true);
    lPainter.setFont(lFont);
    lPainter.setPen(Qt::black);
    const QString lTitle = fImage.isNull() ? Captions::PatternTitleEmpty()
                                           : Captions::PatternTitle(fImage.height());
    lPainter.drawText(QRect(0, 4, width(), 26), Qt::AlignCenter, lTitle);
    // The legend: a swatch and the sign for each pan.
    lPainter.setFont(font());
    const int lLegendY = 32;
    int lX = width() / 2 - 110;
    for (const auto& [lColour, lText] :
         {std::pair{Captions::UpColour(), Captions::PatternUp()}, std::pair{Captions::DownColour(), Captions::PatternDown()}}) {
        lPainter.fillRect(QRect(lX, lLegendY + 3, 12, 12), lColour);
        lPainter.drawText(QRect(lX + 16, lLegendY, 90, 18), Qt::AlignLeft | Qt::AlignVCenter, lText);
        lX += 120;
    }
    if (fImage.isNull() || fVisible.isEmpty()) return;
    // The visible part, scaled to fill the area with square cells.
    const QRect lArea = PictureArea(rect());
    QSizeF lSize = fVisible.size();
    lSize.scale(QSizeF(lArea.size()), Qt::KeepAspectRatio);
    const QRectF lTarget(QPointF(lArea.x() + (lArea.width() - lSize.width()) / 2,
                                 lArea.y() + (lArea.height() - lSize.height()) / 2),
                         lSize);
    lPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    lPainter.drawImage(lTarget, fImage, fVisible);
    lPainter.setPen(QColor(160, 160, 160));
    lPainter.drawRect(lTarget);
}

void TPatternView::mousePressEvent(QMouseEvent* aEvent) {
    if (aEvent->button() == Qt::LeftButton) {
        fPressAt = aEvent->position().toPoint();
        fBand->setGeometry(QRect(fPressAt, QSize()));
        fBand->show();
    }
}

void TPatternView::mouseMoveEvent(QMouseEvent* aEvent) {
    if (fBand->isVisible()) fBand->setGeometry(QRect(fPressAt, aEvent->position().toPoint()).normalized());
}

void TPatternView::mouseReleaseEvent(QMouseEvent* aEvent) {
    if (aEvent->button() == Qt::RightButton) {
        ResetZoom();
        return;
    }
    if (aEvent->button() != Qt::LeftButton || !fBand->isVisible()) return;
    fBand->hide();
    const QRect lBand = QRect(fPressAt, aEvent->position().toPoint()).normalized();
    if (fImage.isNull() || lBand.width() < 4 || lBand.height() < 4) return;
    // The band in the image's pixels, through the same scaling paintEvent uses.
    const QRect lArea = PictureArea(rect());
    QSizeF lSize = fVisible.size();
    lSize.scale(QSizeF(lArea.size()), Qt::KeepAspectRatio);
    const QPointF lOrigin(lArea.x() + (lArea.width() - lSize.width()) / 2,
                          lArea.y() + (lArea.height() - lSize.height()) / 2);
    const double lScale = lSize.width() / fVisible.width();
    QRectF lPicked((QPointF(lBand.topLeft()) - lOrigin) / lScale + fVisible.topLeft(),
                   QSizeF(lBand.size()) / lScale);
    lPicked = lPicked.intersected(fVisible);
    if (lPicked.width() >= 1 && lPicked.height() >= 1) {
        fVisible = lPicked;
        update();
    }
}

void TPatternView::mouseDoubleClickEvent(QMouseEvent*) {
    ResetZoom();
}

void TPatternView::keyPressEvent(QKeyEvent* aEvent) {
    if (aEvent->key() == Qt::Key_Escape) {
        ResetZoom();
        return;
    }
    QWidget::keyPressEvent(aEvent);
}

}  // namespace quillomar::surveywin
