// A row's detail in a window of its own: computed on a worker thread (the
// optimal split of a large prime takes a second), shown when it is ready.
// Closing the window stops the work.
#pragma once

#include <QDialog>
#include <thread>

#include "RowDetail.h"

class QLabel;
class QPlainTextEdit;

namespace quillomar::surveywin {

// The text of a detail: the pans, the split, the flow and the siblings,
// long lists cut after their first entries.
QString DetailText(const TRowDetail& aDetail);

class TRowDetailDialog : public QDialog {
    Q_OBJECT

public:
    TRowDetailDialog(const survey::TRow& aRow, TValueOf aValue, uint64_t aLastIndex, QWidget* aParent);
    ~TRowDetailDialog() override;

    bool Ready() const noexcept { return fReady; }
    QString Text() const;

Q_SIGNALS:
    void detailReady();

private:
    void Show(const TRowDetail& aDetail, const QString& aError);

    QLabel* fLblRow;
    QPlainTextEdit* fTxtDetail;
    bool fReady = false;
    std::jthread fWorker;  // last: stopped and joined first
};

}  // namespace quillomar::surveywin
