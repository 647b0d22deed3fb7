// The per-prime rows of a survey as a table, a page at a time, read from the
// sink on demand through a small block cache: the table never holds more
// than one page's row count, however large the survey.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <vector>

#include "SurveySink.h"

namespace quillomar::surveywin {

class TRowTableModel : public QAbstractTableModel {
public:
    static constexpr uint64_t kPageRows = 100000;

    explicit TRowTableModel(QObject* aParent);

    // Called (once per sink) when a row cannot be read: the table then
    // shows it empty.
    void SetErrorHandler(std::function<void(const QString&)> aHandler) { fOnError = std::move(aHandler); }

    // A new survey's sink (or none).
    void SetSink(std::shared_ptr<const TSurveySink> aSink);
    // Takes in the rows the sink gained since the last call.
    void Refresh();
    // Shows the page holding aPosition; returns its row in the page.
    int ShowPosition(uint64_t aPosition);
    void ShowPage(uint64_t aPage);

    uint64_t Page() const noexcept { return fPage; }
    uint64_t Pages() const noexcept { return fTotal == 0 ? 1 : (fTotal + kPageRows - 1) / kPageRows; }
    uint64_t FirstPosition() const noexcept { return fPage * kPageRows; }
    uint64_t Total() const noexcept { return fTotal; }
    // The rows of the page shown, and row aRow of it.
    std::vector<survey::TRow> PageRows() const;
    survey::TRow RowAt(int aRow) const { return Row(aRow); }

    int rowCount(const QModelIndex& aParent = {}) const override;
    int columnCount(const QModelIndex& aParent = {}) const override;
    QVariant data(const QModelIndex& aIndex, int aRole) const override;
    QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole) const override;

private:
    int RowsOnPage(uint64_t aTotal) const;
    const survey::TRow& Row(int aRow) const;

    static constexpr uint64_t kBlockRows = 256;
    std::function<void(const QString&)> fOnError;
    mutable bool fErrorShown = false;
    std::shared_ptr<const TSurveySink> fSink;
    uint64_t fTotal = 0;
    uint64_t fPage = 0;
    mutable uint64_t fBlockFirst = UINT64_MAX;
    mutable std::vector<survey::TRow> fBlock;
};

}  // namespace quillomar::surveywin
