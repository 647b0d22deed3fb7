/*
 * Carries out the text file variable over POSIX descriptors: a bound path is opened for input
 * through a 64 KiB buffer, or for output written with writev. Claim takes a whole-file write lock
 * on its own descriptor; Rewrite truncates through that descriptor and writes through a duplicate
 * of it. Append lets the lock's holder append and refuses a file that another open file
 * description has locked. Fill and Peek share fPos and fLen, the unread part of the buffer, and
 * failing system calls raise EInOutError from errno.
 */
#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <cerrno>

#include "Codepage.h"
#include "Errors.h"
#include "RegularFile.h"

namespace quillomar {

namespace {

constexpr size_t kReadBufferSize = 64 * 1024;

[[noreturn]] void RaiseErrno(int aErrno) { throw EInOutError(InOutErrorCodeFromErrno(aErrno)); }

// A start of 0 from SEEK_SET with a length of 0 covers the whole file, including bytes past its
// current end, so appended lines stay under the lock; OFD locks need l_pid at 0.
struct flock WholeFileLock(short aType) {
    struct flock lLock {};
    lLock.l_type = aType;
    lLock.l_whence = SEEK_SET;
    lLock.l_start = 0;
    lLock.l_len = 0;
    lLock.l_pid = 0;
    return lLock;
}

// True only when fstat succeeds and the descriptor's file has the locked file's device and inode.
bool IsFile(int aFd, dev_t aDev, ino_t aIno) {
    struct stat lStat {};
    return ::fstat(aFd, &lStat) == 0 && lStat.st_dev == aDev && lStat.st_ino == aIno;
}

// Takes back the aWritten bytes a failed write left at the end of a regular
// file, so that a line reaches the file whole or not at all.
void TakeBack(int aFd, size_t aWritten) noexcept {
    struct stat lStat {};
    // Only a regular file is cut back; the size check keeps the new length from going below zero.
    if (aWritten == 0 || ::fstat(aFd, &lStat) != 0 || !S_ISREG(lStat.st_mode)) return;
    if (lStat.st_size >= static_cast<off_t>(aWritten)) {
        // Retried only on EINTR; any other failure is left as it is, since the function raises
        // nothing.
        while (::ftruncate(aFd, lStat.st_size - static_cast<off_t>(aWritten)) != 0 && errno == EINTR) {
        }
    }
}

// Writes every byte of the vector, continuing after short writes. When the
// write fails part way (a full disk after a short write), the part written
// is taken back before the error is raised.
void WriteAll(int aFd, struct iovec* aIov, int aCount) {
    size_t lWritten = 0;
    while (aCount > 0) {
        ssize_t n = ::writev(aFd, aIov, aCount);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int lErrno = errno;
            TakeBack(aFd, lWritten);
            RaiseErrno(lErrno);
        }
        auto lDone = static_cast<size_t>(n);
        lWritten += lDone;
        // Drops the entries written whole and trims the first one written in part, e.g. lengths 5,
        // 3, 2 with 6 bytes written leave the second entry with 2 bytes from its second byte on.
        while (aCount > 0 && lDone >= aIov->iov_len) {
            lDone -= aIov->iov_len;
            ++aIov;
            --aCount;
        }
        if (aCount > 0) {
            aIov->iov_base = static_cast<char*>(aIov->iov_base) + lDone;
            aIov->iov_len -= lDone;
        }
    }
}

}  // namespace

void TTextFile::AssignFile(std::string aPath) {
    CloseIfOpen();
    fLock.Reset();
    fClaimed = false;
    fPath = std::move(aPath);
}

void TTextFile::CloseIfOpen() noexcept {
    fFd.Reset();
    fMode = TMode::Closed;
    fPos = fLen = 0;
}

void TTextFile::Claim() {
    CloseIfOpen();
    fLock.Reset();
    fClaimed = false;
    TFileHandle lFd = OpenRegular(fPath, O_WRONLY | O_CREAT, TLinks::Refuse);
    struct flock lLock = WholeFileLock(F_WRLCK);
    // F_OFD_SETLK does not wait: EAGAIN or EACCES means another description holds a conflicting
    // lock.
    if (::fcntl(lFd.Get(), F_OFD_SETLK, &lLock) != 0) {
        if (errno == EAGAIN || errno == EACCES) throw EInOutError(kFileLocked);
        RaiseErrno(errno);
    }
    struct stat lStat {};
    if (::fstat(lFd.Get(), &lStat) != 0) RaiseErrno(errno);
    // The descriptor stays open to keep the lock alive, and its device and inode let Append
    // recognise the same file.
    fLock = std::move(lFd);
    fLockDev = lStat.st_dev;
    fLockIno = lStat.st_ino;
    fClaimed = true;
}

