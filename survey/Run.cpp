#include "Run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Optimum.h"
#include "Sweep.h"
#include "Tally.h"
#include "Walker.h"

namespace quillomar::survey {
namespace {

using TClock = std::chrono::steady_clock;

// Indexes per block: the unit of the forward pass's stop checks and tallies.
constexpr uint64_t kBlock = uint64_t{1} << 16;
// A stop that reaches the sweep ends the list where a fresh sweep takes this long.
constexpr double kRedoSeconds = 0.05;

using THistogram = std::vector<std::pair<int64_t, uint64_t>>;

// Sorts the entries by state and joins those of the same state.
void Compress(THistogram& aHistogram) {
    std::sort(aHistogram.begin(), aHistogram.end());
    size_t w = 0;
    for (size_t r = 0; r < aHistogram.size(); ++r) {
        if (w > 0 && aHistogram[w - 1].first == aHistogram[r].first) {
            aHistogram[w - 1].second += aHistogram[r].second;
        } else {
            aHistogram[w++] = aHistogram[r];
        }
    }
    aHistogram.resize(w);
    aHistogram.shrink_to_fit();
}

// Values too wide for their byte column, by index, ascending.
using TExceptions = std::vector<std::pair<uint64_t, int64_t>>;

int64_t Exception(const TExceptions& aList, uint64_t aIndex) {
    auto lIt = std::lower_bound(aList.begin(), aList.end(), std::pair<uint64_t, int64_t>{aIndex, kNoState});
    return lIt->second;  // the byte column says it is there
}

// Progress from the calling thread, non-decreasing, at most every 20 ms.
class TProgress {
public:
    TProgress(const TCallbacks& aCallbacks, uint64_t aTotal) : fCallback(aCallbacks.Progress), fTotal(aTotal) {}
    void Report(uint64_t aDone, bool aForce = false) {
        if (!fCallback) return;
        aDone = std::min(std::max(aDone, fLast), fTotal);
        const auto lNow = TClock::now();
        if (!aForce && lNow - fLastTime < std::chrono::milliseconds(20)) return;
        fLast = aDone;
        fLastTime = lNow;
        fCallback(aDone, fTotal);
    }

private:
    const std::function<void(uint64_t, uint64_t)>& fCallback;
    uint64_t fTotal;
    uint64_t fLast = 0;
    TClock::time_point fLastTime{};
};

template <class T>
class TRun {
public:
    TRun(const T* aValues, uint64_t aCount, bool aPrimes, uint64_t aTotal, unsigned aThreads,
         const TCallbacks& aCallbacks, std::stop_token aStop)
        : v(aValues),
          n(aCount),
          fPrimes(aPrimes),
          fRows(static_cast<bool>(aCallbacks.Row)),
          fTotal(aTotal),
          fThreads(aThreads),
          fCallbacks(aCallbacks),
          fStop(std::move(aStop)),
          fProgress(aCallbacks, aTotal * (fRows ? 3 : 2)) {}

    void Go(TSummary& aSummary) {
        aSummary.Total = fTotal;
        aSummary.HasOptimum = fPrimes;
        fM.assign(n, 0);
        if (fRows) {
            fFlags.assign(n, 0);
            fEquals.assign(n, 0);
            fSiblings.assign(n, 0);
        }
        const uint64_t lBlocks = (n + kBlock - 1) / kBlock;
        fTallies.resize(lBlocks);
        fMarkStates.resize(lBlocks);

        const uint64_t lEnd = Forward(lBlocks);
        const uint64_t lRowsEnd = Sweep(lEnd);  // may end the list lower

        TTally lTally;
        for (uint64_t b = 0; b * kBlock < lRowsEnd; ++b) lTally.Merge(fTallies[b]);
        uint64_t lEmitted = lRowsEnd;
        if (fRows) {
            TTally lRowsTally;
            lEmitted = Emit(lRowsEnd, lRowsTally);
            TSummary lWalks;
            lTally.Fill(lWalks);
            lRowsTally.AddWalks(lWalks.WalksOutsideWindow, lWalks.PlacementsWalked);
            lTally = std::move(lRowsTally);
        } else {
            lTally.Merge(fSiblingsTally);
        }
        lTally.Fill(aSummary);
        aSummary.SiblingsThrough = lRowsEnd >= 2 ? lRowsEnd - 1 : 0;
        aSummary.Stopped = (lEmitted >= 1 ? lEmitted - 1 : 0) < fTotal;
        if (!aSummary.Stopped) fProgress.Report(fTotal * (fRows ? 3 : 2), true);
    }

private:
    struct TPart {
        uint64_t FirstBlock = 0, EndBlock = 0;
        std::atomic<uint64_t> BlocksDone{0};
        std::atomic<uint64_t> IndexesDone{0};
        std::atomic<bool> Finished{false};
        TExceptions M, Difference;
        std::exception_ptr Error;
    };

