/*
 * Runs the survey on this process's threads by supplying TSurveyDriver's runner hooks, and serves
 * rows again after the join. TEngine counts the values, or takes them as given. It runs the first
 * pass through RunTasks, feeding each record back to Record. After the join it loads the smallest
 * values and, if asked, hands a TEngineRowSource to the RowSource callback. RowChunks then runs
 * the rows through RunRows, passing each chunk's rows and then its tally back. TEngineRowSource
 * holds the values shared, plus its own plan, boundaries and smallest values, and reruns chunks
 * for any span of indexes clamped to 1 … Last(). MakeRowSource builds the same source for another
 * runner.
 */
#include "Engine.h"

#include <algorithm>
#include <memory>

#include "Checkpoint.h"
#include "Driver.h"
#include "RowsRunner.h"
#include "Setup.h"
#include "Chunks.h"
#include "Streams.h"
#include "Values.h"
#include "Workers.h"

namespace quillomar::survey {
namespace {

// The rows of a survey whose join is done.
class TEngineRowSource final : public TRowSource {
public:
    TEngineRowSource(std::shared_ptr<const TValues> aValues, const TPlan& aPlan, std::vector<TBoundary> aBoundaries,
                     std::vector<int64_t> aSmallest, unsigned aThreads)
        : fValues(std::move(aValues)), fPlan(aPlan), fBoundaries(std::move(aBoundaries)), fSmallest(std::move(aSmallest)),
          fThreads(aThreads) {}

    // Rows are numbered from 1 to Size - 1; with fewer than two values Last is 0, so the clamped
    // spans in Rows and Streams are empty and return true at once.
    uint64_t Last() const override { return fPlan.Size >= 2 ? fPlan.Size - 1 : 0; }

    bool Rows(uint64_t aFirst, uint64_t aLast, const std::function<void(const TRow&)>& aRow, std::stop_token aStop,
              unsigned aThreads) const override {
        // Clamps the request: with Size 100, a request for 0 … 500 becomes 1 … 99.
        aFirst = std::max<uint64_t>(aFirst, 1);
        aLast = std::min(aLast, Last());
        if (aFirst > aLast) return true;
        // A thread count of 0 takes the one the source was built with.
        TRowsJob lJob(*fValues, fPlan, fBoundaries, fSmallest, aFirst, aLast, aThreads != 0 ? aThreads : fThreads);
        // The rows must be kept so the callback below sees them.
        lJob.KeepRows = true;
        const uint64_t lEnd = RunRows(
            lJob,
            [&](TChunkRows&& aRows) {
                for (const TRow& r : aRows.Rows) aRow(r);
            },
            {}, std::move(aStop));
        // RunRows returns the end of the chunks handed out; a stop leaves it short of ChunkEnd,
        // and the result is false.
        return lEnd == lJob.ChunkEnd;
    }

    int64_t IndexOf(int64_t aValue) const override { return fValues->IndexOf(aValue, 1); }

    bool Streams(uint64_t aFirst, uint64_t aLast, uint64_t aEvery, const TStreamState& aState,
                 std::stop_token aStop) const override {
        aFirst = std::max<uint64_t>(aFirst, 1);
        aLast = std::min(aLast, Last());
        // An interval of 0 does nothing and reports success.
        if (aFirst > aLast || aEvery == 0) return true;
        // Each chunk that overlaps aFirst … aLast is given the whole span; the first chunk
        // returning false ends the walk with false.
        for (uint64_t k = fPlan.ChunkOf(aFirst); k <= fPlan.ChunkOf(aLast); ++k) {
            if (!StreamsOfChunk(*fValues, fPlan, k, fBoundaries, aFirst, aLast, aEvery, aState, aStop)) return false;
        }
        return true;
    }

    std::vector<uint64_t> CheapStreamIndexes() const override {
        std::vector<uint64_t> lIndexes;
        for (uint64_t k = 0; k < fPlan.Chunks(); ++k) {
            // Collects each chunk's last index, skipping chunks ending below 2: ends 1, 50, 100
            // give 49 and 99.
            if (fPlan.End(k) >= 2) lIndexes.push_back(fPlan.End(k) - 1);
        }
        return lIndexes;
    }

private:
    std::shared_ptr<const TValues> fValues;
    TPlan fPlan;
    std::vector<TBoundary> fBoundaries;
    std::vector<int64_t> fSmallest;
    unsigned fThreads;
};

// The survey on the threads of this process.
class TEngine final : public TSurveyDriver {
public:
    TEngine(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop,
            std::shared_ptr<TValues> aValues = nullptr)
        : TSurveyDriver(aRange, aCallbacks, std::move(aStop)), fGiven(std::move(aValues)) {}

private:
    std::shared_ptr<TValues> CountValues() override {
        // Moving out empties fGiven, so any later call counts afresh.
        if (fGiven) return std::move(fGiven);
        // A partial count from the checkpoint is handed on only when it has blocks; each growth is
        // saved through KeepCounting(false).
        return MakeValues(
            fRange, fThreads, [&](uint64_t aDone, uint64_t aTotal) { CountingProgress(aDone, aTotal); }, fStop,
            static_cast<bool>(fCallbacks.RowSource), fCounting.Blocks() != 0 ? &fCounting : nullptr,
            [&](const TCounting&) { KeepCounting(false); });
    }

