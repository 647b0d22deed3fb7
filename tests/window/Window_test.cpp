// QtTest tests of TForm1: its controls and layout, the runs, the exploration
// tools and the error box as the window shows them. Every test runs in a fresh temporary directory, which is the
// current directory while the window lives; the window finds its controls'
// objectNames. Clicks are real mouse or key events
// sent to the buttons; a click "during a loop" is sent from inside the
// analysis' event pump through TForm1's pump hook, so it runs nested in the
// loop as a click handled by that pump would.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ReportFiles.h"
#include "TempDir.h"
#include "frmMain.h"

using namespace quillomar;
using namespace quillomar::window;

namespace {

// One error as the presenter received it. ParentVisible tells whether the parent was on screen at
// that moment, which separates errors raised before show().
struct TShownError {
    QString Caption;
    QString Text;
    bool ParentVisible;
};

// Stands in for the message box. Each error is appended to a vector the test owns, so no modal
// dialog blocks the test.
class TRecordingPresenter : public TErrorPresenter {
public:
    explicit TRecordingPresenter(std::vector<TShownError>& aErrors) : fErrors(aErrors) {}
    void ShowError(QWidget* aParent, const QString& aCaption, const QString& aText) override {
        fErrors.push_back({aCaption, aText, aParent && aParent->isVisible()});
    }

private:
    // The vector must outlive the presenter. In TWindowTest, fErrors is declared before fForm, so
    // the form, which owns its presenter, is destroyed first.
    std::vector<TShownError>& fErrors;
};

// Every objectName that initialState expects to find among the window's children.
const char* const kControlNames[] = {"mmoLog",   "lblCurrentPrime", "lblMaxGap", "cxLabel1",   "cxLabel2",
                                     "btnPause", "btnStart",        "edtFirst",  "btnLeft",    "btnRight",
                                     "btnSearch", "edtSibiles",     "lblSibiles", "lblSibilesAll", "btnParzyste"};

// Runs the command-line companion in aDirectory and returns its output.
QByteArray RunCompanion(const QStringList& aArguments, const QString& aDirectory, int* aExitCode = nullptr) {
    QProcess lProcess;
    lProcess.setWorkingDirectory(aDirectory);
    lProcess.setProcessChannelMode(QProcess::SeparateChannels);
    // QUILLOMAR_CLI must expand to the companion's path as a string literal.
    lProcess.start(QStringLiteral(QUILLOMAR_CLI), aArguments);
    // Allows up to 300 s. The result of the wait is not checked; the exit code and output are read
    // in any case.
    lProcess.waitForFinished(300000);
    if (aExitCode) *aExitCode = lProcess.exitCode();
    // Only stdout is returned. With SeparateChannels, stderr stays in the process's own buffer and
    // is not read.
    return lProcess.readAllStandardOutput();
}

QByteArray ReadFile(const QString& aPath) {
    QFile lFile(aPath);
    // An unreadable or absent file yields "<missing>". A missing file therefore never compares
    // equal to an existing empty one.
    if (!lFile.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return lFile.readAll();
}

QStringList LogLines(QPlainTextEdit* aLog) {
    QStringList lLines;
    // Each text block is one log line; the first is the header.
    for (QTextBlock b = aLog->document()->firstBlock(); b.isValid(); b = b.next()) lLines << b.text();
    return lLines;
}

}  // namespace

class TWindowTest : public QObject {
    Q_OBJECT

private:
    // The per-test temporary directory, which is the current directory while the window lives.
    std::unique_ptr<test::TTempDir> fDir;
    QString fOldDirectory;
    std::vector<TShownError> fErrors;
    std::unique_ptr<TForm1> fForm;
    // Counts calls of the pump hook. Some tests reset it to 0 so that the pump numbers given to
    // fAtPump count from a later click.
    int fPumps = 0;
    // One-shot actions keyed by pump number. Each runs at most once and is removed before it runs.
    std::map<int, std::function<void()>> fAtPump;

    // The window, created with the recording presenter (or the default
    // QMessageBox one) in the current temporary directory.
    TForm1& MakeForm(bool aShow = true, bool aDefaultPresenter = false) {
        // A null presenter makes the form use its default QMessageBox one. "." makes it work in
        // the current, temporary, directory.
        fForm = std::make_unique<TForm1>(
            aDefaultPresenter ? nullptr : std::make_unique<TRecordingPresenter>(fErrors), ".");
        fForm->SetPumpHook([this] {
            ++fPumps;
            auto lIt = fAtPump.find(fPumps);
            if (lIt != fAtPump.end()) {
                // The action is moved out and erased before it is called. An action that starts a
                // nested loop, such as a click, then runs without finding itself again and without
                // invalidating lIt when new actions are added.
                auto lAction = std::move(lIt->second);
                fAtPump.erase(lIt);
                lAction();
            }
        });
        if (aShow) {
            fForm->show();
            // Only a warning, so tests that do not need the window exposed still run on.
            if (!QTest::qWaitForWindowExposed(fForm.get())) qWarning("window not exposed");
        }
        return *fForm;
    }

    template <class T>
    T* Find(const char* aName) const {
        T* lWidget = fForm->findChild<T*>(QString::fromLatin1(aName));
        // qFatal ends the whole test program, so a renamed control cannot lead to a null
        // dereference later.
        if (!lWidget) qFatal("no control named %s", aName);
        return lWidget;
    }
    TSpeedButton* Button(const char* aName) const { return Find<TSpeedButton>(aName); }
    QLabel* Label(const char* aName) const { return Find<QLabel>(aName); }
    QLineEdit* Edit(const char* aName) const { return Find<QLineEdit>(aName); }
    QPlainTextEdit* Log() const { return Find<QPlainTextEdit>("mmoLog"); }

    // QTest::mouseClick with no position presses and releases at the widget's centre.
    static void Click(QWidget* aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton); }
    // Clicks aWidget from inside the event pump number aPump (from 1).
    void ClickAtPump(int aPump, QWidget* aWidget) {
        // Replaces any action already scheduled at the same pump. The widget pointer must still be
        // valid when that pump comes.
        fAtPump[aPump] = [aWidget] { Click(aWidget); };
    }
    void Type(const char* aEdit, const QString& aText) {
        QLineEdit* lEdit = Edit(aEdit);
        // The edit is cleared before typing, and the text arrives as key events, so the edit's own
        // signals fire as for a user.
        lEdit->clear();
        QTest::keyClicks(lEdit, aText);
    }

    void WritePrimes(int aCount) {
        int lExit = -1;
        // The companion's "primes N" output becomes primes.txt. Its exit code must be 0.
        const QByteArray lPrimes = RunCompanion({QStringLiteral("primes"), QString::number(aCount)}, QDir::currentPath(), &lExit);
        QCOMPARE(lExit, 0);
        fDir->Write("primes.txt", lPrimes.toStdString());
    }
    void WriteInput(const std::string& aBytes) { fDir->Write("primes.txt", aBytes); }

    // The report files of the window's directory equal those that
    // `quillomar-cli run` makes from the same primes.txt.
    void CompareWithCompanion() {
        test::TTempDir lOther;
        // The companion works on a copy of the same primes.txt in a separate directory, so the two
        // sets of report files do not mix.
        lOther.Write("primes.txt", fDir->Read("primes.txt"));
        int lExit = -1;
        RunCompanion({QStringLiteral("run")}, QString::fromStdString(lOther.Path()), &lExit);
        QCOMPARE(lExit, 0);
        for (const TReportFileInfo& lFile : kReportFiles) {
            const char* lName = lFile.Name;
            const QByteArray lMine = ReadFile(QString::fromStdString(fDir->File(lName)));
            const QByteArray lTheirs = ReadFile(QString::fromStdString(lOther.File(lName)));
            // Stops at the first file that differs and names it in the failure.
            if (lMine != lTheirs) QFAIL(qPrintable(QStringLiteral("%1 differs from the companion's").arg(lName)));
        }
    }

