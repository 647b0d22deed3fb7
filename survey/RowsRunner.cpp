#include "RowsRunner.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <map>
#include <mutex>

#include "Workers.h"

namespace quillomar::survey {

uint64_t RunRows(const TRowsJob& aJob, const std::function<void(TChunkRows&&)>& aChunk,
                 const std::function<void()>& aTick, std::stop_token aStop) {
    std::mutex lMutex;
    std::condition_variable lRoom, lChanged;
    std::map<uint64_t, TChunkRows> lReady;
    uint64_t lNext = aJob.ChunkFirst;      // the next chunk to hand to a worker
    uint64_t lConsumed = aJob.ChunkFirst;  // the next chunk to hand out
    std::exception_ptr lError;
    const unsigned lThreads = ThreadsFor(aJob.Threads, aJob.ChunkEnd > aJob.ChunkFirst ? aJob.ChunkEnd - aJob.ChunkFirst : 0);
    uint64_t lRunning = lThreads;
    bool lQuit = false;
    // Chunks under way or done beyond the next to hand out: one more than the
    // workers keeps them busy; with rows kept, no more than the workers.
    const uint64_t lAhead = aJob.KeepRows ? lThreads : lThreads + 1;
    const auto lWorker = [&] {
        TRowsWorker lRowsWorker;
        for (;;) {
            uint64_t k;
            {
                std::unique_lock lLock(lMutex);
                lRoom.wait(lLock, [&] { return lQuit || lError || lNext >= aJob.ChunkEnd || lNext < lConsumed + lAhead; });
                if (lQuit || lError || lNext >= aJob.ChunkEnd || aStop.stop_requested()) break;
                k = lNext++;
            }
            try {
                auto lRows = lRowsWorker.Rows(*aJob.Values, *aJob.Plan, k, *aJob.Boundaries, *aJob.Smallest,
                                              aJob.FirstRow, aJob.LastRow, aJob.KeepRows, aStop);
                if (!lRows) break;
                std::lock_guard lLock(lMutex);
                lReady.emplace(k, std::move(*lRows));
            } catch (...) {
                std::lock_guard lLock(lMutex);
                if (!lError) lError = std::current_exception();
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
    std::exception_ptr lOwnError;
    {
        std::unique_lock lLock(lMutex);
        while (lConsumed < aJob.ChunkEnd && !lError && !lOwnError) {
            lChanged.wait_for(lLock, std::chrono::milliseconds(100),
                              [&] { return lReady.count(lConsumed) != 0 || lRunning == 0 || lError || aStop.stop_requested(); });
            while (lReady.count(lConsumed) != 0 && !lOwnError) {
                TChunkRows lRows = std::move(lReady[lConsumed]);
                lReady.erase(lConsumed);
                ++lConsumed;
                lRoom.notify_all();
                lLock.unlock();
                try {
                    aChunk(std::move(lRows));
                } catch (...) {
                    lOwnError = std::current_exception();
                }
                lLock.lock();
            }
            // A stop ends the hand-out at the first chunk not done: a worker
            // stopped in it never delivers it, while another may wait for room.
            if (lOwnError || (lReady.count(lConsumed) == 0 && (lRunning == 0 || aStop.stop_requested()))) break;
            lLock.unlock();
            try {
                if (aTick) aTick();
            } catch (...) {
                lOwnError = std::current_exception();
            }
            lLock.lock();
        }
        lQuit = true;
    }
    lRoom.notify_all();
    lWorkers.Join();
    if (lOwnError) std::rethrow_exception(lOwnError);
    if (lError) std::rethrow_exception(lError);
    return lConsumed;
}

}  // namespace quillomar::survey
