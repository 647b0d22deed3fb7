#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Errors.h"

namespace quillomar {

TFileHandle OpenRegular(const std::string& aPath, int aFlags, TLinks aLinks) {
    // O_NONBLOCK: opening a FIFO waits for its other end otherwise. O_NOCTTY:
    // a terminal device must not become the controlling terminal.
    int lFlags = aFlags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (aLinks == TLinks::Refuse) lFlags |= O_NOFOLLOW;
    int lFd;
    do {
        lFd = ::open(aPath.c_str(), lFlags, 0666);
    } while (lFd < 0 && errno == EINTR);
    if (lFd < 0) throw EInOutError(InOutErrorCodeFromErrno(errno));
    TFileHandle lFile(lFd);
    struct stat lStat {};
    if (::fstat(lFd, &lStat) != 0) throw EInOutError(InOutErrorCodeFromErrno(errno));
    if (!S_ISREG(lStat.st_mode)) throw EInOutError(kAccessDenied);
    // Regular files never block; the flag goes so that nothing else sees it.
    const int lStatus = ::fcntl(lFd, F_GETFL);
    if (lStatus < 0 || ::fcntl(lFd, F_SETFL, lStatus & ~O_NONBLOCK) != 0) {
        throw EInOutError(InOutErrorCodeFromErrno(errno));
    }
    return lFile;
}

size_t ReadSome(int aFd, char* aBuffer, size_t aSize) {
    ssize_t n;
    do {
        n = ::read(aFd, aBuffer, aSize);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw EInOutError(InOutErrorCodeFromErrno(errno));
    return static_cast<size_t>(n);
}

}  // namespace quillomar