    // The balance steps of indexes 1 … n - 1, in blocks; returns the end of
    // the completed prefix.
    uint64_t Forward(uint64_t aBlocks) {
        const bool lTwo = n >= 4 * kBlock && fThreads != 1 && std::thread::hardware_concurrency() >= 2;
        const uint64_t lMid = lTwo ? aBlocks / 2 : aBlocks;
        fMark = lTwo ? lMid * kBlock : 0;
        TPart lLower, lUpper;
        lLower.FirstBlock = 0;
        lLower.EndBlock = lMid;
        lUpper.FirstBlock = lMid;
        lUpper.EndBlock = aBlocks;
        auto lReport = [&] { fProgress.Report(lLower.IndexesDone.load() + lUpper.IndexesDone.load()); };
        {
            std::jthread lWorker;
            if (lTwo) {
                lWorker = std::jthread([this, &lUpper] { Part(lUpper, nullptr); });
            }
            Part(lLower, lReport);
            while (lTwo && !lUpper.Finished.load(std::memory_order_acquire)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                lReport();
            }
        }
        if (lLower.Error) std::rethrow_exception(lLower.Error);
        if (lUpper.Error) std::rethrow_exception(lUpper.Error);
        uint64_t lEnd = lLower.BlocksDone.load() * kBlock;
        if (lLower.BlocksDone.load() == lMid) lEnd = (lMid + lUpper.BlocksDone.load()) * kBlock;
        lEnd = std::min(lEnd, n);
        for (TPart* p : {&lLower, &lUpper}) {
            Append(fMBig, p->M, lEnd);
            Append(fDifferenceBig, p->Difference, lEnd);
        }
        fProgress.Report(lEnd >= 1 ? lEnd - 1 : 0);
        return lEnd;
    }

    static void Append(TExceptions& aTo, const TExceptions& aFrom, uint64_t aEnd) {
        for (const auto& e : aFrom) {
            if (e.first < aEnd) aTo.push_back(e);
        }
    }

    void Part(TPart& aPart, const std::function<void()>& aReport) {
        try {
            PartSteps(aPart, aReport);
        } catch (...) {
            aPart.Error = std::current_exception();
        }
        aPart.Finished.store(true, std::memory_order_release);
    }

