// The error box: what it shows, over which state, from a handler and from
// FormCreate, and its caption.
#include <QMessageBox>
#include <QPushButton>

#include "WindowFixture.h"

using namespace quillomar;
using namespace quillomar::test;
using namespace quillomar::window;

// Each error box is recorded in fErrors with its text, caption and whether its parent window was
// visible.
class TErrorsTest : public TWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void errorBoxForMissingPrimes() {
        TTestForm& lForm = MakeForm();
        // With no primes.txt in the directory, the load in the Start handler fails.
        Click(Button(names::btnStart));
        QCOMPARE(fErrors.size(), size_t(1));
        QCOMPARE(fErrors[0].Text, QStringLiteral("The specified file was not found."));
        QCOMPARE(fErrors[0].Caption, ApplicationTitle());
        QCOMPARE(fErrors[0].Caption, QStringLiteral("window_errors"));
        // The box was shown over the already visible window.
        QVERIFY(fErrors[0].ParentVisible);
        // Stuck: the window stays open with the state the handler left.
        QVERIFY(lForm.isVisible());
        // Start stays pressed and disabled, the log stays hidden, and the label keeps the
        // "wczytuję" set before the load failed.
        QVERIFY(Button(names::btnStart)->isChecked() && !Button(names::btnStart)->isEnabled());
        QVERIFY(!Log()->isVisible());
        QCOMPARE(Label(names::lblCurrentPrime)->text(), QString::fromUtf8("wczytuję"));
        // The handler depth is back to 0, so the failed handler was fully unwound.
        QCOMPARE(lForm.Pacing().HandlerDepth(), 0);
        // Pause brings the form back to ready, and after ten primes are written, Start runs to the
        // end without a second error.
        Click(Button(names::btnPause));
        ExpectReady();
        WritePrimes(10);
        Click(Button(names::btnStart));
        ExpectExhausted();
        QCOMPARE(fErrors.size(), size_t(1));
    }

    void errorBoxConversionError() {
        // The comma in "3,5" makes the conversion fail after 2 has been read.
        WriteInput("2 3,5 7\r\n");
        TTestForm& lForm = MakeForm();
        Click(Button(names::btnStart));
        QCOMPARE(fErrors.size(), size_t(1));
        QCOMPARE(fErrors[0].Text, QStringLiteral("'3,5' is not a valid integer value for Integer type."));
        // The list keeps the one value read before the bad token.
        QCOMPARE(lForm.Analysis().Primes().Count(), 1);
        QVERIFY(!Log()->isVisible());
        Click(Button(names::btnPause));
        Click(Button(names::btnStart));  // the list is not empty: no second load, no step
        QCOMPARE(fErrors.size(), size_t(1));
        ExpectExhausted();
    }

    // The default presenter: a real QMessageBox, read and dismissed.
    void realMessageBox() {
        MakeForm(true, true);
        QString lTitle, lText;
        QMessageBox::Icon lIcon = QMessageBox::NoIcon;
        qsizetype lButtons = -1;
        bool lOk = false, lModal = false;
        int lTries = 0;
        // The box runs its modal loop inside Click, so this polls every 10 ms, up to 6000 times,
        // for the active modal widget, records it and clicks Ok to let Click return.
        std::function<void()> lDismiss = [&] {
            auto* lBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!lBox) {
                if (++lTries < 6000) QTimer::singleShot(10, lDismiss);
                return;
            }
            lTitle = lBox->windowTitle();
            lText = lBox->text();
            lIcon = lBox->icon();
            lButtons = lBox->buttons().size();
            lOk = lBox->standardButton(lBox->buttons().value(0)) == QMessageBox::Ok;
            lModal = lBox->isModal();
            lBox->button(QMessageBox::Ok)->click();
        };
        // Scheduling the lambda before the click lets it run from inside the box's modal loop.
        QTimer::singleShot(0, lDismiss);
        Click(Button(names::btnStart));
        QCOMPARE(lTitle, QStringLiteral("window_errors"));
        QCOMPARE(lText, QStringLiteral("The specified file was not found."));
        QCOMPARE(lIcon, QMessageBox::Critical);
        QCOMPARE(lButtons, qsizetype(1));
        QVERIFY(lOk && lModal);
        QVERIFY(fForm->isVisible());
    }

    // An error in FormCreate is shown; the window opens all the same.
    void formCreateError() {
        // A directory named LongPrimes.txt makes writing that file fail with access denied during
        // FormCreate.
        QVERIFY(QDir().mkdir(QStringLiteral("LongPrimes.txt")));
        TTestForm& lForm = MakeForm(false);
        QCOMPARE(fErrors.size(), size_t(1));
        QCOMPARE(fErrors[0].Text, QStringLiteral("File access denied."));
        QVERIFY(!fErrors[0].ParentVisible);  // before the window is shown
        // ShortPrimes.txt was written before the failure.
        QVERIFY(QFile::exists(QStringLiteral("ShortPrimes.txt")));
        QVERIFY(!QFile::exists(QStringLiteral("FlowPrimes.txt")));  // the rest was skipped
        lForm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lForm));
        // The label keeps its design-time text, because FormCreate stopped before setting it.
        QCOMPARE(Label(names::lblCurrentPrime)->text(), QStringLiteral("lblCurrentPrime"));
        WritePrimes(5);
        // Start meets the same directory and raises a second access-denied error.
        Click(Button(names::btnStart));
        QCOMPARE(fErrors.size(), size_t(2));
        QCOMPARE(fErrors[1].Text, QStringLiteral("File access denied."));
        QVERIFY(lForm.isVisible());
    }

    void applicationTitleRule() {
        // The title is the name before the first dot, and an all-upper name is capitalised:
        // "QUILLOMAR.EXE" gives "Quillomar", "MY.PROG" gives "My", while "my.prog.exe" and
        // "quillomar" keep their case and ".hidden" gives an empty title.
        QCOMPARE(ApplicationTitle(QStringLiteral("/usr/local/bin/Quillomar")), QStringLiteral("Quillomar"));
        QCOMPARE(ApplicationTitle(QStringLiteral("C:\\Program Files\\QUILLOMAR.EXE")), QStringLiteral("Quillomar"));
        QCOMPARE(ApplicationTitle(QStringLiteral("/opt/my.prog.exe")), QStringLiteral("my"));
        QCOMPARE(ApplicationTitle(QStringLiteral("/opt/MY.PROG")), QStringLiteral("My"));
        QCOMPARE(ApplicationTitle(QStringLiteral("quillomar")), QStringLiteral("quillomar"));
        QCOMPARE(ApplicationTitle(QStringLiteral("/x/.hidden")), QString());
        // Without an argument, the title comes from the running executable, window_errors.
        QCOMPARE(ApplicationTitle(), QStringLiteral("window_errors"));
    }
};

QTEST_MAIN(TErrorsTest)
#include "Errors_test.moc"
