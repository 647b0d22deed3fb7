/*
 * A signalfd delivers the set's signals and an eventfd ends the watch. The constructor makes both,
 * then starts Watch, which polls them and calls the handler for each signal on the watching
 * thread. The destructor writes the eventfd and joins the thread.
 */
#include "SignalThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "Errors.h"

namespace quillomar {

namespace {

int OpenOrRaise(int aFd) {
    if (aFd < 0) throw EInOutError(InOutErrorCodeFromErrno(errno));
    return aFd;
}

}  // namespace

TSignalThread::TSignalThread(std::span<const int> aSignals, std::function<void(int aSignal)> aOnSignal)
    : fOnSignal(std::move(aOnSignal)) {
    sigset_t lSet;
    sigemptyset(&lSet);
    for (int lSignal : aSignals) sigaddset(&lSet, lSignal);
    fSignals = TFileHandle(OpenOrRaise(::signalfd(-1, &lSet, SFD_CLOEXEC | SFD_NONBLOCK)));
    fWake = TFileHandle(OpenOrRaise(::eventfd(0, EFD_CLOEXEC)));
    fThread = std::thread([this] { Watch(); });
}

TSignalThread::~TSignalThread() {
    const uint64_t lOne = 1;
    while (::write(fWake.Get(), &lOne, sizeof lOne) < 0 && errno == EINTR) {
    }
    fThread.join();
}

void TSignalThread::Watch() noexcept {
    for (;;) {
        struct pollfd lFds[2] = {{fSignals.Get(), POLLIN, 0}, {fWake.Get(), POLLIN, 0}};
        if (::poll(lFds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A wake-up ends the watch even when signals are ready too; those are left unread.
        if (lFds[1].revents != 0) return;
        struct signalfd_siginfo lInfo {};
        // The signalfd is non-blocking, so this drains every queued signal and stops when a read
        // fails with EAGAIN.
        while (::read(fSignals.Get(), &lInfo, sizeof lInfo) == static_cast<ssize_t>(sizeof lInfo)) {
            fOnSignal(static_cast<int>(lInfo.ssi_signo));
        }
    }
}

}  // namespace quillomar