    void PartSteps(TPart& aPart, const std::function<void()>& aReport) {
        if (aPart.FirstBlock >= aPart.EndBlock) return;
        // The upper part notes each step's state before the first index of
        // the part: the sweep of the lower part starts from them.
        const bool lUpper = aPart.FirstBlock > 0;
        const uint64_t lMark = aPart.FirstBlock * kBlock;
        TWalker<T> lWalker(v, fPrimes ? TOptimum::kBound : kNoBound, lUpper ? lMark : kNoBound, fStop);
        std::optional<TOptimum> lOptimum;
        if (fPrimes) {
            std::vector<int64_t> lSmallest;
            for (uint64_t i = 0; i < n && i <= TOptimum::kBound; ++i) lSmallest.push_back(static_cast<int64_t>(v[i]));
            lOptimum.emplace(std::move(lSmallest));
        }
        const uint64_t lFirst = std::max<uint64_t>(1, aPart.FirstBlock * kBlock);
        // Warm the cache with the steps just below the part.
        const uint64_t lWarm = 2 * TWalker<T>::kWindow;
        TTail lTail;
        for (uint64_t i = lFirst > lWarm ? lFirst - lWarm : 1; i < lFirst; ++i) {
            if (!lWalker.Step(i, lTail)) return;
        }
        uint64_t lOutside = lWalker.OutsideWindow();
        uint64_t lWalked = lWalker.StepsWalked();
        uint64_t lDone = 0;
        THistogram lAtMark;  // the states of this block's steps before index lMark
        for (uint64_t b = aPart.FirstBlock; b < aPart.EndBlock; ++b) {
            if (fStop.stop_requested()) return;
            const uint64_t lLo = std::max<uint64_t>(1, b * kBlock);
            const uint64_t lHi = std::min(n, (b + 1) * kBlock);
            TTally& lTally = fTallies[b];
            for (uint64_t i = lLo; i < lHi; ++i) {
                if (!lWalker.Step(i, lTail)) return;
                Record(i, lTail, lTally, aPart, lOptimum);
                if (lUpper && i > lMark) lAtMark.emplace_back(lTail.AtMark, 1);
                if ((i & 4095) == 0) {
                    aPart.IndexesDone.store(lDone + (i - lLo), std::memory_order_relaxed);
                    if (aReport) aReport();
                }
            }
            if (lUpper) {
                Compress(lAtMark);
                fMarkStates[b] = std::move(lAtMark);
                lAtMark.clear();
            }
            lDone += lHi - lLo;
            aPart.IndexesDone.store(lDone, std::memory_order_relaxed);
            lTally.AddWalks(lWalker.OutsideWindow() - lOutside, lWalker.StepsWalked() - lWalked);
            lOutside = lWalker.OutsideWindow();
            lWalked = lWalker.StepsWalked();
            aPart.BlocksDone.fetch_add(1, std::memory_order_release);
        }
    }

    void Record(uint64_t i, const TTail& aTail, TTally& aTally, TPart& aPart, std::optional<TOptimum>& aOptimum) {
        const int64_t m = aTail.MinPositive;
        if (m == kInfinity) {
            fM[i] = 0;
        } else if (m < 255) {
            fM[i] = static_cast<uint8_t>(m);
        } else {
            fM[i] = 255;
            aPart.M.emplace_back(i, m);
        }
        const int64_t d = aTail.Final;
        bool lAbove = false, lNoOptimum = false;
        if (aOptimum) {
            const auto lParity = static_cast<int64_t>(i & 1);  // 2 and i odd primes
            if ((d < 0 ? -d : d) != lParity) {
                if (aOptimum->Split(i, aTail.AtBound, lParity)) {
                    lAbove = true;
                } else {
                    lNoOptimum = true;
                }
            }
        }
        aTally.Add(static_cast<int64_t>(v[i]), d, aTail.Equals, lAbove, lNoOptimum);
        if (fRows) {
            uint8_t lCode = 63;
            if (d >= -31 && d <= 31) {
                lCode = static_cast<uint8_t>(d + 31);
            } else {
                aPart.Difference.emplace_back(i, d);
            }
            fFlags[i] = static_cast<uint8_t>((aTail.TwoDown ? 1 : 0) | (lNoOptimum ? 2 : 0) | lCode << 2);
            fEquals[i] = aTail.Equals;
        }
    }

    int64_t MinPositive(uint64_t i) const {
        const uint8_t b = fM[i];
        return b == 0 ? kInfinity : b < 255 ? b : Exception(fMBig, i);
    }