    // The Ready state: Pause down, Start up and enabled, btnParzyste enabled, and the log shown.
    void ExpectReady() {
        QVERIFY(Button("btnPause")->isChecked());
        QVERIFY(!Button("btnStart")->isChecked());
        QVERIFY(Button("btnStart")->isEnabled());
        QVERIFY(Button("btnParzyste")->isEnabled());
        QVERIFY(Log()->isVisible());
    }
    void ExpectExhausted() {
        QVERIFY(Button("btnStart")->isChecked());
        QVERIFY(!Button("btnStart")->isEnabled());
        QVERIFY(!Button("btnPause")->isChecked());
        QVERIFY(Log()->isVisible());
        // Exhausted means the current index has reached the list's count, so every prime has been
        // consumed.
        QCOMPARE(fForm->Analysis().CurrentIndex(), fForm->Analysis().Primes().Count());
    }

private Q_SLOTS:
    // This keeps the application from quitting when a form closes or is destroyed between tests.
    // closeDuringRun turns it on for its own run only.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        fDir = std::make_unique<test::TTempDir>();
        fOldDirectory = QDir::currentPath();
        // The form writes its report files into ".", so the temporary directory must be current
        // before MakeForm.
        QVERIFY(QDir::setCurrent(QString::fromStdString(fDir->Path())));
        fErrors.clear();
        fPumps = 0;
        fAtPump.clear();
    }

    void cleanup() {
        // The form goes first while its directory is still current. The directory is deleted only
        // after it has stopped being the current one.
        fForm.reset();
        QDir::setCurrent(fOldDirectory);
        fDir.reset();
    }

    // What the window shows at start, and the files FormCreate makes.
    void initialState() {
        TForm1& lForm = MakeForm();
        QCOMPARE(fErrors.size(), size_t(0));
        for (const char* lName : kControlNames) QVERIFY2(lForm.findChild<QWidget*>(QString::fromLatin1(lName)), lName);
        // Before any run, the two value labels show their own objectNames as text.
        QCOMPARE(Label("lblCurrentPrime")->text(), QStringLiteral("lblCurrentPrime"));
        QCOMPARE(Label("lblMaxGap")->text(), QStringLiteral("lblMaxGap"));
        QCOMPARE(Label("lblSibiles")->text(), QStringLiteral("???"));
        QCOMPARE(Label("lblSibilesAll")->text(), QStringLiteral("???"));
        QCOMPARE(Label("cxLabel1")->text(), QString::fromUtf8("Największa różnica"));
        QCOMPARE(Label("cxLabel2")->text(), QString::fromUtf8("Bieżąca liczba pierwsza"));
        QCOMPARE(Edit("edtFirst")->text(), QStringLiteral("2"));
        QCOMPARE(Edit("edtSibiles")->text(), QString());
        // The log starts with a single block, the header.
        QCOMPARE(Log()->document()->blockCount(), 1);
        QCOMPARE(Log()->toPlainText(), QString::fromUtf8("Liczba pierwsza|Suma|Równowag|Ciągi"));
        QVERIFY(Log()->isVisible());
        QVERIFY(Log()->isReadOnly());
        QCOMPARE(Log()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(Log()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(Log()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        for (const char* lName : {"btnStart", "btnPause", "btnParzyste", "btnSearch", "btnLeft", "btnRight"}) {
            QVERIFY2(!Button(lName)->isChecked(), lName);
            QVERIFY2(Button(lName)->isEnabled(), lName);
            QVERIFY2(!Button(lName)->isDefault() && !Button(lName)->autoDefault(), lName);
        }
        for (const char* lName : {"btnStart", "btnPause", "btnParzyste", "btnSearch"}) QVERIFY(Button(lName)->isCheckable());
        for (const char* lName : {"btnLeft", "btnRight"}) QVERIFY(!Button(lName)->isCheckable());
        QCOMPARE(Button("btnStart")->text(), QStringLiteral("Start"));
        QCOMPARE(Button("btnPause")->text(), QStringLiteral("Pauza"));
        QCOMPARE(Button("btnSearch")->text(), QStringLiteral("Szukaj"));
        QCOMPARE(Button("btnParzyste")->text(), QStringLiteral("Parzyste"));
        QCOMPARE(Button("btnLeft")->text(), QString());
        QCOMPARE(lForm.windowTitle(), QStringLiteral("Quillomar Magic"));
        QCOMPARE(lForm.size(), QSize(941, 630));
        QVERIFY(lForm.minimumSize() == QSize(0, 0));
        QVERIFY(lForm.maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The report headers are not UTF-8: their non-ASCII letters are single bytes, and lines
        // end in CR LF. ShortPrimes.txt lacks the log's last column.
        QCOMPARE(ReadFile("ShortPrimes.txt"), QByteArray("Liczba pierwsza|Suma|R\xF3wnowag\r\n"));
        QCOMPARE(ReadFile("LongPrimes.txt"), QByteArray("Liczba pierwsza|Suma|R\xF3wnowag|Ci\xB9gi\r\n"));
        // These two files exist but are empty after creation; "<missing>" would mean they were
        // never made.
        QCOMPARE(ReadFile("FlowPurePrimes.txt"), QByteArray());
        QCOMPARE(ReadFile("Odds.txt"), QByteArray());
        // No primes are read until Start is clicked.
        QCOMPARE(lForm.Analysis().Primes().Count(), 0);
    }

    void layoutAtDesignSize() {
        MakeForm();
        const std::pair<const char*, QRect> lFixed[] = {
            {"mmoLog", QRect(16, 76, 901, 409)},   {"btnPause", QRect(97, 595, 75, 25)},
            {"btnStart", QRect(16, 595, 75, 25)},  {"edtFirst", QRect(16, 501, 121, 21)},
            {"btnLeft", QRect(143, 499, 29, 25)},  {"btnRight", QRect(178, 499, 29, 25)},
            {"btnSearch", QRect(213, 499, 75, 25)}, {"edtSibiles", QRect(44, 561, 873, 21)},
            {"btnParzyste", QRect(842, 597, 75, 25)},
        };
        // At 941×630, every fixed-size control sits exactly at these rectangles.
        for (const auto& [lName, lRect] : lFixed) {
            QCOMPARE(fForm->findChild<QWidget*>(QString::fromLatin1(lName))->geometry(), lRect);
        }
        // Labels: left-aligned ones by their top-left corner, right-aligned
        // ones by their right edge; each sized to its text.
        const std::pair<const char*, QPoint> lLeft[] = {{"lblCurrentPrime", {144, 16}}, {"lblMaxGap", {144, 39}},
                                                        {"lblSibiles", {16, 524}},      {"lblSibilesAll", {16, 540}}};
        for (const auto& [lName, lOrigin] : lLeft) {
            QCOMPARE(Label(lName)->pos(), lOrigin);
            QCOMPARE(Label(lName)->size(), Label(lName)->sizeHint());
        }
        // cxLabel1 and cxLabel2 are right-aligned, so they are checked by their right edge (x +
        // width) and top, not by their left.
        QCOMPARE(Label("cxLabel1")->geometry().x() + Label("cxLabel1")->width(), 138);
        QCOMPARE(Label("cxLabel1")->y(), 39);
        QCOMPARE(Label("cxLabel2")->geometry().x() + Label("cxLabel2")->width(), 137);
        QCOMPARE(Label("cxLabel2")->y(), 16);
        for (const char* lName : {"lblCurrentPrime", "lblMaxGap", "cxLabel1", "cxLabel2", "lblSibiles", "lblSibilesAll"}) {
            const QRect r = Label(lName)->geometry();
            // The geometry is only logged for inspection; no check rests on it.
            qInfo("%s at %d,%d size %dx%d", lName, r.x(), r.y(), r.width(), r.height());
        }
        for (const char* lName : {"cxLabel1", "cxLabel2"}) {
            QCOMPARE(Label(lName)->size(), Label(lName)->sizeHint());
            QVERIFY(Label(lName)->alignment().testFlag(Qt::AlignRight));
        }
    }

    void fontsAndColours() {
        TForm1& lForm = MakeForm();
        const QFont lWindowFont = lForm.font();
        // value(0) yields an empty string rather than failing when the font has no family.
        QCOMPARE(lWindowFont.families().value(0), QStringLiteral("Tahoma"));
        QCOMPARE(lWindowFont.pixelSize(), 11);
        for (const char* lName : {"lblCurrentPrime", "lblMaxGap", "lblSibiles", "lblSibilesAll", "cxLabel1"}) {
            QCOMPARE(Label(lName)->font().families().value(0), QStringLiteral("Tahoma"));
            QCOMPARE(Label(lName)->font().pixelSize(), 11);
        }
        const QFont lLogFont = Log()->font();
        QCOMPARE(lLogFont.families().value(0), QStringLiteral("Courier New"));
        QCOMPARE(lLogFont.pixelSize(), 13);
        QVERIFY(lLogFont.bold());
        // The fallback is a monospace face (QFontInfo::fixedPitch is unreliable
        // for some fontconfig faces, so measure).
        const QFontMetrics lLogMetrics(lLogFont);
        // In a monospace face, 'i' and 'W' have the same advance. On failure, the message names
        // the face actually used.
        QVERIFY2(lLogMetrics.horizontalAdvance(u'i') == lLogMetrics.horizontalAdvance(u'W'), qPrintable(QFontInfo(lLogFont).family()));
        QCOMPARE(Label("lblCurrentPrime")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        for (const char* lName : {"lblMaxGap", "lblSibiles", "lblSibilesAll"}) {
            QCOMPARE(Label(lName)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        }
        QCOMPARE(Label("cxLabel1")->palette().color(QPalette::WindowText), lForm.palette().color(QPalette::WindowText));
        QVERIFY(Label("lblCurrentPrime")->autoFillBackground());
        // Both the window background and lblCurrentPrime's filled background take the palette's
        // Button colour.
        QCOMPARE(Label("lblCurrentPrime")->palette().color(QPalette::Window), lForm.palette().color(QPalette::Button));
        QCOMPARE(lForm.palette().color(QPalette::Window), lForm.palette().color(QPalette::Button));
        QCOMPARE(Log()->palette().color(QPalette::Text), lForm.palette().color(QPalette::Text));
        qInfo("window font: %s, log font: %s", qPrintable(QFontInfo(lWindowFont).family()),
              qPrintable(QFontInfo(lLogFont).family()));
    }

    void tabOrder() {
        TForm1& lForm = MakeForm();
        lForm.activateWindow();
        // Tab only moves focus in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&lForm));
        // The order wraps round: the last Tab from btnParzyste returns to mmoLog.
        const char* const lOrder[] = {"mmoLog", "btnLeft", "btnRight", "btnSearch", "edtFirst", "edtSibiles",
                                      "btnStart", "btnPause", "btnParzyste", "mmoLog"};
        Log()->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Log()));
        // Index 0 is the starting focus, so the walk begins with the first Tab, at index 1.
        for (size_t i = 1; i < std::size(lOrder); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(lOrder[i]));
        }
        // The labels never take focus, which is why the Tab walk skips them.
        for (const char* lName : {"lblCurrentPrime", "lblMaxGap", "cxLabel1", "cxLabel2", "lblSibiles", "lblSibilesAll"}) {
            QCOMPARE(Label(lName)->focusPolicy(), Qt::NoFocus);
        }
    }

    void arrowGlyphs() {
        MakeForm();
        for (const char* lName : {"btnLeft", "btnRight"}) {
            QCOMPARE(Button(lName)->iconSize(), QSize(16, 16));
            QVERIFY(!Button(lName)->icon().isNull());
        }
        // Rendering at device pixel ratio 1.0 and converting to ARGB32 gives a 16×16 image whose
        // pixelColor alpha can be tested directly.
        const QImage lLeft = Button("btnLeft")->icon().pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage lRight = Button("btnRight")->icon().pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(lLeft.size(), QSize(16, 16));
        QCOMPARE(lRight.size(), QSize(16, 16));
        // Opaque and mostly blue, the fill expected inside an arrow.
        auto lBlue = [](const QImage& aImage, int x, int y) {
            const QColor c = aImage.pixelColor(x, y);
            return c.alpha() > 200 && c.blue() > 200 && c.red() < 60 && c.green() < 60;
        };
        // Nearly transparent, the background expected outside an arrow.
        auto lEmpty = [](const QImage& aImage, int x, int y) { return aImage.pixelColor(x, y).alpha() < 40; };
        QVERIFY(lBlue(lLeft, 8, 8) && lBlue(lRight, 8, 8));
        QVERIFY(lBlue(lLeft, 10, 4) && lEmpty(lRight, 10, 4));   // a left triangle is tall on its right
        QVERIFY(lBlue(lRight, 5, 4) && lEmpty(lLeft, 5, 4));     // a right one on its left
        // Opposite corners stay empty in both icons, so neither fills its whole box.
        QVERIFY(lEmpty(lLeft, 0, 0) && lEmpty(lRight, 15, 15));
    }

    // Resizing grows the log and edtSibiles; anchored edges keep their distances.
    void resizeKeepsAnchors() {
        TForm1& lForm = MakeForm();
        const int lLabel1Right = Label("cxLabel1")->x() + Label("cxLabel1")->width();
        const QPoint lMaxGap = Label("lblMaxGap")->pos();
        // The sizes grow, then shrink below the design size, then return to 941×630. At the end
        // every control must be back at its design rectangle.
        for (QSize lSize : {QSize(1200, 800), QSize(800, 560), QSize(941, 630)}) {
            lForm.resize(lSize);
            // A resize may be applied later by the window system, hence QTRY_COMPARE.
            QTRY_COMPARE(lForm.size(), lSize);
            // dw and dh are the changes from the design size. At 1200×800, dw = 259 and dh = 170,
            // so the log is expected at 16,76 with size 1160×579.
            const int dw = lSize.width() - 941, dh = lSize.height() - 630;
            QCOMPARE(Log()->geometry(), QRect(16, 76, 901 + dw, 409 + dh));
            QCOMPARE(Edit("edtSibiles")->geometry(), QRect(44, 561 + dh, 873 + dw, 21));
            QCOMPARE(Button("btnParzyste")->geometry(), QRect(842 + dw, 597 + dh, 75, 25));
            QCOMPARE(Button("btnStart")->geometry(), QRect(16, 595 + dh, 75, 25));
            QCOMPARE(Button("btnPause")->geometry(), QRect(97, 595 + dh, 75, 25));
            QCOMPARE(Edit("edtFirst")->geometry(), QRect(16, 501 + dh, 121, 21));
            QCOMPARE(Button("btnLeft")->geometry(), QRect(143, 499 + dh, 29, 25));
            QCOMPARE(Button("btnRight")->geometry(), QRect(178, 499 + dh, 29, 25));
            QCOMPARE(Button("btnSearch")->geometry(), QRect(213, 499 + dh, 75, 25));
            QCOMPARE(Label("lblSibiles")->pos(), QPoint(16, 524 + dh));
            QCOMPARE(Label("lblSibilesAll")->pos(), QPoint(16, 540 + dh));
            // cxLabel1's right edge follows the window's width, while cxLabel2's stays at 137
            // whatever the width.
            QCOMPARE(Label("cxLabel1")->x() + Label("cxLabel1")->width(), lLabel1Right + dw);
            QCOMPARE(Label("cxLabel1")->y(), 39);
            QCOMPARE(Label("cxLabel2")->x() + Label("cxLabel2")->width(), 137);
            // The two top value labels keep their positions.
            QCOMPARE(Label("lblMaxGap")->pos(), lMaxGap);
            QCOMPARE(Label("lblCurrentPrime")->pos(), QPoint(144, 16));
        }
    }

    void labelsSizeToTheirText() {
        TForm1& lForm = MakeForm();
        QLabel* lMaxGap = Label("lblMaxGap");
        const int lShort = lMaxGap->width();
        // A longer text widens the label to its size hint while its top-left stays at 144,39.
        lForm.SetText(TControl::lblMaxGap, "123456789012345678901234567890");
        QCOMPARE(lMaxGap->pos(), QPoint(144, 39));
        QCOMPARE(lMaxGap->size(), lMaxGap->sizeHint());
        QVERIFY(lMaxGap->width() > lShort);
        lForm.SetText(TControl::lblMaxGap, "2");
        QCOMPARE(lMaxGap->size(), lMaxGap->sizeHint());
        QVERIFY(lMaxGap->width() < lShort);
        // After a resize, a label that changes its text keeps its anchors.
        lForm.resize(1100, 700);
        QTRY_COMPARE(lForm.size(), QSize(1100, 700));
        // After the resize to 1100×700, dh is 70, so lblSibilesAll is expected at y = 540 + 70 =
        // 610.
        lForm.SetText(TControl::lblSibilesAll, "3;5;7;11;13;17;19;23;29;31;37;41;43;47;");
        QCOMPARE(Label("lblSibilesAll")->pos(), QPoint(16, 540 + 70));
        QCOMPARE(Label("lblSibilesAll")->size(), Label("lblSibilesAll")->sizeHint());
        lForm.SetText(TControl::lblCurrentPrime, "wczytuję");
        QCOMPARE(Label("lblCurrentPrime")->text(), QString::fromUtf8("wczytuję"));
        QCOMPARE(Label("lblCurrentPrime")->size(), Label("lblCurrentPrime")->sizeHint());
        // Even the loading caption gives a label of non-zero height.
        QVERIFY(Label("lblCurrentPrime")->sizeHint().height() > 0);
    }

    // Start, Pause, Start ... to the end; the companion's files byte for byte.
    void startPauseCycleMatchesCompanion() {
        WritePrimes(60);
        MakeForm();
        // Pause is clicked from inside pumps 8, 20 and 35. fPumps is never reset here, so it keeps
        // counting across the Start clicks.
        ClickAtPump(8, Button("btnPause"));
        ClickAtPump(20, Button("btnPause"));
        ClickAtPump(35, Button("btnPause"));
        int lStarts = 0;
        QList<int> lStops;
        // Each Start click runs until a Pause or the end of the list. The cap of 10 ends the loop
        // if a Pause fails to stop the run.
        while (lStarts < 10) {
            Click(Button("btnStart"));
            ++lStarts;
            lStops << fForm->Analysis().CurrentIndex();
            if (fForm->Analysis().CurrentIndex() >= fForm->Analysis().Primes().Count()) break;
            ExpectReady();
            // Stops the test at the first failed check instead of piling up more failures.
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(lStarts, 4);
        // The index stops at the pumps the pauses were sent from, and the fourth run reaches the
        // count, 60.
        QCOMPARE(lStops, (QList<int>{8, 20, 35, 60}));
        ExpectExhausted();
        QCOMPARE(fErrors.size(), size_t(0));
        // 60 blocks are the header plus 59 records: the first prime has no record, as
        // resumeAnalysesEveryPrimeOnce shows in detail.
        QCOMPARE(Log()->document()->blockCount(), 60);
        CompareWithCompanion();
    }

    void resumeAnalysesEveryPrimeOnce() {
        WritePrimes(50);
        MakeForm();
        // Pauses at adjacent pumps (2 and 3, 10 and 11) make a Start resume for exactly one step.
        const QList<int> lPausePumps{2, 3, 10, 11, 30};
        for (int p : lPausePumps) ClickAtPump(p, Button("btnPause"));
        QList<int> lStops;
        // Stops once the index reaches 50, or after 10 clicks.
        for (int i = 0; i < 10 && fForm->Analysis().CurrentIndex() < 50; ++i) {
            Click(Button("btnStart"));
            lStops << fForm->Analysis().CurrentIndex();
        }
        // A Pause during a step lets that step finish and count.
        QCOMPARE(lStops, (QList<int>{2, 3, 10, 11, 30, 50}));
        const TPrimeList& lPrimes = fForm->Analysis().Primes();
        const QStringList lLog = LogLines(Log());
        // 50 log lines are the header plus one record for each of primes 1 to 49.
        QCOMPARE(lLog.size(), 50);
        const QList<QByteArray> lShort = ReadFile("ShortPrimes.txt").split('\n');
        QCOMPARE(lShort.size(), 51);  // header, 49 records, the empty piece after the last CR LF
        // Line i of both the log and ShortPrimes.txt holds prime i. So across all the resumes no
        // prime is skipped or recorded twice.
        for (int i = 1; i < 50; ++i) {
            QCOMPARE(lLog[i].section(u'|', 0, 0).trimmed().toInt(), lPrimes.Items(i));
            QCOMPARE(lShort[i].split('|').value(0).trimmed().toInt(), lPrimes.Items(i));
        }
        // FlowPurePrimes.txt has one line for each of the 49 records.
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
        // Schedules a snapshot at pump aPump. aPump is captured by value; lSeen and the rest by
        // reference, which holds because Click returns before this function ends.
        auto lRecord = [&](int aPump) {
            fAtPump[aPump] = [&, aPump] {
                // The caption as the handlers left it; the label itself shows
                // it at the next frame.
                lSeen[aPump] = {QString::fromStdString(fForm->GetText(TControl::lblCurrentPrime)),
                                Button("btnStart")->isEnabled(),
                                Button("btnStart")->isChecked(), Log()->isVisible()};
            };
        };
        lRecord(1);
        lRecord(3);
        Click(Button("btnStart"));
        // Loading: the caption says so, Start is disabled, the log hidden.
        QCOMPARE(lSeen[1].Current, QString::fromUtf8("wczytuję"));
        // While loading, Start is down and disabled and the log hidden, so it is not redrawn
        // during the load.
        QVERIFY(!lSeen[1].StartEnabled && lSeen[1].StartDown && !lSeen[1].LogVisible);
        // Running.
        QCOMPARE(lSeen[3].Current, QStringLiteral("5 (2/20)"));
        QVERIFY(!lSeen[3].StartEnabled && lSeen[3].StartDown && !lSeen[3].LogVisible);
        // Exhausted.
        ExpectExhausted();
        // The last caption shows index 19 of 20, whose prime is 71.
        QCOMPARE(Label("lblCurrentPrime")->text(), QStringLiteral("71 (19/20)"));
        QCOMPARE(Label("lblMaxGap")->text(), QString::number(fForm->Analysis().MaxGap()));
        // Ready.
        Click(Button("btnPause"));
        ExpectReady();
        // A new Start returns at once: no reload, no step.
        const QByteArray lBefore = ReadFile("ShortPrimes.txt");
        // A Start on an exhausted list calls no pump, reloads nothing and leaves ShortPrimes.txt
        // byte for byte as it was.
        const int lPumps = fPumps;
        Click(Button("btnStart"));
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
        // Sleeping 30 ms, longer than one 20 ms frame, makes the label update at pump 11 to the
        // caption the handler gave.
        fAtPump[10] = [] { QTest::qSleep(30); };
        fAtPump[11] = [&] {
            lShown = Label("lblCurrentPrime")->text();
            lGiven = QString::fromStdString(fForm->GetText(TControl::lblCurrentPrime));
        };
        Click(Button("btnStart"));
        QCOMPARE(lShown, lGiven);
        // A '(' shows a running caption, not the loading one.
        QVERIFY(lShown.contains(u'('));
        // The final caption arrives although the run ended between frames: the 40th prime, 173, at
        // index 39.
        QCOMPARE(Label("lblCurrentPrime")->text(), QStringLiteral("173 (39/40)"));
        QCOMPARE(Label("lblCurrentPrime")->size(), Label("lblCurrentPrime")->sizeHint());
        QCOMPARE(Label("lblMaxGap")->text(), QString::number(fForm->Analysis().MaxGap()));
    }

    void radioGroupRules() {
        // With a single prime, Start loads it and finds nothing to analyse.
        WriteInput("2\r\n");  // a list of one prime: Start analyses nothing
        TForm1& lForm = MakeForm();
        // "x" is not an integer, so the Search handler does nothing, but the button stays pressed.
        Edit("edtFirst")->setText(QStringLiteral("x"));  // Search then does nothing
        Click(Button("btnSearch"));
        QVERIFY(Button("btnSearch")->isChecked());

        Click(Button("btnStart"));
        QVERIFY(Button("btnStart")->isChecked());
        QVERIFY(!Button("btnStart")->isEnabled());
        QVERIFY(Log()->isVisible());
        QVERIFY(Button("btnSearch")->isChecked());  // another group

        // Pause releases Start although Start is disabled.
        Click(Button("btnPause"));
        QVERIFY(!Button("btnStart")->isChecked());
        QVERIFY(Button("btnPause")->isChecked());
        QVERIFY(Button("btnStart")->isEnabled());
        QVERIFY(Button("btnSearch")->isChecked());

        // A click on a pressed Pause runs its handler again.
        lForm.SetEnabled(TControl::btnStart, false);
        lForm.SetEnabled(TControl::btnParzyste, false);
        lForm.SetLogVisible(false);
        Click(Button("btnPause"));
        QVERIFY(Button("btnPause")->isChecked());
        QVERIFY(Button("btnStart")->isEnabled());
        QVERIFY(Button("btnParzyste")->isEnabled());
        QVERIFY(Log()->isVisible());

        // Start again: it is pressed before its handler runs (which sees
        // Pause released and so is not stopped by it).
        Click(Button("btnStart"));
        QVERIFY(Button("btnStart")->isChecked() && !Button("btnPause")->isChecked());

        // btnParzyste releases the pressed, disabled Start; the handler sees
        // Pause released; Pause then ends the listing and releases it.
        bool lStartDownInListing = true, lPauseDownInListing = true, lParzysteDownInListing = false;
        // Reset so that the listing's own pumps count from 1.
        fPumps = 0;
        fAtPump[1] = [&] {
            lStartDownInListing = Button("btnStart")->isChecked();
            lPauseDownInListing = Button("btnPause")->isChecked();
            lParzysteDownInListing = Button("btnParzyste")->isChecked();
        };
        // Pause at the listing's second pump ends it. By then two lines, 2 to 40, are written, and
        // the caption shows 42, the next even number.
        ClickAtPump(2, Button("btnPause"));
        Click(Button("btnParzyste"));
        QVERIFY(!lStartDownInListing && !lPauseDownInListing && lParzysteDownInListing);
        QVERIFY(Button("btnPause")->isChecked());
        QVERIFY(!Button("btnParzyste")->isChecked() && !Button("btnStart")->isChecked());
        QVERIFY(Button("btnParzyste")->isEnabled());
        // The listing writes ten numbers per line, each with a leading space, and ends each line
        // with CR LF.
        QCOMPARE(ReadFile("Odds.txt"), QByteArray(" 2 4 6 8 10 12 14 16 18 20\r\n 22 24 26 28 30 32 34 36 38 40\r\n"));
        QCOMPARE(Label("lblCurrentPrime")->text(), QStringLiteral("42"));
        // Left and Right are never pressed.
        Click(Button("btnLeft"));
        Click(Button("btnRight"));
        QVERIFY(!Button("btnLeft")->isChecked() && !Button("btnRight")->isChecked());
        QVERIFY(Button("btnPause")->isChecked());
        QCOMPARE(fErrors.size(), size_t(0));
    }

    void disabledButtonIgnoresClicks() {
        // With no primes.txt, a Start handler would raise an error, so an empty fErrors shows the
        // click was ignored.
        TForm1& lForm = MakeForm();  // no primes.txt: a Start handler would fail
        lForm.SetEnabled(TControl::btnStart, false);
        Click(Button("btnStart"));
        QVERIFY(!Button("btnStart")->isChecked());
        QCOMPARE(fErrors.size(), size_t(0));
        lForm.SetEnabled(TControl::btnParzyste, false);
        Click(Button("btnParzyste"));
        QVERIFY(!Button("btnParzyste")->isChecked());
        // No pump ran, so btnParzyste's handler never started.
        QCOMPARE(fPumps, 0);
        QCOMPARE(ReadFile("Odds.txt"), QByteArray());
        // A pressed, disabled button keeps its state on a click.
        Click(Button("btnPause"));
        lForm.SetEnabled(TControl::btnParzyste, true);
        // The listing started by btnParzyste is ended by Pause at its first pump, leaving Pause
        // pressed.
        ClickAtPump(1, Button("btnPause"));
        Click(Button("btnParzyste"));
        lForm.SetEnabled(TControl::btnPause, false);
        // Disabled and pressed, Pause stays pressed after the click.
        Click(Button("btnPause"));
        QVERIFY(Button("btnPause")->isChecked());
        QCOMPARE(fErrors.size(), size_t(0));
    }

    void keyboardClicks() {
        WriteInput("2\r\n");
        TForm1& lForm = MakeForm();
        lForm.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&lForm));
        Button("btnStart")->setFocus();
        // Space clicks the focused button.
        QTest::keyClick(Button("btnStart"), Qt::Key_Space);
        QVERIFY(Button("btnStart")->isChecked());
        QVERIFY(!Button("btnStart")->isEnabled());
        Button("btnPause")->setFocus();
        // Return and Enter must also act as clicks on the focused button.
        QTest::keyClick(Button("btnPause"), Qt::Key_Return);
        QVERIFY(Button("btnPause")->isChecked());
        QVERIFY(Button("btnStart")->isEnabled() && !Button("btnStart")->isChecked());
        lForm.SetEnabled(TControl::btnStart, false);
        QTest::keyClick(Button("btnPause"), Qt::Key_Enter);
        QVERIFY(Button("btnStart")->isEnabled());
        Edit("edtFirst")->setText(QStringLiteral("x"));
        Button("btnSearch")->setFocus();
        QTest::keyClick(Button("btnSearch"), Qt::Key_Space);
        QVERIFY(Button("btnSearch")->isChecked());
        // Return on the pressed Search releases it and sets the analysis' search-stop flag.
        QTest::keyClick(Button("btnSearch"), Qt::Key_Return);
        QVERIFY(!Button("btnSearch")->isChecked());
        QVERIFY(lForm.Analysis().SearchBreak());
    }

    void doubleClickIsTwoClicks() {
        TForm1& lForm = MakeForm();
        Edit("edtFirst")->setText(QStringLiteral("x"));
        QPushButton* lSearch = Button("btnSearch");
        int lClicks = 0;
        connect(lSearch, &QAbstractButton::clicked, this, [&] { ++lClicks; });
        const QPoint lCentre = lSearch->rect().center();
        // Press, release, double-click event, release is the sequence a real double click
        // delivers. The double-click event must count as the second press.
        QTest::mousePress(lSearch, Qt::LeftButton, {}, lCentre);
        QTest::mouseRelease(lSearch, Qt::LeftButton, {}, lCentre);
        QMouseEvent lDouble(QEvent::MouseButtonDblClick, QPointF(lCentre), QPointF(lSearch->mapToGlobal(lCentre)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(lSearch, &lDouble);
        QTest::mouseRelease(lSearch, Qt::LeftButton, {}, lCentre);
        QCOMPARE(lClicks, 2);
        // The first click pressed Search ("x" starts no search) and the second released it.
        QVERIFY(!lSearch->isChecked());
        QVERIFY(lForm.Analysis().SearchBreak());  // the second click released it
    }

    // The Search toggle, after a run over the primes up to 47.
    void searchToggle() {
        // 15 primes, the largest being 47.
        WritePrimes(15);
        TForm1& lForm = MakeForm();
        Click(Button("btnStart"));
        ExpectExhausted();
        Type("edtFirst", QStringLiteral("3"));
        Click(Button("btnSearch"));
        QVERIFY(Button("btnSearch")->isChecked());  // a search that ends on its own leaves it pressed
        QVERIFY(!lForm.Analysis().SearchBreak());
        // The count in parentheses equals the number of siblings listed: five for 3.
        QCOMPARE(Label("lblSibiles")->text(), QStringLiteral("3(5)"));
        QCOMPARE(Label("lblSibilesAll")->text(), QStringLiteral("11;13;23;29;43;"));
        QCOMPARE(Edit("edtSibiles")->text(), QStringLiteral("11(1);13(1);23(0);29(0);43(0);"));
        QCOMPARE(Label("lblSibilesAll")->size(), Label("lblSibilesAll")->sizeHint());
        // The next click only releases it and sets the stop flag.
        Type("edtFirst", QStringLiteral("7"));
        Click(Button("btnSearch"));
        // This click only releases Search and sets the stop flag; the earlier results stay.
        QVERIFY(!Button("btnSearch")->isChecked());
        QVERIFY(lForm.Analysis().SearchBreak());
        QCOMPARE(Label("lblSibiles")->text(), QStringLiteral("3(5)"));
        // The click after that starts a new search.
        Click(Button("btnSearch"));
        QCOMPARE(Label("lblSibiles")->text(), QStringLiteral("7(2)"));
        QCOMPARE(Label("lblSibilesAll")->text(), QStringLiteral("19;37;"));
        QCOMPARE(Edit("edtSibiles")->text(), QStringLiteral("19(1);37(0);"));
        Click(Button("btnSearch"));
        Type("edtFirst", QStringLiteral("47"));
        // 47, the last prime in the list, has no siblings, so both lists are empty.
        Click(Button("btnSearch"));
        QCOMPARE(Label("lblSibiles")->text(), QStringLiteral("47(0)"));
        QCOMPARE(Label("lblSibilesAll")->text(), QString());
        QCOMPARE(Edit("edtSibiles")->text(), QString());
        // Not an integer: nothing changes.
        Click(Button("btnSearch"));
        Type("edtFirst", QStringLiteral("abc"));
        Click(Button("btnSearch"));
        QCOMPARE(Label("lblSibiles")->text(), QStringLiteral("47(0)"));
        QCOMPARE(fErrors.size(), size_t(0));
    }

    void searchStoppedAtFirstPump() {
        WritePrimes(15);
        MakeForm();
        Click(Button("btnStart"));
        Type("edtFirst", QStringLiteral("3"));
        fPumps = 0;
        // Clicking Search from inside its own first pump stops the search before any sibling is
        // found, giving 3(0) and empty lists.
        ClickAtPump(1, Button("btnSearch"));
        Click(Button("btnSearch"));
        QVERIFY(!Button("btnSearch")->isChecked());
        QCOMPARE(Label("lblSibiles")->text(), QStringLiteral("3(0)"));
        QCOMPARE(Label("lblSibilesAll")->text(), QString());
        QCOMPARE(Edit("edtSibiles")->text(), QString());
    }

    // Thousands of siblings: edtSibiles takes the whole text (no 32767 cut),
    // it matches the companion, and the user always acts on the current text.
    void searchWithManySiblings() {
        WritePrimes(4000);
        TForm1& lForm = MakeForm();
        Click(Button("btnStart"));
        ExpectExhausted();
        Type("edtFirst", QStringLiteral("2"));
        QString lSeenByUser, lGivenByHandler;
        fPumps = 0;
        // At pump 2000 a key press stands in for the user. The edit's text then must already equal
        // what the handler gave, so the edit is filled during the search, not only at its end.
        fAtPump[2000] = [&] {
            QTest::keyClick(Edit("edtSibiles"), Qt::Key_End);
            lSeenByUser = Edit("edtSibiles")->text();
            lGivenByHandler = QString::fromStdString(lForm.GetText(TControl::edtSibiles));
        };
        Click(Button("btnSearch"));
        QVERIFY(!lSeenByUser.isEmpty());
        QCOMPARE(lSeenByUser, lGivenByHandler);
        int lExit = -1;
        // The companion's "siblings 2" prints three lines: lblSibiles' text, lblSibilesAll's, and
        // edtSibiles'.
        const QList<QByteArray> lLines =
            RunCompanion({QStringLiteral("siblings"), QStringLiteral("2")}, QString::fromStdString(fDir->Path()), &lExit)
                .split('\n');
        QCOMPARE(lExit, 0);
        QVERIFY(lLines.size() >= 3);
        QCOMPARE(Label("lblSibiles")->text(), QString::fromUtf8(lLines[0]));
        QCOMPARE(Label("lblSibilesAll")->text(), QString::fromUtf8(lLines[1]));
        // QLineEdit's default maxLength is 32767, so a longer text shows that the window lifts
        // that limit.
        QVERIFY(Edit("edtSibiles")->text().size() > 32767);
        QCOMPARE(Edit("edtSibiles")->text(), QString::fromUtf8(lLines[2]));
    }

    // The arrows step the number field through the prime list.
    void arrowsStepThroughList() {
        WriteInput("2 3 5\r\n");
        MakeForm();
        // Before Start loads the list, the arrows leave the field as it is.
        Click(Button("btnRight"));  // before the list is loaded: nothing
        QCOMPARE(Edit("edtFirst")->text(), QStringLiteral("2"));
        Click(Button("btnStart"));
        Click(Button("btnLeft"));
        // Left on the first prime and Right on the last leave the field unchanged.
        QCOMPARE(Edit("edtFirst")->text(), QStringLiteral("2"));
        Click(Button("btnRight"));
        QCOMPARE(Edit("edtFirst")->text(), QStringLiteral("3"));
        Click(Button("btnRight"));
        QCOMPARE(Edit("edtFirst")->text(), QStringLiteral("5"));
        Click(Button("btnRight"));
        QCOMPARE(Edit("edtFirst")->text(), QStringLiteral("5"));
        Click(Button("btnLeft"));
        QCOMPARE(Edit("edtFirst")->text(), QStringLiteral("3"));
        // "4" is not in the list and "7a" is not a number; in both cases the arrows leave the text
        // as typed.
        for (const char* lText : {"4", "7a"}) {
            Type("edtFirst", QString::fromLatin1(lText));
            Click(Button("btnLeft"));
            Click(Button("btnRight"));
            QCOMPARE(Edit("edtFirst")->text(), QString::fromLatin1(lText));
        }
        QCOMPARE(fErrors.size(), size_t(0));
    }

    // The even-number listing nested in a run's event pump.
    void evenNumbersNestedInRun() {
        WritePrimes(50);
        MakeForm();
        bool lStartDown = true, lStartEnabled = true, lLogVisible = true;
        // btnParzyste is clicked from inside the run's pump 5, so the listing runs nested in that
        // step.
        ClickAtPump(5, Button("btnParzyste"));
        fAtPump[6] = [&] {
            lStartDown = Button("btnStart")->isChecked();
            lStartEnabled = Button("btnStart")->isEnabled();
            lLogVisible = Log()->isVisible();
        };
        // The Pause at pump 10 ends the listing and, after the interrupted step finishes, the run
        // as well.
        ClickAtPump(10, Button("btnPause"));
        Click(Button("btnStart"));
        // Start was released although it stayed disabled, and the log was hidden during the
        // listing.
        QVERIFY(!lStartDown && !lStartEnabled && !lLogVisible);  // released though disabled
        QCOMPARE(fForm->Analysis().CurrentIndex(), 5);  // the interrupted step finished, then Pause ended the run
        const QList<QByteArray> lLines = ReadFile("Odds.txt").split('\n');
        // Five full lines, 2 to 100, plus the empty piece after the last CR LF; the caption then
        // shows 102.
        QCOMPARE(lLines.size(), 6);
        QCOMPARE(lLines[0], QByteArray(" 2 4 6 8 10 12 14 16 18 20\r"));
        QCOMPARE(lLines[4], QByteArray(" 82 84 86 88 90 92 94 96 98 100\r"));
        QCOMPARE(Label("lblCurrentPrime")->text(), QStringLiteral("102"));
        ExpectReady();
        QVERIFY(!Button("btnParzyste")->isChecked());
        // The next press continues where the listing stopped.
        ClickAtPump(fPumps + 1, Button("btnPause"));
        Click(Button("btnParzyste"));
        QVERIFY(ReadFile("Odds.txt").endsWith(" 102 104 106 108 110 112 114 116 118 120\r\n"));
        // And the run resumes to its end with the files of the companion.
        Click(Button("btnStart"));
        ExpectExhausted();
        QCOMPARE(fErrors.size(), size_t(0));
        // Odds.txt differs from the companion's (it lists nothing); compare the rest.
        test::TTempDir lOther;
        lOther.Write("primes.txt", fDir->Read("primes.txt"));
        RunCompanion({QStringLiteral("run")}, QString::fromStdString(lOther.Path()));
        for (const TReportFileInfo& lFile : kReportFiles) {
            const char* lName = lFile.Name;
            if (QByteArray(lName) == "Odds.txt") continue;
            QVERIFY2(ReadFile(QString::fromStdString(fDir->File(lName))) == ReadFile(QString::fromStdString(lOther.File(lName))), lName);
        }
    }

    void errorBoxForMissingPrimes() {
        TForm1& lForm = MakeForm();
        Click(Button("btnStart"));
        QCOMPARE(fErrors.size(), size_t(1));
        // The text a missing primes.txt produces.
        QCOMPARE(fErrors[0].Text, QStringLiteral("The specified file was not found."));
        // ApplicationTitle() is taken from the test executable, window_tests.
        QCOMPARE(fErrors[0].Caption, ApplicationTitle());
        QCOMPARE(fErrors[0].Caption, QStringLiteral("window_tests"));
        QVERIFY(fErrors[0].ParentVisible);
        // Stuck: the window stays open with the state the handler left.
        QVERIFY(lForm.isVisible());
        // The exception leaves the loading state in place: Start down and disabled, the log
        // hidden, the caption "wczytuję".
        QVERIFY(Button("btnStart")->isChecked() && !Button("btnStart")->isEnabled());
        QVERIFY(!Log()->isVisible());
        QCOMPARE(Label("lblCurrentPrime")->text(), QString::fromUtf8("wczytuję"));
        // The handler depth is back to 0, so the exception did not leave a handler counted as
        // running.
        QCOMPARE(lForm.HandlerDepth(), 0);
        Click(Button("btnPause"));
        ExpectReady();
        // Pause restores Ready, and with a primes.txt present a new Start runs to the end without
        // another error.
        WritePrimes(10);
        Click(Button("btnStart"));
        ExpectExhausted();
        QCOMPARE(fErrors.size(), size_t(1));
    }

    void errorBoxConversionError() {
        // The second token, "3,5", is not an integer.
        WriteInput("2 3,5 7\r\n");
        TForm1& lForm = MakeForm();
        Click(Button("btnStart"));
        QCOMPARE(fErrors.size(), size_t(1));
        QCOMPARE(fErrors[0].Text, QStringLiteral("'3,5' is not a valid integer value for Integer type."));
        // The prime read before the bad token stays in the list.
        QCOMPARE(lForm.Analysis().Primes().Count(), 1);
        QVERIFY(!Log()->isVisible());
        Click(Button("btnPause"));
        // With one prime already loaded, Start neither reloads nor steps, so no second error
        // appears.
        Click(Button("btnStart"));  // the list is not empty: no second load, no step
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
        // The box's exec blocks inside Click, so this callback runs from the box's own event loop.
        // It polls every 10 ms, up to 500 tries, for the modal box, reads it, and clicks OK to end
        // the box's loop.
        std::function<void()> lDismiss = [&] {
            auto* lBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!lBox) {
                if (++lTries < 500) QTimer::singleShot(10, lDismiss);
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
        // Scheduled before the click, so it first runs once the box's loop, or an earlier pump,
        // processes timers.
        QTimer::singleShot(0, lDismiss);
        Click(Button("btnStart"));
        QCOMPARE(lTitle, QStringLiteral("window_tests"));
        QCOMPARE(lText, QStringLiteral("The specified file was not found."));
        QCOMPARE(lIcon, QMessageBox::Critical);
        QCOMPARE(lButtons, qsizetype(1));
        QVERIFY(lOk && lModal);
        QVERIFY(fForm->isVisible());
    }

    // An error in FormCreate is shown; the window opens all the same.
    void formCreateError() {
        // A folder named LongPrimes.txt cannot be opened as a file, so the form's creation fails
        // while writing it.
        QVERIFY(QDir().mkdir(QStringLiteral("LongPrimes.txt")));
        // The form is not shown yet, so the error's parent must be invisible.
        TForm1& lForm = MakeForm(false);
        QCOMPARE(fErrors.size(), size_t(1));
        QCOMPARE(fErrors[0].Text, QStringLiteral("File access denied."));
        QVERIFY(!fErrors[0].ParentVisible);  // before the window is shown
        QVERIFY(QFile::exists(QStringLiteral("ShortPrimes.txt")));
        // The files before LongPrimes.txt are written, and those after it are not.
        QVERIFY(!QFile::exists(QStringLiteral("FlowPrimes.txt")));  // the rest was skipped
        lForm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lForm));
        QCOMPARE(Label("lblCurrentPrime")->text(), QStringLiteral("lblCurrentPrime"));
        WritePrimes(5);
        // Start meets the same folder and reports the same text.
        Click(Button("btnStart"));
        QCOMPARE(fErrors.size(), size_t(2));
        QCOMPARE(fErrors[1].Text, QStringLiteral("File access denied."));
        QVERIFY(lForm.isVisible());
    }

    // A close request during a run is held until the outermost
    // handler returns; then the window closes and the event loop ends, as
    // the program's would.
    void closeDuringRun() {
        WritePrimes(100);
        TForm1& lForm = MakeForm();
        bool lClosed = true, lVisible = false, lRemembered = false, lClickReturned = false;
        // Quitting on the last closed window is turned on as in the program. The guard turns it
        // off again when the test ends.
        QApplication::setQuitOnLastWindowClosed(true);  // as in the program
        auto lRestore = qScopeGuard([] { QApplication::setQuitOnLastWindowClosed(false); });
        // A close at pump 5 is refused: close() returns false and the window stays visible, but
        // the request is remembered.
        fAtPump[5] = [&] {
            lClosed = lForm.close();
            lVisible = lForm.isVisible();
            lRemembered = lForm.CloseRequested();
        };
        ClickAtPump(10, Button("btnPause"));
        // The click is posted so that it runs inside QApplication::exec, the loop that ends when
        // the window finally closes.
        QTimer::singleShot(0, this, [&] {
            Click(Button("btnStart"));
            lClickReturned = true;
        });
        // If the window never closes, exec returns 1 after 60 s and the comparison below fails
        // instead of hanging.
        QTimer::singleShot(60000, this, [] { QApplication::exit(1); });  // safety net
        QCOMPARE(QApplication::exec(), 0);  // ended by the closed last window
        QVERIFY(lClickReturned);
        QVERIFY(!lClosed && lVisible && lRemembered);
        QCOMPARE(lForm.Analysis().CurrentIndex(), 10);  // the run went on until Pause
        QVERIFY(Button("btnPause")->isChecked());      // the window stayed usable
        QVERIFY(!lForm.isVisible());                   // closed when the outermost handler returned
        QVERIFY(!lForm.CloseRequested());
    }

    // Painting inside a run is limited to about one frame per 20 ms, and
    // the last frame is painted once the handler has returned.
    void paintingIsThrottledDuringRun() {
        WritePrimes(3000);
        MakeForm();
        QLabel* lCurrent = Label("lblCurrentPrime");
        int lPaints = 0;
        // Counts paint events on lblCurrentPrime. It returns false, so each paint still happens.
        struct TCounter : QObject {
            int* Count;
            bool eventFilter(QObject*, QEvent* aEvent) override {
                if (aEvent->type() == QEvent::Paint) ++*Count;
                return false;
            }
        } lCounter;
        lCounter.Count = &lPaints;
        lCurrent->installEventFilter(&lCounter);
        QElapsedTimer lTimer;
        lTimer.start();
        Click(Button("btnStart"));
        const qint64 lMs = lTimer.elapsed();
        ExpectExhausted();
        qInfo("%d steps in %lld ms, %d paints of lblCurrentPrime", 2999, lMs, lPaints);
        QVERIFY(lPaints >= 1);
        // At about one frame per 20 ms, plus a slack of 5: a 300 ms run allows up to 20 paints.
        QVERIFY(lPaints <= lMs / 20 + 5);
        const int lDuring = lPaints;
        // Waits for the frame painted after the handler returned.
        QTRY_VERIFY(lPaints > lDuring);  // the final frame
        // The last caption shows index 2999 of 3000, whose prime is 27449.
        QCOMPARE(lCurrent->text(), QStringLiteral("27449 (2999/3000)"));
    }

    void closeWhenIdle() {
        TForm1& lForm = MakeForm();
        // Idle, close() succeeds at once.
        QVERIFY(lForm.close());
        QVERIFY(!lForm.isVisible());
    }

    void logTakesManyLines() {
        TForm1& lForm = MakeForm();
        // The log is hidden while the lines are added.
        lForm.SetLogVisible(false);
        constexpr int kLines = 12000;
        QElapsedTimer lTimer;
        QList<qint64> lChunks;
        lTimer.start();
        for (int i = 1; i <= kLines; ++i) {
            lForm.AddLogLine(ShortRecord(i, i % 7 - 3, i % 11));
            // The comma operator records the elapsed time for each 1000 lines and then restarts
            // the timer.
            if (i % 1000 == 0) lChunks << lTimer.nsecsElapsed(), lTimer.restart();
        }
        lForm.SetLogVisible(true);
        // The header plus 12000 records.
        QCOMPARE(Log()->document()->blockCount(), kLines + 1);
        QCOMPARE(Log()->document()->lastBlock().text(), QString::fromStdString(ShortRecord(kLines, kLines % 7 - 3, kLines % 11)));
        QStringList lFigures;
        // Nanoseconds per 1000 lines divided by 10^6 gives milliseconds per 1000 lines, which
        // equals microseconds per line.
        for (qint64 n : lChunks) lFigures << QString::number(n / 1000.0 / 1000.0, 'f', 2);
        qInfo("log: microseconds per line, per 1000 lines: %s", qPrintable(lFigures.join(u' ')));
    }

    void applicationTitleRule() {
        // The title is the file name before its first dot. An all-capital name becomes
        // capital-then-lower ("QUILLOMAR.EXE" gives "Quillomar", "MY.PROG" gives "My"), and other
        // names keep their case.
        QCOMPARE(ApplicationTitle(QStringLiteral("/usr/local/bin/Quillomar")), QStringLiteral("Quillomar"));
        QCOMPARE(ApplicationTitle(QStringLiteral("C:\\Program Files\\QUILLOMAR.EXE")), QStringLiteral("Quillomar"));
        QCOMPARE(ApplicationTitle(QStringLiteral("/opt/my.prog.exe")), QStringLiteral("my"));
        QCOMPARE(ApplicationTitle(QStringLiteral("/opt/MY.PROG")), QStringLiteral("My"));
        QCOMPARE(ApplicationTitle(QStringLiteral("quillomar")), QStringLiteral("quillomar"));
        // With nothing before the first dot, the title is empty.
        QCOMPARE(ApplicationTitle(QStringLiteral("/x/.hidden")), QString());
        QCOMPARE(ApplicationTitle(), QStringLiteral("window_tests"));
    }
};

// QTEST_MAIN generates main(), which runs every private slot of TWindowTest as a test function.
QTEST_MAIN(TWindowTest)
#include "Window_test.moc"
