// A one-line label that never asks for the width of its text: what does not
// fit is cut with "…" and the whole text is its tooltip, so a long status or
// hint neither wraps nor widens the window.
#pragma once

#include <QFrame>
#include <QString>

namespace quillomar::surveywin {

class TElidedLabel : public QFrame {
    Q_OBJECT

public:
    explicit TElidedLabel(const QString& aText, QWidget* aParent = nullptr);

    void setText(const QString& aText);
    QString text() const { return fText; }
    // The text as drawn at the present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    QString fText;
};

}  // namespace quillomar::surveywin
