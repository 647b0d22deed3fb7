// The run as the window drives and shows it: Start and Pause, the states of
// the buttons and the log, the captions and paints during a run, closing.
#include "ReportFiles.h"
#include "WindowFixture.h"

using namespace quillomar;
using namespace quillomar::test;
using namespace quillomar::window;

class TRunTest : public TWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    // Start, Pause, Start ... to the end; the companion's files byte for byte.
    void startPauseCycleMatchesCompanion() {
        WritePrimes(60);
        MakeForm();
        ClickAtPump(8, Button(names::btnPause));
        ClickAtPump(20, Button(names::btnPause));
        ClickAtPump(35, Button(names::btnPause));
        int lStarts = 0;
        QList<int> lStops;
        while (lStarts < 10) {
            Click(Button(names::btnStart));
            ++lStarts;
            lStops << fForm->Analysis().CurrentIndex();
            if (fForm->Analysis().CurrentIndex() >= fForm->Analysis().Primes().Count()) break;
            ExpectReady();
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(lStarts, 4);
        QCOMPARE(lStops, (QList<int>{8, 20, 35, 60}));
        ExpectExhausted();
        QCOMPARE(fErrors.size(), size_t(0));
        QCOMPARE(Log()->document()->blockCount(), 60);
        CompareWithCompanion();
    }

    void resumeAnalysesEveryPrimeOnce() {
        WritePrimes(50);
        MakeForm();
        const QList<int> lPausePumps{2, 3, 10, 11, 30};
        for (int p : lPausePumps) ClickAtPump(p, Button(names::btnPause));
        QList<int> lStops;
        for (int i = 0; i < 10 && fForm->Analysis().CurrentIndex() < 50; ++i) {
            Click(Button(names::btnStart));
            lStops << fForm->Analysis().CurrentIndex();
        }
        // A Pause during a step lets that step finish and count.
        QCOMPARE(lStops, (QList<int>{2, 3, 10, 11, 30, 50}));
        const TPrimeList& lPrimes = fForm->Analysis().Primes();
        const QStringList lLog = LogLines(Log());
        QCOMPARE(lLog.size(), 50);
        const QList<QByteArray> lShort = ReadFile("ShortPrimes.txt").split('\n');
        QCOMPARE(lShort.size(), 51);  // header, 49 records, the empty piece after the last CR LF
        for (int i = 1; i < 50; ++i) {
            QCOMPARE(lLog[i].section(u'|', 0, 0).trimmed().toInt(), lPrimes.Items(i));
            QCOMPARE(lShort[i].split('|').value(0).trimmed().toInt(), lPrimes.Items(i));
        }
        QCOMPARE(ReadFile("FlowPurePrimes.txt").count('\n'), 49);
        CompareWithCompanion();
    }

    // Ready, Loading, Running, Exhausted as the window shows them.
    void runStates() {
        WritePrimes(20);
        MakeForm();
        struct TSeen {
            QString Current;
            bool StartEnabled, StartDown, LogVisible;
        };
        std::map<int, TSeen> lSeen;
        auto lRecord = [&](int aPump) {
            fAtPump[aPump] = [&, aPump] {
                // The caption as the handlers left it; the label itself shows
                // it at the next frame.
                lSeen[aPump] = {QString::fromStdString(fForm->GetText(TControl::lblCurrentPrime)),
                                Button(names::btnStart)->isEnabled(),
                                Button(names::btnStart)->isChecked(), Log()->isVisible()};
            };
        };
        lRecord(1);
        lRecord(3);
        Click(Button(names::btnStart));
        // Loading: the caption says so, Start is disabled, the log hidden.
        QCOMPARE(lSeen[1].Current, QString::fromUtf8("wczytuję"));
        QVERIFY(!lSeen[1].StartEnabled && lSeen[1].StartDown && !lSeen[1].LogVisible);
        // Running.
        QCOMPARE(lSeen[3].Current, QStringLiteral("5 (2/20)"));
        QVERIFY(!lSeen[3].StartEnabled && lSeen[3].StartDown && !lSeen[3].LogVisible);
        // Exhausted.
        ExpectExhausted();
        QCOMPARE(Label(names::lblCurrentPrime)->text(), QStringLiteral("71 (19/20)"));
        QCOMPARE(Label(names::lblMaxGap)->text(), QString::number(fForm->Analysis().MaxGap()));
        // Ready.
        Click(Button(names::btnPause));
        ExpectReady();
        // A new Start returns at once: no reload, no step.
        const QByteArray lBefore = ReadFile("ShortPrimes.txt");
        const int lPumps = fPumps;
        Click(Button(names::btnStart));
        QCOMPARE(fPumps, lPumps);
        QCOMPARE(fForm->Analysis().Primes().Count(), 20);
        QCOMPARE(ReadFile("ShortPrimes.txt"), lBefore);
        ExpectExhausted();
    }

    // Captions given inside a handler reach the labels once per frame while
    // the run goes on, and every one of them when it ends.
    void captionsFollowTheRunFrameByFrame() {
        WritePrimes(40);
        MakeForm();
        QString lShown, lGiven;
        fAtPump[10] = [] { QTest::qSleep(30); };
        fAtPump[11] = [&] {
            lShown = Label(names::lblCurrentPrime)->text();
            lGiven = QString::fromStdString(fForm->GetText(TControl::lblCurrentPrime));
        };
        Click(Button(names::btnStart));
        QCOMPARE(lShown, lGiven);
        QVERIFY(lShown.contains(u'('));
        QCOMPARE(Label(names::lblCurrentPrime)->text(), QStringLiteral("173 (39/40)"));
        QCOMPARE(Label(names::lblCurrentPrime)->size(), Label(names::lblCurrentPrime)->sizeHint());
        QCOMPARE(Label(names::lblMaxGap)->text(), QString::number(fForm->Analysis().MaxGap()));
    }

    // A close request during a run is held until the outermost
    // handler returns; then the window closes and the event loop ends, as
    // the program's would.
    void closeDuringRun() {
        WritePrimes(100);
        TTestForm& lForm = MakeForm();
        bool lClosed = true, lVisible = false, lRemembered = false, lClickReturned = false;
        QApplication::setQuitOnLastWindowClosed(true);  // as in the program
        auto lRestore = qScopeGuard([] { QApplication::setQuitOnLastWindowClosed(false); });
        fAtPump[5] = [&] {
            lClosed = lForm.close();
            lVisible = lForm.isVisible();
            lRemembered = lForm.Pacing().CloseRequested();
        };
        ClickAtPump(10, Button(names::btnPause));
        QTimer::singleShot(0, this, [&] {
            Click(Button(names::btnStart));
            lClickReturned = true;
        });
        QTimer::singleShot(60000, this, [] { QApplication::exit(1); });  // safety net
        QCOMPARE(QApplication::exec(), 0);  // ended by the closed last window
        QVERIFY(lClickReturned);
        QVERIFY(!lClosed && lVisible && lRemembered);
        QCOMPARE(lForm.Analysis().CurrentIndex(), 10);  // the run went on until Pause
        QVERIFY(Button(names::btnPause)->isChecked());      // the window stayed usable
        QVERIFY(!lForm.isVisible());                   // closed when the outermost handler returned
        QVERIFY(!lForm.Pacing().CloseRequested());
    }

    void closeWhenIdle() {
        TTestForm& lForm = MakeForm();
        QVERIFY(lForm.close());
        QVERIFY(!lForm.isVisible());
    }

    // Painting inside a run is limited to about one frame per 20 ms, and
    // the last frame is painted once the handler has returned.
    void paintingIsThrottledDuringRun() {
        WritePrimes(3000);
        MakeForm();
        QLabel* lCurrent = Label(names::lblCurrentPrime);
        int lPaints = 0;
        QString lPainted;  // the caption of the latest frame
        struct TCounter : QObject {
            int* Count;
            QString* Painted;
            QLabel* Label;
            bool eventFilter(QObject*, QEvent* aEvent) override {
                if (aEvent->type() == QEvent::Paint) {
                    ++*Count;
                    *Painted = Label->text();
                }
                return false;
            }
        } lCounter;
        lCounter.Count = &lPaints;
        lCounter.Painted = &lPainted;
        lCounter.Label = lCurrent;
        lCurrent->installEventFilter(&lCounter);
        QElapsedTimer lTimer;
        lTimer.start();
        Click(Button(names::btnStart));
        const qint64 lMs = lTimer.elapsed();
        ExpectExhausted();
        qInfo("%d steps in %lld ms, %d paints of lblCurrentPrime", 2999, lMs, lPaints);
        QVERIFY(lPaints >= 1);
        QVERIFY(lPaints <= lMs / 20 + 5);
        // The final frame: painted during the last pump or after the handler.
        QCOMPARE(lCurrent->text(), QStringLiteral("27449 (2999/3000)"));
        QTRY_COMPARE(lPainted, QStringLiteral("27449 (2999/3000)"));
    }

    void logTakesManyLines() {
        TTestForm& lForm = MakeForm();
        lForm.SetLogVisible(false);
        constexpr int kLines = 12000;
        QElapsedTimer lTimer;
        QList<qint64> lChunks;
        lTimer.start();
        for (int i = 1; i <= kLines; ++i) {
            lForm.AddLogLine(ShortRecord(i, i % 7 - 3, i % 11));
            if (i % 1000 == 0) lChunks << lTimer.nsecsElapsed(), lTimer.restart();
        }
        lForm.SetLogVisible(true);
        QCOMPARE(Log()->document()->blockCount(), kLines + 1);
        QCOMPARE(Log()->document()->lastBlock().text(), QString::fromStdString(ShortRecord(kLines, kLines % 7 - 3, kLines % 11)));
        QStringList lFigures;
        for (qint64 n : lChunks) lFigures << QString::number(n / 1000.0 / 1000.0, 'f', 2);
        qInfo("log: microseconds per line, per 1000 lines: %s", qPrintable(lFigures.join(u' ')));
    }
};

QTEST_MAIN(TRunTest)
#include "Run_test.moc"
