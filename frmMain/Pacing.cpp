/*
 * Holds back what the window shows while handlers run. Captions and edit texts go into maps,
 * window paints are held to one per kFrameMs, and close requests wait. EnterHandler and
 * LeaveHandler count how deeply handlers are nested, and only the outermost exit flushes what is
 * held. BeforePump and AfterPump wrap each event pump a handler runs: BeforePump shows held texts
 * once a frame has passed, and AfterPump paints a held frame. Every timing decision reads the
 * injected clock through Due.
 */
#include "Pacing.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <chrono>

namespace quillomar::window {

namespace {

qint64 SteadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TWindowPacing::TWindowPacing(QWidget& aWindow, QPlainTextEdit& aLog, std::function<void(QLabel*)> aCaptionShown,
                             std::function<qint64()> aNowMs)
    : fWindow(aWindow),
      fLog(aLog),
      fCaptionShown(std::move(aCaptionShown)),
      fNowMs(aNowMs ? std::move(aNowMs) : std::function<qint64()>(SteadyNowMs)) {
    // The window filter sees its UpdateRequest and Close events. An edit gets this filter only
    // while it holds a text.
    fWindow.installEventFilter(this);
}

TWindowPacing::~TWindowPacing() = default;

bool TWindowPacing::Due(const std::optional<qint64>& aSince) const {
    // Nothing shown yet counts as due. If the last showing was at 100 ms, then 119 is not due and
    // 120 is.
    return !aSince || fNowMs() - *aSince >= kFrameMs;
}

void TWindowPacing::LeaveHandler() {
    // Nested handlers only decrement the count; flushing waits until the count reaches zero.
    if (--fHandlerDepth > 0) return;
    ShowTexts();
    if (fPaintHeld) {
        // The request is posted to the event loop rather than painted here. When it arrives the
        // depth is zero, so the filter lets it through.
        QCoreApplication::postEvent(&fWindow, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    if (fCloseRequested) {
        fCloseRequested = false;
        // close() sends a Close event that reaches the filter with the depth at zero, so this time
        // it is not held.
        fWindow.close();
    }
}

void TWindowPacing::SetCaption(QLabel* aLabel, const QString& aCaption) {
    if (fHandlerDepth > 0) {
        // Only the latest caption per label is kept. The sizing callback runs when the caption is
        // actually shown.
        fHeldCaptions[aLabel] = aCaption;
    } else if (aLabel->text() != aCaption) {
        aLabel->setText(aCaption);
        fCaptionShown(aLabel);
    }
}

QString TWindowPacing::Caption(QLabel* aLabel) const {
    auto lHeld = fHeldCaptions.find(aLabel);
    return lHeld != fHeldCaptions.end() ? lHeld->second : aLabel->text();
}

void TWindowPacing::SetEditText(QLineEdit* aEdit, const std::string& aText) {
    if (fHandlerDepth > 0) {
        // The edit is watched from its first held text on, so a key or click on it flushes the
        // texts before the edit acts.
        if (fHeldTexts.find(aEdit) == fHeldTexts.end()) aEdit->installEventFilter(this);
        fHeldTexts[aEdit] = aText;
    } else {
        aEdit->setText(QString::fromStdString(aText));
    }
}

std::string TWindowPacing::EditText(QLineEdit* aEdit) const {
    auto lHeld = fHeldTexts.find(aEdit);
    return lHeld != fHeldTexts.end() ? lHeld->second : aEdit->text().toStdString();
}

void TWindowPacing::ShowTexts() {
    if (fHeldTexts.empty() && fHeldCaptions.empty()) return;  // the frame clock keeps running
    // Each map is taken out and cleared before any setText. A text or caption set from a resulting
    // signal then lands in a fresh map instead of the one being iterated.
    auto lTexts = std::move(fHeldTexts);
    fHeldTexts.clear();
    for (auto& [lEdit, lText] : lTexts) {
        lEdit->removeEventFilter(this);
        lEdit->setText(QString::fromStdString(lText));
    }
    auto lCaptions = std::move(fHeldCaptions);
    fHeldCaptions.clear();
    for (auto& [lLabel, lCaption] : lCaptions) {
        if (lLabel->text() == lCaption) continue;
        lLabel->setText(lCaption);
        fCaptionShown(lLabel);
    }
    // The frame clock restarts only after something was shown.
    fLastTexts = fNowMs();
}

void TWindowPacing::AddLogLine(const QString& aLine) {
    if (fLogHidden) {
        // Held lines keep their order and are all appended together when the log is shown again.
        fHeldLog.append(aLine);
    } else {
        fLog.appendPlainText(aLine);
    }
}

void TWindowPacing::SetLogVisible(bool aVisible) {
    fLogHidden = !aVisible;
    if (aVisible && !fHeldLog.isEmpty()) {
        // One paragraph per line: appendPlainText turns the line breaks into
        // block separators.
        fLog.appendPlainText(fHeldLog.join(u'\n'));
        fHeldLog.clear();
    }
    fLog.setVisible(aVisible);
}

void TWindowPacing::BeforePump() {
    // Held texts are shown before the pump, so the events it handles act on them.
    if (Due(fLastTexts)) ShowTexts();
}

void TWindowPacing::AfterPump() {
    // The held frame is sent synchronously right after the pump. Due(fLastPaint) is now true, so
    // the filter lets it through and restarts the paint clock.
    if (fPaintHeld && Due(fLastPaint)) {
        QEvent lUpdate(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&fWindow, &lUpdate);
    }
}

bool TWindowPacing::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == &fWindow) {
        if (aEvent->type() == QEvent::UpdateRequest) {
            if (fHandlerDepth > 0 && !Due(fLastPaint)) {
                fPaintHeld = true;  // painted at a later pump or when the handler returns
                // Returning true swallows the paint; fPaintHeld marks that a frame is still owed.
                return true;
            }
            fPaintHeld = false;
            fLastPaint = fNowMs();
        } else if (aEvent->type() == QEvent::Close && fHandlerDepth > 0) {
            fCloseRequested = true;
            // Ignoring the event keeps the window open until LeaveHandler closes it.
            aEvent->ignore();
            return true;
        }
        return false;
    }
    switch (aEvent->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::FocusIn:
            // The user acts on the text the handlers gave the edit.
            if (fHeldTexts.count(qobject_cast<QLineEdit*>(aWatched))) ShowTexts();
            break;
        default: break;
    }
    return false;
}

}  // namespace quillomar::window
