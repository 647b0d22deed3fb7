// TWindowPacing on a bare window with a clock the test sets: what it holds
// while a handler runs, when it shows it, and what it lets through.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <memory>

#include "Pacing.h"

using namespace quillomar::window;

namespace {

// Counts the update requests that reach it.
class TWindow : public QWidget {
public:
    // Counts the UpdateRequest events that reach this window's own event(); an update the pacing
    // holds back leaves the count unchanged.
    int Updates = 0;

protected:
    bool event(QEvent* aEvent) override {
        // The event is counted and then passed on to QWidget, so the window handles it as usual.
        if (aEvent->type() == QEvent::UpdateRequest) ++Updates;
        return QWidget::event(aEvent);
    }
};

}  // namespace

// init gives every slot a fresh window, log, label, edit and TWindowPacing, with a clock that only
// the test advances, so frame timing does not depend on wall time.
class TPacingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TWindow> fWindow;
    // These children are created with fWindow as their parent and are deleted along with it.
    QPlainTextEdit* fLog = nullptr;
    QLabel* fLabel = nullptr;
    QLineEdit* fEdit = nullptr;
    std::unique_ptr<TWindowPacing> fPacing;
    // fNow is the time in milliseconds that the pacing reads through its clock callback; frame
    // steps are added to it in units of kFrameMs.
    qint64 fNow = 1000;
    // Counts the calls of the caption callback given to TWindowPacing, one for each caption
    // actually shown on a label.
    int fCaptionsShown = 0;

    // A nested pair of handlers around aBody.
    void InHandler(const std::function<void()>& aBody) {
        // EnterHandler and LeaveHandler are paired around aBody, so calling InHandler after an
        // outer EnterHandler gives a depth of 2.
        fPacing->EnterHandler();
        aBody();
        fPacing->LeaveHandler();
    }

