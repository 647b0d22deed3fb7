// A thread that waits for the signals of a set and calls a function with
// each one that comes, until the object goes. The signals must be blocked in
// every thread (before any thread starts) so that they stay pending for
// this one.
#pragma once

#include <functional>
#include <span>
#include <thread>

#include "FileHandle.h"

namespace quillomar {

class TSignalThread {
public:
    // EInOutError when the descriptors cannot be made.
    TSignalThread(std::span<const int> aSignals, std::function<void(int aSignal)> aOnSignal);
    ~TSignalThread();
    TSignalThread(const TSignalThread&) = delete;
    TSignalThread& operator=(const TSignalThread&) = delete;

private:
    void Watch() noexcept;

    std::function<void(int)> fOnSignal;
    TFileHandle fSignals;  // signalfd for the set
    TFileHandle fWake;     // eventfd that ends the watch
    std::thread fThread;
};

}  // namespace quillomar
