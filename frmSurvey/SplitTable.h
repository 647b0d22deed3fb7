// The counts of the split by parity and where 2 went as a table: a row per
// group, a column per difference, and where they come from (the survey's
// summary when it has them, else the rows the window took in).
#pragma once

#include <QWidget>

#include "ChartData.h"

class QLabel;
class QTableWidget;

namespace quillomar::surveywin {

class TSplitTable : public QWidget {
    Q_OBJECT

public:
    explicit TSplitTable(QWidget* aParent);
    void Show(const TSplitCounts& aCounts, bool aFromSummary);
    // The count shown for a group and difference, as the table holds it.
    QString Cell(int aGroup, int64_t aDifference) const;
    bool FromSummary() const noexcept { return fFromSummary; }

private:
    QLabel* fSource;
    QTableWidget* fTable;
    std::vector<int64_t> fDifferences;
    bool fFromSummary = false;
};

}  // namespace quillomar::surveywin
