// The signals that stop a program's work, owned in one place for every
// program: SIGINT (Ctrl-C), SIGTERM (what a batch scheduler, mpirun or a
// desktop session sends) and SIGHUP (the terminal went away). Each stops
// the work at a consistent point, and the program then ends with the
// status a shell gives a program killed by the signal: 128 + the signal
// (130, 143, 129).
//
// The signals are blocked in every thread, so that they stay pending until
// the program takes them up: either a TStopSignals thread requests a stop
// on a std::stop_source, or an event pump takes them with
// TakePendingStopSignal.
#pragma once

#include <signal.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>

#include "SignalThread.h"

namespace quillomar {

inline constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};

// The exit status of a program stopped by aSignal.
constexpr int StopStatus(int aSignal) noexcept { return 128 + aSignal; }

// Blocks the stop signals in the calling thread, and so in every thread it
// starts afterwards: create it before any thread starts. An inherited
// "ignore" of SIGINT (a background job of a script) is reset, or the
// signal would be discarded instead of left pending; an ignored SIGTERM or
// SIGHUP (nohup) stays ignored. The destructor drops a signal still
// pending and restores the mask and SIGINT's action.
class TStopSignalBlock {
public:
    TStopSignalBlock();
    ~TStopSignalBlock();
    TStopSignalBlock(const TStopSignalBlock&) = delete;
    TStopSignalBlock& operator=(const TStopSignalBlock&) = delete;

private:
    sigset_t fOld;
    struct sigaction fOldInterrupt {};
};

// The stop signal pending, taken; 0 when none is.
int TakePendingStopSignal() noexcept;

// While it lives, a thread takes the stop signals (blocked by a
// TStopSignalBlock) and requests a stop on aSource, and calls aOnSignal
// with each signal when one is given. A signal already pending stops at
// once.
class TStopSignals {
public:
    explicit TStopSignals(std::stop_source aSource, std::function<void(int aSignal)> aOnSignal = {});
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The first signal that came; 0 when none did.
    int Signal() const noexcept { return fSignal.load(); }
    bool Stopped() const noexcept { return Signal() != 0; }
    // Stops as a signal would (a signal another process reports).
    void Take(int aSignal) noexcept;

private:
    std::stop_source fSource;
    std::function<void(int)> fOnSignal;
    std::atomic<int> fSignal{0};
    std::optional<TSignalThread> fThread;  // last: it calls Take
};

}  // namespace quillomar
