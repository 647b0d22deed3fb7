// The worker threads of the survey's parallel work: as many as asked for,
// but never more than there are tasks to share (and at least one), joined
// through their futures; and the loop that shares tasks among them and
// hands their results to the calling thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace quillomar::survey {

// The threads aTasks tasks take when aThreads are allowed.
inline unsigned ThreadsFor(unsigned aThreads, uint64_t aTasks) {
    return static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(aThreads, aTasks)));
}

class TWorkers {
public:
    // Starts ThreadsFor(aThreads, aTasks) threads, each running aWork().
    template <class TWork>
    TWorkers(unsigned aThreads, uint64_t aTasks, const TWork& aWork) {
        const unsigned n = ThreadsFor(aThreads, aTasks);
        fThreads.reserve(n);
        for (unsigned t = 0; t < n; ++t) fThreads.push_back(std::async(std::launch::async, aWork));
    }
    // Waits for the threads still running; their exceptions are dropped.
    ~TWorkers() {
        for (auto& f : fThreads) {
            if (f.valid()) f.wait();
        }
    }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    unsigned Count() const noexcept { return static_cast<unsigned>(fThreads.size()); }

    // Waits for every thread; then the first exception of one passes on.
    void Join() {
        for (auto& f : fThreads) {
            if (f.valid()) f.wait();
        }
        for (auto& f : fThreads) {
            if (f.valid()) f.get();
        }
    }

private:
    std::vector<std::future<void>> fThreads;
};

// How RunTasks shares its tasks and hands out their results.
struct TTaskPlan {
    uint64_t Count = 0;  // the tasks 0 … Count - 1
    unsigned Threads = 1;
    // In the tasks' order, with at most Ahead tasks under way or done beyond
    // the next to hand out; or as they come, every task's result handed out.
    bool Ordered = false;
    uint64_t Ahead = std::numeric_limits<uint64_t>::max();
};

// Runs aTask(aState, i) for the tasks of aPlan on ThreadsFor(Threads, Count)
// workers, each with a TState of its own. A task that returns nullopt was
// stopped: its worker ends. The results come back to the calling thread,
// which gives each to aDone(i, result) and calls aTick between them, at least
// every 100 ms. A stop ends the hand-out of tasks; in order, it also ends the
// hand-out of results at the first task not done, and so does a failure;
// as they come, the results of every task done are handed out first (a
// failure of aTick, too, ends only the hand-out of tasks). Returns how many
// results were handed out. The first exception of aDone or aTick, else of a
// worker, passes on once every worker has ended.
template <class TState, class TResult>
uint64_t RunTasks(const TTaskPlan& aPlan, const std::function<std::optional<TResult>(TState&, uint64_t)>& aTask,
                  const std::function<void(uint64_t, TResult&&)>& aDone, const std::function<void()>& aTick,
                  std::stop_token aStop) {
    std::mutex lMutex;
    std::condition_variable lRoom, lChanged;
    std::map<uint64_t, TResult> lReady;
    uint64_t lNext = 0;     // the next task to hand to a worker
    uint64_t lHanded = 0;   // the results handed out; in order, the next task's
    std::exception_ptr lWorkerError, lOwnError;
    bool lQuit = false;
    const unsigned lThreads = ThreadsFor(aPlan.Threads, aPlan.Count);
    uint64_t lRunning = lThreads;
    const auto lWorker = [&] {
        TState lState;
        for (;;) {
            uint64_t i;
            {
                std::unique_lock lLock(lMutex);
                lRoom.wait(lLock, [&] {
                    return lQuit || lWorkerError || lNext >= aPlan.Count || lNext - lHanded < aPlan.Ahead;
                });
                if (lQuit || lWorkerError || lNext >= aPlan.Count || aStop.stop_requested()) break;
                i = lNext++;
            }
            try {
                std::optional<TResult> lResult = aTask(lState, i);
                if (!lResult) break;
                std::lock_guard lLock(lMutex);
                lReady.emplace(i, std::move(*lResult));
            } catch (...) {
                std::lock_guard lLock(lMutex);
                if (!lWorkerError) lWorkerError = std::current_exception();
            }
            lChanged.notify_all();
        }
        {
            std::lock_guard lLock(lMutex);
            --lRunning;
        }
        lChanged.notify_all();
    };
    TWorkers lWorkers(lThreads, lThreads, lWorker);
    {
        // The result to hand out next: in order only the next task's.
        const auto lNextReady = [&] {
            if (!aPlan.Ordered) return lReady.begin();
            return lReady.find(lHanded);
        };
        bool lDoneFailed = false;
        std::unique_lock lLock(lMutex);
        for (;;) {
            if (aPlan.Ordered ? lHanded >= aPlan.Count || lWorkerError || lOwnError : lRunning == 0 && lReady.empty()) break;
            lChanged.wait_for(lLock, std::chrono::milliseconds(100), [&] {
                return lNextReady() != lReady.end() || lRunning == 0 ||
                       (aPlan.Ordered && (lWorkerError || aStop.stop_requested()));
            });
            for (auto it = lNextReady(); it != lReady.end() && !lDoneFailed; it = lNextReady()) {
                const uint64_t i = it->first;
                TResult lResult = std::move(it->second);
                lReady.erase(it);
                ++lHanded;
                lRoom.notify_all();
                lLock.unlock();
                try {
                    aDone(i, std::move(lResult));
                } catch (...) {
                    lDoneFailed = true;
                    lOwnError = std::current_exception();
                }
                lLock.lock();
            }
            if (lDoneFailed) break;
            // In order, a stop ends the hand-out at the first task not done:
            // a worker stopped in it never delivers it, while another may
            // wait for room.
            if (aPlan.Ordered && lNextReady() == lReady.end() && (lRunning == 0 || aStop.stop_requested())) break;
            lLock.unlock();
            try {
                if (aTick) aTick();
            } catch (...) {
                if (!lOwnError) lOwnError = std::current_exception();
            }
            lLock.lock();
            if (lOwnError) {
                lQuit = true;
                lRoom.notify_all();
            }
        }
        lQuit = true;
    }
    lRoom.notify_all();
    lWorkers.Join();
    if (lOwnError) std::rethrow_exception(lOwnError);
    if (lWorkerError) std::rethrow_exception(lWorkerError);
    return lHanded;
}

}  // namespace quillomar::survey
