/*
 * Runs a survey's chunk tasks on a fixed set of threads. Push queues a task under the mutex and
 * wakes one worker, and each worker pops tasks in queue order. The worker runs a first pass or a
 * rows pass outside the lock, then appends the result, or its exception, to a shared list that
 * Take swaps out whole. Outstanding falls only in Take, so it counts tasks pushed and not yet
 * taken, whether they are queued, running or finished. The destructor requests a stop and joins,
 * and a result finished after the stop is discarded.
 */
#include "ChunkPool.h"

#include <algorithm>

#include "Workers.h"

namespace quillomar::mpi {

TChunkPool::TChunkPool(const survey::TValues& aValues, const survey::TPlan& aPlan, bool aKeepRows, unsigned aThreads)
    : fValues(aValues), fPlan(aPlan), fKeepRows(aKeepRows) {
    const uint64_t n = aValues.Size();
    // Copies the first values, up to OptimumBound() + 1 of them, which every rows task reads; with
    // no values fSmallest stays empty.
    if (n >= 1) aValues.Fetch(0, std::min<uint64_t>(n, survey::OptimumBound() + 1), fSmallest);
    // No more threads than chunks: a small survey does not start thousands.
    const unsigned lThreads = survey::ThreadsFor(aThreads, aPlan.Chunks());
    for (unsigned t = 0; t < lThreads; ++t) fThreads.emplace_back([this] { Work(); });
}

TChunkPool::~TChunkPool() {
    {
        std::lock_guard lLock(fMutex);
        // The stop is requested while the lock is held, so a worker cannot test its wait
        // predicate, miss the stop and then sleep through notify_all.
        fStop.request_stop();
    }
    fWork.notify_all();
    for (auto& t : fThreads) t.join();
}

void TChunkPool::Push(TTask aTask) {
    {
        std::lock_guard lLock(fMutex);
        fTodo.push_back(aTask);
        ++fOutstanding;
    }
    fWork.notify_one();
}

uint64_t TChunkPool::Outstanding() const {
    std::lock_guard lLock(fMutex);
    return fOutstanding;
}

std::vector<TChunkPool::TDone> TChunkPool::Take(std::chrono::milliseconds aWait) {
    std::unique_lock lLock(fMutex);
    fDone.wait_for(lLock, aWait, [this] { return !fResults.empty(); });
    std::vector<TDone> lOut;
    lOut.swap(fResults);
    // Taking the results is what retires their tasks: if three results are swapped out,
    // Outstanding falls by three.
    fOutstanding -= lOut.size();
    return lOut;
}

void TChunkPool::Work() {
    const std::stop_token lStop = fStop.get_token();
    survey::TRowsWorker lRows;
    for (;;) {
        TTask lTask;
        {
            std::unique_lock lLock(fMutex);
            fWork.wait(lLock, [&] { return lStop.stop_requested() || !fTodo.empty(); });
            if (lStop.stop_requested()) return;
            lTask = fTodo.front();
            fTodo.pop_front();
        }
        TDone lDone = Do(lTask, lRows);
        if (lStop.stop_requested()) return;
        {
            std::lock_guard lLock(fMutex);
            fResults.push_back(std::move(lDone));
        }
        fDone.notify_all();
    }
}

TChunkPool::TDone TChunkPool::Do(const TTask& aTask, survey::TRowsWorker& aRows) {
    TDone d;
    d.Task = aTask;
    const std::stop_token lStop = fStop.get_token();
    try {
        if (aTask.Phase == TPhase::Steps) {
            d.Record = survey::StepChunk(fValues, fPlan, aTask.Chunk, lStop);
        } else {
            // A missing boundaries pointer is thrown inside the try, so it reaches Take as this
            // task's Error rather than ending the thread.
            if (!fBoundaries) throw std::logic_error("survey: rows asked for before the boundaries are known");
            d.Rows = aRows.Rows(fValues, fPlan, aTask.Chunk, *fBoundaries, fSmallest, aTask.First, aTask.Last, fKeepRows,
                                lStop);
        }
    } catch (...) {
        d.Error = std::current_exception();
    }
    return d;
}

}  // namespace quillomar::mpi
