// Threads that do a survey's chunk tasks, a chunk's first pass or its rows,
// in the order given, and keep the results until they are taken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "Chunks.h"
#include "Protocol.h"
#include "Values.h"

namespace quillomar::mpi {

class TChunkPool {
public:
    struct TTask {
        TPhase Phase = TPhase::Steps;
        uint64_t Chunk = 0;
        // Rows: those with index First … Last are tallied (and kept).
        uint64_t First = 1, Last = 0;
    };
    struct TDone {
        TTask Task;
        std::optional<survey::TChunkRecord> Record;  // a first pass
        std::optional<survey::TChunkRows> Rows;      // rows
        std::exception_ptr Error;                    // or what went wrong
    };
    // aKeepRows: the rows are kept, not only tallied.
    TChunkPool(const survey::TValues& aValues, const survey::TPlan& aPlan, bool aKeepRows, unsigned aThreads);
    // Tasks under way end early; their results are dropped.
    ~TChunkPool();
    TChunkPool(const TChunkPool&) = delete;
    TChunkPool& operator=(const TChunkPool&) = delete;

    unsigned Threads() const noexcept { return static_cast<unsigned>(fThreads.size()); }

    // The boundaries the rows of chunk k start from: entries k - 1 and k.
    // The vector must outlive the pool; an entry may change only while no
    // task of the chunks next to it is pushed and not yet taken.
    void SetBoundaries(const std::vector<survey::TBoundary>* aBoundaries) noexcept { fBoundaries = aBoundaries; }

    void Push(TTask aTask);
    // Tasks pushed whose results are not yet taken.
    uint64_t Outstanding() const;
    // The results there are, waiting up to aWait for the first one.
    std::vector<TDone> Take(std::chrono::milliseconds aWait);

private:
    void Work();
    TDone Do(const TTask& aTask, survey::TRowsWorker& aRows);

    const survey::TValues& fValues;
    const survey::TPlan fPlan;
    const bool fKeepRows;
    std::vector<int64_t> fSmallest;
    const std::vector<survey::TBoundary>* fBoundaries = nullptr;

    mutable std::mutex fMutex;
    std::condition_variable fWork, fDone;
    std::deque<TTask> fTodo;
    std::vector<TDone> fResults;
    uint64_t fOutstanding = 0;
    std::stop_source fStop;
    std::vector<std::thread> fThreads;
};

}  // namespace quillomar::mpi
