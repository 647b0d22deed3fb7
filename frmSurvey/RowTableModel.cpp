/*
 * Shows the sink's rows one page of kPageRows at a time, reading them through a block of
 * kBlockRows kept in mutable members so the const Qt calls can fill it. SetSink resets the whole
 * model, and Refresh reports growth on the page shown as inserted rows. ShowPage resets the model
 * when the page changes. A failed read is reported once per sink through the error handler and
 * leaves the cell empty.
 */
#include "RowTableModel.h"

#include "Captions.h"
#include "Errors.h"
#include "Numbers.h"

namespace quillomar::surveywin {

TRowTableModel::TRowTableModel(QObject* aParent) : QAbstractTableModel(aParent) {}

void TRowTableModel::SetSink(std::shared_ptr<const TSurveySink> aSink) {
    beginResetModel();
    fSink = std::move(aSink);
    fTotal = 0;
    fPage = 0;
    fBlockFirst = UINT64_MAX;
    fBlock.clear();
    fErrorShown = false;
    endResetModel();
    Refresh();
}

int TRowTableModel::RowsOnPage(uint64_t aTotal) const {
    const uint64_t lFirst = FirstPosition();
    // With 250000 rows, page 2 starts at position 200000 and holds 50000 rows; a page past the
    // total holds none.
    return aTotal <= lFirst ? 0 : static_cast<int>(std::min(kPageRows, aTotal - lFirst));
}

void TRowTableModel::Refresh() {
    const uint64_t lTotal = fSink ? fSink->Rows() : 0;
    // Only rows added to the shown page are inserted into the view; growth on other pages just
    // updates the total that Pages uses.
    if (lTotal == fTotal) return;
    const int lBefore = RowsOnPage(fTotal), lAfter = RowsOnPage(lTotal);
    fBlockFirst = UINT64_MAX;  // the last block may have been read short
    if (lAfter > lBefore) {
        beginInsertRows({}, lBefore, lAfter - 1);
        fTotal = lTotal;
        endInsertRows();
    } else {
        fTotal = lTotal;
    }
}

void TRowTableModel::ShowPage(uint64_t aPage) {
    // Pages() is at least 1, so the clamp stays at page 0 or above; a jump past the end shows the
    // last page.
    aPage = std::min(aPage, Pages() - 1);
    if (aPage == fPage) return;
    beginResetModel();
    fPage = aPage;
    fBlockFirst = UINT64_MAX;
    endResetModel();
}

int TRowTableModel::ShowPosition(uint64_t aPosition) {
    ShowPage(aPosition / kPageRows);
    // Position 250123 shows page 2 and returns row 50123.
    return static_cast<int>(aPosition - FirstPosition());
}

std::vector<survey::TRow> TRowTableModel::PageRows() const {
    if (!fSink) return {};
    return fSink->Read(FirstPosition(), static_cast<uint64_t>(RowsOnPage(fTotal)));
}

const survey::TRow& TRowTableModel::Row(int aRow) const {
    const uint64_t lPosition = FirstPosition() + static_cast<uint64_t>(aRow);
    // Blocks start at multiples of kBlockRows: position 1000 reads the block from 768.
    if (lPosition < fBlockFirst || lPosition >= fBlockFirst + fBlock.size()) {
        fBlockFirst = lPosition - lPosition % kBlockRows;
        fBlock = fSink->Read(fBlockFirst, kBlockRows);
    }
    return fBlock[lPosition - fBlockFirst];
}

int TRowTableModel::rowCount(const QModelIndex& aParent) const {
    return aParent.isValid() ? 0 : RowsOnPage(fTotal);
}

int TRowTableModel::columnCount(const QModelIndex& aParent) const {
    return aParent.isValid() ? 0 : 7;
}

QVariant TRowTableModel::data(const QModelIndex& aIndex, int aRole) const {
    if (!aIndex.isValid() || !fSink || aIndex.row() >= rowCount()) return {};
    if (aRole == Qt::TextAlignmentRole) {
        return aIndex.column() == 4 ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (aRole != Qt::DisplayRole) return {};
    const survey::TRow* lRow = nullptr;
    try {
        lRow = &Row(aIndex.row());
    } catch (const std::exception& e) {
        // The block is dropped so the next call reads again; the handler fires at most once until
        // SetSink clears fErrorShown.
        fBlockFirst = UINT64_MAX;
        if (!fErrorShown && fOnError) fOnError(QString::fromStdString(MessageOf(e)));
        fErrorShown = true;
        return {};
    }
    const survey::TRow& r = *lRow;
    switch (aIndex.column()) {
        case 0: return Integer(r.Index);
        case 1: return Integer(r.Prime);
        case 2: return Integer(r.Difference);
        case 3: return Integer(r.Equals);
        case 4: return QString(QChar::fromLatin1(r.Two));
        case 5: return Integer(r.Siblings);
        // Rows without an optimum show an empty cell.
        case 6: return r.Optimum == survey::kNoOptimum ? QString() : Integer(r.Optimum);
        default: return {};
    }
}

QVariant TRowTableModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
    if (aRole != Qt::DisplayRole) return {};
    // Row headers show the index, one more than the position.
    if (aOrientation == Qt::Vertical) return Integer(FirstPosition() + static_cast<uint64_t>(aSection) + 1);
    switch (aSection) {
        case 0: return Captions::ColumnIndex();
        case 1: return Captions::ColumnPrime();
        case 2: return Captions::ColumnDifference();
        case 3: return Captions::ColumnEquals();
        case 4: return Captions::ColumnTwo();
        case 5: return Captions::ColumnSiblings();
        case 6: return Captions::ColumnOptimum();
        default: return {};
    }
}

}  // namespace quillomar::surveywin
