/*
 * Keeps each registered control with its design rectangle and anchors, and works out its geometry
 * from how far the client size differs from the design size. Add and SetSize edit the stored
 * design rectangles. Apply pushes the placed rectangles to the widgets, and Place does the
 * per-axis arithmetic.
 */
#include "Anchors.h"

#include <QWidget>
#include <algorithm>

namespace quillomar::window {

void TAnchorLayout::Add(QWidget* aWidget, QRect aDesignRect, TAnchors aAnchors) {
    fEntries.push_back({aWidget, aDesignRect, aAnchors});
}

// Linear search that returns the first entry for a widget, so SetSize on a widget added twice
// changes only that entry.
TAnchorLayout::TEntry* TAnchorLayout::Find(const QWidget* aWidget) {
    for (TEntry& lEntry : fEntries) {
        if (lEntry.Widget == aWidget) return &lEntry;
    }
    return nullptr;
}

void TAnchorLayout::SetSize(QWidget* aWidget, QSize aSize, bool aKeepRight) {
    TEntry* lEntry = Find(aWidget);
    if (!lEntry) return;
    const int lRightEdge = lEntry->Rect.x() + lEntry->Rect.width();
    lEntry->Rect.setSize(aSize);
    // Example: x=100 and width 40 give a right edge of 140; a new width of 60 with aKeepRight
    // moves x to 80.
    if (aKeepRight) lEntry->Rect.moveLeft(lRightEdge - aSize.width());
}

QRect TAnchorLayout::Place(const TEntry& aEntry, QSize aClientSize) const {
    const int lDw = aClientSize.width() - fDesignSize.width();
    const int lDh = aClientSize.height() - fDesignSize.height();
    int x = aEntry.Rect.x(), y = aEntry.Rect.y(), w = aEntry.Rect.width(), h = aEntry.Rect.height();
    const bool lLeft = aEntry.Anchors.testFlag(TAnchor::Left), lRight = aEntry.Anchors.testFlag(TAnchor::Right);
    const bool lTop = aEntry.Anchors.testFlag(TAnchor::Top), lBottom = aEntry.Anchors.testFlag(TAnchor::Bottom);
    if (lLeft && lRight) w += lDw;
    else if (lRight) x += lDw;
    else if (!lLeft) x += lDw / 2;
    if (lTop && lBottom) h += lDh;
    else if (lBottom) y += lDh;
    else if (!lTop) y += lDh / 2;
    // A client smaller than the design size can drive a stretched width or height below zero, so
    // both are clamped at zero.
    return QRect(x, y, std::max(w, 0), std::max(h, 0));
}

void TAnchorLayout::Apply(QSize aClientSize) const {
    for (const TEntry& lEntry : fEntries) lEntry.Widget->setGeometry(Place(lEntry, aClientSize));
}

void TAnchorLayout::Apply(QWidget* aWidget, QSize aClientSize) const {
    for (const TEntry& lEntry : fEntries) {
        if (lEntry.Widget == aWidget) lEntry.Widget->setGeometry(Place(lEntry, aClientSize));
    }
}

}  // namespace quillomar::window
