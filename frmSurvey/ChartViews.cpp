/*
 * Adds reset gestures to a chart view: a left-button rubber band zooms when zooming is on, and a
 * right-button release, a double click or Escape resets the zoom and consumes the event. Other
 * buttons and keys go on to QChartView.
 */
#include "ChartViews.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quillomar::surveywin {

TZoomChartView::TZoomChartView(QChart* aChart, QWidget* aParent, bool aZoom) : QChartView(aChart, aParent) {
    setRubberBand(aZoom ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
}

void TZoomChartView::ResetZoom() {
    // zoomReset is called only when the chart is zoomed, so a reset on an unzoomed chart changes
    // nothing.
    if (chart()->isZoomed()) chart()->zoomReset();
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

}  // namespace quillomar::surveywin
