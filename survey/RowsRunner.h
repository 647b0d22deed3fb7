// The rows of a run of chunks on worker threads, handed out in index order
// on the calling thread, with a bounded number of chunks done ahead of the
// one handed out next (with rows kept, one a worker: memory stays that of a
// few chunks).
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "Chunks.h"

namespace quillomar::survey {

struct TRowsJob {
    TRowsJob() = default;
    // The rows aFirstRow … aLastRow of the chunks that hold them.
    TRowsJob(const TValues& aValues, const TPlan& aPlan, const std::vector<TBoundary>& aBoundaries,
             const std::vector<int64_t>& aSmallest, uint64_t aFirstRow, uint64_t aLastRow, unsigned aThreads);

    const TValues* Values = nullptr;
    const TPlan* Plan = nullptr;
    const std::vector<TBoundary>* Boundaries = nullptr;
    const std::vector<int64_t>* Smallest = nullptr;
    uint64_t FirstRow = 1, LastRow = 0;
    uint64_t ChunkFirst = 0, ChunkEnd = 0;
    bool KeepRows = false;
    unsigned Threads = 1;
};

// aChunk gets each chunk's rows, in order; aTick is called between them, at
// least every 100 ms. Returns the end of the chunks handed out: ChunkEnd
// unless a stop came. Exceptions of the workers and of the callbacks pass on
// once every worker has ended.
uint64_t RunRows(const TRowsJob& aJob, const std::function<void(TChunkRows&&)>& aChunk,
                 const std::function<void()>& aTick, std::stop_token aStop);

}  // namespace quillomar::survey
