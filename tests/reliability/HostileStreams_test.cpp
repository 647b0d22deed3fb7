// quillomar-cli with a standard descriptor closed, and with inputs built to
// exhaust memory or to drive the terminal. A closed descriptor changes
// nothing in what the program writes; loading keeps its memory bounded
// whatever primes.txt holds, and a message quotes a bad piece whole with
// its control characters escaped.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "FileHandle.h"
#include "Process.h"
#include "RunModel.h"
#include "TempDir.h"

namespace quillomar::test {
namespace {

struct TOutcome {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
    long PeakKiB = 0;  // the peak resident memory of the program
};

// Runs quillomar-cli with aArgs in aDirectory, descriptor aClosed (-1:
// none) closed, the others on files. The program runs under a child of
// this process that reports its peak memory: getrusage(RUSAGE_CHILDREN)
// of a process with this one child.
// aFileSizeLimit, when given, is the file size limit (ulimit -f) of the
// program.
TOutcome RunCli(const std::vector<std::string>& aArgs, const std::string& aDirectory, int aClosed = -1,
                rlim_t aFileSizeLimit = RLIM_INFINITY) {
    TTempDir lLogs;
    const std::string lOut = lLogs.File("out"), lErr = lLogs.File("err");
    int lPipe[2];
    if (::pipe2(lPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    TFileHandle lRead(lPipe[0]), lWrite(lPipe[1]);
    const pid_t lMeter = ::fork();
    if (lMeter < 0) throw std::runtime_error("fork");
    if (lMeter == 0) {
        if (aFileSizeLimit != RLIM_INFINITY) {
            const struct rlimit lLimit {aFileSizeLimit, aFileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &lLimit) != 0) ::_exit(249);
        }
        posix_spawn_file_actions_t lActions;
        posix_spawn_file_actions_init(&lActions);
        const char* const lTargets[] = {"/dev/null", lOut.c_str(), lErr.c_str()};
        for (int lFd = 0; lFd <= 2; ++lFd) {
            if (lFd == aClosed) {
                posix_spawn_file_actions_addclose(&lActions, lFd);
            } else {
                posix_spawn_file_actions_addopen(&lActions, lFd, lTargets[lFd],
                                                 lFd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
            }
        }
        posix_spawn_file_actions_addchdir_np(&lActions, aDirectory.c_str());
        std::vector<std::string> lArgs = aArgs;
        lArgs.insert(lArgs.begin(), CliPath());
        std::vector<char*> lArgv;
        for (std::string& a : lArgs) lArgv.push_back(a.data());
        lArgv.push_back(nullptr);
        pid_t lPid = -1;
        if (posix_spawn(&lPid, lArgv[0], &lActions, nullptr, lArgv.data(), environ) != 0) ::_exit(250);
        int lStatus = 0;
        while (::waitpid(lPid, &lStatus, 0) < 0 && errno == EINTR) {
        }
        struct rusage lUsage {};
        ::getrusage(RUSAGE_CHILDREN, &lUsage);
        const long lPeak = lUsage.ru_maxrss;
        if (::write(lWrite.Get(), &lPeak, sizeof lPeak) != sizeof lPeak) ::_exit(251);
        ::_exit(WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : 252);
    }
    lWrite.Reset();
    TOutcome lOutcome;
    if (::read(lRead.Get(), &lOutcome.PeakKiB, sizeof lOutcome.PeakKiB) != sizeof lOutcome.PeakKiB) {
        lOutcome.PeakKiB = -1;
    }
    int lStatus = 0;
    ::waitpid(lMeter, &lStatus, 0);
    lOutcome.ExitCode = WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
    lOutcome.Out = ReadFile(lOut);
    lOutcome.Err = ReadFile(lErr);
    return lOutcome;
}

enum class TCommand { Run, Primes };

class ClosedStream : public ::testing::TestWithParam<std::tuple<int, TCommand>> {};

// A closed descriptor is opened on /dev/null before anything else: no
// report file becomes standard output, and the files (or the list) come
// out as with every descriptor open.
TEST_P(ClosedStream, OutputIsThatOfANormalRun) {
    const auto& [lClosed, lCommand] = GetParam();
    const std::string lPrimes = PrimesText(300);
    TTempDir lNormal, lDir;
    if (lCommand == TCommand::Primes) {
        const TOutcome lWanted = RunCli({"primes", "1000"}, lNormal.Path());
        ASSERT_EQ(lWanted.ExitCode, 0);
        const TOutcome lGot = RunCli({"primes", "1000"}, lDir.Path(), lClosed);
        EXPECT_EQ(lGot.ExitCode, 0);
        if (lClosed != 1) {
            EXPECT_EQ(lGot.Out, lWanted.Out);
        }
        if (lClosed != 2) {
            EXPECT_EQ(lGot.Err, "");
        }
        return;
    }
    lNormal.Write("primes.txt", lPrimes);
    lDir.Write("primes.txt", lPrimes);
    const TOutcome lWanted = RunCli({"run"}, lNormal.Path());
    ASSERT_EQ(lWanted.ExitCode, 0);
    const TOutcome lGot = RunCli({"run"}, lDir.Path(), lClosed);
    EXPECT_EQ(lGot.ExitCode, 0);
    const auto lWantedFiles = ReadReportFiles(lNormal.Path());
    for (const auto& [lName, lText] : ReadReportFiles(lDir.Path())) {
        EXPECT_EQ(FirstDifference(lText, lWantedFiles.at(lName)), "") << lName;
    }
    if (lClosed != 1) {
        EXPECT_EQ(lGot.Out, lWanted.Out);
    }
}

INSTANTIATE_TEST_SUITE_P(EachDescriptor, ClosedStream,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(TCommand::Run, TCommand::Primes)),
                         [](const auto& aInfo) {
                             return "Fd" + std::to_string(std::get<0>(aInfo.param)) +
                                    (std::get<1>(aInfo.param) == TCommand::Run ? "_run" : "_primes");
                         });

// A file size limit does not kill the run (SIGXFSZ is ignored): the write
// that would pass it fails with the code of EFBIG, and the line is taken
// back.
TEST(FileSizeLimit, EndsTheRunWithItsMessageAndWholeLines) {
    TTempDir lDir;
    lDir.Write("primes.txt", PrimesText(3000));
    const TOutcome lOutcome = RunCli({"run"}, lDir.Path(), -1, 200 * 1024);
    EXPECT_EQ(lOutcome.ExitCode, 1);
    EXPECT_EQ(lOutcome.Err, "I/O error 223.\n");
    for (const auto& [lName, lText] : ReadReportFiles(lDir.Path())) {
        EXPECT_TRUE(lText.empty() || lText.ends_with("\r\n")) << lName;
        EXPECT_LE(lText.size(), 200u * 1024) << lName;
    }
}

constexpr long kPeakLimitKiB = 64 * 1024;

struct TInputCase {
    const char* Name;
    // Puts primes.txt in place in aDirectory.
    std::function<void(const TTempDir&)> Make;
    int ExitCode;
    std::string Err;
    int Steps;  // log lines of a run that succeeds
};

void WriteRepeated(const std::string& aPath, const std::string& aHead, char aByte, size_t aCount,
                   const std::string& aTail) {
    std::ofstream lOut(aPath, std::ios::binary);
    lOut << aHead;
    const std::string lChunk(1 << 20, aByte);
    for (size_t lDone = 0; lDone < aCount; lDone += lChunk.size()) {
        lOut.write(lChunk.data(), static_cast<std::streamsize>(std::min(lChunk.size(), aCount - lDone)));
    }
    lOut << aTail;
}

const std::string kNotInteger = " is not a valid integer value for Integer type.\n";

TEST(LoaderInput, MemoryStaysBoundedAndMessagesAreExactAndEscaped) {
    const TInputCase kCases[] = {
        {"/dev/zero via a link",
         [](const TTempDir& d) { std::filesystem::create_symlink("/dev/zero", d.File("primes.txt")); }, 1,
         "File access denied.\n", 0},
        {"a FIFO", [](const TTempDir& d) { ASSERT_EQ(::mkfifo(d.File("primes.txt").c_str(), 0666), 0); }, 1,
         "File access denied.\n", 0},
        {"100 MB line without a break",
         [](const TTempDir& d) { WriteRepeated(d.File("primes.txt"), "2 3", ' ', 100 << 20, "5 7"); }, 0, "", 3},
        {"100 MB piece",
         [](const TTempDir& d) { WriteRepeated(d.File("primes.txt"), "2 ", '1', 100 << 20, "\n"); }, 1,
         "'" + std::string(64, '1') + "\u2026'" + kNotInteger, 0},
        {"a valid piece of 10^7 leading zeros",
         [](const TTempDir& d) { WriteRepeated(d.File("primes.txt"), "2 -", '0', 10'000'000, "7 11\n"); }, 0, "",
         2},
        {"a NUL", [](const TTempDir& d) { d.Write("primes.txt", std::string("2 3\0 5\n", 7)); }, 1,
         "'3\\x00'" + kNotInteger, 0},
        {"escape bytes", [](const TTempDir& d) { d.Write("primes.txt", "2 \x1b]2;PWNED\x07\x1b[2J\n"); }, 1,
         "'\\x1b]2;PWNED\\x07\\x1b[2J'" + kNotInteger, 0},
        {"an unassigned byte and a backslash",
         [](const TTempDir& d) { d.Write("primes.txt", "2 \x81\\n\n"); }, 1, "'\\u0081\\\\n'" + kNotInteger, 0},
    };
    for (const TInputCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        TTempDir lDir;
        c.Make(lDir);
        const TOutcome lOutcome = RunCli({"run"}, lDir.Path());
        EXPECT_EQ(lOutcome.ExitCode, c.ExitCode);
        EXPECT_EQ(lOutcome.Err, c.Err);
        EXPECT_EQ(std::count(lOutcome.Out.begin(), lOutcome.Out.end(), '\n'), c.Steps);
        EXPECT_GT(lOutcome.PeakKiB, 0);
        EXPECT_LT(lOutcome.PeakKiB, kPeakLimitKiB);
        std::cout << c.Name << ": peak " << lOutcome.PeakKiB << " KiB\n";
    }
}

}  // namespace
}  // namespace quillomar::test
