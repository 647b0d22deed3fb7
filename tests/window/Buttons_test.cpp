// The buttons' pressed-state rules: the radio group of Start, Pause and
// Parzyste, disabled buttons, the keyboard and double clicks.
#include <QPushButton>

#include "WindowFixture.h"

using namespace quillomar;
using namespace quillomar::test;
using namespace quillomar::window;

class TButtonsTest : public TWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void radioGroupRules() {
        WriteInput("2\r\n");  // a list of one prime: Start analyses nothing
        TTestForm& lForm = MakeForm();
        Edit(names::edtFirst)->setText(QStringLiteral("x"));  // Search then does nothing
        Click(Button(names::btnSearch));
        // The search on the non-integer "x" ends at once and leaves Search pressed, so it stays
        // down as a button outside the Start, Pause and Parzyste group for the checks that follow.
        QVERIFY(Button(names::btnSearch)->isChecked());

        Click(Button(names::btnStart));
        QVERIFY(Button(names::btnStart)->isChecked());
        // While pressed, Start is disabled and the log is shown, so a pressed Start cannot be
        // clicked again directly.
        QVERIFY(!Button(names::btnStart)->isEnabled());
        QVERIFY(Log()->isVisible());
        QVERIFY(Button(names::btnSearch)->isChecked());  // another group

        // Pause releases Start although Start is disabled.
        Click(Button(names::btnPause));
        // Pause releases Start and enables it again, but it leaves Search pressed.
        QVERIFY(!Button(names::btnStart)->isChecked());
        QVERIFY(Button(names::btnPause)->isChecked());
        QVERIFY(Button(names::btnStart)->isEnabled());
        QVERIFY(Button(names::btnSearch)->isChecked());

        // A click on a pressed Pause runs its handler again.
        lForm.SetEnabled(TControl::btnStart, false);
        lForm.SetEnabled(TControl::btnParzyste, false);
        lForm.SetLogVisible(false);
        Click(Button(names::btnPause));
        QVERIFY(Button(names::btnPause)->isChecked());
        QVERIFY(Button(names::btnStart)->isEnabled());
        QVERIFY(Button(names::btnParzyste)->isEnabled());
        QVERIFY(Log()->isVisible());

        // Start again: it is pressed before its handler runs (which sees
        // Pause released and so is not stopped by it).
        Click(Button(names::btnStart));
        QVERIFY(Button(names::btnStart)->isChecked() && !Button(names::btnPause)->isChecked());

