// The fixture of the window's tests. Every test runs in a fresh temporary
// directory, which is the current directory while the window lives; the
// tests find the controls by their objectNames. Clicks are real mouse or key
// events sent to the buttons; a click "during a loop" is sent from inside the
// analysis' event pump through the pump hook of TTestForm, so it runs nested
// in the loop as a click handled by that pump would.
#pragma once

#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ControlNames.h"
#include "ReportFiles.h"
#include "TempDir.h"
#include "TestForm.h"

namespace quillomar::test {

using window::TErrorPresenter;
using window::TSpeedButton;
namespace names = window::names;

struct TShownError {
    QString Caption;
    QString Text;
    bool ParentVisible;
};

class TRecordingPresenter : public TErrorPresenter {
public:
    explicit TRecordingPresenter(std::vector<TShownError>& aErrors) : fErrors(aErrors) {}
    void ShowError(QWidget* aParent, const QString& aCaption, const QString& aText) override {
        fErrors.push_back({aCaption, aText, aParent && aParent->isVisible()});
    }

private:
    std::vector<TShownError>& fErrors;
};

// Runs the command-line companion in aDirectory and returns its output.
inline QByteArray RunCompanion(const QStringList& aArguments, const QString& aDirectory, int* aExitCode = nullptr) {
    QProcess lProcess;
    lProcess.setWorkingDirectory(aDirectory);
    lProcess.setProcessChannelMode(QProcess::SeparateChannels);
    lProcess.start(QStringLiteral(QUILLOMAR_CLI), aArguments);
    lProcess.waitForFinished(300000);
    if (aExitCode) *aExitCode = lProcess.exitCode();
    return lProcess.readAllStandardOutput();
}

inline QByteArray ReadFile(const QString& aPath) {
    QFile lFile(aPath);
    if (!lFile.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return lFile.readAll();
}

inline QStringList LogLines(QPlainTextEdit* aLog) {
    QStringList lLines;
    for (QTextBlock b = aLog->document()->firstBlock(); b.isValid(); b = b.next()) lLines << b.text();
    return lLines;
}

class TWindowFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TTempDir> fDir;
    QString fOldDirectory;
    std::vector<TShownError> fErrors;
    std::unique_ptr<TTestForm> fForm;
    int fPumps = 0;
    std::map<int, std::function<void()>> fAtPump;

    // The window, created with the recording presenter (or the default
    // QMessageBox one) in the current temporary directory.
    TTestForm& MakeForm(bool aShow = true, bool aDefaultPresenter = false) {
        fForm = std::make_unique<TTestForm>(
            aDefaultPresenter ? nullptr : std::make_unique<TRecordingPresenter>(fErrors), ".");
        fForm->SetPumpHook([this] {
            ++fPumps;
            auto lIt = fAtPump.find(fPumps);
            if (lIt != fAtPump.end()) {
                auto lAction = std::move(lIt->second);
                fAtPump.erase(lIt);
                lAction();
            }
        });
        if (aShow) {
            fForm->show();
            if (!QTest::qWaitForWindowExposed(fForm.get())) qWarning("window not exposed");
        }
        return *fForm;
    }

    template <class T>
    T* Find(const char* aName) const {
        T* lWidget = fForm->findChild<T*>(QString::fromLatin1(aName));
        if (!lWidget) qFatal("no control named %s", aName);
        return lWidget;
    }
    TSpeedButton* Button(const char* aName) const { return Find<TSpeedButton>(aName); }
    QLabel* Label(const char* aName) const { return Find<QLabel>(aName); }
    QLineEdit* Edit(const char* aName) const { return Find<QLineEdit>(aName); }
    QPlainTextEdit* Log() const { return Find<QPlainTextEdit>(names::mmoLog); }

    static void Click(QWidget* aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton); }
    // Clicks aWidget from inside the event pump number aPump (from 1).
    void ClickAtPump(int aPump, QWidget* aWidget) {
        fAtPump[aPump] = [aWidget] { Click(aWidget); };
    }
    void Type(const char* aEdit, const QString& aText) {
        QLineEdit* lEdit = Edit(aEdit);
        lEdit->clear();
        QTest::keyClicks(lEdit, aText);
    }

    void WritePrimes(int aCount) {
        int lExit = -1;
        const QByteArray lPrimes = RunCompanion({QStringLiteral("primes"), QString::number(aCount)}, QDir::currentPath(), &lExit);
        QCOMPARE(lExit, 0);
        fDir->Write("primes.txt", lPrimes.toStdString());
    }
    void WriteInput(const std::string& aBytes) { fDir->Write("primes.txt", aBytes); }

    // The report files of the window's directory equal those that
    // `quillomar-cli run` makes from the same primes.txt.
    void CompareWithCompanion() {
        TTempDir lOther;
        lOther.Write("primes.txt", fDir->Read("primes.txt"));
        int lExit = -1;
        RunCompanion({QStringLiteral("run")}, QString::fromStdString(lOther.Path()), &lExit);
        QCOMPARE(lExit, 0);
        for (const quillomar::TReportFileInfo& lFile : quillomar::kReportFiles) {
            const char* lName = lFile.Name;
            const QByteArray lMine = ReadFile(QString::fromStdString(fDir->File(lName)));
            const QByteArray lTheirs = ReadFile(QString::fromStdString(lOther.File(lName)));
            if (lMine != lTheirs) QFAIL(qPrintable(QStringLiteral("%1 differs from the companion's").arg(lName)));
        }
    }

    void ExpectReady() {
        QVERIFY(Button(names::btnPause)->isChecked());
        QVERIFY(!Button(names::btnStart)->isChecked());
        QVERIFY(Button(names::btnStart)->isEnabled());
        QVERIFY(Button(names::btnParzyste)->isEnabled());
        QVERIFY(Log()->isVisible());
    }
    void ExpectExhausted() {
        QVERIFY(Button(names::btnStart)->isChecked());
        QVERIFY(!Button(names::btnStart)->isEnabled());
        QVERIFY(!Button(names::btnPause)->isChecked());
        QVERIFY(Log()->isVisible());
        QCOMPARE(fForm->Analysis().CurrentIndex(), fForm->Analysis().Primes().Count());
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        fDir = std::make_unique<TTempDir>();
        fOldDirectory = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(fDir->Path())));
        fErrors.clear();
        fPumps = 0;
        fAtPump.clear();
    }

    void cleanup() {
        fForm.reset();
        QDir::setCurrent(fOldDirectory);
        fDir.reset();
    }
};

}  // namespace quillomar::test
