/*
 * Runs one piece of work on its own thread while a Python thread waits for it. The work records
 * its end and error under fMutex and notifies fChanged. Callbacks record progress in fState and
 * bump fSerial, which Call compares with fDelivered so that only new progress goes to Python. Wait
 * wakes every kSignalCheck to check signals and deliver progress. The optional ticker delivers
 * progress between Waits, and fWaiting and fTicking keep the two apart. Stop ends the ticker, then
 * the work.
 */
#include "Background.h"

#include <algorithm>
#include <utility>

namespace py = pybind11;

namespace quillomar::python {

double TProgressView::Fraction() const noexcept {
    // A reported Status comes first; otherwise the fraction is Done over Total, with 0 for a Total
    // of 0 rather than a division by zero.
    if (HasStatus) return Status.Fraction;
    return Total == 0 ? 0.0 : static_cast<double>(Done) / static_cast<double>(Total);
}

TBackground::TBackground(py::object aProgress) : fProgress(std::move(aProgress)) {}

TBackground::~TBackground() { Stop(); }

class TBackground::TWaiting {
public:
    // Holds the GIL; waits, with it released, for a call on the ticker to end.
    explicit TWaiting(TBackground& aOwner) : fOwner(aOwner) {
        // The GIL is released before waiting because the ticker needs it to finish its call;
        // fWaiting keeps the ticker from starting another call.
        py::gil_scoped_release lRelease;
        std::unique_lock lLock(fOwner.fMutex);
        fOwner.fWaiting = true;
        fOwner.fTickerChanged.wait(lLock, [this] { return !fOwner.fTicking; });
    }
    ~TWaiting() {
        std::lock_guard lLock(fOwner.fMutex);
        fOwner.fWaiting = false;
    }
    TWaiting(const TWaiting&) = delete;
    TWaiting& operator=(const TWaiting&) = delete;

private:
    TBackground& fOwner;
};

void TBackground::Start(TWork aWork) {
    fThread = std::thread([this, lWork = std::move(aWork)] {
        std::exception_ptr lError;
        try {
            lWork(fStop.get_token());
        } catch (...) {
            lError = std::current_exception();
        }
        {
            // The error and fEnded are set together under fMutex, and only then is fChanged
            // notified, so Wait sees both at once.
            std::lock_guard lLock(fMutex);
            fError = lError;
            fEnded = true;
        }
        fChanged.notify_all();
    });
}

bool TBackground::Wait(const std::function<bool()>& aReady) {
    const TWaiting lWaiting(*this);
    std::exception_ptr lTickerError;
    {
        std::lock_guard lLock(fMutex);
        // A ticker error is taken only once; a later Wait does not report it again.
        lTickerError = std::exchange(fTickerError, nullptr);
    }
    if (lTickerError) {
        Stop();
        std::rethrow_exception(lTickerError);
    }
    for (;;) {
        bool lReady, lEnded;
        {
            py::gil_scoped_release lRelease;
            std::unique_lock lLock(fMutex);
            // Each wait lasts at most kSignalCheck, so Ctrl-C is noticed within that time even
            // when nothing changes.
            fChanged.wait_for(lLock, kSignalCheck, [&] { return aReady() || fEnded; });
            lReady = aReady();
            lEnded = fEnded;
        }
        if (PyErr_CheckSignals() != 0) Abort();
        // The worker is joined before the final delivery, so no Callbacks call can change fState
        // after it.
        if (lEnded) Join();
        Deliver(lEnded);
        if (lReady) return true;
        if (lEnded) {
            std::exception_ptr lError;
            {
                std::lock_guard lLock(fMutex);
                lError = fError;
            }
            if (lError) std::rethrow_exception(lError);
            return false;
        }
    }
}

void TBackground::RequestStop() noexcept { fStop.request_stop(); }

void TBackground::StartTicker() {
    if (fProgress.is_none() || fTicker.joinable()) return;
    fTicker = std::thread([this] { Tick(); });
}

void TBackground::Tick() {
    std::unique_lock lLock(fMutex);
    for (;;) {
        fTickerChanged.wait_for(lLock, kProgressInterval, [this] { return fTickerStop; });
        if (fTickerStop) return;
        // Skips a turn while a Wait runs, after a callback error, or when fSerial shows no new
        // progress.
        if (fWaiting || fTickerError || fSerial == fDelivered) continue;
        fTicking = true;
        // The mutex is released before the GIL is taken; keeping it would deadlock against a Call
        // on the waiting thread, which holds the GIL and takes the mutex.
        lLock.unlock();
        std::exception_ptr lError;
        {
            py::gil_scoped_acquire lAcquire;
            try {
                Call(false);
            } catch (...) {
                lError = std::current_exception();
            }
        }
        lLock.lock();
        fTicking = false;
        if (lError) {
            fTickerError = lError;
            // The work checks for the stop with the mutex held before it waits.
            fStop.request_stop();
            fChanged.notify_all();
        }
        fTickerChanged.notify_all();
    }
}

void TBackground::StopTicker() noexcept {
    if (!fTicker.joinable()) return;
    {
        std::lock_guard lLock(fMutex);
        fTickerStop = true;
    }
    fTickerChanged.notify_all();
    // The ticker may be waiting for the GIL.
    if (Py_IsInitialized() && PyGILState_Check()) {
        py::gil_scoped_release lRelease;
        fTicker.join();
    } else {
        fTicker.join();
    }
}

void TBackground::Stop() noexcept {
    StopTicker();
    if (!fThread.joinable()) return;
    fStop.request_stop();
    {
        // The work checks for the stop with the mutex held before it waits.
        std::lock_guard lLock(fMutex);
    }
    fChanged.notify_all();
    Join();
}

void TBackground::Join() noexcept {
    if (!fThread.joinable()) return;
    if (Py_IsInitialized() && PyGILState_Check()) {
        py::gil_scoped_release lRelease;
        fThread.join();
    } else {
        fThread.join();
    }
}

survey::TCallbacks TBackground::Callbacks() {
    survey::TCallbacks lCallbacks;
    if (fProgress.is_none()) return lCallbacks;
    lCallbacks.Progress = [this](uint64_t aDone, uint64_t aTotal) {
        std::lock_guard lLock(fMutex);
        fState.Done = aDone;
        fState.Total = aTotal;
        ++fSerial;
    };
    lCallbacks.Status = [this](const survey::TStatus& aStatus) {
        std::lock_guard lLock(fMutex);
        fState.HasStatus = true;
        fState.Status = aStatus;
        // The units done follow the share of the whole work, so that they
        // climb through the first pass too (the rows become final only at
        // the end).
        if (fState.Total > 0 && aStatus.Phase != survey::TStatus::TPhase::Done) {
            // For example, a Total of 1000 and a Fraction of 0.37 give a Done of 370; min keeps
            // Done at or below Total.
            fState.Done = std::min(fState.Total, static_cast<uint64_t>(aStatus.Fraction * static_cast<double>(fState.Total)));
        }
        ++fSerial;
    };
    return lCallbacks;
}

void TBackground::Deliver(bool aFinal) {
    try {
        Call(aFinal);
    } catch (py::error_already_set&) {
        Stop();
        throw;
    }
}

void TBackground::Call(bool aFinal) {
    if (fProgress.is_none()) return;
    const auto lNow = TClock::now();
    // The first call, while fDelivered is still 0, is not throttled, and a final call never is.
    if (!aFinal && fDelivered != 0 && lNow - fLastCall < kProgressInterval) return;
    TProgressView lView;
    {
        std::lock_guard lLock(fMutex);
        if (fSerial == fDelivered) return;
        fDelivered = fSerial;
        lView = fState;
    }
    fLastCall = lNow;
    // The callback is called outside fMutex, so it may take its time without blocking the work's
    // updates.
    fProgress(py::cast(lView));
}

void TBackground::Abort() {
    // The pending Python error is fetched before Stop, so that this error is the one rethrown.
    py::error_already_set lError;
    Stop();
    throw lError;
}

}  // namespace quillomar::python
