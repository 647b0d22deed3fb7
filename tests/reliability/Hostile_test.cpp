// Hostile folders: a symbolic link, a FIFO or a socket in the place of a
// report file, or a report file replaced by rename before a second
// instance starts, each at start and in the middle of a run. Every case
// ends at once with its message, truncates nothing, writes nothing through
// a link, and leaves the link's target as it was.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>

#include "Analysis.h"
#include "ErrorOf.h"
#include "FakeWindow.h"
#include "FileHandle.h"
#include "ReportFiles.h"
#include "RunModel.h"
#include "TempDir.h"

namespace quillomar::test {
namespace {

enum class TEntry { LinkOutside, DanglingLink, Fifo, Socket, RenamedBeforeSecond };
enum class TMoment { AtStart, MidRun };

struct TEntryCase {
    TEntry Entry;
    const char* Name;
    const char* Message;  // what the refused instance shows
};

const TEntryCase kEntries[] = {
    {TEntry::LinkOutside, "LinkOutside", "File access denied."},
    {TEntry::DanglingLink, "DanglingLink", "File access denied."},
    {TEntry::Fifo, "Fifo", "File access denied."},
    {TEntry::Socket, "Socket", "File access denied."},
    {TEntry::RenamedBeforeSecond, "RenamedBeforeSecond", "I/O error 32."},
};

void PrintTo(const TEntryCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

// The file the entries take the place of: written at every step, created
// after four others that a careless start would have emptied already.
constexpr const char* kTarget = "FlowReversePrimes.txt";
const std::string kOutsideContent = "outside, not to be touched\n";

// A Unix socket bound at aPath, closed (the socket file stays) on return.
void MakeSocket(const std::string& aPath) {
    TFileHandle lSocket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(lSocket.Valid());
    struct sockaddr_un lAddress {};
    lAddress.sun_family = AF_UNIX;
    ASSERT_LT(aPath.size(), sizeof lAddress.sun_path);
    std::memcpy(lAddress.sun_path, aPath.c_str(), aPath.size() + 1);
    ASSERT_EQ(::bind(lSocket.Get(), reinterpret_cast<const sockaddr*>(&lAddress), sizeof lAddress), 0);
}

// The folder of a case, an outside folder with a file a link may point at.
struct THostileFolder {
    TTempDir Dir;
    TTempDir Outside;

    THostileFolder() { Outside.Write("victim.txt", kOutsideContent); }

    // Puts aEntry in the place of the file aName (a link or special file),
    // or replaces the file by a copy through rename.
    void Place(TEntry aEntry, const std::string& aName) const {
        const std::string lPath = Dir.File(aName);
        if (aEntry == TEntry::RenamedBeforeSecond) {
            const std::string lCopy = Dir.File(aName + ".new");
            std::filesystem::copy_file(lPath, lCopy);
            std::filesystem::rename(lCopy, lPath);  // as sed -i or an editor saves
            return;
        }
        std::filesystem::remove(lPath);
        switch (aEntry) {
            case TEntry::LinkOutside: std::filesystem::create_symlink(Outside.File("victim.txt"), lPath); break;
            case TEntry::DanglingLink: std::filesystem::create_symlink(Outside.File("absent.txt"), lPath); break;
            case TEntry::Fifo: ASSERT_EQ(::mkfifo(lPath.c_str(), 0666), 0); break;
            case TEntry::Socket: MakeSocket(lPath); break;
            case TEntry::RenamedBeforeSecond: break;
        }
    }

    // Nothing reached outside: the victim as it was, no file where the
    // dangling link points.
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(Outside.Read("victim.txt"), kOutsideContent);
        EXPECT_FALSE(std::filesystem::exists(Outside.File("absent.txt")));
    }
};

// The report files of aDirectory without the one in aSkipped's place.
std::map<std::string, std::string> FilesBut(const std::string& aDirectory, const std::string& aSkipped) {
    std::map<std::string, std::string> lFiles;
    for (const TReportFileInfo& lInfo : kReportFiles) {
        if (lInfo.Name != aSkipped) lFiles[std::string(lInfo.Name)] = ReadFile(aDirectory + "/" + std::string(lInfo.Name));
    }
    return lFiles;
}

// A second instance: quillomar-cli run in aDirectory; its exit code and
// standard error. A process, so that a blocking open would show as a hang
// of this test rather than of the first instance.
std::pair<int, std::string> SecondCliRun(const std::string& aDirectory) {
    TTempDir lLogs;
    TChild lRun({CliPath(), "run"}, aDirectory, lLogs.File("out"), lLogs.File("err"));
    const int lCode = lRun.ExitCode();
    return {lCode, lLogs.Read("err")};
}

class HostileEntry : public ::testing::TestWithParam<std::tuple<TEntryCase, TMoment>> {};

TEST_P(HostileEntry, EndsWithItsMessageAndTouchesNothing) {
    const auto& [lCase, lMoment] = GetParam();
    const std::string lPrimes = PrimesText(30);
    THostileFolder lFolder;
    lFolder.Dir.Write("primes.txt", lPrimes);
    const bool lSecond = lCase.Entry == TEntry::RenamedBeforeSecond;

    if (lMoment == TMoment::AtStart && !lSecond) {
        // A folder of an earlier run: a start that truncated before it
        // checked would empty these.
        for (const TReportFileInfo& lInfo : kReportFiles) lFolder.Dir.Write(std::string(lInfo.Name), "earlier\r\n");
        lFolder.Place(lCase.Entry, kTarget);
        const auto lBefore = FilesBut(lFolder.Dir.Path(), kTarget);
        const auto [lCode, lErr] = SecondCliRun(lFolder.Dir.Path());
        EXPECT_EQ(lCode, 1);
        EXPECT_EQ(lErr, std::string(lCase.Message) + "\n");
        EXPECT_EQ(FilesBut(lFolder.Dir.Path(), kTarget), lBefore);
        lFolder.ExpectOutsideUntouched();
        return;
    }

    TFakeWindow lWindow;
    TAnalysis lFirst(lWindow, lFolder.Dir.Path());
    lFirst.FormCreate();
    // The second instance, started while the first holds the folder,
    // changes nothing there.
    auto lTrySecond = [&] {
        const auto lBefore = ReadReportFiles(lFolder.Dir.Path());
        const auto [lCode, lErr] = SecondCliRun(lFolder.Dir.Path());
        EXPECT_EQ(lCode, 1);
        EXPECT_EQ(lErr, std::string(lCase.Message) + "\n");
        TFakeWindow lSecondWindow;
        TAnalysis lSecondInstance(lSecondWindow, lFolder.Dir.Path());
        EXPECT_EQ(ErrorOf([&] { lSecondInstance.FormCreate(); }), lCase.Message);
        EXPECT_EQ(ErrorOf([&] { lSecondInstance.btnStartClick(); }), lCase.Message);
        EXPECT_EQ(ReadReportFiles(lFolder.Dir.Path()), lBefore);
    };
    if (lMoment == TMoment::AtStart) {
        lFolder.Place(lCase.Entry, "ShortPrimes.txt");
        lTrySecond();
        lFirst.btnStartClick();
        EXPECT_EQ(ReadReportFiles(lFolder.Dir.Path()), LibraryRun(lPrimes));
        return;
    }

    // Mid-run: in the pump of the 5th step.
    std::map<std::string, std::string> lAtEntry;
    lWindow.AtPump[6] = [&] {
        if (lSecond) {
            lFolder.Place(lCase.Entry, "ShortPrimes.txt");
            lTrySecond();
        } else {
            lFolder.Place(lCase.Entry, kTarget);
            lAtEntry = FilesBut(lFolder.Dir.Path(), kTarget);
        }
    };
    const std::string lError = ErrorOf([&] { lFirst.btnStartClick(); });
    if (lSecond) {
        // The first instance goes on into the replaced file: it is the
        // folder's owner, and the copy holds its lines.
        EXPECT_EQ(lError, "(no error)");
        EXPECT_EQ(ReadReportFiles(lFolder.Dir.Path()), LibraryRun(lPrimes));
        return;
    }
    EXPECT_EQ(lError, lCase.Message);
    EXPECT_EQ(lFirst.CurrentIndex(), 6);  // the step after the entry came
    const auto lAfter = FilesBut(lFolder.Dir.Path(), kTarget);
    for (const auto& [lName, lText] : lAtEntry) {
        EXPECT_TRUE(lAfter.at(lName).starts_with(lText)) << lName << " lost lines";
    }
    lFolder.ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, HostileEntry,
                         ::testing::Combine(::testing::ValuesIn(kEntries),
                                            ::testing::Values(TMoment::AtStart, TMoment::MidRun)),
                         [](const auto& aInfo) {
                             return std::string(std::get<0>(aInfo.param).Name) +
                                    (std::get<1>(aInfo.param) == TMoment::AtStart ? "_AtStart" : "_MidRun");
                         });

// A window refused at start, Start pressed after the other instance has
// ended: the refused instance still writes nothing into the folder.
TEST(RefusedInstance, WritesNothingEvenAfterTheOwnerHasEnded) {
    TTempDir lDir;
    lDir.Write("primes.txt", PrimesText(20));
    TFakeWindow lFirstWindow, lSecondWindow;
    auto lFirst = std::make_unique<TAnalysis>(lFirstWindow, lDir.Path());
    lFirst->FormCreate();
    TAnalysis lSecond(lSecondWindow, lDir.Path());
    EXPECT_EQ(ErrorOf([&] { lSecond.FormCreate(); }), "I/O error 32.");
    lFirst->btnStartClick();
    lFirst.reset();
    const auto lFinished = ReadReportFiles(lDir.Path());
    for (int lPress = 0; lPress < 2; ++lPress) {
        EXPECT_EQ(ErrorOf([&] { lSecond.btnStartClick(); }), "I/O error 32.");
        EXPECT_EQ(ErrorOf([&] { lSecond.btnParzysteClick(); }), "I/O error 32.");
        lSecond.btnPauseClick();
    }
    EXPECT_EQ(ReadReportFiles(lDir.Path()), lFinished);
}

// A start refused by what it found in the folder leaves the folder free:
// once it is put in order, another instance starts there, and the refused
// one still writes nothing.
TEST(RefusedInstance, LeavesTheFolderToTheNextInstance) {
    THostileFolder lFolder;
    lFolder.Dir.Write("primes.txt", PrimesText(20));
    lFolder.Place(TEntry::Fifo, "Odds.txt");
    TFakeWindow lRefusedWindow, lNextWindow;
    TAnalysis lRefused(lRefusedWindow, lFolder.Dir.Path());
    EXPECT_EQ(ErrorOf([&] { lRefused.FormCreate(); }), "File access denied.");
    std::filesystem::remove(lFolder.Dir.File("Odds.txt"));
    TAnalysis lNext(lNextWindow, lFolder.Dir.Path());
    EXPECT_EQ(ErrorOf([&] { lNext.FormCreate(); }), "(no error)");
    lNext.btnStartClick();
    const auto lFinished = ReadReportFiles(lFolder.Dir.Path());
    EXPECT_EQ(ErrorOf([&] { lRefused.btnStartClick(); }), "File access denied.");
    EXPECT_EQ(ReadReportFiles(lFolder.Dir.Path()), lFinished);
}

// Files that are read: a FIFO or a socket as primes.txt or as
// FlowPurePrimes.txt is refused at once; a link to a regular primes.txt
// is read.
TEST(HostileInput, SpecialFilesAreRefusedAndALinkedListIsRead) {
    for (TEntry lEntry : {TEntry::Fifo, TEntry::Socket}) {
        SCOPED_TRACE(lEntry == TEntry::Fifo ? "FIFO" : "socket");
        THostileFolder lFolder;
        lFolder.Place(lEntry, "primes.txt");
        TFakeWindow lWindow;
        TAnalysis lAnalysis(lWindow, lFolder.Dir.Path());
        lAnalysis.FormCreate();
        EXPECT_EQ(ErrorOf([&] { lAnalysis.btnStartClick(); }), "File access denied.");
        lFolder.Place(lEntry, "FlowPurePrimes.txt");
        lWindow.Texts[TControl::edtFirst] = "3";
        lWindow.SearchDown = true;
        EXPECT_EQ(ErrorOf([&] { lAnalysis.btnSearchClick(); }), "File access denied.");
    }
    THostileFolder lFolder;
    lFolder.Outside.Write("list.txt", "2 3 5\n");
    std::filesystem::create_symlink(lFolder.Outside.File("list.txt"), lFolder.Dir.File("primes.txt"));
    TFakeWindow lWindow;
    TAnalysis lAnalysis(lWindow, lFolder.Dir.Path());
    lAnalysis.FormCreate();
    lAnalysis.btnStartClick();
    EXPECT_EQ(lWindow.Log.size(), 2u);
}

// The pid of the process that marks the folder as held (the line guard),
// 0 when none does.
pid_t FolderHolder(const std::string& aDirectory) {
    TFileHandle lFolder(::open(aDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct flock lLock {};
    lLock.l_type = F_WRLCK;
    lLock.l_whence = SEEK_SET;
    lLock.l_len = 1;
    if (::fcntl(lFolder.Get(), F_GETLK, &lLock) != 0 || lLock.l_type == F_UNLCK) return 0;
    return lLock.l_pid;
}

// The state letter of /proc/PID/stat ('T' stopped), '?' when gone.
char ProcessState(pid_t aPid) {
    const std::string lStat = ReadFile("/proc/" + std::to_string(aPid) + "/stat");
    const size_t lEnd = lStat.rfind(')');
    return lEnd != std::string::npos && lEnd + 2 < lStat.size() ? lStat[lEnd + 2] : '?';
}

// Waits for aCondition, checked every millisecond; false after 10 s.
bool Eventually(const std::function<bool()>& aCondition) {
    const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!aCondition()) {
        if (std::chrono::steady_clock::now() > lDeadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The guard of a run shows as itself, and one left stopped after its run
// was killed does not keep the folder: the next instance continues it, it
// repairs and ends, and the start goes on.
TEST(LineGuardProcess, HasItsOwnNameAndAStoppedOneDoesNotKeepTheFolder) {
    TTempDir lDir;
    lDir.Write("primes.txt", PrimesText(3000));
    // The run writes its log into a pipe nobody reads: once the pipe is
    // full it waits in the middle of the run, its guard running.
    int lPipe[2];
    ASSERT_EQ(::pipe2(lPipe, O_CLOEXEC), 0);
    TFileHandle lLogRead(lPipe[0]), lLogWrite(lPipe[1]);
    posix_spawn_file_actions_t lActions;
    posix_spawn_file_actions_init(&lActions);
    posix_spawn_file_actions_addopen(&lActions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&lActions, lLogWrite.Get(), 1);
    posix_spawn_file_actions_addopen(&lActions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&lActions, lDir.Path().c_str());
    std::string lCli = CliPath(), lRunArg = "run";
    char* lArgv[] = {lCli.data(), lRunArg.data(), nullptr};
    pid_t lRun = -1;
    ASSERT_EQ(posix_spawn(&lRun, lArgv[0], &lActions, nullptr, lArgv, environ), 0);
    posix_spawn_file_actions_destroy(&lActions);
    lLogWrite.Reset();

    pid_t lGuard = 0;
    ASSERT_TRUE(Eventually([&] { return (lGuard = FolderHolder(lDir.Path())) > 0; })) << "no guard";
    std::string lComm = ReadFile("/proc/" + std::to_string(lGuard) + "/comm");
    EXPECT_EQ(lComm, "quillomar-guard\n");
    const std::string lCommandLine = ReadFile("/proc/" + std::to_string(lGuard) + "/cmdline");
    EXPECT_TRUE(lCommandLine.starts_with(std::string("quillomar-guard\0", 16))) << lCommandLine;
    EXPECT_EQ(lCommandLine.find("quillomar-cli"), std::string::npos) << "pgrep -f would find the guard";

    ASSERT_EQ(::kill(lGuard, SIGSTOP), 0);
    ASSERT_TRUE(Eventually([&] { return ProcessState(lGuard) == 'T'; }));
    ::kill(lRun, SIGKILL);
    int lStatus = 0;
    ::waitpid(lRun, &lStatus, 0);
    {
        // The stopped guard holds the folder.
        TFileHandle lFolder(::open(lDir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_NE(::flock(lFolder.Get(), LOCK_EX | LOCK_NB), 0);
    }
    TFakeWindow lWindow;
    TAnalysis lNext(lWindow, lDir.Path());
    EXPECT_EQ(ErrorOf([&] { lNext.FormCreate(); }), "(no error)");
    EXPECT_EQ(lDir.Read("ShortPrimes.txt"), "Liczba pierwsza|Suma|R\xf3wnowag\r\n");
}

}  // namespace
}  // namespace quillomar::test
