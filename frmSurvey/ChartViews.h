// The view of a chart: zoomed with a rubber band drawn with the left mouse
// button and reset by a right click, a double click or Escape.
#pragma once

#include <QChartView>

namespace quillomar::surveywin {

class TZoomChartView : public QChartView {
    Q_OBJECT

public:
    // aZoom: whether the chart zooms (a bar chart does not).
    TZoomChartView(QChart* aChart, QWidget* aParent, bool aZoom = true);
    void ResetZoom();

protected:
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;
};

}  // namespace quillomar::surveywin
