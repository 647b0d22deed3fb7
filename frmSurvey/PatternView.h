// The pattern picture drawn: each pixel the share of "^" among the cells it
// covers (area averaging, so no moiré at any number of rows), a title, a
// legend and axes (index of the row's prime down, position of the placed
// prime across). The view zooms with a rubber band drawn with the left mouse
// button, resets on a right click, a double click or Escape, and names the
// prime, index and position under the mouse in its tooltip.
#pragma once

#include <QImage>
#include <QRectF>
#include <QRubberBand>
#include <QWidget>
#include <memory>

#include "PatternPicture.h"

class QPainter;

namespace quillomar::surveywin {

// aSource (in cells) of aPicture averaged into an image of aTarget pixels:
// white where the cells are empty, the up colour where all are "^", the
// down colour where all are "v", and in between by the area each covers.
QImage AreaAveraged(const TPatternPicture& aPicture, const QRectF& aSource, QSize aTarget);

// Where the cells go inside aArea, the whole of a picture of aVisible cells
// drawn by PaintPattern: square cells, room left for title, legend and axes.
QRectF PictureRect(const QRect& aArea, const QSizeF& aVisible);

// Draws the title, the legend, the axes and the visible part of the picture
// into aArea. aCache keeps the averaged image between calls of one size.
struct TPatternCache {
    QImage Image;
    QRectF Source;
    QSize Size;
    const TPatternPicture* Picture = nullptr;
};
void PaintPattern(QPainter& aPainter, const QRect& aArea, const TPatternPicture* aPicture, const QRectF& aVisible,
                  TPatternCache& aCache);

class TPatternView : public QWidget {
    Q_OBJECT

public:
    explicit TPatternView(QWidget* aParent);

    void SetPicture(std::shared_ptr<const TPatternPicture> aPicture);
    const TPatternPicture* Picture() const noexcept { return fPicture.get(); }
    // The part of the picture shown, in cells.
    QRectF Visible() const noexcept { return fVisible; }
    void SetVisible(const QRectF& aVisible);
    void ResetZoom();
    // The text of the tooltip at aPoint; empty outside the cells.
    QString TipAt(QPointF aPoint) const;

protected:
    bool event(QEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;

private:
    std::shared_ptr<const TPatternPicture> fPicture;
    QRectF fVisible;
    QPoint fPressAt;
    QRubberBand* fBand;  // child
    TPatternCache fCache;
};

}  // namespace quillomar::surveywin
