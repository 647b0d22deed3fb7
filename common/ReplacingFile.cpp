#include "ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileError.h"

namespace quillomar {

namespace {

// Tries to take the part file: a writer that has just renamed the part file
// away may leave a descriptor that no longer names it, so a few rounds.
constexpr int kTakeRounds = 16;

}  // namespace

std::string TReplacingFile::PartName(const std::string& aPath) { return aPath + ".part"; }

TReplacingFile::TReplacingFile(std::string aPath) : fPath(std::move(aPath)), fPart(PartName(fPath)) {
    struct stat lTarget {};
    bool lExists = true;
    if (::lstat(fPath.c_str(), &lTarget) != 0) {
        if (errno != ENOENT) throw EFileError("write", fPath, errno);
        lExists = false;
    } else if (S_ISLNK(lTarget.st_mode)) {
        throw EFileError("open", fPath, ELOOP);
    } else if (S_ISDIR(lTarget.st_mode)) {
        throw EFileError("open", fPath, EISDIR);
    } else if (!S_ISREG(lTarget.st_mode)) {
        throw EFileError("open", fPath, "not a regular file");
    }
    for (int lRound = 0; lRound < kTakeRounds && !fFd.Valid(); ++lRound) {
        int lFd;
        do {
            lFd = ::open(fPart.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        } while (lFd < 0 && errno == EINTR);
        // The file is there but no file may be made beside it (a folder
        // of /proc or /sys says ENOENT): not "No such file".
        if (lFd < 0 && errno == ENOENT && lExists) {
            throw EFileError("write", fPath, "no file can be made in its folder for the new content");
        }
        if (lFd < 0) throw EFileError(errno == ELOOP ? "open" : "write", errno == ELOOP ? fPart : fPath, errno);
        TFileHandle lFile(lFd);
        struct stat lStat {};
        if (::fstat(lFd, &lStat) != 0) throw EFileError("write", fPath, errno);
        // Another link to the part file would be truncated with it.
        if (!S_ISREG(lStat.st_mode) || lStat.st_nlink > 1) throw EFileError("open", fPart, "not a file of its own");
        if (::flock(lFd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) throw EFileError("write", fPath, "another program is writing it");
            throw EFileError("write", fPath, errno);
        }
        fDevice = lStat.st_dev;
        fInode = lStat.st_ino;
        fFd = std::move(lFile);
        if (!PartIsOurs()) fFd.Reset();  // renamed away meanwhile: take the new one
    }
    if (!fFd.Valid()) throw EFileError("write", fPath, "another program is writing it");
    if (::ftruncate(fFd.Get(), 0) != 0) throw EFileError("write", fPath, errno);
    const int lFlags = ::fcntl(fFd.Get(), F_GETFL);
    if (lFlags < 0 || ::fcntl(fFd.Get(), F_SETFL, lFlags & ~O_NONBLOCK) != 0) throw EFileError("write", fPath, errno);
    if (lExists && ::fchmod(fFd.Get(), lTarget.st_mode & 07777) != 0) throw EFileError("write", fPath, errno);
}

TReplacingFile::~TReplacingFile() {
    if (fFd.Valid() && !fCommitted && PartIsOurs()) ::unlink(fPart.c_str());
}

bool TReplacingFile::PartIsOurs() const {
    struct stat lStat {};
    return ::lstat(fPart.c_str(), &lStat) == 0 && lStat.st_dev == fDevice && lStat.st_ino == fInode;
}

void TReplacingFile::Write(std::string_view aBytes) {
    while (!aBytes.empty()) {
        const ssize_t n = ::write(fFd.Get(), aBytes.data(), aBytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError("write", fPath, errno);
        }
        aBytes.remove_prefix(static_cast<size_t>(n));
    }
}

void TReplacingFile::Commit() {
    // Renamed while the lock is held: a second writer waits for nothing and
    // finds either this part file locked or a fresh one.
    if (::rename(fPart.c_str(), fPath.c_str()) != 0) throw EFileError("write", fPath, errno);
    fCommitted = true;
    if (fFd.Reset() != 0) throw EFileError("write", fPath, errno);
}

}  // namespace quillomar
