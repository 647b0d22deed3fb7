// Work for Python on a thread of its own. The calling thread waits with the
// GIL released; every 50 ms it takes the GIL back to let Python handle its
// signals (Ctrl-C raises KeyboardInterrupt) and, at most four times a
// second, to hand the latest progress to a Python callback. The callback
// runs on the calling thread, never on the worker; with StartTicker, it also
// runs between waits on a ticker thread of its own, so that progress keeps
// coming while the caller works between waits. The two never overlap.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Survey.h"

namespace quillomar::python {

// What a progress callback receives.
struct TProgressView {
    uint64_t Done = 0;       // units of work done, as the survey counts them
    uint64_t Total = 0;      // units of work of the whole survey
    bool HasStatus = false;  // the survey reported its phase: Status holds it
    survey::TStatus Status;

    double Fraction() const noexcept;
};

class TBackground {
public:
    using TWork = std::function<void(std::stop_token)>;
    using TClock = std::chrono::steady_clock;

    static constexpr TClock::duration kSignalCheck = std::chrono::milliseconds(50);
    static constexpr TClock::duration kProgressInterval = std::chrono::milliseconds(250);

    // aProgress: None, or a callable taking a Progress.
    explicit TBackground(pybind11::object aProgress);
    // Stops the work and waits for its end.
    ~TBackground();
    TBackground(const TBackground&) = delete;
    TBackground& operator=(const TBackground&) = delete;

    // Starts aWork on the worker thread; once.
    void Start(TWork aWork);

    // Waits, with the GIL released, until aReady() holds or the work has
    // ended; aReady is called with Mutex() held. Returns whether aReady()
    // held. Once the work has ended the last progress is handed over, and
    // when it ended with an error and aReady() does not hold, the error is
    // thrown. Ctrl-C, or an exception of the progress callback, stops the
    // work, waits for its end and throws that Python error. The caller holds
    // the GIL.
    bool Wait(const std::function<bool()>& aReady);

    // Stops the work and waits for its end; the GIL, when held, is released
    // meanwhile.
    void Stop() noexcept;

    // Asks the work to stop, from any thread; it may still run.
    void RequestStop() noexcept;

    // Starts the ticker: while no Wait is under way, the progress callback
    // is called from a thread of its own, with the GIL, at most every
    // kProgressInterval. An exception the callback raises there stops the
    // work and is raised by the next Wait. Once, after Start; nothing
    // without a progress callback. The caller holds the GIL.
    void StartTicker();

    // For hand-offs between the work and the waiting thread: notify
    // Changed() after a change a waiter's aReady looks at.
    std::mutex& Mutex() noexcept { return fMutex; }
    std::condition_variable& Changed() noexcept { return fChanged; }

    // Progress and Status callbacks for a survey the work runs; empty when
    // there is no progress callback.
    survey::TCallbacks Callbacks();

private:
    void Join() noexcept;
    void StopTicker() noexcept;
    void Tick();
    // Marks a Wait under way: the ticker is idle until it ends.
    class TWaiting;
    // Calls the progress callback with the latest progress when it changed
    // and, unless aFinal, the last call was kProgressInterval ago. Holds
    // the GIL. Deliver stops the work when the callback raises; Call leaves
    // that to its caller.
    void Deliver(bool aFinal);
    void Call(bool aFinal);
    // Stops the work and throws the Python error that is set.
    [[noreturn]] void Abort();

    pybind11::object fProgress;
    std::mutex fMutex;
    std::condition_variable fChanged;
    // Guarded by fMutex:
    bool fEnded = false;
    std::exception_ptr fError;
    TProgressView fState;
    uint64_t fSerial = 0;  // changes of fState
    bool fWaiting = false;       // a Wait is under way
    bool fTicking = false;       // the ticker is calling the callback
    bool fTickerStop = false;
    std::exception_ptr fTickerError;  // what the callback raised on the ticker
    std::condition_variable fTickerChanged;
    // The waiting thread's own, or the ticker's while it calls:
    uint64_t fDelivered = 0;  // fSerial at the last call
    TClock::time_point fLastCall{};
    std::thread fTicker;
    std::stop_source fStop;
    std::thread fThread;
};

}  // namespace quillomar::python