void TTextFile::Rewrite() {
    if (!fClaimed) Claim();
    CloseIfOpen();
    fClaimed = false;
    if (::ftruncate(fLock.Get(), 0) != 0) RaiseErrno(errno);
    // The duplicate shares the open file description, and so the lock, which closing fFd does not
    // release while fLock stays open.
    int lDup = ::fcntl(fLock.Get(), F_DUPFD_CLOEXEC, 0);
    if (lDup < 0) RaiseErrno(errno);
    fFd = TFileHandle(lDup);
    fMode = TMode::Output;
}

void TTextFile::Append() {
    CloseIfOpen();
    TFileHandle lFd = OpenRegular(fPath, O_WRONLY | O_APPEND, TLinks::Refuse);
    // A failing F_OFD_GETLK does not refuse the append; only a lock found on the file does.
    if (!(fLock.Valid() && IsFile(lFd.Get(), fLockDev, fLockIno))) {
        struct flock lLock = WholeFileLock(F_WRLCK);
        if (::fcntl(lFd.Get(), F_OFD_GETLK, &lLock) == 0 && lLock.l_type != F_UNLCK) {
            throw EInOutError(kFileLocked);
        }
    }
    fFd = std::move(lFd);
    fMode = TMode::Output;
}

void TTextFile::Reset() {
    CloseIfOpen();
    fFd = OpenRegular(fPath, O_RDONLY, TLinks::Follow);
    fBuffer.resize(kReadBufferSize);
    fMode = TMode::Input;
}

void TTextFile::WriteLn(std::string_view aHead, std::string_view aTail) {
    if (fMode == TMode::Closed) throw EInOutError(kFileNotOpen);
    if (fMode != TMode::Output) throw EInOutError(kNotOpenForOutput);
    static constexpr char kCrLf[] = "\r\n";
    // ASCII text needs no conversion, so both parts and CR LF go out in one writev with no copy.
    if (IsAscii(aHead) && IsAscii(aTail)) {
        struct iovec lIov[3] = {{const_cast<char*>(aHead.data()), aHead.size()},
                                {const_cast<char*>(aTail.data()), aTail.size()},
                                {const_cast<char*>(kCrLf), 2}};
        WriteAll(fFd.Get(), lIov, 3);
        return;
    }
    std::string lLine = ToAnsi(std::string(aHead) + std::string(aTail));
    lLine += kCrLf;
    struct iovec lIov[1] = {{lLine.data(), lLine.size()}};
    WriteAll(fFd.Get(), lIov, 1);
}

bool TTextFile::Fill() {
    fPos = 0;
    fLen = 0;
    for (;;) {
        ssize_t n = ::read(fFd.Get(), fBuffer.data(), fBuffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(errno);
        }
        fLen = static_cast<size_t>(n);
        // A read of 0 bytes leaves fLen at 0, so Peek reports the end with -1.
        return n > 0;
    }
}

int TTextFile::Peek() {
    if (fPos >= fLen && !Fill()) return -1;
    return static_cast<unsigned char>(fBuffer[fPos]);
}

void TTextFile::RequireInput() {
    if (fMode == TMode::Closed) throw EInOutError(kFileNotOpen);
    if (fMode != TMode::Input) throw EInOutError(kNotOpenForInput);
}

bool TTextFile::Eof() {
    RequireInput();
    int c = Peek();
    return c < 0 || c == 0x1A;
}

std::string TTextFile::ReadLn() {
    RequireInput();
    std::string lLine;
    int c = Peek();
    // The Ctrl-Z is not consumed here, so each later ReadLn returns an empty line again.
    if (c < 0 || c == 0x1A) return lLine;
    while ((c = Peek()) >= 0) {
        // Take the run of ordinary bytes in one piece.
        const char* lStart = fBuffer.data() + fPos;
        const char* lEnd = fBuffer.data() + fLen;
        const char* p = lStart;
        while (p < lEnd && *p != '\n' && *p != '\r' && *p != 0x1A) ++p;
        lLine.append(lStart, static_cast<size_t>(p - lStart));
        fPos += static_cast<size_t>(p - lStart);
        if (p == lEnd) continue;
        ++fPos;
        // A lone CR vanishes and the line goes on: "a\rb\n" reads as "ab", and "ab\r\n" as "ab".
        if (*p == '\r') continue;  // dropped; a following LF ends the line
        break;                     // LF or Ctrl-Z ends the line
    }
    return FromAnsi(lLine);
}

void TTextFile::CloseFile() {
    if (fMode == TMode::Closed) throw EInOutError(kFileNotOpen);
    // The mode is cleared before the close, so a failing close still leaves the variable closed.
    fMode = TMode::Closed;
    fPos = fLen = 0;
    if (fFd.Reset() != 0) RaiseErrno(errno);
}

}  // namespace quillomar
