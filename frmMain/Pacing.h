// The pace at which a window shows what its handlers do. Handlers run loops
// that pump the window's events once per unit of work; showing every change
// at every pump would cost more than the work. So, while a handler runs:
// - captions given to labels and texts given to edits are held and shown
//   once per kFrameMs at a pump, before the user acts on an edit, and when
//   the outermost handler returns; Caption and EditText read them meanwhile;
// - painting is limited to one frame per kFrameMs; a frame held back is
//   painted at a later pump or when the outermost handler returns;
// - a close request is held until the outermost handler returns.
// Lines added to the log while it is hidden are held until it is shown.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace quillomar::window {

class TWindowPacing : public QObject {
public:
    static constexpr qint64 kFrameMs = 20;

    // aCaptionShown: called after a label was given a new caption (to size
    // it). aNowMs: a monotonic clock in milliseconds; empty, the steady one.
    TWindowPacing(QWidget& aWindow, QPlainTextEdit& aLog, std::function<void(QLabel*)> aCaptionShown,
                  std::function<qint64()> aNowMs = {});
    ~TWindowPacing() override;

    // Handlers running now (more than one when nested in a pump).
    int HandlerDepth() const noexcept { return fHandlerDepth; }
    void EnterHandler() noexcept { ++fHandlerDepth; }
    // Leaving the outermost handler shows what is held, asks for the frame
    // held back and closes the window if that was asked meanwhile.
    void LeaveHandler();
    // A close request waits for the outermost handler to return.
    bool CloseRequested() const noexcept { return fCloseRequested; }

    void SetCaption(QLabel* aLabel, const QString& aCaption);
    QString Caption(QLabel* aLabel) const;
    void SetEditText(QLineEdit* aEdit, const std::string& aText);
    std::string EditText(QLineEdit* aEdit) const;
    // Shows the held captions and texts now.
    void ShowTexts();

    void AddLogLine(const QString& aLine);
    void SetLogVisible(bool aVisible);

    // Around the pending events of a handler's pump.
    void BeforePump();
    void AfterPump();

protected:
    // Watches the window (paints, close) and the edits (the user's actions).
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    bool Due(const std::optional<qint64>& aSince) const;

    QWidget& fWindow;
    QPlainTextEdit& fLog;
    std::function<void(QLabel*)> fCaptionShown;
    std::function<qint64()> fNowMs;
    int fHandlerDepth = 0;
    bool fCloseRequested = false;
    std::map<QLabel*, QString> fHeldCaptions;
    std::map<QLineEdit*, std::string> fHeldTexts;
    std::optional<qint64> fLastTexts;  // when held texts were last shown
    QStringList fHeldLog;
    bool fLogHidden = false;
    std::optional<qint64> fLastPaint;
    bool fPaintHeld = false;
};

}  // namespace quillomar::window
