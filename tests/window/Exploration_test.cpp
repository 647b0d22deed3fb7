// The exploration tools from the window: the Search toggle, the arrows and
// the even-number listing, nested in a run or not.
#include "WindowFixture.h"

using namespace quillomar;
using namespace quillomar::test;
using namespace quillomar::window;

class TExplorationTest : public TWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    // The Search toggle, after a run over the primes up to 47.
    void searchToggle() {
        WritePrimes(15);
        TTestForm& lForm = MakeForm();
        Click(Button(names::btnStart));
        ExpectExhausted();
        Type(names::edtFirst, QStringLiteral("3"));
        Click(Button(names::btnSearch));
        QVERIFY(Button(names::btnSearch)->isChecked());  // a search that ends on its own leaves it pressed
        QVERIFY(!lForm.Analysis().SearchBreak());
        QCOMPARE(Label(names::lblSibiles)->text(), QStringLiteral("3(5)"));
        QCOMPARE(Label(names::lblSibilesAll)->text(), QStringLiteral("11;13;23;29;43;"));
        QCOMPARE(Edit(names::edtSibiles)->text(), QStringLiteral("11(1);13(1);23(0);29(0);43(0);"));
        QCOMPARE(Label(names::lblSibilesAll)->size(), Label(names::lblSibilesAll)->sizeHint());
        // The next click only releases it and sets the stop flag.
        Type(names::edtFirst, QStringLiteral("7"));
        Click(Button(names::btnSearch));
        QVERIFY(!Button(names::btnSearch)->isChecked());
        QVERIFY(lForm.Analysis().SearchBreak());
        QCOMPARE(Label(names::lblSibiles)->text(), QStringLiteral("3(5)"));
        // The click after that starts a new search.
        Click(Button(names::btnSearch));
        QCOMPARE(Label(names::lblSibiles)->text(), QStringLiteral("7(2)"));
        QCOMPARE(Label(names::lblSibilesAll)->text(), QStringLiteral("19;37;"));
        QCOMPARE(Edit(names::edtSibiles)->text(), QStringLiteral("19(1);37(0);"));
        Click(Button(names::btnSearch));
        Type(names::edtFirst, QStringLiteral("47"));
        Click(Button(names::btnSearch));
        QCOMPARE(Label(names::lblSibiles)->text(), QStringLiteral("47(0)"));
        QCOMPARE(Label(names::lblSibilesAll)->text(), QString());
        QCOMPARE(Edit(names::edtSibiles)->text(), QString());
        // Not an integer: nothing changes.
        Click(Button(names::btnSearch));
        Type(names::edtFirst, QStringLiteral("abc"));
        Click(Button(names::btnSearch));
        QCOMPARE(Label(names::lblSibiles)->text(), QStringLiteral("47(0)"));
        QCOMPARE(fErrors.size(), size_t(0));
    }

    void searchStoppedAtFirstPump() {
        WritePrimes(15);
        MakeForm();
        Click(Button(names::btnStart));
        Type(names::edtFirst, QStringLiteral("3"));
        fPumps = 0;
        ClickAtPump(1, Button(names::btnSearch));
        Click(Button(names::btnSearch));
        QVERIFY(!Button(names::btnSearch)->isChecked());
        QCOMPARE(Label(names::lblSibiles)->text(), QStringLiteral("3(0)"));
        QCOMPARE(Label(names::lblSibilesAll)->text(), QString());
        QCOMPARE(Edit(names::edtSibiles)->text(), QString());
    }

    // Thousands of siblings: edtSibiles takes the whole text (no 32767 cut),
    // it matches the companion, and the user always acts on the current text.
    void searchWithManySiblings() {
        WritePrimes(4000);
        TTestForm& lForm = MakeForm();
        Click(Button(names::btnStart));
        ExpectExhausted();
        Type(names::edtFirst, QStringLiteral("2"));
        QString lSeenByUser, lGivenByHandler;
        fPumps = 0;
        fAtPump[2000] = [&] {
            QTest::keyClick(Edit(names::edtSibiles), Qt::Key_End);
            lSeenByUser = Edit(names::edtSibiles)->text();
            lGivenByHandler = QString::fromStdString(lForm.GetText(TControl::edtSibiles));
        };
        Click(Button(names::btnSearch));
        QVERIFY(!lSeenByUser.isEmpty());
        QCOMPARE(lSeenByUser, lGivenByHandler);
        int lExit = -1;
        const QList<QByteArray> lLines =
            RunCompanion({QStringLiteral("siblings"), QStringLiteral("2")}, QString::fromStdString(fDir->Path()), &lExit)
                .split('\n');
        QCOMPARE(lExit, 0);
        QVERIFY(lLines.size() >= 3);
        QCOMPARE(Label(names::lblSibiles)->text(), QString::fromUtf8(lLines[0]));
        QCOMPARE(Label(names::lblSibilesAll)->text(), QString::fromUtf8(lLines[1]));
        QVERIFY(Edit(names::edtSibiles)->text().size() > 32767);
        QCOMPARE(Edit(names::edtSibiles)->text(), QString::fromUtf8(lLines[2]));
    }

    // The arrows step the number field through the prime list.
    void arrowsStepThroughList() {
        WriteInput("2 3 5\r\n");
        MakeForm();
        Click(Button(names::btnRight));  // before the list is loaded: nothing
        QCOMPARE(Edit(names::edtFirst)->text(), QStringLiteral("2"));
        Click(Button(names::btnStart));
        Click(Button(names::btnLeft));
        QCOMPARE(Edit(names::edtFirst)->text(), QStringLiteral("2"));
        Click(Button(names::btnRight));
        QCOMPARE(Edit(names::edtFirst)->text(), QStringLiteral("3"));
        Click(Button(names::btnRight));
        QCOMPARE(Edit(names::edtFirst)->text(), QStringLiteral("5"));
        Click(Button(names::btnRight));
        QCOMPARE(Edit(names::edtFirst)->text(), QStringLiteral("5"));
        Click(Button(names::btnLeft));
        QCOMPARE(Edit(names::edtFirst)->text(), QStringLiteral("3"));
        for (const char* lText : {"4", "7a"}) {
            Type(names::edtFirst, QString::fromLatin1(lText));
            Click(Button(names::btnLeft));
            Click(Button(names::btnRight));
            QCOMPARE(Edit(names::edtFirst)->text(), QString::fromLatin1(lText));
        }
        QCOMPARE(fErrors.size(), size_t(0));
    }

    // The even-number listing nested in a run's event pump.
    void evenNumbersNestedInRun() {
        WritePrimes(50);
        MakeForm();
        bool lStartDown = true, lStartEnabled = true, lLogVisible = true;
        ClickAtPump(5, Button(names::btnParzyste));
        fAtPump[6] = [&] {
            lStartDown = Button(names::btnStart)->isChecked();
            lStartEnabled = Button(names::btnStart)->isEnabled();
            lLogVisible = Log()->isVisible();
        };
        ClickAtPump(10, Button(names::btnPause));
        Click(Button(names::btnStart));
        QVERIFY(!lStartDown && !lStartEnabled && !lLogVisible);  // released though disabled
        QCOMPARE(fForm->Analysis().CurrentIndex(), 5);  // the interrupted step finished, then Pause ended the run
        const QList<QByteArray> lLines = ReadFile("Odds.txt").split('\n');
        QCOMPARE(lLines.size(), 6);
        QCOMPARE(lLines[0], QByteArray(" 2 4 6 8 10 12 14 16 18 20\r"));
        QCOMPARE(lLines[4], QByteArray(" 82 84 86 88 90 92 94 96 98 100\r"));
        QCOMPARE(Label(names::lblCurrentPrime)->text(), QStringLiteral("102"));
        ExpectReady();
        QVERIFY(!Button(names::btnParzyste)->isChecked());
        // The next press continues where the listing stopped.
        ClickAtPump(fPumps + 1, Button(names::btnPause));
        Click(Button(names::btnParzyste));
        QVERIFY(ReadFile("Odds.txt").endsWith(" 102 104 106 108 110 112 114 116 118 120\r\n"));
        // And the run resumes to its end with the files of the companion.
        Click(Button(names::btnStart));
        ExpectExhausted();
        QCOMPARE(fErrors.size(), size_t(0));
        // Odds.txt differs from the companion's (it lists nothing); compare the rest.
        TTempDir lOther;
        lOther.Write("primes.txt", fDir->Read("primes.txt"));
        RunCompanion({QStringLiteral("run")}, QString::fromStdString(lOther.Path()));
        for (const quillomar::TReportFileInfo& lFile : quillomar::kReportFiles) {
            const char* lName = lFile.Name;
            if (QByteArray(lName) == "Odds.txt") continue;
            QVERIFY2(ReadFile(QString::fromStdString(fDir->File(lName))) == ReadFile(QString::fromStdString(lOther.File(lName))), lName);
        }
    }
};

QTEST_MAIN(TExplorationTest)
#include "Exploration_test.moc"