    // The sibling counts of indexes aHigh … aLow, descending, from the
    // histogram in aSweep (the states of the steps above aHigh before
    // placing it). False when a stop came and aStoppable.
    bool SweepRange(TSweep& aSweep, uint64_t aHigh, uint64_t aLow, TTally& aTally, bool aStoppable,
                    std::atomic<uint64_t>& aDone, bool aOnCaller) {
        uint64_t lWork = 0;
        for (uint64_t k = aHigh; k >= aLow && k != 0; --k) {
            const uint64_t lCount = aSweep.CountAndPlace(MinPositive(k), static_cast<int64_t>(v[k]));
            if (fRows) {
                fSiblings[k] = static_cast<uint32_t>(lCount);
            } else {
                aTally.AddSiblings(static_cast<int64_t>(v[k]), lCount, true);
            }
            lWork += aSweep.Size() + 1;
            if (lWork >= (1u << 16)) {
                lWork = 0;
                aDone.store(aHigh - k + 1, std::memory_order_relaxed);
                if (aOnCaller) fProgress.Report(fTotal + fSweptUpper.load() + fSweptLower.load());
                if (aStoppable && fStop.stop_requested()) return false;
            }
        }
        aDone.store(aHigh >= aLow ? aHigh - aLow + 1 : 0, std::memory_order_relaxed);
        return true;
    }

    // The sibling counts of indexes aEnd - 1 … 1. Returns the end of the
    // list they were counted for: lower than aEnd when a stop came. With two
    // parts of steps, the upper and the lower indexes are swept at once, the
    // lower from the states the upper steps noted before its first index.
    uint64_t Sweep(uint64_t aEnd) {
        if (aEnd < 2) return aEnd;
        const auto lStart = TClock::now();
        const uint64_t lBase = fTotal;
        auto& lUpperDone = fSweptUpper;
        auto& lLowerDone = fSweptLower;
        auto lRate = [&] {
            const double lSeconds = std::chrono::duration<double>(TClock::now() - lStart).count();
            return static_cast<double>(lUpperDone.load() + lLowerDone.load()) / std::max(lSeconds, 1e-6);
        };
        bool lComplete = false;
        if (fMark > 0 && aEnd > fMark + 1) {
            THistogram lAtMark;
            for (uint64_t b = fMark / kBlock; b * kBlock < aEnd; ++b) {
                lAtMark.insert(lAtMark.end(), fMarkStates[b].begin(), fMarkStates[b].end());
            }
            Compress(lAtMark);
            TTally lUpperTally, lLowerTally;
            bool lUpperComplete = false, lLowerComplete = false;
            {
                std::atomic<bool> lUpperFinished{false};
                std::exception_ptr lError;
                std::jthread lWorker([&] {
                    try {
                        TSweep lSweep;
                        lUpperComplete = SweepRange(lSweep, aEnd - 1, fMark + 1, lUpperTally, true, lUpperDone, false);
                    } catch (...) {
                        lError = std::current_exception();
                    }
                    lUpperFinished.store(true, std::memory_order_release);
                });
                TSweep lSweep(std::move(lAtMark));
                lLowerComplete = SweepRange(lSweep, fMark, 1, lLowerTally, true, lLowerDone, true);
                while (!lUpperFinished.load(std::memory_order_acquire)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    fProgress.Report(lBase + lUpperDone.load() + lLowerDone.load());
                }
                lWorker.join();
                if (lError) std::rethrow_exception(lError);
            }
            lComplete = lUpperComplete && lLowerComplete;
            if (lComplete) {
                fSiblingsTally = std::move(lLowerTally);
                fSiblingsTally.Merge(lUpperTally);
                return aEnd;
            }
        } else {
            TSweep lSweep;
            fSiblingsTally = TTally{};
            if (SweepRange(lSweep, aEnd - 1, 1, fSiblingsTally, true, lLowerDone, true)) return aEnd;
        }
        // Stopped: the list ends where a fresh sweep takes a moment.
        const auto lRedo = std::min(aEnd, static_cast<uint64_t>(lRate() * kRedoSeconds) / kBlock * kBlock);
        TSweep lSweep;
        fSiblingsTally = TTally{};
        std::atomic<uint64_t> lDone{0};
        if (lRedo >= 2) SweepRange(lSweep, lRedo - 1, 1, fSiblingsTally, false, lDone, false);
        return lRedo;
    }

