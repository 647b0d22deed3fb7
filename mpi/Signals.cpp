#include "Signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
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
    fFd = TFileHandle(OrThrow(::signalfd(-1, &lSet, SFD_CLOEXEC | SFD_NONBLOCK), "signalfd"));
}

bool TTerminateSignal::Take() {
    struct signalfd_siginfo lInfo {};
    bool lTaken = false;
    while (::read(fFd.Get(), &lInfo, sizeof lInfo) == static_cast<ssize_t>(sizeof lInfo)) lTaken = true;
    return lTaken;
}

TTerminateAsInterrupt::TTerminateAsInterrupt() {
    const sigset_t lSet = Only(SIGTERM);
    fSignals = TFileHandle(OrThrow(::signalfd(-1, &lSet, SFD_CLOEXEC | SFD_NONBLOCK), "signalfd"));
    fWake = TFileHandle(OrThrow(::eventfd(0, EFD_CLOEXEC), "eventfd"));
    fThread = std::thread([this] { Watch(); });
}

TTerminateAsInterrupt::~TTerminateAsInterrupt() {
    const uint64_t lOne = 1;
    while (::write(fWake.Get(), &lOne, sizeof lOne) < 0 && errno == EINTR) {
    }
    fThread.join();
}

void TTerminateAsInterrupt::Watch() noexcept {
    for (;;) {
        struct pollfd lFds[2] = {{fSignals.Get(), POLLIN, 0}, {fWake.Get(), POLLIN, 0}};
        if (::poll(lFds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (lFds[1].revents != 0) return;
        struct signalfd_siginfo lInfo {};
        while (::read(fSignals.Get(), &lInfo, sizeof lInfo) == static_cast<ssize_t>(sizeof lInfo)) ::kill(::getpid(), SIGINT);
    }
}

}  // namespace quillomar::mpi
