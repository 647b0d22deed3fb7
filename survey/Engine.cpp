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
#include "RowsRunner.h"
#include "Setup.h"
#include "Chunks.h"
#include "Values.h"

namespace quillomar::survey {
namespace {

using TClock = std::chrono::steady_clock;

double Since(TClock::time_point t) { return std::chrono::duration<double>(TClock::now() - t).count(); }

// Until the rows' own rate is measured, a chunk's rows are taken to cost
// this many times its first pass (measured on a two-core machine).
constexpr double kRowsCostPrior = 1.6;
// The same for a survey whose walks seldom meet (WalksApart): each step is
// walked down its chunk on its own and the sibling sweep holds a state per
// step (measured on lists of 20,000 values on a shared two-core machine).
constexpr double kRowsCostApart = 8.0;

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

private:
    std::shared_ptr<const TValues> fValues;
    TPlan fPlan;
    std::vector<TBoundary> fBoundaries;
    std::vector<int64_t> fSmallest;
    unsigned fThreads;
};

class TEngine : private TSurveySetup {
public:
    TEngine(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop)
        : fRange(aRange), fCallbacks(aCallbacks), fStop(std::move(aStop)) {
        fThreads = aRange.Threads != 0 ? aRange.Threads : std::max(1u, std::thread::hardware_concurrency());
    }

    TSummary Run(std::shared_ptr<TValues> aValues = nullptr) {
        fValues = std::move(aValues);
        const auto lStart = TClock::now();
        TSummary s;
        s.Range = RangeName(fRange);
        Go(s);
        s.Seconds = Since(lStart);
        return s;
    }

private:
    void Go(TSummary& s) {
        fStatus.Phase = TStatus::TPhase::Counting;
        if (!fValues) {
            fValues = MakeValues(
                fRange, fThreads, [&](uint64_t aDone, uint64_t aTotal) { CountingProgress(aDone, aTotal); }, fStop,
                static_cast<bool>(fCallbacks.RowSource));
        }
        if (!fValues) {
            // Stopped while counting: a count's rows are known all the same.
            s.Total = RowsOfACountStoppedEarly(fRange);
            s.Stopped = true;
            return;
        }
        SetUp(fRange, *fValues, static_cast<bool>(fCallbacks.Row), s);
        const uint64_t n = fValues->Size();
        fStatus.RowsTotal = s.Total;
        fRowIndexes = s.Total;

        if (!FirstPass()) return Stopped(s);
        fStatus.WalksApart = WalksApart();
        fRowsCost = fStatus.WalksApart ? kRowsCostApart : kRowsCostPrior;
        fStatus.Phase = TStatus::TPhase::Join;
        Report(true);
        uint64_t lUnforeseen = 0;
        fBoundaries = JoinRecords(*fValues, lUnforeseen, fStop);
        if (fStop.stop_requested()) return Stopped(s);
        if (n >= 1) fValues->Fetch(0, std::min<uint64_t>(n, OptimumBound() + 1), fSmallest);
        if (fCallbacks.RowSource) {
            fCallbacks.RowSource(std::make_shared<TEngineRowSource>(fValues, fPlan, fBoundaries, fSmallest, fThreads));
        }

        TTally lTally = RowsPass();
        lTally.AddWalks(lUnforeseen, 0);
        lTally.Fill(s);
        s.Stopped = fStopped;
        Save(true);
        CheckpointNote(s);
        if (!fStopped) {
            fStatus.Phase = TStatus::TPhase::Done;
            fStatus.RowsFinal = s.Total;
            fStatus.Fraction = 1.0;
            fStatus.SecondsLeft = 0;
            Report(true);
        }
    }

    void Stopped(TSummary& s) {
        s.Stopped = true;
        Save(true);
        CheckpointNote(s);
    }

    // ---- progress -------------------------------------------------------

    void CountingProgress(uint64_t aDone, uint64_t aTotal) {
        fStatus.Fraction = aTotal == 0 ? 0 : 0.02 * static_cast<double>(aDone) / static_cast<double>(aTotal);
        Report(false);
    }