        // btnParzyste releases the pressed, disabled Start; the handler sees
        // Pause released; Pause then ends the listing and releases it.
        bool lStartDownInListing = true, lPauseDownInListing = true, lParzysteDownInListing = false;
        // Resetting the counter makes fAtPump[1] and ClickAtPump(2) count from the listing's first
        // pump, so the states are read at pump 1 and Pause is clicked at pump 2.
        fPumps = 0;
        fAtPump[1] = [&] {
            lStartDownInListing = Button(names::btnStart)->isChecked();
            lPauseDownInListing = Button(names::btnPause)->isChecked();
            lParzysteDownInListing = Button(names::btnParzyste)->isChecked();
        };
        ClickAtPump(2, Button(names::btnPause));
        Click(Button(names::btnParzyste));
        QVERIFY(!lStartDownInListing && !lPauseDownInListing && lParzysteDownInListing);
        QVERIFY(Button(names::btnPause)->isChecked());
        QVERIFY(!Button(names::btnParzyste)->isChecked() && !Button(names::btnStart)->isChecked());
        QVERIFY(Button(names::btnParzyste)->isEnabled());
        // The listing stopped after two lines of ten even numbers, 2 to 40, and the label holds
        // 42, the one after the last number written.
        QCOMPARE(ReadFile("Odds.txt"), QByteArray(" 2 4 6 8 10 12 14 16 18 20\r\n 22 24 26 28 30 32 34 36 38 40\r\n"));
        QCOMPARE(Label(names::lblCurrentPrime)->text(), QStringLiteral("42"));
        // Left and Right are never pressed.
        Click(Button(names::btnLeft));
        Click(Button(names::btnRight));
        // Left and Right behave as plain push buttons, and clicking them does not release Pause.
        QVERIFY(!Button(names::btnLeft)->isChecked() && !Button(names::btnRight)->isChecked());
        QVERIFY(Button(names::btnPause)->isChecked());
        // No error box appeared during the whole sequence.
        QCOMPARE(fErrors.size(), size_t(0));
    }

    void disabledButtonIgnoresClicks() {
        TTestForm& lForm = MakeForm();  // no primes.txt: a Start handler would fail
        lForm.SetEnabled(TControl::btnStart, false);
        Click(Button(names::btnStart));
        QVERIFY(!Button(names::btnStart)->isChecked());
        // No error means the Start handler did not run, since without primes.txt it would have
        // failed.
        QCOMPARE(fErrors.size(), size_t(0));
        lForm.SetEnabled(TControl::btnParzyste, false);
        Click(Button(names::btnParzyste));
        QVERIFY(!Button(names::btnParzyste)->isChecked());
        // No pump ran and Odds.txt is empty, so the Parzyste handler did not start.
        QCOMPARE(fPumps, 0);
        QCOMPARE(ReadFile("Odds.txt"), QByteArray());
        // A pressed, disabled button keeps its state on a click.
        Click(Button(names::btnPause));
        // Parzyste releases Pause, and the Pause clicked at the listing's first pump ends it and
        // presses Pause again, so Pause is pressed when it is disabled below.
        lForm.SetEnabled(TControl::btnParzyste, true);
        ClickAtPump(1, Button(names::btnPause));
        Click(Button(names::btnParzyste));
        Button(names::btnPause)->setEnabled(false);
        Click(Button(names::btnPause));
        QVERIFY(Button(names::btnPause)->isChecked());
        QCOMPARE(fErrors.size(), size_t(0));
    }

    void keyboardClicks() {
        WriteInput("2\r\n");
        TTestForm& lForm = MakeForm();
        // Key clicks go to the focused widget, so the window must be active before setFocus and
        // keyClick.
        lForm.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&lForm));
        Button(names::btnStart)->setFocus();
        QTest::keyClick(Button(names::btnStart), Qt::Key_Space);
        QVERIFY(Button(names::btnStart)->isChecked());
        QVERIFY(!Button(names::btnStart)->isEnabled());
        Button(names::btnPause)->setFocus();
        QTest::keyClick(Button(names::btnPause), Qt::Key_Return);
        QVERIFY(Button(names::btnPause)->isChecked());
        QVERIFY(Button(names::btnStart)->isEnabled() && !Button(names::btnStart)->isChecked());
        lForm.SetEnabled(TControl::btnStart, false);
        // Enter on the pressed Pause reruns its handler, which enables Start again.
        QTest::keyClick(Button(names::btnPause), Qt::Key_Enter);
        QVERIFY(Button(names::btnStart)->isEnabled());
        Edit(names::edtFirst)->setText(QStringLiteral("x"));
        Button(names::btnSearch)->setFocus();
        QTest::keyClick(Button(names::btnSearch), Qt::Key_Space);
        QVERIFY(Button(names::btnSearch)->isChecked());
        // Return on the pressed Search releases it and sets the analysis stop flag, as a mouse
        // click would.
        QTest::keyClick(Button(names::btnSearch), Qt::Key_Return);
        QVERIFY(!Button(names::btnSearch)->isChecked());
        QVERIFY(lForm.Analysis().SearchBreak());
    }

    void doubleClickIsTwoClicks() {
        TTestForm& lForm = MakeForm();
        Edit(names::edtFirst)->setText(QStringLiteral("x"));
        QPushButton* lSearch = Button(names::btnSearch);
        int lClicks = 0;
        connect(lSearch, &QAbstractButton::clicked, this, [&] { ++lClicks; });
        const QPoint lCentre = lSearch->rect().center();
        QTest::mousePress(lSearch, Qt::LeftButton, {}, lCentre);
        QTest::mouseRelease(lSearch, Qt::LeftButton, {}, lCentre);
        // The double-click event is sent by hand between the first release and the second,
        // following the press, release, double-click, release order of a real double click.
        QMouseEvent lDouble(QEvent::MouseButtonDblClick, QPointF(lCentre), QPointF(lSearch->mapToGlobal(lCentre)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(lSearch, &lDouble);
        QTest::mouseRelease(lSearch, Qt::LeftButton, {}, lCentre);
        // The first click presses Search, because the search on "x" ends at once, and the second
        // click releases it.
        QCOMPARE(lClicks, 2);
        QVERIFY(!lSearch->isChecked());
        QVERIFY(lForm.Analysis().SearchBreak());  // the second click released it
    }
};

QTEST_MAIN(TButtonsTest)
#include "Buttons_test.moc"
