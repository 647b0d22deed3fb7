#include "Engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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

    uint64_t Last() const override { return fPlan.Size >= 2 ? fPlan.Size - 1 : 0; }

    bool Rows(uint64_t aFirst, uint64_t aLast, const std::function<void(const TRow&)>& aRow, std::stop_token aStop,
              unsigned aThreads) const override {
        aFirst = std::max<uint64_t>(aFirst, 1);
        aLast = std::min(aLast, Last());
        if (aFirst > aLast) return true;
        TRowsJob lJob;
        lJob.Values = fValues.get();
        lJob.Plan = &fPlan;
        lJob.Boundaries = &fBoundaries;
        lJob.Smallest = &fSmallest;
        lJob.FirstRow = aFirst;
        lJob.LastRow = aLast;
        lJob.ChunkFirst = fPlan.ChunkOf(aFirst);
        lJob.ChunkEnd = fPlan.ChunkOf(aLast) + 1;
        lJob.KeepRows = true;
        lJob.Threads = aThreads != 0 ? aThreads : fThreads;
        const uint64_t lEnd = RunRows(
            lJob,
            [&](TChunkRows&& aRows) {
                for (const TRow& r : aRows.Rows) aRow(r);
            },
            {}, std::move(aStop));
        return lEnd == lJob.ChunkEnd;
    }

    int64_t IndexOf(int64_t aValue) const override { return fValues->IndexOf(aValue, 1); }

    bool Streams(uint64_t aFirst, uint64_t aLast, uint64_t aEvery, const TStreamState& aState,
                 std::stop_token aStop) const override {
        aFirst = std::max<uint64_t>(aFirst, 1);
        aLast = std::min(aLast, Last());
        if (aFirst > aLast || aEvery == 0) return true;
        for (uint64_t k = fPlan.ChunkOf(aFirst); k <= fPlan.ChunkOf(aLast); ++k) {
            if (!StreamsOfChunk(*fValues, fPlan, k, fBoundaries, aFirst, aLast, aEvery, aState, aStop)) return false;
        }
        return true;
    }

    std::vector<uint64_t> CheapStreamIndexes() const override {
        std::vector<uint64_t> lIndexes;
        for (uint64_t k = 0; k < fPlan.Chunks(); ++k) {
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
        if (fGiven) return std::move(fGiven);
        return MakeValues(
            fRange, fThreads, [&](uint64_t aDone, uint64_t aTotal) { CountingProgress(aDone, aTotal); }, fStop,
            static_cast<bool>(fCallbacks.RowSource), fCounting.Blocks() != 0 ? &fCounting : nullptr,
            [&](const TCounting&) { KeepCounting(false); });
    }

    // Workers take the chunks in turn; their records come back to this
    // thread, which keeps the checkpoint and reports between them.
    void StepChunks(const std::vector<uint64_t>& aTodo) override {
        std::mutex lMutex;
        std::condition_variable lChanged;
        std::deque<std::pair<uint64_t, TChunkRecord>> lDone;
        size_t lNext = 0;
        std::exception_ptr lError;
        uint64_t lRunning = 0;
        const auto lWorker = [&] {
            for (;;) {
                uint64_t k;
                {
                    std::lock_guard lLock(lMutex);
                    if (lNext >= aTodo.size() || lError || fStop.stop_requested()) break;
                    k = aTodo[lNext++];
                }
                try {
                    auto lRecord = StepChunk(*fValues, fPlan, k, fStop);
                    if (!lRecord) break;
                    std::lock_guard lLock(lMutex);
                    lDone.emplace_back(k, std::move(*lRecord));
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
        std::unique_lock lLock(lMutex);
        lRunning = ThreadsFor(fThreads, aTodo.size());
        TWorkers lWorkers(fThreads, aTodo.size(), lWorker);
        while (lRunning > 0 || !lDone.empty()) {
            // At most until the next progress report or checkpoint is due.
            lChanged.wait_for(lLock, std::chrono::milliseconds(100), [&] { return !lDone.empty() || lRunning == 0; });
            std::deque<std::pair<uint64_t, TChunkRecord>> lTaken;
            lTaken.swap(lDone);
            lLock.unlock();
            for (auto& [k, lRecord] : lTaken) Record(k, std::move(lRecord));
            std::exception_ptr lTickError;
            try {
                Tick();
            } catch (...) {
                lTickError = std::current_exception();
            }
            lLock.lock();
            if (lTickError && !lError) lError = lTickError;
        }
        lLock.unlock();
        lWorkers.Join();
        if (lError) std::rethrow_exception(lError);
    }

    void Joined() override {
        const uint64_t n = fValues->Size();
        if (n >= 1) fValues->Fetch(0, std::min<uint64_t>(n, OptimumBound() + 1), fSmallest);
        if (fCallbacks.RowSource) {
            fCallbacks.RowSource(std::make_shared<TEngineRowSource>(fValues, fPlan, fBoundaries, fSmallest, fThreads));
        }
    }

    uint64_t RowChunks(uint64_t aFirst) override {
        TRowsJob lJob;
        lJob.Values = fValues.get();
        lJob.Plan = &fPlan;
        lJob.Boundaries = &fBoundaries;
        lJob.Smallest = &fSmallest;
        lJob.FirstRow = fFirstRow;
        lJob.LastRow = fLastRow;
        lJob.ChunkFirst = aFirst;
        lJob.ChunkEnd = fRowChunkEnd;
        lJob.KeepRows = static_cast<bool>(fCallbacks.Row);
        lJob.Threads = fThreads;
        return RunRows(
            lJob,
            [&](TChunkRows&& aRows) {
                if (fCallbacks.Row) {
                    for (const TRow& r : aRows.Rows) fCallbacks.Row(r);
                }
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
    TEngine lEngine(aRange, aCallbacks, std::move(aStop), std::move(aValues));
    return lEngine.Run();
}

}  // namespace quillomar::survey
