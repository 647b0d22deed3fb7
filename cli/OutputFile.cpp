#include "OutputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Commands.h"
#include "Errors.h"

namespace quillomar::cli {

namespace {

constexpr size_t kBufferSize = 1 << 20;

}  // namespace

TOutputFile::TOutputFile(const std::string& aName)
    : fName(aName == "-" ? "standard output" : aName), fStandardOutput(aName == "-"), fBuffer(kBufferSize) {
    if (fStandardOutput) return;
    // No O_TRUNC: only a regular file is truncated, once it is known to be one.
    int lFd;
    do {
        lFd = ::open(aName.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (lFd < 0 && errno == EINTR);
    if (lFd < 0) {
        // The two refusals that are ours, said plainly.
        if (errno == ELOOP) throw Exception("Cannot open " + fName + ": it is a symbolic link");
        if (errno == ENXIO) throw Exception("Cannot open " + fName + ": a FIFO with no reader");
        RaiseFileError("open", fName, errno);
    }
    fFd = TFileHandle(lFd);
    struct stat lStat {};
    if (::fstat(lFd, &lStat) != 0) RaiseFileError("open", fName, errno);
    if (S_ISREG(lStat.st_mode) && ::ftruncate(lFd, 0) != 0) RaiseFileError("truncate", fName, errno);
    // A FIFO with a reader, a terminal or a device: from here on, writes wait.
    const int lFlags = ::fcntl(lFd, F_GETFL);
    if (lFlags < 0 || ::fcntl(lFd, F_SETFL, lFlags & ~O_NONBLOCK) != 0) RaiseFileError("open", fName, errno);
}

void TOutputFile::Flush() {
    const size_t lUsed = fUsed;
    fUsed = 0;
    WriteAll(fBuffer.data(), lUsed);
}

void TOutputFile::Close() {
    Flush();
    if (!fStandardOutput && fFd.Reset() != 0) RaiseFileError("write", fName, errno);
}

void TOutputFile::WriteAll(const char* aData, size_t aSize) {
    const int lFd = fStandardOutput ? STDOUT_FILENO : fFd.Get();
    while (aSize > 0) {
        const ssize_t n = ::write(lFd, aData, aSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // Standard output may come non-blocking from the caller.
                struct pollfd lPoll = {lFd, POLLOUT, 0};
                ::poll(&lPoll, 1, -1);
                continue;
            }
            RaiseFileError("write", fName, errno);
        }
        aData += n;
        aSize -= static_cast<size_t>(n);
    }
}

}  // namespace quillomar::cli
