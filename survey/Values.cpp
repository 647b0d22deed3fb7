/*
 * Builds the values a survey indexes: either a list held in memory, or the primes of a Count or
 * Below range. For a prime range, MakeValues first fixes an exclusive limit (Limit) and a block
 * layout (CountingOf). Worker threads then count primes per block, one run of kRun blocks at a
 * time, resuming from and feeding back a checkpointed TCounting. Prefix sums of those counts
 * become the start table that TPrimeValues uses to reach any index. It restarts a primesieve
 * iterator at a block's first number rather than holding the primes themselves.
 */
#include "Values.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include <primesieve.hpp>

#include "Bytes.h"
#include "Workers.h"

namespace quillomar::survey {
namespace {

class TListValues final : public TValues {
public:
    // aCopy: the values keep a copy of the list, which may then go.
    TListValues(const std::vector<int32_t>& aList, bool aCopy)
        : fCopy(aCopy ? aList : std::vector<int32_t>{}), fList(aCopy ? fCopy : aList) {
        // The list counts as the first primes only when it has at least two values and each equals
        // the next prime from 2 in turn. For example, {2,3,5} counts, while {2,5} fails at 5
        // against 3 and {3,5} fails at once.
        primesieve::iterator lIt;
        fFirstPrimes = fList.size() >= 2;
        for (int32_t v : fList) {
            if (v < 2 || static_cast<uint64_t>(v) != lIt.next_prime()) {
                fFirstPrimes = false;
                break;
            }
        }
        // The hash covers every byte of the list, and its seed mixes in the list's length.
        fFingerprint = Fnv1a(reinterpret_cast<const unsigned char*>(fList.data()), fList.size() * sizeof(int32_t),
                             0x4c495354u ^ fList.size());
    }
    uint64_t Size() const override { return fList.size(); }
    void Fetch(uint64_t aFirst, uint64_t aEnd, std::vector<int64_t>& aOut) const override {
        // Expects aFirst <= aEnd <= Size(); nothing here checks it.
        aOut.assign(fList.begin() + static_cast<std::ptrdiff_t>(aFirst), fList.begin() + static_cast<std::ptrdiff_t>(aEnd));
    }
    bool FirstPrimes() const override { return fFirstPrimes; }
    uint64_t Fingerprint() const override { return fFingerprint; }
    int64_t IndexOf(int64_t aValue, uint64_t aFrom) const override {
        if (aFrom >= fList.size()) return -1;
        // Elements are int32_t, so an aValue outside that range never matches.
        const auto lIt = std::find(fList.begin() + static_cast<std::ptrdiff_t>(aFrom), fList.end(), aValue);
        return lIt == fList.end() ? -1 : lIt - fList.begin();
    }

private:
    std::vector<int32_t> fCopy;
    // Binds to fCopy or to the caller's list. This works because fCopy is declared first and so is
    // initialised before this reference.
    const std::vector<int32_t>& fList;
    bool fFirstPrimes = false;
    uint64_t fFingerprint = 0;
};

// The primes below fBelow, at most fCount of them. fStart[k] is the number of
// primes below k * fWidth.
class TPrimeValues final : public TValues {
public:
    TPrimeValues(uint64_t aWidth, std::vector<uint64_t> aStart, uint64_t aSize, uint64_t aBelow, uint64_t aFingerprint)
        : fWidth(aWidth), fStart(std::move(aStart)), fSize(aSize), fBelow(aBelow), fFingerprint(aFingerprint) {}

    uint64_t Size() const override { return fSize; }
    // A prime range always holds the primes from 2 in order, so it is the first primes once it has
    // two.
    bool FirstPrimes() const override { return fSize >= 2; }
    uint64_t Fingerprint() const override { return fFingerprint; }

