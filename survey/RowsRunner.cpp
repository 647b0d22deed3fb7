#include "RowsRunner.h"

#include "Workers.h"

namespace quillomar::survey {

TRowsJob::TRowsJob(const TValues& aValues, const TPlan& aPlan, const std::vector<TBoundary>& aBoundaries,
                   const std::vector<int64_t>& aSmallest, uint64_t aFirstRow, uint64_t aLastRow, unsigned aThreads)
    : Values(&aValues), Plan(&aPlan), Boundaries(&aBoundaries), Smallest(&aSmallest), FirstRow(aFirstRow),
      LastRow(aLastRow), ChunkFirst(aPlan.ChunkOf(aFirstRow)), ChunkEnd(aPlan.ChunkOf(aLastRow) + 1),
      Threads(aThreads) {}

uint64_t RunRows(const TRowsJob& aJob, const std::function<void(TChunkRows&&)>& aChunk,
                 const std::function<void()>& aTick, std::stop_token aStop) {
    TTaskPlan lPlan;
    lPlan.Count = aJob.ChunkEnd > aJob.ChunkFirst ? aJob.ChunkEnd - aJob.ChunkFirst : 0;
    lPlan.Threads = aJob.Threads;
    lPlan.Ordered = true;
    // Chunks under way or done beyond the next to hand out. With rows kept,
    // no more than the workers (a chunk's rows take megabytes). Without, a
    // chunk done is a tally of a few kilobytes, and many may wait: a slow
    // chunk (the lowest, whose every step is walked, takes several times
    // the others) then keeps no other worker idle.
    const unsigned lThreads = ThreadsFor(aJob.Threads, lPlan.Count);
    lPlan.Ahead = aJob.KeepRows ? lThreads : uint64_t{64} * lThreads;
    const uint64_t lHanded = RunTasks<TRowsWorker, TChunkRows>(
        lPlan,
        [&](TRowsWorker& aWorker, uint64_t i) {
            return aWorker.Rows(*aJob.Values, *aJob.Plan, aJob.ChunkFirst + i, *aJob.Boundaries, *aJob.Smallest,
                                aJob.FirstRow, aJob.LastRow, aJob.KeepRows, aStop);
        },
        [&](uint64_t, TChunkRows&& aRows) { aChunk(std::move(aRows)); }, aTick, aStop);
    return aJob.ChunkFirst + lHanded;
}

}  // namespace quillomar::survey
