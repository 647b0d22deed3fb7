#include "FolderLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "Errors.h"

namespace quillomar {

namespace {

// How long a refused instance waits for a stopped guard it has continued.
constexpr auto kGuardGrace = std::chrono::seconds(3);

// The byte of the folder a guard marks with a read lock: a process lock
// (not an open-file-description one), so that F_GETLK names its process.
struct flock HolderMark(short aType) {
    struct flock lLock {};
    lLock.l_type = aType;
    lLock.l_whence = SEEK_SET;
    lLock.l_start = 0;
    lLock.l_len = 1;
    return lLock;
}

// True when aPid is a stopped line guard.
bool IsStoppedGuard(pid_t aPid) {
    const std::string lProc = "/proc/" + std::to_string(aPid);
    std::string lName;
    std::getline(std::ifstream(lProc + "/comm"), lName);
    if (lName != "quillomar-guard") return false;
    std::string lStat;
    std::getline(std::ifstream(lProc + "/stat"), lStat);
    const size_t lEnd = lStat.rfind(')');
    return lEnd != std::string::npos && lEnd + 2 < lStat.size() && lStat[lEnd + 2] == 'T';
}

// Continues the stopped guard that holds the folder of aFolderFd, if that
// is what keeps it; true when one was continued.
bool ContinueStoppedGuard(int aFolderFd) {
    struct flock lLock = HolderMark(F_WRLCK);
    if (::fcntl(aFolderFd, F_GETLK, &lLock) != 0 || lLock.l_type == F_UNLCK || lLock.l_pid <= 0) return false;
    if (!IsStoppedGuard(lLock.l_pid)) return false;
    return ::kill(lLock.l_pid, SIGCONT) == 0;
}

bool TryLock(int aFd) {
    for (;;) {
        if (::flock(aFd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        throw EInOutError(InOutErrorCodeFromErrno(errno));
    }
}

}  // namespace

void TFolderLock::Take(const std::string& aDirectory) {
    fFolder.Reset();
    int lFd;
    do {
        lFd = ::open(aDirectory.empty() ? "." : aDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (lFd < 0 && errno == EINTR);
    if (lFd < 0) throw EInOutError(InOutErrorCodeFromErrno(errno));
    TFileHandle lFolder(lFd);
    if (!TryLock(lFd)) {
        if (!ContinueStoppedGuard(lFd)) throw EInOutError(kFileLocked);
        // The guard repairs and exits when its program has ended; when the
        // program still runs, the folder stays refused.
        const auto lDeadline = std::chrono::steady_clock::now() + kGuardGrace;
        while (!TryLock(lFd)) {
            if (std::chrono::steady_clock::now() > lDeadline) throw EInOutError(kFileLocked);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    fFolder = std::move(lFolder);
}

void TFolderLock::MarkHolder(int aFolderFd) noexcept {
    struct flock lLock = HolderMark(F_RDLCK);
    ::fcntl(aFolderFd, F_SETLK, &lLock);
}

}  // namespace quillomar