    // The share of the work done and the time left, from the rates measured.
    void Estimate() {
        const double lFirst = static_cast<double>(fFirstIndexesTotal);
        const double lRows = static_cast<double>(fRowsIndexesTotal);
        const double lFirstLeft = lFirst - static_cast<double>(fFirstIndexesDone);
        const double lRowsLeft = lRows - static_cast<double>(fRowsIndexesDone);
        const double lFirstRate = fFirstIndexesDone > 0 && fFirstSeconds > 0 ? fFirstIndexesDone / fFirstSeconds : 0;
        double lRowsRate = fRowsIndexesDone > 0 && fRowsSeconds > 0 ? fRowsIndexesDone / fRowsSeconds : 0;
        if (lRowsRate == 0 && lFirstRate > 0) lRowsRate = lFirstRate / fRowsCost;
        const double lCostFirst = 1.0, lCostRows = fRowsCost;
        const double lWork = lFirst * lCostFirst + lRows * lCostRows;
        const double lDone = (lFirst - lFirstLeft) * lCostFirst + (lRows - lRowsLeft) * lCostRows;
        fStatus.Fraction = lWork > 0 ? 0.02 + 0.98 * lDone / lWork : 1.0;
        if (lFirstLeft > 0 && lFirstRate == 0) {
            fStatus.SecondsLeft = -1;
        } else {
            fStatus.SecondsLeft = (lFirstLeft > 0 ? lFirstLeft / lFirstRate : 0) + (lRowsLeft > 0 && lRowsRate > 0 ? lRowsLeft / lRowsRate : 0);
        }
        // Until a chunk's rows are done the rows' time is a guess: it runs
        // down as they take their time, and once they take longer it is
        // not known.
        if (fStatus.Phase == TStatus::TPhase::Rows && !fRowsMeasured && lFirstLeft <= 0 && lRowsLeft > 0) {
            fStatus.SecondsLeft -= fRowsSeconds;
            if (fStatus.SecondsLeft <= 0) fStatus.SecondsLeft = -1;
        }
    }

    void Report(bool aForce) {
        const auto lNow = TClock::now();
        if (!aForce && lNow - fLastReport < std::chrono::milliseconds(50)) return;
        fLastReport = lNow;
        // The rows are known once the primes are counted.
        if (fCallbacks.Progress && fStatus.Phase != TStatus::TPhase::Counting) {
            fCallbacks.Progress(fStatus.RowsFinal, fStatus.RowsTotal);
        }
        if (fCallbacks.Status) fCallbacks.Status(fStatus);
    }

    void Save(bool aForce) {
        if (fValues) KeepCheckpoint(aForce);
    }

    // Waits for the next event of the workers, at most until the next
    // progress report or checkpoint is due.
    template <class TPredicate>
    void Wait(std::unique_lock<std::mutex>& aLock, TPredicate aReady) {
        fChanged.wait_for(aLock, std::chrono::milliseconds(100), aReady);
    }

    // ---- the first pass ---------------------------------------------------

