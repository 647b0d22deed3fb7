/*
 * Blocks SIGINT and SIGTERM so they stay pending, reads a pending SIGTERM from a signalfd, and can
 * turn a SIGTERM into a SIGINT of the process.
 */
#include "Signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace quillomar::mpi {
namespace {

sigset_t Only(int aSignal) {
    sigset_t lSet;
    sigemptyset(&lSet);
    sigaddset(&lSet, aSignal);
    return lSet;
}

int OrThrow(int aFd, const char* aWhat) {
    if (aFd < 0) throw std::system_error(errno, std::generic_category(), aWhat);
    return aFd;
}

}  // namespace

void BlockStopSignals() {
    sigset_t lSet = Only(SIGINT);
    sigaddset(&lSet, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &lSet, nullptr);
}

TTerminateSignal::TTerminateSignal() {
    const sigset_t lSet = Only(SIGTERM);
    // SFD_NONBLOCK makes the read in Take fail at once when no SIGTERM is pending, instead of
    // waiting for one.
    fFd = TFileHandle(OrThrow(::signalfd(-1, &lSet, SFD_CLOEXEC | SFD_NONBLOCK), "signalfd"));
}

bool TTerminateSignal::Take() {
    struct signalfd_siginfo lInfo {};
    bool lTaken = false;
    while (::read(fFd.Get(), &lInfo, sizeof lInfo) == static_cast<ssize_t>(sizeof lInfo)) lTaken = true;
    return lTaken;
}

TTerminateAsInterrupt::TTerminateAsInterrupt() : fThread({SIGTERM}, [] { ::kill(::getpid(), SIGINT); }) {}

}  // namespace quillomar::mpi
