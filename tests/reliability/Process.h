// Helpers for the tests that drive quillomar-cli as a process: a child
// process owned by the test, the reading of report files, and a wait for the
// folder's and the report files' locks to be released.
//
// A test never guesses how far a child has come. A child started with
// kLogPipe writes its log into a pipe the test reads: once the test has read
// k lines the run has done at least k steps, and since a full pipe stops the
// writer, the run cannot get more than the pipe and its output buffer ahead
// of what the test has read. Stop() then holds it still (SIGSTOP, waited for)
// while the test changes its files, and Continue() lets it go on.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileHandle.h"
#include "ReportFiles.h"

extern char** environ;

namespace quillomar::test {

// The eight report files, in their order of creation.
inline const std::vector<std::string>& ReportFileNames() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> lNames;
        for (const TReportFileInfo& lInfo : kReportFiles) lNames.emplace_back(lInfo.Name);
        return lNames;
    }();
    return kNames;
}

inline std::string ReadFile(const std::string& aPath) {
    std::ifstream lIn(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(lIn), std::istreambuf_iterator<char>());
}

// A child process running a program in a directory, its standard error sent
// to a file, its standard output to a file or, with kLogPipe, to a pipe the
// test reads. Killed and waited for on destruction if still running.
class TChild {
public:
    // In place of a file for standard output: a pipe read by ReadLines().
    struct TLogPipe {};
    static constexpr TLogPipe kLogPipe{};

