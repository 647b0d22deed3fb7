// The program start: its command line, the desktop folder and its
// primes.txt, and the program itself started from a terminal and as the
// desktop menu starts it.
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "Errors.h"
#include "ProgramStart.h"
#include "ReportFiles.h"
#include "TempDir.h"

using namespace quillomar::window;
using quillomar::test::TTempDir;
namespace fs = std::filesystem;

namespace {

// Collected into a set so that comparisons with folder contents ignore order and duplicate names.
// StartProgram uses it to tell when the program has written every report file.
const std::set<std::string> kReportFileNames = [] {
    std::set<std::string> lNames;
    for (const quillomar::TReportFileInfo& lFile : quillomar::kReportFiles) lNames.insert(lFile.Name);
    return lNames;
}();

// Lists the names of all entries directly in aFolder, hidden ones included, without descending
// into subfolders. std::filesystem::directory_iterator throws filesystem_error if aFolder cannot
// be opened.
std::set<std::string> Entries(const fs::path& aFolder) {
    std::set<std::string> lNames;
    for (const auto& lEntry : fs::directory_iterator(aFolder)) lNames.insert(lEntry.path().filename().string());
    return lNames;
}

// The entries a user sees: without the hidden ones (caches and settings of
// the libraries the program uses).
std::set<std::string> VisibleEntries(const fs::path& aFolder) {
    std::set<std::string> lNames = Entries(aFolder);
    // Hidden means the name starts with a dot, so for example ".cache" is dropped while
    // "Quillomar" stays.
    std::erase_if(lNames, [](const std::string& aName) { return aName.starts_with('.'); });
    return lNames;
}

// Passes on an empty set. fs::exists follows symlinks, so a link whose target is gone counts as
// absent.
bool HasAll(const fs::path& aFolder, const std::set<std::string>& aNames) {
    for (const std::string& lName : aNames) {
        if (!fs::exists(aFolder / lName)) return false;
    }
    return true;
}

// aNames is taken by value, so the caller's set is left as it was. If aName is already in it, the
// result equals the input.
std::set<std::string> With(std::set<std::string> aNames, const std::string& aName) {
    aNames.insert(aName);
    return aNames;
}

}  // namespace

