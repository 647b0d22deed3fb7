#include "InterruptWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "ConsoleWindow.h"
#include "Errors.h"

namespace quillomar::cli {

namespace {

int OpenOrRaise(int aFd) {
    if (aFd < 0) throw EInOutError(InOutErrorCodeFromErrno(errno));
    return aFd;
}

sigset_t InterruptSet() {
    sigset_t lSet;
    sigemptyset(&lSet);
    sigaddset(&lSet, SIGINT);
    return lSet;
}

}  // namespace

TInterruptWatcher::TInterruptWatcher(std::stop_source aSource) : fSource(std::move(aSource)) {
    const sigset_t lSet = InterruptSet();
    fSignals = TFileHandle(OpenOrRaise(::signalfd(-1, &lSet, SFD_CLOEXEC | SFD_NONBLOCK)));
    fWake = TFileHandle(OpenOrRaise(::eventfd(0, EFD_CLOEXEC)));
    if (TakePendingInterrupt()) Interrupt();
    fThread = std::thread([this] { Watch(); });
}

TInterruptWatcher::~TInterruptWatcher() {
    const uint64_t lOne = 1;
    while (::write(fWake.Get(), &lOne, sizeof lOne) < 0 && errno == EINTR) {
    }
    fThread.join();
}

void TInterruptWatcher::Interrupt() noexcept {
    fInterrupted.store(true);
    fSource.request_stop();
}

void TInterruptWatcher::Watch() noexcept {
    for (;;) {
        struct pollfd lFds[2] = {{fSignals.Get(), POLLIN, 0}, {fWake.Get(), POLLIN, 0}};
        if (::poll(lFds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (lFds[1].revents != 0) return;
        struct signalfd_siginfo lInfo {};
        while (::read(fSignals.Get(), &lInfo, sizeof lInfo) == static_cast<ssize_t>(sizeof lInfo)) Interrupt();
    }
}

}  // namespace quillomar::cli