private Q_SLOTS:
    // Keeps the application running when a test window closes, as in
    // closeWaitsForTheOutermostHandler.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        fWindow = std::make_unique<TWindow>();
        fLog = new QPlainTextEdit(fWindow.get());
        fLabel = new QLabel(QStringLiteral("label"), fWindow.get());
        fEdit = new QLineEdit(QStringLiteral("edit"), fWindow.get());
        fNow = 1000;
        fCaptionsShown = 0;
        fPacing = std::make_unique<TWindowPacing>(
            *fWindow, *fLog, [this](QLabel*) { ++fCaptionsShown; }, [this] { return fNow; });
    }

    void cleanup() {
        // The pacing is destroyed first, while the window and log it was built from still exist.
        fPacing.reset();
        fWindow.reset();
    }

    void textsOutsideAHandlerShowAtOnce() {
        fPacing->SetCaption(fLabel, QStringLiteral("a"));
        fPacing->SetEditText(fEdit, "b");
        QCOMPARE(fLabel->text(), QStringLiteral("a"));
        QCOMPARE(fEdit->text(), QStringLiteral("b"));
        QCOMPARE(fCaptionsShown, 1);
        // A repeated, unchanged caption does not reach the callback, so the label is not sized
        // again.
        fPacing->SetCaption(fLabel, QStringLiteral("a"));  // unchanged: not sized again
        QCOMPARE(fCaptionsShown, 1);
    }

    // Held through nested handlers, read back meanwhile, shown when the
    // outermost one returns.
    void textsInAHandlerAreHeldUntilItReturns() {
        // The outer EnterHandler plus InHandler gives a depth of 2; after InHandler leaves, the
        // depth is 1, so the texts are still held, and Caption and EditText return the held values
        // rather than what the widgets show.
        fPacing->EnterHandler();
        InHandler([&] {
            fPacing->SetCaption(fLabel, QStringLiteral("a"));
            fPacing->SetEditText(fEdit, "b");
            QCOMPARE(fPacing->Caption(fLabel), QStringLiteral("a"));
            QCOMPARE(fPacing->EditText(fEdit), std::string("b"));
            QCOMPARE(fPacing->HandlerDepth(), 2);
        });
        QCOMPARE(fLabel->text(), QStringLiteral("label"));
        QCOMPARE(fEdit->text(), QStringLiteral("edit"));
        QCOMPARE(fCaptionsShown, 0);
        fPacing->LeaveHandler();
        QCOMPARE(fPacing->HandlerDepth(), 0);
        QCOMPARE(fLabel->text(), QStringLiteral("a"));
        QCOMPARE(fEdit->text(), QStringLiteral("b"));
        QCOMPARE(fCaptionsShown, 1);
    }

    // The first texts of a handler show at its first pump, later ones once a
    // frame has passed since; a pump with nothing held leaves the clock alone.
    void heldTextsShowOncePerFrameAtPumps() {
        // With F for kFrameMs: "1" shows at the first pump; "2" is held at F-1 and shown at
        // exactly F; the empty pump at 1.5F does not restart the clock, so "3" shows at 2F, a full
        // frame after "2".
        InHandler([&] {
            fPacing->SetCaption(fLabel, QStringLiteral("1"));
            fPacing->BeforePump();
            QCOMPARE(fLabel->text(), QStringLiteral("1"));
            fPacing->SetCaption(fLabel, QStringLiteral("2"));
            fNow += TWindowPacing::kFrameMs - 1;
            fPacing->BeforePump();
            QCOMPARE(fLabel->text(), QStringLiteral("1"));
            fNow += 1;
            fPacing->BeforePump();
            QCOMPARE(fLabel->text(), QStringLiteral("2"));
            fNow += TWindowPacing::kFrameMs / 2;
            fPacing->BeforePump();  // nothing held
            fNow += TWindowPacing::kFrameMs / 2;
            fPacing->SetEditText(fEdit, "3");
            fPacing->BeforePump();
            QCOMPARE(fEdit->text(), QStringLiteral("3"));
        });
    }

    void userActionOnAnEditShowsItsHeldText_data() {
        QTest::addColumn<int>("type");
        // Each row is one kind of user action sent straight to the edit.
        QTest::newRow("key press") << int(QEvent::KeyPress);
        QTest::newRow("mouse press") << int(QEvent::MouseButtonPress);
        QTest::newRow("double click") << int(QEvent::MouseButtonDblClick);
        QTest::newRow("focus in") << int(QEvent::FocusIn);
    }

    void userActionOnAnEditShowsItsHeldText() {
        QFETCH(int, type);
        QString lSeen;
        InHandler([&] {
            fPacing->BeforePump();  // starts the frame clock
            fPacing->SetCaption(fLabel, QStringLiteral("a"));
            fPacing->SetEditText(fEdit, "b");
            fPacing->BeforePump();
            QCOMPARE(fEdit->text(), QStringLiteral("b"));
            // "c" is held because no frame has passed since "b" was shown.
            fPacing->SetEditText(fEdit, "c");
            // Mouse events are aimed at the centre of the edit, together with the matching global
            // position.
            const QPointF lCentre(fEdit->rect().center());
            std::unique_ptr<QEvent> lEvent;
            switch (QEvent::Type(type)) {
                case QEvent::KeyPress:
                    lEvent = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
                    break;
                case QEvent::FocusIn: lEvent = std::make_unique<QFocusEvent>(QEvent::FocusIn); break;
                default:
                    lEvent = std::make_unique<QMouseEvent>(QEvent::Type(type), lCentre, fEdit->mapToGlobal(lCentre),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            }
            // sendEvent delivers the event synchronously, so the text read next is what the user
            // acts on, and it must already be the held "c".
            QCoreApplication::sendEvent(fEdit, lEvent.get());
            lSeen = fEdit->text();
        });
        QCOMPARE(lSeen, QStringLiteral("c"));
    }

    void logLinesWaitWhileTheLogIsHidden() {
        fPacing->AddLogLine(QStringLiteral("first"));
        fPacing->SetLogVisible(false);
        QVERIFY(fLog->isHidden());
        fPacing->AddLogLine(QStringLiteral("second"));
        fPacing->AddLogLine(QStringLiteral("third"));
        // While the log is hidden, new lines are held back, so the document still holds only
        // "first"; showing the log appends the held lines in order.
        QCOMPARE(fLog->document()->blockCount(), 1);
        fPacing->SetLogVisible(true);
        QVERIFY(!fLog->isHidden());
        QStringList lBlocks;
        for (QTextBlock b = fLog->document()->firstBlock(); b.isValid(); b = b.next()) lBlocks << b.text();
        QCOMPARE(lBlocks, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    }

    // One frame per kFrameMs inside a handler; the one held back is painted
    // at a pump once due, or when the outermost handler returns.
    void paintsInAHandlerAreThrottled() {
        // The same event object is sent repeatedly; sendEvent delivers it synchronously, so
        // Updates can be checked right after each send.
        QEvent lUpdate(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(fWindow.get(), &lUpdate);
        QCoreApplication::sendEvent(fWindow.get(), &lUpdate);
        QCOMPARE(fWindow->Updates, 2);  // outside a handler: every one
        InHandler([&] {
            // A full frame after the last paint, the update passes at once.
            fNow += TWindowPacing::kFrameMs;
            QCoreApplication::sendEvent(fWindow.get(), &lUpdate);
            QCOMPARE(fWindow->Updates, 3);
            // At 2F-1 the update is held back, and AfterPump does not paint it until the clock
            // reaches 2F.
            fNow += TWindowPacing::kFrameMs - 1;
            QCoreApplication::sendEvent(fWindow.get(), &lUpdate);
            fPacing->AfterPump();
            QCOMPARE(fWindow->Updates, 3);
            fNow += 1;
            fPacing->AfterPump();
            QCOMPARE(fWindow->Updates, 4);
            fPacing->AfterPump();  // nothing held back
            QCOMPARE(fWindow->Updates, 4);
            QCoreApplication::sendEvent(fWindow.get(), &lUpdate);
            QCOMPARE(fWindow->Updates, 4);
        });
        // Leaving the outermost handler posts the held update instead of sending it, so it is only
        // counted once posted events are delivered here.
        QCoreApplication::sendPostedEvents(fWindow.get(), QEvent::UpdateRequest);
        QCOMPARE(fWindow->Updates, 5);
    }

    void closeWaitsForTheOutermostHandler() {
        // The window is shown and exposed first, so close has a visible effect.
        fWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
        fPacing->EnterHandler();
        InHandler([&] {
            // Inside nested handlers, close is refused and only remembered; leaving the inner
            // handler is not enough to close the window.
            QVERIFY(!fWindow->close());
            QVERIFY(fPacing->CloseRequested());
        });
        QVERIFY(fWindow->isVisible());
        fPacing->LeaveHandler();
        // Leaving the outermost handler carries out the close and clears the request.
        QVERIFY(!fWindow->isVisible());
        QVERIFY(!fPacing->CloseRequested());
        fWindow->show();
        QVERIFY(fWindow->close());  // outside a handler: at once
    }
};

QTEST_MAIN(TPacingTest)
#include "Pacing_test.moc"