class TStartTest : public QObject {
    Q_OBJECT

private:
    // Starts the program with aArguments in aCurrent and HOME=aHome, waits
    // until the report files are in aExpected (the program made them before
    // its window opened), then ends it.
    void StartProgram(const QStringList& aArguments, const TTempDir& aHome, const TTempDir& aCurrent,
                      const fs::path& aExpected) {
        QProcess lProgram;
        QProcessEnvironment lEnvironment = QProcessEnvironment::systemEnvironment();
        // HOME points at a temporary folder, so the desktop start makes its folder there and not
        // in the real home of whoever runs the tests.
        lEnvironment.insert(QStringLiteral("HOME"), QString::fromStdString(aHome.Path()));
        // The offscreen platform lets the window open with no display attached.
        lEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const TTempDir lSettings;  // the libraries' caches and settings go here
        // The three XDG variables send the libraries' caches and settings into lSettings, a folder
        // separate from both aHome and aCurrent. This keeps the entry checks in the tests free of
        // them.
        for (const char* lName : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            lEnvironment.insert(QLatin1String(lName), QString::fromStdString(lSettings.Path()));
        }
        lProgram.setProcessEnvironment(lEnvironment);
        lProgram.setWorkingDirectory(QString::fromStdString(aCurrent.Path()));
        // The program's stdout and stderr go straight to the test's own, so its messages appear in
        // the test log.
        lProgram.setProcessChannelMode(QProcess::ForwardedChannels);
        // QStringLiteral needs a literal, so QUILLOMAR_PROGRAM must expand to the program's path
        // as a string literal.
        lProgram.start(QStringLiteral(QUILLOMAR_PROGRAM), aArguments);
        QVERIFY(lProgram.waitForStarted());
        // The disjunction stops the wait as soon as the program exits. A crash then fails at once
        // on the next line instead of after the full 120 s.
        QTRY_VERIFY_WITH_TIMEOUT(HasAll(aExpected, kReportFileNames) || lProgram.state() == QProcess::NotRunning, 120000);
        // Still running means the files appeared while the program was alive. NotRunning means it
        // ended before or instead of writing them.
        QCOMPARE(lProgram.state(), QProcess::Running);
        // On Unix, terminate sends SIGTERM. The following wait allows up to 60 s for the program
        // to end.
        lProgram.terminate();
        QVERIFY(lProgram.waitForFinished(60000));
    }

private Q_SLOTS:
    // Each row gives the arguments and the expected Desktop, Help and Version flags and Error
    // text. An empty Error means the arguments were accepted.
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QStringList{} << false << false << false << QString();
        QTest::newRow("desktop") << QStringList{"--desktop"} << true << false << false << QString();
        QTest::newRow("help") << QStringList{"--help"} << false << true << false << QString();
        QTest::newRow("-h") << QStringList{"-h"} << false << true << false << QString();
        QTest::newRow("version") << QStringList{"--version"} << false << false << true << QString();
        // A prefix of "--desktop" is not accepted: "--desk" is reported as unknown and no flag is
        // set.
        QTest::newRow("unknown") << QStringList{"--desk"} << false << false << false
                                 << QStringLiteral("unknown argument: --desk");
        // The first unrecognised argument is the one named ("primes.txt", not "x"). A "--desktop"
        // before it is still recorded as true.
        QTest::newRow("a file name") << QStringList{"--desktop", "primes.txt", "x"} << true << false << false
                                     << QStringLiteral("unknown argument: primes.txt");
    }

    void options() {
        QFETCH(QStringList, arguments);
        std::vector<std::string> lArguments;
        // ParseStartOptions takes standard strings, so each QString row value is converted first.
        for (const QString& a : arguments) lArguments.push_back(a.toStdString());
        const TStartOptions lOptions = ParseStartOptions(lArguments);
        QFETCH(bool, desktop);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(QString, error);
        QCOMPARE(lOptions.Desktop, desktop);
        QCOMPARE(lOptions.Help, help);
        QCOMPARE(lOptions.Version, version);
        QCOMPARE(QString::fromStdString(lOptions.Error), error);
    }

    void primesText() {
        QCOMPARE(PrimesText(0), std::string());
        QCOMPARE(PrimesText(1), std::string("2\n"));
        QCOMPARE(PrimesText(10), std::string("2 3 5 7 11 13 17 19 23 29\n"));
        QCOMPARE(PrimesText(12), std::string("2 3 5 7 11 13 17 19 23 29\n31 37\n"));
        const std::string lDesktop = PrimesText(kDesktopPrimes);
        // With ten primes per line, 500 newlines means kDesktopPrimes fills 500 full lines.
        QCOMPARE(std::count(lDesktop.begin(), lDesktop.end(), '\n'), std::ptrdiff_t(500));
        QVERIFY(lDesktop.ends_with(" 48611\n"));  // the 5000th prime
    }

    // Whatever has the name already stays as it is, and no temporary file is
    // left behind.
    void writeFileIfAbsent_data() {
        // An empty "before" means nothing named primes.txt exists beforehand. The other rows put a
        // file, a link to a file, a dangling link or a folder there.
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing") << QString();
        QTest::newRow("a file") << QStringLiteral("file");
        QTest::newRow("a link to a file") << QStringLiteral("link");
        QTest::newRow("a dangling link") << QStringLiteral("dangling");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void writeFileIfAbsent() {
        QFETCH(QString, before);
        // lElsewhere holds the link target outside lFolder. This way only the link itself shows in
        // Entries(lFolder).
        TTempDir lFolder, lElsewhere;
        const fs::path lName = fs::path(lFolder.Path()) / "primes.txt";
        const fs::path lTarget = fs::path(lElsewhere.Path()) / "target";
        if (before == "file") lFolder.Write("primes.txt", "7 11\n");
        // For "dangling" the link is made but its target is never written.
        if (before == "link" || before == "dangling") fs::create_symlink(lTarget, lName);
        if (before == "link") lElsewhere.Write("target", "keep\n");
        if (before == "folder") fs::create_directory(lName);
        // This snapshot is taken after the setup. The later comparison then proves that the call
        // adds at most primes.txt and leaves no other entry, such as a temporary file.
        const std::set<std::string> lBefore = Entries(lFolder.Path());

        const bool lWritten = WriteFileIfAbsent(lFolder.Path(), "primes.txt", "2 3 5\n");

        // Only the "nothing" row may report a write. Every other row already has an entry named
        // primes.txt.
        QCOMPARE(lWritten, before.isEmpty());
        // In the rows with an existing entry, primes.txt is already in lBefore. There With leaves
        // the set unchanged and the folder must be exactly as before.
        QCOMPARE(Entries(lFolder.Path()), With(lBefore, "primes.txt"));
        if (before.isEmpty()) QCOMPARE(lFolder.Read("primes.txt"), std::string("2 3 5\n"));
        if (before == "file") QCOMPARE(lFolder.Read("primes.txt"), std::string("7 11\n"));
        if (before == "link") QCOMPARE(lElsewhere.Read("target"), std::string("keep\n"));
        // The write must not follow the dangling link and create its target.
        if (before == "dangling") QVERIFY(!fs::exists(lTarget));
        if (before == "folder") QVERIFY(fs::is_directory(lName));
    }

    // $HOME when it is absolute, else the password database's entry.
    void homeFolder() {
        const QByteArray lSaved = qgetenv("HOME");
        // The guard puts HOME back even when a QCOMPARE returns early, so later tests see the
        // original value.
        auto lRestore = qScopeGuard([&] { qputenv("HOME", lSaved); });
        qputenv("HOME", "/some/home");
        QCOMPARE(HomeFolder(), fs::path("/some/home"));
        // An empty and a relative HOME are both rejected. The result must then be some absolute
        // path other than the last accepted one.
        for (const char* lHome : {"", "relative"}) {
            qputenv("HOME", lHome);
            const fs::path lFound = HomeFolder();
            QVERIFY(lFound.is_absolute());
            QVERIFY(lFound != fs::path("/some/home"));
        }
    }

    void prepareDesktopFolder() {
        TTempDir lHome;
        // The desktop folder is "Quillomar" directly under the given home.
        const fs::path lFolder = DesktopFolder(lHome.Path());
        QCOMPARE(lFolder, fs::path(lHome.Path()) / "Quillomar");
        PrepareDesktopFolder(lFolder);
        QCOMPARE(Entries(lFolder), std::set<std::string>{"primes.txt"});
        // The first preparation writes PrimesText(kDesktopPrimes) as primes.txt, and nothing else,
        // into the new folder.
        QCOMPARE(lHome.Read("Quillomar/primes.txt"), PrimesText(kDesktopPrimes));
        // A second start keeps what the user put there.
        lHome.Write("Quillomar/primes.txt", "2 3\n");
        // The second call finds primes.txt present and leaves the user's "2 3\n" in place.
        PrepareDesktopFolder(lFolder);
        QCOMPARE(lHome.Read("Quillomar/primes.txt"), std::string("2 3\n"));
    }

    void prepareDesktopFolderFails() {
        TTempDir lHome;
        // A regular file named Quillomar makes the folder path exist but not be a directory.
        lHome.Write("Quillomar", "a file, not a folder\n");
        // The message names the operation, the folder and errno's text.
        struct TCase {
            fs::path Folder;
            std::string Message;
        };
        // The first case is an existing non-folder, which gives "cannot open" with ENOTDIR's text.
        // The second has a missing parent, which gives "cannot make" with ENOENT's, so parents are
        // not created.
        const TCase kCases[] = {
            {DesktopFolder(lHome.Path()),
             "cannot open the folder " + DesktopFolder(lHome.Path()).string() + ": Not a directory"},
            {DesktopFolder(fs::path(lHome.Path()) / "missing"),
             "cannot make the folder " + DesktopFolder(fs::path(lHome.Path()) / "missing").string() +
                 ": No such file or directory"},
        };
        // QFAIL is reached only when PrepareDesktopFolder returns without throwing.
        for (const TCase& c : kCases) {
            try {
                PrepareDesktopFolder(c.Folder);
                QFAIL("no error");
            } catch (const quillomar::Exception& e) {
                // Both failures must come as quillomar::Exception of kind File, with exactly the
                // message built above.
                QCOMPARE(e.Kind(), quillomar::TErrorKind::File);
                QCOMPARE(std::string(e.what()), c.Message);
            }
        }
        // A failed preparation leaves the blocking file intact and creates nothing else in the
        // home, not even "missing".
        QCOMPARE(lHome.Read("Quillomar"), std::string("a file, not a folder\n"));
        QCOMPARE(Entries(lHome.Path()), std::set<std::string>{"Quillomar"});
    }

    // Started as the menu starts it, the program works in ~/Quillomar and
    // leaves the current directory and the home folder alone.
    void desktopStartWorksInItsFolder() {
        TTempDir lHome, lCurrent;
        const fs::path lFolder = fs::path(lHome.Path()) / "Quillomar";
        // The run is judged done when the report files appear in ~/Quillomar rather than in the
        // current directory.
        StartProgram({QStringLiteral("--desktop")}, lHome, lCurrent, lFolder);
        // The folder holds exactly the report files plus the primes.txt the desktop start wrote.
        QCOMPARE(Entries(lFolder), With(kReportFileNames, "primes.txt"));
        QCOMPARE(lHome.Read("Quillomar/primes.txt"), PrimesText(kDesktopPrimes));
        // Hidden entries are ignored, so any library files that still end up in the home do not
        // count.
        QCOMPARE(VisibleEntries(lHome.Path()), std::set<std::string>{"Quillomar"});
        QVERIFY(Entries(lCurrent.Path()).empty());
    }

    // Started from a terminal it works in the current directory.
    void terminalStartWorksInTheCurrentDirectory() {
        TTempDir lHome, lCurrent;
        // Without --desktop the files are expected in the current directory, which starts empty,
        // so no primes.txt is made there.
        StartProgram({}, lHome, lCurrent, lCurrent.Path());
        QCOMPARE(Entries(lCurrent.Path()), kReportFileNames);
        // A terminal start makes no desktop folder and no other visible entry in the home.
        QVERIFY(VisibleEntries(lHome.Path()).empty());
    }
};

// QTEST_MAIN generates main(), which runs every private slot of TStartTest as a test function.
QTEST_MAIN(TStartTest)
#include "Start_test.moc"
