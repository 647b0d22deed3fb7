/*
 * TStopSignalBlock blocks the stop signals and gives SIGINT its default action so they stay
 * pending. TakePendingStopSignal takes one without waiting. TStopSignals takes one already
 * pending, then hands later ones to a TSignalThread; each goes to Take, which keeps the first and
 * requests the stop.
 */
#include "StopSignals.h"

#include <ctime>

namespace quillomar {

namespace {

sigset_t StopSet() {
    sigset_t lSet;
    sigemptyset(&lSet);
    for (int lSignal : kStopSignals) sigaddset(&lSet, lSignal);
    return lSet;
}

}  // namespace

TStopSignalBlock::TStopSignalBlock() {
    const sigset_t lSet = StopSet();
    pthread_sigmask(SIG_BLOCK, &lSet, &fOld);
    struct sigaction lDefault {};
    lDefault.sa_handler = SIG_DFL;
    sigemptyset(&lDefault.sa_mask);
    // Default rather than ignore, so a blocked SIGINT is kept pending instead of discarded.
    sigaction(SIGINT, &lDefault, &fOldInterrupt);
}

TStopSignalBlock::~TStopSignalBlock() {
    // A signal after the work's last look: the work is done anyway.
    while (TakePendingStopSignal() != 0) {
    }
    sigaction(SIGINT, &fOldInterrupt, nullptr);
    pthread_sigmask(SIG_SETMASK, &fOld, nullptr);
}

int TakePendingStopSignal() noexcept {
    sigset_t lPending;
    sigemptyset(&lPending);
    if (sigpending(&lPending) != 0) return 0;
    sigset_t lSet;
    sigemptyset(&lSet);
    bool lAny = false;
    for (int lSignal : kStopSignals) {
        if (sigismember(&lPending, lSignal) == 1) {
            sigaddset(&lSet, lSignal);
            lAny = true;
        }
    }
    if (!lAny) return 0;
    const struct timespec lNoWait {0, 0};
    // The zero timeout makes this take one pending signal without waiting; a failure yields 0.
    const int lSignal = sigtimedwait(&lSet, nullptr, &lNoWait);
    return lSignal > 0 ? lSignal : 0;
}

TStopSignals::TStopSignals(std::stop_source aSource, std::function<void(int)> aOnSignal)
    : fSource(std::move(aSource)), fOnSignal(std::move(aOnSignal)) {
    if (const int lSignal = TakePendingStopSignal(); lSignal != 0) Take(lSignal);
    fThread.emplace(kStopSignals, [this](int aSignal) { Take(aSignal); });
}

void TStopSignals::Take(int aSignal) noexcept {
    int lNone = 0;
    // Only the first signal is kept: the exchange succeeds only while fSignal is still 0.
    fSignal.compare_exchange_strong(lNone, aSignal);
    fSource.request_stop();
    if (fOnSignal) fOnSignal(aSignal);
}

}  // namespace quillomar