    // Workers take the chunks in turn; their records come back to this
    // thread, which keeps the checkpoint and reports between them.
    void StepChunks(const std::vector<uint64_t>& aTodo) override {
        // A chunk's first pass needs no state kept per worker.
        struct TNoState {};
        TTaskPlan lPlan;
        lPlan.Count = aTodo.size();
        lPlan.Threads = fThreads;
        // Task i is chunk aTodo[i], so the chunks are handed out in aTodo's order.
        RunTasks<TNoState, TChunkRecord>(
            lPlan, [&](TNoState&, uint64_t i) { return StepChunk(*fValues, fPlan, aTodo[i], fStop); },
            [&](uint64_t i, TChunkRecord&& aRecord) { Record(aTodo[i], std::move(aRecord)); }, [&] { Tick(); }, fStop);
    }

    void Joined() override {
        const uint64_t n = fValues->Size();
        // Loads the first min(n, OptimumBound() + 1) values into fSmallest: with n = 10 and a
        // bound of 100, all 10 values. Both the row source and RowChunks need these.
        if (n >= 1) fValues->Fetch(0, std::min<uint64_t>(n, OptimumBound() + 1), fSmallest);
        if (fCallbacks.RowSource) {
            // The plan, boundaries and smallest values are copied into the source; the values are
            // shared.
            fCallbacks.RowSource(std::make_shared<TEngineRowSource>(fValues, fPlan, fBoundaries, fSmallest, fThreads));
        }
    }

    uint64_t RowChunks(uint64_t aFirst) override {
        // Only rows fFirstRow … fLastRow are produced, from chunk aFirst up to fRowChunkEnd.
        TRowsJob lJob(*fValues, fPlan, fBoundaries, fSmallest, fFirstRow, fLastRow, fThreads);
        lJob.ChunkFirst = aFirst;
        lJob.ChunkEnd = fRowChunkEnd;
        // Rows are kept only when a Row callback will take them; otherwise only the tallies come
        // back.
        lJob.KeepRows = static_cast<bool>(fCallbacks.Row);
        return RunRows(
            lJob,
            [&](TChunkRows&& aRows) {
                if (fCallbacks.Row) {
                    for (const TRow& r : aRows.Rows) fCallbacks.Row(r);
                }
                // The tally is passed on even without a Row callback, so the summary and
                // checkpoint still advance.
                ChunkRowsDone(aRows.Chunk, aRows.Tally);
            },
            [&] { Tick(); }, fStop);
    }

    std::shared_ptr<TValues> fGiven;  // values counted before, or nullptr
    std::vector<int64_t> fSmallest;
};

}  // namespace

std::shared_ptr<const TRowSource> MakeRowSource(std::shared_ptr<const TValues> aValues, const TPlan& aPlan,
                                                std::vector<TBoundary> aBoundaries, unsigned aThreads) {
    std::vector<int64_t> lSmallest;
    const uint64_t n = aValues->Size();
    // Loads the same smallest values as Joined does, so this source gives the same rows as the
    // engine's.
    if (n >= 1) aValues->Fetch(0, std::min<uint64_t>(n, OptimumBound() + 1), lSmallest);
    return std::make_shared<TEngineRowSource>(std::move(aValues), aPlan, std::move(aBoundaries), std::move(lSmallest),
                                              aThreads);
}

TSummary RunEngine(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop) {
    TEngine lEngine(aRange, aCallbacks, std::move(aStop));
    return lEngine.Run();
}

TSummary RunEngine(std::unique_ptr<TValues> aValues, const TRange& aRange, const TCallbacks& aCallbacks,
                   std::stop_token aStop) {
    // The unique_ptr becomes the engine's shared fGiven, and counting is skipped.
    TEngine lEngine(aRange, aCallbacks, std::move(aStop), std::move(aValues));
    return lEngine.Run();
}

}  // namespace quillomar::survey
