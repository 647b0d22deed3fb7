/*
 * The label keeps the full text and draws a copy elided to the contents width at each paint. Its
 * preferred width is the whole text, but its minimum is a short sample, so layouts may squeeze it.
 */
#include "ElidedLabel.h"

#include <QPainter>

namespace quillomar::surveywin {

TElidedLabel::TElidedLabel(const QString& aText, QWidget* aParent) : QFrame(aParent) {
    // It may shrink to its minimum: a few letters and "…".
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(aText);
}

void TElidedLabel::setText(const QString& aText) {
    // Setting the same text again changes nothing, so repeated status updates cause no relayout or
    // repaint.
    if (aText == fText) return;
    fText = aText;
    setToolTip(aText);
    // updateGeometry lets the layout pick up the new sizeHint width; update repaints the elided
    // text.
    updateGeometry();
    update();
}

QString TElidedLabel::ShownText() const {
    return fontMetrics().elidedText(fText, Qt::ElideRight, contentsRect().width());
}

QSize TElidedLabel::sizeHint() const {
    const QMargins lMargins = contentsMargins();
    // The 4 extra pixels of height are padding beyond the font's line height.
    return QSize(fontMetrics().horizontalAdvance(fText) + lMargins.left() + lMargins.right(),
                 fontMetrics().height() + lMargins.top() + lMargins.bottom() + 4);
}

QSize TElidedLabel::minimumSizeHint() const {
    const QMargins lMargins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("Mmmm…")) + lMargins.left() + lMargins.right(),
                 sizeHint().height());
}

void TElidedLabel::paintEvent(QPaintEvent* aEvent) {
    QFrame::paintEvent(aEvent);
    QPainter lPainter(this);
    // The frame paints first, then the text goes inside its contents rect.
    lPainter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

}  // namespace quillomar::surveywin