    bool FirstPass() {
        const uint64_t K = fPlan.Chunks();
        std::vector<uint64_t> lTodo;
        fFirstIndexesTotal = 0;
        for (uint64_t k = K; k-- > 0;) {
            const uint64_t lIndexes = fPlan.End(k) - fPlan.First(k);
            if (fCheckpoint.Records[k]) continue;
            lTodo.push_back(k);
            fFirstIndexesTotal += lIndexes;
        }
        fRowsIndexesTotal = 0;
        for (uint64_t k = fRowChunkFirst; k < fRowChunkEnd; ++k) fRowsIndexesTotal += fPlan.End(k) - fPlan.First(k);
        fStatus.Phase = TStatus::TPhase::Steps;
        Estimate();
        Report(true);
        if (lTodo.empty()) return true;

        std::mutex lMutex;
        std::deque<std::pair<uint64_t, TChunkRecord>> lDone;
        size_t lNext = 0;
        std::exception_ptr lError;
        uint64_t lRunning = 0;
        const auto lStart = TClock::now();
        const auto lWorker = [&] {
            for (;;) {
                uint64_t k;
                {
                    std::lock_guard lLock(lMutex);
                    if (lNext >= lTodo.size() || lError || fStop.stop_requested()) break;
                    k = lTodo[lNext++];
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
                fChanged.notify_all();
            }
            {
                std::lock_guard lLock(lMutex);
                --lRunning;
            }
            fChanged.notify_all();
        };
        std::vector<std::future<void>> lWorkers;
        lRunning = fThreads;
        for (unsigned t = 0; t < fThreads; ++t) lWorkers.push_back(std::async(std::launch::async, lWorker));
        std::unique_lock lLock(lMutex);
        while (lRunning > 0 || !lDone.empty()) {
            Wait(lLock, [&] { return !lDone.empty() || lRunning == 0; });
            while (!lDone.empty()) {
                auto [k, lRecord] = std::move(lDone.front());
                lDone.pop_front();
                fFirstIndexesDone += lRecord.End - lRecord.First;
                fCheckpoint.Records[k] = std::move(lRecord);
            }
            fFirstSeconds = Since(lStart);
            lLock.unlock();
            Estimate();
            Report(false);
            std::exception_ptr lSaveError;
            try {
                Save(false);
            } catch (...) {
                lSaveError = std::current_exception();
            }
            lLock.lock();
            if (lSaveError && !lError) lError = lSaveError;
        }
        lLock.unlock();
        for (auto& f : lWorkers) f.get();
        if (lError) std::rethrow_exception(lError);
        return !fStop.stop_requested() && lNext >= lTodo.size() &&
               std::all_of(fCheckpoint.Records.begin(), fCheckpoint.Records.end(), [](const auto& r) { return r.has_value(); });
    }

    // ---- the rows ----------------------------------------------------------

    TTally RowsPass() {
        fStatus.Phase = TStatus::TPhase::Rows;
        Report(true);
        TTally lTally;
        const uint64_t lFirstChunk = ResumeRows(lTally, fRowsIndexesDone);
        fStatus.RowsFinal = lTally.Rows();
        TRowsJob lJob;
        lJob.Values = fValues.get();
        lJob.Plan = &fPlan;
        lJob.Boundaries = &fBoundaries;
        lJob.Smallest = &fSmallest;
        lJob.FirstRow = fFirstRow;
        lJob.LastRow = fLastRow;
        lJob.ChunkFirst = lFirstChunk;
        lJob.ChunkEnd = fRowChunkEnd;
        lJob.KeepRows = static_cast<bool>(fCallbacks.Row);
        lJob.Threads = fThreads;
        const auto lStart = TClock::now();
        uint64_t lEnd = 0;
        try {
            lEnd = RunRows(
            lJob,
            [&](TChunkRows&& aRows) {
                if (fCallbacks.Row) {
                    for (const TRow& r : aRows.Rows) fCallbacks.Row(r);
                }
                lTally.Merge(aRows.Tally);
                fRowsIndexesDone += fPlan.End(aRows.Chunk) - fPlan.First(aRows.Chunk);
                fRowsMeasured = true;
                fStatus.RowsFinal = lTally.Rows();
                fCheckpoint.RowChunks = aRows.Chunk + 1;
                fCheckpoint.Tally = lTally;
            },
            [&] {
                fRowsSeconds = Since(lStart);
                Estimate();
                Report(false);
                Save(false);
            },
            fStop);
        } catch (const std::logic_error&) {
            RecordsFailed(std::current_exception());
        }
        fStopped = lEnd < fRowChunkEnd;
        return lTally;
    }

    const TRange& fRange;
    const TCallbacks& fCallbacks;
    std::stop_token fStop;
    unsigned fThreads = 1;
    std::shared_ptr<TValues> fValues;
    uint64_t fRowIndexes = 0;
    std::vector<TBoundary> fBoundaries;
    std::vector<int64_t> fSmallest;
    bool fStopped = false;

    std::condition_variable fChanged;
    TStatus fStatus;
    TClock::time_point fLastReport{};
    uint64_t fFirstIndexesTotal = 0, fFirstIndexesDone = 0, fRowsIndexesTotal = 0, fRowsIndexesDone = 0;
    double fFirstSeconds = 0, fRowsSeconds = 0;
    double fRowsCost = kRowsCostPrior;  // a chunk's rows against its first pass, until measured
    bool fRowsMeasured = false;         // a chunk's rows were made in this run
};

}  // namespace

TSummary RunEngine(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop) {
    TEngine lEngine(aRange, aCallbacks, std::move(aStop));
    return lEngine.Run();
}

TSummary RunEngine(std::unique_ptr<TValues> aValues, const TRange& aRange, const TCallbacks& aCallbacks,
                   std::stop_token aStop) {
    TEngine lEngine(aRange, aCallbacks, std::move(aStop));
    return lEngine.Run(std::move(aValues));
}

}  // namespace quillomar::survey