    // Hands out the rows 1 … aEnd - 1; returns the end of those handed out.
    uint64_t Emit(uint64_t aEnd, TTally& aTally) {
        const uint64_t lBase = 2 * fTotal;
        // A stop that came before has cut the list already: its rows all go out.
        const bool lStoppable = !fStop.stop_requested();
        TRow lRow;
        for (uint64_t i = 1; i < aEnd; ++i) {
            if ((i & 4095) == 0) {
                fProgress.Report(lBase + i - 1);
                if (lStoppable && fStop.stop_requested()) return i;
            }
            const uint8_t f = fFlags[i];
            const uint8_t lCode = f >> 2;
            const int64_t d = lCode == 63 ? Exception(fDifferenceBig, i) : int64_t{lCode} - 31;
            lRow.Index = i;
            lRow.Prime = static_cast<int64_t>(v[i]);
            lRow.Difference = d;
            lRow.Equals = fEquals[i];
            lRow.Two = (f & 1) ? 'v' : '^';
            lRow.Siblings = fSiblings[i];
            const bool lNoOptimum = (f & 2) != 0;
            lRow.Optimum = fPrimes && !lNoOptimum ? static_cast<int64_t>(i & 1) : kNoOptimum;
            aTally.Add(lRow.Prime, d, lRow.Equals, fPrimes && !lNoOptimum && (d < 0 ? -d : d) > lRow.Optimum,
                       lNoOptimum);
            aTally.AddSiblings(lRow.Prime, lRow.Siblings, false);
            fCallbacks.Row(lRow);
        }
        return aEnd;
    }

    const T* v;
    const uint64_t n;
    const bool fPrimes;
    const bool fRows;
    const uint64_t fTotal;
    const unsigned fThreads;
    const TCallbacks& fCallbacks;
    std::stop_token fStop;
    TProgress fProgress;

    // Per index: the least positive state of its step (0: none, 255: in
    // fMBig); with rows, flags (bit 0: 2 went down, bit 1: no optimal split
    // found, bits 2…7: difference + 31, 63: in fDifferenceBig), the equals
    // count (it grows with the index) and the sibling count.
    std::vector<uint8_t> fM, fFlags;
    std::vector<uint32_t> fEquals, fSiblings;
    TExceptions fMBig, fDifferenceBig;
    std::vector<TTally> fTallies;  // per block
    TTally fSiblingsTally;
    // The first index of the upper part of the steps (0: one part), and per
    // block of that part the states its steps had before placing it.
    uint64_t fMark = 0;
    std::vector<THistogram> fMarkStates;
    std::atomic<uint64_t> fSweptUpper{0}, fSweptLower{0};  // indexes swept, for progress
};

}  // namespace

template <class T>
void RunSurvey(const T* aValues, uint64_t aCount, bool aPrimes, uint64_t aTotal, unsigned aThreads,
               const TCallbacks& aCallbacks, std::stop_token aStop, TSummary& aSummary) {
    TRun<T> lRun(aValues, aCount, aPrimes, aTotal, aThreads, aCallbacks, std::move(aStop));
    lRun.Go(aSummary);
}

template void RunSurvey<int32_t>(const int32_t*, uint64_t, bool, uint64_t, unsigned, const TCallbacks&, std::stop_token,
                                 TSummary&);
template void RunSurvey<uint32_t>(const uint32_t*, uint64_t, bool, uint64_t, unsigned, const TCallbacks&, std::stop_token,
                                  TSummary&);
template void RunSurvey<uint64_t>(const uint64_t*, uint64_t, bool, uint64_t, unsigned, const TCallbacks&, std::stop_token,
                                  TSummary&);

}  // namespace quillomar::survey
