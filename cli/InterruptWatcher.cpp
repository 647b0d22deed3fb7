/*
 * Turns Ctrl-C into a stop request: an interrupt already pending stops at once, and each later
 * SIGINT on the thread does the same.
 */
#include "InterruptWatcher.h"

#include <csignal>

#include "ConsoleWindow.h"

namespace quillomar::cli {

TInterruptWatcher::TInterruptWatcher(std::stop_source aSource) : fSource(std::move(aSource)) {
    if (TakePendingInterrupt()) Interrupt();
    fThread.emplace(std::initializer_list<int>{SIGINT}, [this] { Interrupt(); });
}

void TInterruptWatcher::Interrupt() noexcept {
    fInterrupted.store(true);
    fSource.request_stop();
}

}  // namespace quillomar::cli
