/*
 * Fills closed standard descriptors with /dev/null and sets the file-size and pipe signals before
 * the program opens anything.
 */
#include "ProcessStart.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace quillomar {

bool PrepareProcess() noexcept {
    for (int lFd = 0; lFd <= 2; ++lFd) {
        // Only a descriptor that fcntl reports closed (EBADF) is filled; an open one, or any other
        // error, is left alone.
        if (::fcntl(lFd, F_GETFD) != -1 || errno != EBADF) continue;
        // open returns the lowest free descriptor: lFd itself.
        const int lNull = ::open("/dev/null", lFd == 0 ? O_RDONLY : O_WRONLY);
        if (lNull != lFd) return false;
    }
    struct sigaction lIgnore {};
    lIgnore.sa_handler = SIG_IGN;
    sigemptyset(&lIgnore.sa_mask);
    ::sigaction(SIGXFSZ, &lIgnore, nullptr);
    struct sigaction lDefault {};
    lDefault.sa_handler = SIG_DFL;
    sigemptyset(&lDefault.sa_mask);
    ::sigaction(SIGPIPE, &lDefault, nullptr);
    sigset_t lPipe;
    sigemptyset(&lPipe);
    sigaddset(&lPipe, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &lPipe, nullptr);
    return true;
}

}  // namespace quillomar
