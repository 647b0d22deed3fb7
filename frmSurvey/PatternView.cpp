/*
 * Draws a TPatternPicture scaled to its widget by area averaging and lets the user zoom into it.
 * Spans maps target pixels to weighted source cells, AreaAveraged folds row and column weights
 * into filled and up shares per pixel, and Blend turns them into a colour. PictureRect places the
 * square cells, and PaintPattern, TipAt and mouseReleaseEvent all go through it, so drawing,
 * tooltips and zoom agree. The averaged image stays in a TPatternCache until the picture, the
 * visible cells or the pixel size change. fVisible, in cells, is the zoom that painting, tooltips
 * and the rubber band share.
 */
#include "PatternView.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Captions.h"
#include "NumberAxis.h"
#include "Numbers.h"

namespace quillomar::surveywin {

namespace {

// The source cells a run of target pixels covers, with the share of each
// pixel every cell takes: pixel t covers [aFrom + t·s, aFrom + (t+1)·s).
struct TSpans {
    // A compressed layout: the entries of pixel t are Start[t] up to Start[t + 1], so a pixel
    // covering no cell has an empty run.
    std::vector<size_t> Start;  // per pixel, into Cells and Weights; one more at the end
    std::vector<int> Cells;
    std::vector<float> Weights;
};

// Each weight is the overlap divided by the pixel's width in cells, so a pixel wholly inside the
// cells has weights summing to 1. For aFrom 0, aLength 10 and 4 pixels, the step is 2.5 and pixel
// 1 covers [2.5, 5): cell 2 gets 0.2 and cells 3 and 4 get 0.4 each. When zoomed in, with aLength
// 2 over 4 pixels, pixel 1 covers [0.5, 1) and cell 0 alone gets weight 1.
TSpans Spans(double aFrom, double aLength, int aPixels, int aCells) {
    TSpans lSpans;
    const double lStep = aLength / aPixels;
    lSpans.Start.reserve(static_cast<size_t>(aPixels) + 1);
    for (int t = 0; t < aPixels; ++t) {
        lSpans.Start.push_back(lSpans.Cells.size());
        const double a = aFrom + t * lStep, b = a + lStep;
        // Parts of a pixel before cell 0 or past the last cell add no weight, so such pixels come
        // out whiter.
        for (int c = std::max(0, static_cast<int>(std::floor(a))); c < aCells && c < b; ++c) {
            const double lOverlap = std::min<double>(b, c + 1) - std::max<double>(a, c);
            if (lOverlap <= 0) continue;
            lSpans.Cells.push_back(c);
            lSpans.Weights.push_back(static_cast<float>(lOverlap / lStep));
        }
    }
    lSpans.Start.push_back(lSpans.Cells.size());
    return lSpans;
}

// Pixels reserved around the picture for the title, the legend, the row labels, the column labels
// and the right margin.
constexpr int kTitleHeight = 28, kLegendHeight = 24, kLeftAxis = 78, kBottomAxis = 52, kMargin = 16;

// aFilled is the share of the pixel covered by non-empty cells and aUp the share covered by Up
// cells, aUp ≤ aFilled. (0, 0) gives white, (1, 1) the up colour, (1, 0) the down colour; the rest
// mixes linearly.
QColor Blend(double aFilled, double aUp) {
    const QColor lUp = Captions::UpColour(), lDown = Captions::DownColour();
    auto lChannel = [&](int aUpValue, int aDownValue) {
        return static_cast<int>(std::lround(255 * (1 - aFilled) + aUpValue * aUp + aDownValue * (aFilled - aUp)));
    };
    return QColor(std::clamp(lChannel(lUp.red(), lDown.red()), 0, 255),
                  std::clamp(lChannel(lUp.green(), lDown.green()), 0, 255),
                  std::clamp(lChannel(lUp.blue(), lDown.blue()), 0, 255));
}

}  // namespace

// Returns an empty image for a picture without rows or an empty source or target. For each target
// row, the source rows it covers are weighted and each of their cells adds its column weight times
// its row weight to the pixel's filled share and, for Up cells, to its up share.
QImage AreaAveraged(const TPatternPicture& aPicture, const QRectF& aSource, QSize aTarget) {
    if (aPicture.Rows() == 0 || aTarget.isEmpty() || aSource.isEmpty()) return {};
    const int W = aTarget.width(), H = aTarget.height();
    const TSpans lColumns = Spans(aSource.x(), aSource.width(), W, aPicture.Columns());
    const TSpans lRows = Spans(aSource.y(), aSource.height(), H, aPicture.Rows());
    QImage lImage(aTarget, QImage::Format_RGB32);
    std::vector<float> lFilled(static_cast<size_t>(W)), lUp(static_cast<size_t>(W));
    for (int y = 0; y < H; ++y) {
        std::fill(lFilled.begin(), lFilled.end(), 0.0f);
        std::fill(lUp.begin(), lUp.end(), 0.0f);
        for (size_t k = lRows.Start[static_cast<size_t>(y)]; k < lRows.Start[static_cast<size_t>(y) + 1]; ++k) {
            const uint8_t* lCells = aPicture.Row(lRows.Cells[k]);
            const float lRowWeight = lRows.Weights[k];
            for (size_t x = 0; x < static_cast<size_t>(W); ++x) {
                float lF = 0, lU = 0;
                for (size_t j = lColumns.Start[x]; j < lColumns.Start[x + 1]; ++j) {
                    const uint8_t lCell = lCells[lColumns.Cells[j]];
                    if (lCell != TPatternPicture::Empty) lF += lColumns.Weights[j];
                    if (lCell == TPatternPicture::Up) lU += lColumns.Weights[j];
                }
                lFilled[x] += lRowWeight * lF;
                lUp[x] += lRowWeight * lU;
            }
        }
        auto* lLine = reinterpret_cast<QRgb*>(lImage.scanLine(y));
        for (size_t x = 0; x < static_cast<size_t>(W); ++x) {
            // Clamping keeps float rounding from pushing the filled share past 1 or the up share
            // past the filled one.
            lLine[x] = Blend(std::clamp<double>(lFilled[x], 0, 1), std::clamp<double>(lUp[x], 0, lFilled[x])).rgb();
        }
    }
    return lImage;
}

// With an 800×600 area the inner box is 706×488 starting 78 px right and 60 px down; 100×50
// visible cells scale to 706×353, so each cell is 7.06 px square. The result is centred across and
// placed at the inner box's top; it is empty when there is nothing to fit or no room.
QRectF PictureRect(const QRect& aArea, const QSizeF& aVisible) {
    const QRectF lInner(aArea.x() + kLeftAxis, aArea.y() + kTitleHeight + kLegendHeight + 8,
                        aArea.width() - kLeftAxis - kMargin, aArea.height() - kTitleHeight - kLegendHeight - 8 - kBottomAxis);
    if (aVisible.isEmpty() || lInner.width() <= 0 || lInner.height() <= 0) return {};
    QSizeF lSize = aVisible;
    lSize.scale(lInner.size(), Qt::KeepAspectRatio);
    return QRectF(QPointF(lInner.x() + (lInner.width() - lSize.width()) / 2, lInner.y()), lSize);
}

// The title and legend are drawn even without a picture; the image and the axes only when
// PictureRect leaves room for them.
void PaintPattern(QPainter& aPainter, const QRect& aArea, const TPatternPicture* aPicture, const QRectF& aVisible,
                  TPatternCache& aCache) {
    aPainter.save();
    aPainter.fillRect(aArea, Qt::white);
    const bool lEmpty = !aPicture || aPicture->Rows() == 0;
    QFont lFont = aPainter.font();
    QFont lTitleFont = lFont;
    lTitleFont.setPointSizeF(lFont.pointSizeF() * 1.2);
    lTitleFont.setBold(true);
    aPainter.setFont(lTitleFont);
    aPainter.setPen(Qt::black);
    const QString lTitle = lEmpty ? Captions::PatternTitleEmpty() : Captions::PatternTitle(Integer(aPicture->Rows()));
    aPainter.drawText(QRect(aArea.x(), aArea.y() + 4, aArea.width(), kTitleHeight), Qt::AlignCenter, lTitle);
    // The legend: a swatch per pan and what a mixed pixel means.
    aPainter.setFont(lFont);
    const QFontMetrics lMetrics(lFont);
    const QString lTexts[] = {Captions::PatternUp(), Captions::PatternDown(), Captions::PatternMixed()};
    const QColor lColours[] = {Captions::UpColour(), Captions::DownColour(), Blend(1, 0.5)};
    int lWidth = 0;
    for (const QString& t : lTexts) lWidth += 16 + lMetrics.horizontalAdvance(t) + 24;
    int lX = aArea.x() + std::max(0, (aArea.width() - lWidth) / 2);
    const int lLegendY = aArea.y() + kTitleHeight + 4;
    for (int i = 0; i < 3; ++i) {
        aPainter.fillRect(QRect(lX, lLegendY + 3, 12, 12), lColours[i]);
        const int lTextWidth = lMetrics.horizontalAdvance(lTexts[i]);
        aPainter.drawText(QRect(lX + 16, lLegendY, lTextWidth + 4, 18), Qt::AlignLeft | Qt::AlignVCenter, lTexts[i]);
        lX += 16 + lTextWidth + 24;
    }
    // If there is no picture the target is left empty so the function returns after the legend.
    const QRectF lTarget = lEmpty ? QRectF() : PictureRect(aArea, aVisible.size());
    if (lTarget.isEmpty()) {
        aPainter.restore();
        return;
    }
    // The image, averaged for the pixels it is drawn on.
    const QSize lPixels(std::max(1, static_cast<int>(std::lround(lTarget.width()))),
                        std::max(1, static_cast<int>(std::lround(lTarget.height()))));
    // The cache is compared by the picture's address, the source rectangle and the rounded pixel
    // size; any change rebuilds the image.
    if (aCache.Picture != aPicture || aCache.Source != aVisible || aCache.Size != lPixels) {
        aCache.Image = AreaAveraged(*aPicture, aVisible, lPixels);
        aCache.Picture = aPicture;
        aCache.Source = aVisible;
        aCache.Size = lPixels;
    }
    // The image is drawn at its own rounded pixel size, so its pixels map one to one onto the
    // screen.
    aPainter.drawImage(QRectF(lTarget.topLeft(), QSizeF(lPixels)), aCache.Image);
    aPainter.setPen(QColor(120, 120, 120));
    aPainter.drawRect(QRectF(lTarget.topLeft(), QSizeF(lPixels)));

    // Axes: a row is the index of its prime (row r is index r + 1), a
    // column the position of the placed prime; ticks at the cells' centres.
    aPainter.setPen(Qt::black);
    // Pixels per cell; PictureRect keeps the aspect ratio, so the same scale holds across and
    // down.
    const double lScale = lTarget.width() / aVisible.width();
    // Row r is index r + 1 with its centre at cell coordinate r + 0.5, so a label value v sits at
    // v − 0.5; with the top at 0, index 1 is half a cell below the picture's top edge.
    const TTicks lRowsTicks = NiceTicks(aVisible.top() + 0.5, aVisible.bottom() + 0.5, false, true);
    for (size_t i = 0; i < lRowsTicks.Values.size(); ++i) {
        const double y = lTarget.top() + (lRowsTicks.Values[i] - 0.5 - aVisible.top()) * lScale;
        aPainter.drawLine(QPointF(lTarget.left() - 5, y), QPointF(lTarget.left(), y));
        aPainter.drawText(QRectF(lTarget.left() - kLeftAxis + 22, y - 10, kLeftAxis - 30, 20),
                          Qt::AlignRight | Qt::AlignVCenter, AxisNumber(lRowsTicks.Values[i], lRowsTicks.Steps[i]));
    }
    // Column c is position c with its centre at c + 0.5, hence the opposite shift to the rows.
    const TTicks lColumnsTicks = NiceTicks(aVisible.left() - 0.5, aVisible.right() - 0.5, false, true);
    for (size_t i = 0; i < lColumnsTicks.Values.size(); ++i) {
        const double x = lTarget.left() + (lColumnsTicks.Values[i] + 0.5 - aVisible.left()) * lScale;
        aPainter.drawLine(QPointF(x, lTarget.bottom()), QPointF(x, lTarget.bottom() + 5));
        aPainter.drawText(QRectF(x - 50, lTarget.bottom() + 6, 100, 18), Qt::AlignHCenter | Qt::AlignTop,
                          AxisNumber(lColumnsTicks.Values[i], lColumnsTicks.Steps[i]));
    }
    aPainter.drawText(QRectF(lTarget.left(), lTarget.bottom() + 26, lTarget.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                      Captions::AxisPosition());
    // The nested save keeps the rotation for the vertical title from reaching the outer restore.
    aPainter.save();
    aPainter.translate(lTarget.left() - kLeftAxis + 12, lTarget.center().y());
    aPainter.rotate(-90);
    aPainter.drawText(QRectF(-lTarget.height() / 2, -10, lTarget.height(), 20), Qt::AlignCenter, Captions::AxisIndex());
    aPainter.restore();
    aPainter.restore();
}

TPatternView::TPatternView(QWidget* aParent)
    : QWidget(aParent), fBand(new QRubberBand(QRubberBand::Rectangle, this)) {
    // Strong focus lets the view receive the Escape that resets the zoom.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setMouseTracking(true);
}

void TPatternView::SetPicture(std::shared_ptr<const TPatternPicture> aPicture) {
    fPicture = std::move(aPicture);
    // The cache is keyed by the picture's address, and a new picture may be allocated where the
    // old one was, so it is cleared rather than trusted.
    fCache = {};
    ResetZoom();
}

void TPatternView::SetVisible(const QRectF& aVisible) {
    fVisible = aVisible;
    update();
}

void TPatternView::ResetZoom() {
    // The whole picture: columns across, rows down, in cells; empty without a picture.
    fVisible = fPicture ? QRectF(0, 0, fPicture->Columns(), fPicture->Rows()) : QRectF();
    update();
}

// The point goes through the same PictureRect and scale as the drawing. At 7.06 px per cell with
// the view at the top left, a point 20 px right of and 10 px below the target's corner gives
// column 2 and row 1, which is index 2 at position 2.
QString TPatternView::TipAt(QPointF aPoint) const {
    if (!fPicture || fPicture->Rows() == 0) return {};
    const QRectF lTarget = PictureRect(rect(), fVisible.size());
    if (!lTarget.contains(aPoint)) return {};
    const double lScale = lTarget.width() / fVisible.width();
    const int lColumn = static_cast<int>(std::floor(fVisible.left() + (aPoint.x() - lTarget.left()) / lScale));
    const int lRow = static_cast<int>(std::floor(fVisible.top() + (aPoint.y() - lTarget.top()) / lScale));
    if (lRow < 0 || lRow >= fPicture->Rows() || lColumn < 0 || lColumn >= fPicture->Columns()) return {};
    const TPatternPicture::TCell lCell = fPicture->Cell(lRow, lColumn);
    if (lCell == TPatternPicture::Empty) return {};
    return Captions::PatternTip(Integer(fPicture->Value(lRow + 1)), Integer(lRow + 1), Integer(lColumn),
                                Integer(fPicture->Value(lColumn)), lCell == TPatternPicture::Up);
}

bool TPatternView::event(QEvent* aEvent) {
    if (aEvent->type() == QEvent::ToolTip) {
        auto* lHelp = static_cast<QHelpEvent*>(aEvent);
        const QString lTip = TipAt(lHelp->pos());
        // An empty tip hides a tooltip still showing from an earlier point; the event is consumed
        // either way.
        if (lTip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(lHelp->globalPos(), lTip, this);
        return true;
    }
    return QWidget::event(aEvent);
}

void TPatternView::paintEvent(QPaintEvent*) {
    QPainter lPainter(this);
    PaintPattern(lPainter, rect(), fPicture.get(), fVisible, fCache);
}

void TPatternView::mousePressEvent(QMouseEvent* aEvent) {
    if (aEvent->button() == Qt::LeftButton) {
        // A left press starts a zero-sized band; mouseMoveEvent grows it only while it is shown.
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
    // Ignores releases of other buttons and releases that did not start a band.
    if (aEvent->button() != Qt::LeftButton || !fBand->isVisible()) return;
    fBand->hide();
    const QRect lBand = QRect(fPressAt, aEvent->position().toPoint()).normalized();
    // A band under 4 px on either side counts as a click and leaves the zoom as it is.
    if (!fPicture || fVisible.isEmpty() || lBand.width() < 4 || lBand.height() < 4) return;
    // The band in cells, through the same placing PaintPattern uses.
    const QRectF lTarget = PictureRect(rect(), fVisible.size());
    const double lScale = lTarget.width() / fVisible.width();
    // Pixels to cells: subtract the target's corner, divide by pixels per cell, add the visible
    // top-left. At 7.06 px per cell from (0, 0), a band 70.6 px right and 35.3 px down from the
    // corner, 141.2×70.6 in size, becomes cells (10, 5) sized 20×10.
    QRectF lPicked((QPointF(lBand.topLeft()) - lTarget.topLeft()) / lScale + fVisible.topLeft(),
                   QSizeF(lBand.size()) / lScale);
    // Clipping to the visible cells keeps a band drawn partly outside the picture from zooming
    // beyond it; less than one cell either way leaves the zoom unchanged.
    lPicked = lPicked.intersected(fVisible);
    if (lPicked.width() >= 1 && lPicked.height() >= 1) SetVisible(lPicked);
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
