// Ctrl-C as a stop request for work that does not pump events: while a
// TInterruptWatcher lives, a thread waits for SIGINT and requests a stop on
// the given source. SIGINT must be blocked (a TInterruptGuard) before the
// watcher and any other thread start, so that it stays pending for the
// watcher alone.
#pragma once

#include <atomic>
#include <optional>
#include <stop_token>

#include "SignalThread.h"

namespace quillomar::cli {

class TInterruptWatcher {
public:
    // A Ctrl-C already pending requests the stop at once.
    explicit TInterruptWatcher(std::stop_source aSource);
    TInterruptWatcher(const TInterruptWatcher&) = delete;
    TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

    bool Interrupted() const noexcept { return fInterrupted.load(); }

private:
    void Interrupt() noexcept;

    std::stop_source fSource;
    std::atomic<bool> fInterrupted{false};
    std::optional<TSignalThread> fThread;  // last: it calls Interrupt
};

}  // namespace quillomar::cli