    TChild(const std::vector<std::string>& aArgs, const std::string& aDirectory, const std::string& aStdout,
           const std::string& aStderr)
        : TChild(aArgs, aDirectory, &aStdout, aStderr) {}
    TChild(const std::vector<std::string>& aArgs, const std::string& aDirectory, TLogPipe, const std::string& aStderr)
        : TChild(aArgs, aDirectory, nullptr, aStderr) {}
    ~TChild() {
        fLog = TFileHandle();  // a run blocked on a full pipe sees its reader gone
        if (fPid > 0) {
            ::kill(fPid, SIGKILL);
            Wait();
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    // Signals the process if it is still running. Never with a pid of 0 or
    // less: kill(-1) would signal every process of the user.
    void Kill(int aSignal) const {
        if (fPid > 0) ::kill(fPid, aSignal);
    }

    // Reads the log pipe until aLines lines in all have come; false when the
    // output ended before (the run is over).
    bool ReadLines(int aLines) {
        while (fLines < aLines) {
            if (!ReadSome()) return false;
        }
        return true;
    }
    // Reads the log pipe to its end; returns all the log.
    const std::string& ReadToEnd() {
        while (ReadSome()) {
        }
        return fOutput;
    }
    // The log read so far.
    const std::string& Output() const { return fOutput; }

    // Stops the process and returns once it is stopped; false when it ended
    // instead.
    bool Stop() {
        if (fPid <= 0) return false;
        ::kill(fPid, SIGSTOP);
        for (;;) {
            int lStatus = 0;
            const pid_t r = ::waitpid(fPid, &lStatus, WUNTRACED);
            if (r < 0 && errno == EINTR) continue;
            if (r == fPid && WIFSTOPPED(lStatus)) return true;
            fStatus = lStatus;
            fPid = -1;
            return false;
        }
    }
    // Lets a stopped process go on.
    void Continue() const { Kill(SIGCONT); }

    // Waits for the end; returns the wait status.
    int Wait() {
        if (fPid > 0) {
            for (;;) {
                const pid_t r = ::waitpid(fPid, &fStatus, 0);
                if (r == fPid || (r < 0 && errno != EINTR)) break;
            }
            fPid = -1;
        }
        return fStatus;
    }
    // True once the process has ended (and was waited for).
    bool Ended() {
        if (fPid > 0 && ::waitpid(fPid, &fStatus, WNOHANG) == fPid) fPid = -1;
        return fPid <= 0;
    }
    // The exit status, or -signal when killed.
    int ExitCode() {
        int s = Wait();
        return WIFEXITED(s) ? WEXITSTATUS(s) : WIFSIGNALED(s) ? -WTERMSIG(s) : -1000;
    }

private:
    // aStdout: the file for standard output, nullptr for the log pipe.
    TChild(const std::vector<std::string>& aArgs, const std::string& aDirectory, const std::string* aStdout,
           const std::string& aStderr) {
        posix_spawn_file_actions_t lActions;
        posix_spawn_file_actions_init(&lActions);
        posix_spawn_file_actions_addopen(&lActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        int lPipe[2] = {-1, -1};
        if (!aStdout) {
            if (::pipe2(lPipe, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
            // The smallest pipe keeps the run close behind the reader.
            ::fcntl(lPipe[1], F_SETPIPE_SZ, 4096);
            fLog = TFileHandle(lPipe[0]);
            posix_spawn_file_actions_adddup2(&lActions, lPipe[1], STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&lActions, STDOUT_FILENO, aStdout->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        }
        posix_spawn_file_actions_addopen(&lActions, STDERR_FILENO, aStderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&lActions, aDirectory.c_str());
        std::vector<char*> lArgv;
        for (const std::string& a : aArgs) lArgv.push_back(const_cast<char*>(a.c_str()));
        lArgv.push_back(nullptr);
        int r = posix_spawn(&fPid, lArgv[0], &lActions, nullptr, lArgv.data(), environ);
        posix_spawn_file_actions_destroy(&lActions);
        if (lPipe[1] >= 0) ::close(lPipe[1]);
        if (r != 0) {
            fPid = -1;
            throw std::runtime_error("cannot start " + aArgs[0] + ": " + std::strerror(r) + " (uid " +
                                     std::to_string(::geteuid()) + ")");
        }
    }

    // One read from the log pipe; false at its end.
    bool ReadSome() {
        if (!fLog.Valid()) return false;
        char lBuffer[4096];
        ssize_t n;
        do {
            n = ::read(fLog.Get(), lBuffer, sizeof lBuffer);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            fLog = TFileHandle();
            return false;
        }
        fOutput.append(lBuffer, static_cast<size_t>(n));
        for (ssize_t i = 0; i < n; ++i) fLines += lBuffer[i] == '\n' ? 1 : 0;
        return true;
    }

    pid_t fPid = -1;
    int fStatus = 0;
    TFileHandle fLog;  // read end of the log pipe
    std::string fOutput;
    int fLines = 0;
};

// True while some process holds a write lock on the file (no file: false).
inline bool LockHeld(const std::string& aPath) {
    TFileHandle lFd(::open(aPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!lFd.Valid()) return false;
    struct flock lLock {};
    lLock.l_type = F_WRLCK;
    lLock.l_whence = SEEK_SET;
    return ::fcntl(lFd.Get(), F_OFD_GETLK, &lLock) == 0 && lLock.l_type != F_UNLCK;
}

// Waits until no process holds the folder or a report file of aDirectory:
// takes and drops a shared lock on the folder, then a read lock on each
// file, each of which waits for a holder (a guard releases the folder and
// its locks only once it has repaired the files). False when the folder or
// a file cannot be locked at all.
inline bool WaitForRelease(const std::string& aDirectory) {
    {
        TFileHandle lFolder(::open(aDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!lFolder.Valid()) return false;
        int r;
        do {
            r = ::flock(lFolder.Get(), LOCK_SH);
        } while (r != 0 && errno == EINTR);
        if (r != 0) return false;
    }
    for (const std::string& lName : ReportFileNames()) {
        TFileHandle lFd(::open((aDirectory + "/" + lName).c_str(), O_RDONLY | O_CLOEXEC));
        if (!lFd.Valid()) continue;  // no file, no lock
        struct flock lLock {};
        lLock.l_type = F_RDLCK;
        lLock.l_whence = SEEK_SET;
        int r;
        do {
            r = ::fcntl(lFd.Get(), F_OFD_SETLKW, &lLock);
        } while (r != 0 && errno == EINTR);
        if (r != 0) return false;
    }
    return true;
}

// The path of quillomar-cli: $QUILLOMAR_CLI when set, else the build tree's.
inline std::string CliPath() {
    const char* lOverride = std::getenv("QUILLOMAR_CLI");
    return lOverride && *lOverride ? lOverride : QUILLOMAR_CLI_PATH;
}

// The first aCount primes, ten to a line, as quillomar-cli primes writes them.
inline std::string PrimesText(int aCount) {
    std::string lText;
    int lFound = 0;
    for (int n = 2; lFound < aCount; ++n) {
        bool lPrime = true;
        for (int d = 2; d * d <= n; ++d) {
            if (n % d == 0) {
                lPrime = false;
                break;
            }
        }
        if (!lPrime) continue;
        lText += (lFound % 10 == 0 ? "" : " ") + std::to_string(n);
        if (++lFound % 10 == 0 || lFound == aCount) lText += '\n';
    }
    return lText;
}

}  // namespace quillomar::test
