/*
 * Shows split counts as a read-only table under a caption that names their source. Show collects
 * every difference found in any group into fDifferences, sorted and without repeats, and that
 * order becomes the column order: one cell per difference for each row, then a total column. Cell
 * maps a difference back to its column through fDifferences, so it reads what the last Show wrote.
 */
#include "SplitTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Captions.h"
#include "Numbers.h"

namespace quillomar::surveywin {

TSplitTable::TSplitTable(QWidget* aParent)
    : QWidget(aParent), fSource(new QLabel(this)), fTable(new QTableWidget(this)) {
    setObjectName(QStringLiteral("splitTable"));
    fSource->setObjectName(QStringLiteral("lblSplitSource"));
    // The height is fixed, and Show sets it to the rows' height, so the table never takes the
    // layout's spare space.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fTable->setObjectName(QStringLiteral("tblSplit"));
    fTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fTable->setSelectionMode(QAbstractItemView::NoSelection);
    fTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    fTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With no scroll bars, the height set in Show must fit every row.
    fTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lLayout = new QVBoxLayout(this);
    lLayout->setContentsMargins(0, 0, 0, 0);
    lLayout->addWidget(fSource);
    lLayout->addWidget(fTable);
    // Empty counts give the group rows with only the total column, each 0.
    Show(TSplitCounts(), false);
}

void TSplitTable::Show(const TSplitCounts& aCounts, bool aFromSummary) {
    fFromSummary = aFromSummary;
    fSource->setText(aFromSummary ? Captions::SplitFromSummary() : Captions::SplitFromRows());
    fDifferences.clear();
    for (const auto& lGroup : aCounts) {
        for (const auto& [lDifference, lCount] : lGroup) fDifferences.push_back(lDifference);
    }
    // Sort then unique: groups holding {6, 2} and {4, 6} give columns 2, 4, 6 and then the total.
    std::sort(fDifferences.begin(), fDifferences.end());
    fDifferences.erase(std::unique(fDifferences.begin(), fDifferences.end()), fDifferences.end());
    const QString lGroups[kSplitGroups] = {Captions::GroupEvenUp(), Captions::GroupEvenDown(), Captions::GroupOddUp(),
                                           Captions::GroupOddDown()};
    fTable->clear();
    fTable->setRowCount(kSplitGroups);
    fTable->setColumnCount(static_cast<int>(fDifferences.size()) + 1);
    QStringList lHeader;
    for (const int64_t d : fDifferences) lHeader << Captions::SeriesDifference(Integer(d));
    lHeader << Captions::SplitTotal();
    fTable->setHorizontalHeaderLabels(lHeader);
    QStringList lRows;
    for (int g = 0; g < kSplitGroups; ++g) {
        lRows << lGroups[g];
        uint64_t lTotal = 0;
        // c runs one past the last difference; that extra column is the row's total.
        for (size_t c = 0; c <= fDifferences.size(); ++c) {
            uint64_t lCount = 0;
            if (c < fDifferences.size()) {
                // A group without this difference shows 0 there.
                const auto lFound = aCounts[static_cast<size_t>(g)].find(fDifferences[c]);
                if (lFound != aCounts[static_cast<size_t>(g)].end()) lCount = lFound->second;
                lTotal += lCount;
            } else {
                lCount = lTotal;
            }
            auto* lItem = new QTableWidgetItem(Integer(lCount));  // owned by the table
            lItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            fTable->setItem(g, static_cast<int>(c), lItem);
        }
    }
    fTable->setVerticalHeaderLabels(lRows);
    // As high as its rows: the chart above takes the rest.
    fTable->resizeRowsToContents();
    // Header height plus the summed row heights plus the frame on both sides, so no row is cut
    // off.
    fTable->setFixedHeight(fTable->horizontalHeader()->sizeHint().height() + fTable->verticalHeader()->length() +
                           2 * fTable->frameWidth());
}

QString TSplitTable::Cell(int aGroup, int64_t aDifference) const {
    const auto lAt = std::find(fDifferences.begin(), fDifferences.end(), aDifference);
    if (lAt == fDifferences.end()) return {};
    // The column is the difference's position in fDifferences, because Show laid the columns out
    // in that order; the total column has no difference, so Cell cannot reach it.
    const QTableWidgetItem* lItem = fTable->item(aGroup, static_cast<int>(lAt - fDifferences.begin()));
    return lItem ? lItem->text() : QString();
}

}  // namespace quillomar::surveywin