    void Fetch(uint64_t aFirst, uint64_t aEnd, std::vector<int64_t>& aOut) const override {
        aOut.clear();
        if (aFirst >= aEnd) return;
        aOut.reserve(aEnd - aFirst);
        // The block holding index aFirst: the last whose start is <= aFirst.
        const auto lBlock = static_cast<uint64_t>(std::upper_bound(fStart.begin(), fStart.end(), aFirst) - fStart.begin()) - 1;
        uint64_t lSkip = aFirst - fStart[lBlock];
        primesieve::iterator lIt(lBlock * fWidth, fBelow);
        while (aOut.size() < aEnd - aFirst) {
            lIt.generate_next_primes();
            size_t i = 0;
            if (lSkip > 0) {
                // The primes before aFirst in its block may span several batches, so lSkip carries
                // over from batch to batch.
                const size_t lDrop = lSkip < lIt.size_ ? static_cast<size_t>(lSkip) : lIt.size_;
                i = lDrop;
                lSkip -= lDrop;
            }
            for (; i < lIt.size_ && aOut.size() < aEnd - aFirst; ++i) aOut.push_back(static_cast<int64_t>(lIt.primes_[i]));
        }
    }

    int64_t IndexOf(int64_t aValue, uint64_t aFrom) const override {
        if (aValue < 2 || static_cast<uint64_t>(aValue) >= fBelow) return -1;
        const auto v = static_cast<uint64_t>(aValue);
        const uint64_t lBlock = v / fWidth;
        if (lBlock >= fStart.size()) return -1;
        // The index is the number of primes below v: the block's start plus the primes from the
        // block's first number to v-1. Example: with width 10, fStart[1] 4 and v 13,
        // count_primes(10,12) is 1, giving index 5.
        const uint64_t lBelowV = fStart[lBlock] + (v > lBlock * fWidth ? primesieve::count_primes(lBlock * fWidth, v - 1) : 0);
        // Primes are distinct, so an index below aFrom means there is no match at all.
        if (primesieve::count_primes(v, v) != 1 || lBelowV >= fSize || lBelowV < aFrom) return -1;
        return static_cast<int64_t>(lBelowV);
    }

private:
    uint64_t fWidth;
    std::vector<uint64_t> fStart;
    uint64_t fSize;
    uint64_t fBelow;  // an exclusive bound of the values generated
    uint64_t fFingerprint;
};

// An upper bound of the n-th prime (n >= 1, counting 2 as the first).
uint64_t NthPrimeBound(uint64_t n) {
    // The fifth prime is 11, so 14 bounds each of the first five.
    if (n < 6) return 14;
    const double x = static_cast<double>(n);
    // n(ln n + ln ln n) is a known upper bound for n >= 6; the 1.01 factor and the 16 add margin.
    const double lBound = x * (std::log(x) + std::log(std::log(x))) * 1.01 + 16;
    // At 4e18 or above, the value is clamped rather than converted.
    return lBound >= 4e18 ? kLargestValue : static_cast<uint64_t>(lBound);
}

// The exclusive bound of the numbers a Count or Below range counts.
uint64_t Limit(const TRange& aRange) {
    const bool lCount = aRange.Kind == TRange::TKind::Count;
    // Counts up to 10^17 keep the largest prime below 2^62.
    if (lCount && aRange.Count > 100'000'000'000'000'000ULL) {
        throw ETooLarge("survey: " + RangeName(aRange) + " reach beyond 2^62, the largest value the survey takes");
    }
    if (!lCount && aRange.Below > kLargestValue) {
        throw ETooLarge("survey: " + RangeName(aRange) + " reach beyond 2^62, the largest value the survey takes");
    }
    // The +1 makes the bound exclusive, so the Count-th prime itself lies below it.
    return lCount ? NthPrimeBound(aRange.Count) + 1 : aRange.Below;
}

}  // namespace

uint64_t TCounting::RunsDone() const noexcept {
    return static_cast<uint64_t>(std::count(RunDone.begin(), RunDone.end(), uint8_t{1}));
}

TCounting CountingOf(const TRange& aRange) {
    const uint64_t lLimit = Limit(aRange);
    // Blocks of numbers, at most about 2^22 of them, each counted at once.
    uint64_t lWidth = std::max<uint64_t>(uint64_t{1} << 22, lLimit >> 22);
    lWidth = (lWidth + 65535) / 65536 * 65536;
    // A limit of 0 gives no blocks.
    const uint64_t lBlocks = lLimit == 0 ? 0 : (lLimit - 1) / lWidth + 1;
    TCounting c;
    c.Width = lWidth;
    c.Counts.assign(lBlocks, 0);
    // Rounds up: 238419 blocks make 3726 runs, the last one holding 19 blocks.
    c.RunDone.assign((lBlocks + TCounting::kRun - 1) / TCounting::kRun, 0);
    return c;
}

uint64_t RangeFingerprint(const TRange& aRange) {
    const bool lCount = aRange.Kind == TRange::TKind::Count;
    // Multiplication binds before the xor. Each kind has its own constant, so Count and Below with
    // the same number differ.
    return (lCount ? 0x434f554e54ULL : 0x42454c4f57ULL) ^ (lCount ? aRange.Count : aRange.Below) * 0x9E3779B97F4A7C15ULL;
}

std::unique_ptr<TValues> MakeValues(const TRange& aRange, unsigned aThreads,
                                    const std::function<void(uint64_t, uint64_t)>& aProgress, std::stop_token aStop,
                                    bool aCopyList, TCounting* aCounting,
                                    const std::function<void(const TCounting&)>& aKeep) {
    if (aRange.Kind == TRange::TKind::List) return std::make_unique<TListValues>(aRange.List, aCopyList);
    const bool lCount = aRange.Kind == TRange::TKind::Count;
    const uint64_t lLimit = Limit(aRange);  // exclusive
    TCounting lCounting = CountingOf(aRange);
    if (aCounting) {
        // A checkpoint is resumed only when its width, block count and run count all match;
        // otherwise it is reset to the fresh layout and its counts are lost.
        if (aCounting->SameLayout(lCounting) && aCounting->Runs() == lCounting.Runs()) {
            lCounting = *aCounting;
        } else {
            *aCounting = lCounting;
        }
    }
    const uint64_t lWidth = lCounting.Width;
    const uint64_t lBlocks = lCounting.Blocks();
    constexpr uint64_t kRun = TCounting::kRun;
    // The runs still to count. Counted by iterating, a run of blocks at a
    // time per thread: a count of each block on its own would pay
    // libprimesieve's set-up every time.
    std::vector<uint64_t> lTodo;
    uint64_t lDoneBefore = 0;
    for (uint64_t r = 0; r < lCounting.Runs(); ++r) {
        if (lCounting.RunDone[r]) {
            // Runs already done add their block count, which is shorter for the last run.
            lDoneBefore += std::min(lBlocks, (r + 1) * kRun) - r * kRun;
        } else {
            lTodo.push_back(r);
        }
    }
    std::vector<uint64_t>& lCounts = lCounting.Counts;
    std::atomic<uint64_t> lNext{0}, lDone{lDoneBefore};
    std::mutex lMutex;
    std::condition_variable lChanged;
    std::vector<uint64_t> lFinished;  // runs counted since the calling thread last looked
    const auto lWork = [&] {
        for (;;) {
            // Each thread claims the next index into lTodo atomically, so no run is counted twice.
            const uint64_t t = lNext.fetch_add(1);
            if (t >= lTodo.size() || aStop.stop_requested()) break;
            const uint64_t r = lTodo[t];
            const uint64_t lFirst = r * kRun, lEnd = std::min(lBlocks, lFirst + kRun);
            const uint64_t lHigh = std::min(lLimit, lEnd * lWidth);
            // A run not yet done may hold leftover counts, so it is counted from zero.
            std::fill(lCounts.begin() + static_cast<std::ptrdiff_t>(lFirst), lCounts.begin() + static_cast<std::ptrdiff_t>(lEnd), 0);
            primesieve::iterator lIt(lFirst * lWidth, lHigh);
            uint64_t b = lFirst;
            uint64_t lBlockEnd = std::min(lLimit, (b + 1) * lWidth);
            bool lOver = false;
            while (!lOver) {
                lIt.generate_next_primes();
                const uint64_t* p = lIt.primes_;
                const uint64_t* const lStop = p + lIt.size_;
                while (p < lStop) {
                    // Reaching the first prime at or past lHigh is what ends the run.
                    if (*p >= lHigh) {
                        lOver = true;
                        break;
                    }
                    // Primes come sorted, so lower_bound splits a batch at the block's end. A
                    // block with no primes gets 0 and is passed by, since b still advances.
                    const uint64_t* q = std::lower_bound(p, lStop, lBlockEnd);
                    lCounts[b] += static_cast<uint64_t>(q - p);
                    p = q;
                    if (p < lStop) {
                        ++b;
                        lBlockEnd = std::min(lLimit, (b + 1) * lWidth);
                    }
                }
                if (aStop.stop_requested()) break;
            }
            // A stop inside the run leaves it not done, so a later call counts it again.
            if (!lOver) break;  // stopped within the run: it is not counted
            {
                std::lock_guard lLock(lMutex);
                lFinished.push_back(r);
            }
            lDone.fetch_add(lEnd - lFirst);
            lChanged.notify_one();
        }
        // A last wake as each thread leaves, so the waiting caller rechecks its condition.
        lChanged.notify_one();
    };
    // The runs finished so far, taken into the counting kept.
    const auto lTakeFinished = [&] {
        std::vector<uint64_t> lRuns;
        {
            std::lock_guard lLock(lMutex);
            // The swap happens under the lock; the copying and aKeep then run without it, so
            // workers are not held up.
            lRuns.swap(lFinished);
        }
        // Without aCounting, the finished list is only drained.
        if (!aCounting || lRuns.empty()) return;
        for (uint64_t r : lRuns) {
            const uint64_t lFirst = r * kRun, lEnd = std::min(lBlocks, lFirst + kRun);
            std::copy(lCounts.begin() + static_cast<std::ptrdiff_t>(lFirst), lCounts.begin() + static_cast<std::ptrdiff_t>(lEnd),
                      aCounting->Counts.begin() + static_cast<std::ptrdiff_t>(lFirst));
            aCounting->RunDone[r] = 1;
        }
        if (aKeep) aKeep(*aCounting);
    };
    {
        TWorkers lWorkers(aThreads, lTodo.size(), lWork);
        std::unique_lock lLock(lMutex);
        // Wakes at least every 100 ms and reports progress. It takes finished runs with the lock
        // released, because workers need the lock to push them.
        while (lDone.load() < lBlocks && !aStop.stop_requested()) {
            lChanged.wait_for(lLock, std::chrono::milliseconds(100));
            lLock.unlock();
            if (aProgress) aProgress(lDone.load(), lBlocks);
            lTakeFinished();
            lLock.lock();
        }
        lLock.unlock();
        // Joining before the last lTakeFinished means runs finished after the final wake are also
        // kept.
        lWorkers.Join();
    }
    lTakeFinished();
    if (aStop.stop_requested()) return nullptr;
    std::vector<uint64_t> lStart(lBlocks + 1);
    // Prefix sums: counts {4,4,2} give {0,4,8,10}, and the last entry is the total.
    for (uint64_t b = 0; b < lBlocks; ++b) lStart[b + 1] = lStart[b] + lCounts[b];
    // A Count range is clamped to the primes actually counted below the limit.
    const uint64_t lSize = lCount ? std::min(aRange.Count, lStart[lBlocks]) : lStart[lBlocks];
    // The total is dropped so that fStart has one entry per block, which IndexOf's block check
    // relies on.
    lStart.pop_back();
    return std::make_unique<TPrimeValues>(lWidth, std::move(lStart), lSize, lLimit, RangeFingerprint(aRange));
}

}  // namespace quillomar::survey
