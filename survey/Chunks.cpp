#include "Chunks.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "InverseLog.h"
#include "Optimum.h"
#include "Simd.h"
#include "Sweep.h"
#include "Tails.h"

namespace quillomar::survey {
namespace {

// Sorts by state and joins the counts of equal states.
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
}

const TTailInfo* Find(const TTransfers& aTransfers, int64_t aState) {
    const auto lIt = std::lower_bound(aTransfers.begin(), aTransfers.end(), aState,
                                      [](const auto& e, int64_t s) { return e.first < s; });
    return lIt != aTransfers.end() && lIt->first == aState ? &lIt->second : nullptr;
}

// The bound index relative to a chunk whose values start at aFirst and end
// at aEnd, or none.
uint64_t RelativeBound(uint64_t aFirst, uint64_t aEnd) {
    const uint64_t b = TOptimum::kBound;
    return aFirst <= b && b < aEnd ? b - aFirst : kNoBound;
}

TTailInfo Info(const TTail& t, bool aFromZero) {
    TTailInfo r;
    r.Final = t.Final;
    r.Equals = t.Equals;
    r.MinPositive = t.MinPositive;
    r.AtBound = t.AtBound;
    r.TwoDown = aFromZero ? static_cast<int8_t>(t.TwoDown) : int8_t{-1};
    return r;
}

void WriteInfo(TByteWriter& w, const TTailInfo& t) {
    w.Put(t.Final);
    w.Put(t.Equals);
    w.Put(t.MinPositive);
    w.Put(t.AtBound);
    w.Put(t.TwoDown);
}

TTailInfo ReadInfo(TByteReader& r) {
    TTailInfo t;
    t.Final = r.Get<int64_t>();
    t.Equals = r.Get<uint64_t>();
    t.MinPositive = r.Get<int64_t>();
    t.AtBound = r.Get<int64_t>();
    t.TwoDown = r.Get<int8_t>();
    if (t.TwoDown < -1 || t.TwoDown > 1 || t.MinPositive <= 0) throw EBadBytes("a tail out of range");
    return t;
}

constexpr uint64_t kStopEvery = 4096;
// The top steps of a chunk walked to warm the cache for the steps above it.
constexpr uint64_t kWarm = 4096;

}  // namespace

uint64_t DefaultChunk(uint64_t aSize) {
    // About 2^20 indexes, and no more than about 16,384 chunks, up to 2^22:
    // a worker holds a chunk's rows, some 40 bytes an index, and the join a
    // few kilobytes a chunk, which balance near there for the largest ranges.
    const uint64_t lMin = uint64_t{1} << 20, lMax = uint64_t{1} << 22;
    const uint64_t lEven = aSize / 16384 + 1;
    return std::clamp(lEven, lMin, lMax);
}

uint64_t OptimumBound() { return TOptimum::kBound; }

void WriteTransfers(TByteWriter& w, const TTransfers& aTransfers) {
    w.Put<uint64_t>(aTransfers.size());
    for (const auto& [s, t] : aTransfers) {
        w.Put(s);
        WriteInfo(w, t);
    }
}

TTransfers ReadTransfers(TByteReader& r) {
    TTransfers lTransfers;
    const uint64_t n = r.GetCount(41);
    lTransfers.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
        const auto s = r.Get<int64_t>();
        if (i > 0 && s <= lTransfers.back().first) throw EBadBytes("a chunk's states out of order");
        lTransfers.emplace_back(s, ReadInfo(r));
    }
    return lTransfers;
}

void TChunkRecord::Write(TByteWriter& w) const {
    w.Put(First);
    w.Put(End);
    w.Put<uint64_t>(Exits.size());
    for (const auto& [s, c] : Exits) {
        w.Put(s);
        w.Put(c);
    }
    WriteTransfers(w, Transfers);
    w.Put(OutsideWindow);
    w.Put(Placements);
}

TChunkRecord TChunkRecord::Read(TByteReader& r) {
    TChunkRecord c;
    c.First = r.Get<uint64_t>();
    c.End = r.Get<uint64_t>();
    const uint64_t lExits = r.GetCount(16);
    c.Exits.reserve(lExits);
    for (uint64_t i = 0; i < lExits; ++i) {
        const auto s = r.Get<int64_t>();
        c.Exits.emplace_back(s, r.Get<uint64_t>());
    }
    c.Transfers = ReadTransfers(r);
    c.OutsideWindow = r.Get<uint64_t>();
    c.Placements = r.Get<uint64_t>();
    const auto lByState = [](const auto& x, const auto& y) { return x.first < y.first; };
    const auto lSameState = [](const auto& x, const auto& y) { return x.first == y.first; };
    if (!std::is_sorted(c.Exits.begin(), c.Exits.end(), lByState) ||
        std::adjacent_find(c.Exits.begin(), c.Exits.end(), lSameState) != c.Exits.end()) {
        throw EBadBytes("a chunk's states out of order");
    }
    uint64_t lSteps = 0;
    for (const auto& e : c.Exits) lSteps += e.second;
    const uint64_t lOwn = c.End > c.First ? c.End - std::max<uint64_t>(c.First, 1) : 0;
    if (c.End < c.First || lSteps != lOwn) throw EBadBytes("a chunk's steps do not add up");
    return c;
}

std::optional<TChunkRecord> StepChunk(const TValues& aValues, const TPlan& aPlan, uint64_t k, std::stop_token aStop) {
    TChunkRecord c;
    c.First = aPlan.First(k);
    c.End = aPlan.End(k);
    const uint64_t a = c.First, b = c.End;
    const uint64_t e = std::min(aPlan.Size, b + aPlan.Guard());
    std::vector<int64_t> w;
    aValues.Fetch(a, e, w);
    // The exit states of the chunk's own steps: a sweep down the chunk from
    // no state, each index adding its step.
    const uint64_t lLow = std::max<uint64_t>(a, 1);
    TSweep lSweep;
    uint64_t i = b;
    for (; i >= lLow + kBlock; i -= kBlock) {
        lSweep.AddAndPlaceBlock(&w[i - kBlock - a]);
        if (i % kStopEvery < kBlock && aStop.stop_requested()) return std::nullopt;
    }
    while (i-- > lLow) lSweep.AddAndPlace(w[i - a]);
    if (a == 0 && b > 1) lSweep.PlaceOnly(w[0]);
    c.Exits = lSweep.Histogram();
    if (e == b) return c;  // no step above the chunk

    // The walks of the states the steps above enter the chunk with: found
    // by walking the guard's steps down to b - 1, over a cache warmed by the
    // chunk's top steps.
    TWalker<int64_t> lWalker(w, RelativeBound(a, e), b - 1 - a, aStop);
    TTail t;
    for (uint64_t i = std::max(lLow, b > kWarm ? b - kWarm : 0); i < b; ++i) {
        if (!lWalker.Step(i - a, t)) return std::nullopt;
    }
    std::vector<int64_t> lEntering;
    for (uint64_t j = b; j < e; ++j) {
        if (!lWalker.Step(j - a, t)) return std::nullopt;
        lEntering.push_back(t.AtMark);
        if (j % kStopEvery == 0 && aStop.stop_requested()) return std::nullopt;
    }
    std::sort(lEntering.begin(), lEntering.end());
    lEntering.erase(std::unique(lEntering.begin(), lEntering.end()), lEntering.end());
    for (int64_t s : lEntering) {
        if (!lWalker.Step(b - 1 - a, t, s)) return std::nullopt;
        c.Transfers.emplace_back(s, Info(t, a == 0));
    }
    c.OutsideWindow = lWalker.OutsideWindow();
    c.Placements = lWalker.StepsWalked();
    return c;
}

TTailInfo WalkThrough(const TValues& aValues, const TPlan& aPlan, uint64_t k, int64_t aState) {
    const uint64_t a = aPlan.First(k), b = aPlan.End(k);
    std::vector<int64_t> w;
    aValues.Fetch(a, b, w);
    TWalker<int64_t> lWalker(w, RelativeBound(a, b), kNoBound, {});
    TTail t;
    lWalker.Step(b - 1 - a, t, aState);
    return Info(t, a == 0);
}

std::vector<TBoundary> Join(const TValues& aValues, const TPlan& aPlan,
                            const std::vector<std::optional<TChunkRecord>>& aRecords, uint64_t& aUnforeseen,
                            std::stop_token aStop) {
    const uint64_t K = aRecords.size();
    for (const auto& r : aRecords) {
        if (!r) throw std::logic_error("survey: a chunk joined before its first pass");
    }
    std::vector<TBoundary> lBoundaries(K);
    // The walks of unforeseen states, beside their chunk's record.
    std::vector<TTransfers> lWalked(K);
    const auto lTransfer = [&](uint64_t k, int64_t s) {
        const TTailInfo* t = Find(aRecords[k]->Transfers, s);
        return t ? t : Find(lWalked[k], s);
    };
    aUnforeseen = 0;
    for (uint64_t k = K; k-- > 0;) {
        if (aStop.stop_requested()) return {};
        THistogram lOut = aRecords[k]->Exits;
        for (const auto& [s, n] : lBoundaries[k].Entering) {
            const TTailInfo* t = lTransfer(k, s);
            if (!t) {
                const TTailInfo lWalk = WalkThrough(aValues, aPlan, k, s);
                auto& w = lWalked[k];
                const auto lAt =
                    std::lower_bound(w.begin(), w.end(), s, [](const auto& x, int64_t y) { return x.first < y; });
                t = &w.insert(lAt, {s, lWalk})->second;
                ++aUnforeseen;
            }
            lOut.emplace_back(t->Final, n);
        }
        Compress(lOut);
        lOut.shrink_to_fit();
        if (k > 0) lBoundaries[k - 1].Entering = std::move(lOut);
    }
    for (uint64_t k = 0; k < K; ++k) {
        TTransfers& lTails = lBoundaries[k].Tails;
        lTails.reserve(lBoundaries[k].Entering.size());
        for (const auto& [s, n] : lBoundaries[k].Entering) {
            const TTailInfo* t = lTransfer(k, s);
            if (k == 0) {
                lTails.emplace_back(s, *t);
                continue;
            }
            const TTailInfo* lBelow = Find(lBoundaries[k - 1].Tails, t->Final);
            if (!lBelow) throw std::logic_error("survey: a state leaves a chunk without a tail below");
            lTails.emplace_back(s, Compose(*t, *lBelow));
        }
    }
    return lBoundaries;
}

struct TRowsWork {
    std::vector<int64_t> Values;
    TTailsWork Tails;
};

TRowsWorker::TRowsWorker() : fWork(std::make_unique<TRowsWork>()) {}
TRowsWorker::~TRowsWorker() = default;

std::optional<TChunkRows> RowsOfChunk(const TValues& aValues, const TPlan& aPlan, uint64_t k,
                                      const std::vector<TBoundary>& aBoundaries, const std::vector<int64_t>& aSmallest,
                                      uint64_t aFirstRow, uint64_t aLastRow, bool aKeepRows, std::stop_token aStop) {
    TRowsWorker lWorker;
    return lWorker.Rows(aValues, aPlan, k, aBoundaries, aSmallest, aFirstRow, aLastRow, aKeepRows, std::move(aStop));
}

namespace {

// What a row needs of its step's walk down to index 0.
struct TStepWalk {
    int64_t Final = 0;
    uint64_t Equals = 0;
    int64_t MinPositive = kInfinity;
    uint8_t Flags = 0;  // bit 0: 2 went down; bit 1: above the optimum; bit 2: no optimal split found
};

// The flags of row i whose walk is t.
uint8_t Flags(std::optional<TOptimum>& aOptimum, uint64_t i, const TTailInfo& t) {
    uint8_t f = t.TwoDown > 0 ? 1 : 0;
    if (aOptimum) {
        const auto lParity = static_cast<int64_t>(i & 1);
        const int64_t d = t.Final;
        if ((d < 0 ? -d : d) != lParity) f |= aOptimum->Split(i, t.AtBound, lParity) ? 2 : 4;
    }
    return f;
}

}  // namespace

std::optional<TChunkRows> TRowsWorker::Rows(const TValues& aValues, const TPlan& aPlan, uint64_t k,
                                            const std::vector<TBoundary>& aBoundaries,
                                            const std::vector<int64_t>& aSmallest, uint64_t aFirstRow,
                                            uint64_t aLastRow, bool aKeepRows, std::stop_token aStop) {
    TRowsWork& lWork = *fWork;
    const uint64_t a = aPlan.First(k), b = aPlan.End(k);
    const uint64_t lLow = std::max<uint64_t>(a, 1);
    std::vector<int64_t>& w = lWork.Values;
    aValues.Fetch(a, b, w);
    const bool lPrimes = aValues.FirstPrimes();
    std::optional<TOptimum> lOptimum;
    if (lPrimes) lOptimum.emplace(aSmallest);
    const TTransfers* lBelow = k > 0 ? &aBoundaries[k - 1].Tails : nullptr;
    const uint64_t n = b - a;
    const uint64_t lFrom = std::max(lLow, aFirstRow);
    const uint64_t lTo = std::min(b - 1, aLastRow);

    TChunkRows lOut;
    lOut.Chunk = k;
    // The rows lFrom … lTo, from each step's walk (aWalk(r), r = i - a) and
    // sibling count (aSiblings(r)). False, with nothing kept, as soon as a
    // sibling count is not known (negative).
    const auto lTallyRows = [&](auto&& aWalk, auto&& aSiblings) {
        lOut.Tally = TTally{};
        lOut.Rows = TRowColumns{};
        if (lFrom > lTo) return true;
        if (aKeepRows) lOut.Rows.reserve(lTo - lFrom + 1);
        // 1/log of each value, for the equals count's normalisation, in
        // blocks as InverseLogs takes them: the first primes only (a list's
        // values may be below 2).
        constexpr uint64_t kBlock = 256;
        double lInverseLog[kBlock] = {};
        for (uint64_t lBlock = lFrom; lBlock <= lTo; lBlock += kBlock) {
            const uint64_t lEnd = std::min(lTo + 1, lBlock + kBlock);
            if (lPrimes) InverseLogs(w.data() + (lBlock - a), lEnd - lBlock, lInverseLog);
            for (uint64_t i = lBlock; i < lEnd; ++i) {
                const uint64_t r = i - a;
                const int64_t lSiblings = aSiblings(r);
                if (lSiblings < 0) return false;
                const TStepWalk t = aWalk(r);
                const bool lNoOptimum = (t.Flags & 4) != 0;
                const int64_t lLeast = t.MinPositive == kInfinity ? kNoLeastPositive : t.MinPositive;
                lOut.Tally.Add(w[r], t.Final, t.Equals, (t.Flags & 2) != 0, lNoOptimum, (i & 1) != 0, (t.Flags & 1) != 0,
                               static_cast<uint64_t>(lSiblings), lLeast, lInverseLog[i - lBlock]);
                if (aKeepRows) {
                    TRow lRow;
                    lRow.Index = i;
                    lRow.Prime = w[r];
                    lRow.Difference = t.Final;
                    lRow.Equals = t.Equals;
                    lRow.Two = (t.Flags & 1) ? 'v' : '^';
                    lRow.Siblings = static_cast<uint64_t>(lSiblings);
                    lRow.Optimum = lPrimes && !lNoOptimum ? static_cast<int64_t>(i & 1) : kNoOptimum;
                    lRow.LeastPositive = lLeast;
                    lOut.Rows.push_back(lRow);
                }
            }
        }
        return true;
    };
    // The sibling counts of every step, by a sweep down the chunk from the
    // states entering it (aMin(r): the step's least positive state). Few
    // chunks need it: their counts are not kept from one chunk to the next.
    std::vector<int64_t> lSiblings;
    const auto lSiblingSweep = [&](auto&& aMin) {
        lSiblings.resize(n);
        TSweep lSweep(aBoundaries[k].Entering);
        for (uint64_t i = b; i-- > lLow;) {
            lSiblings[i - a] = static_cast<int64_t>(lSweep.CountAndPlace(aMin(i - a), w[i - a]));
            if (i % kStopEvery == 0 && aStop.stop_requested()) return false;
        }
        if (k > 0 && lSweep.Histogram() != aBoundaries[k - 1].Entering) {
            throw std::logic_error("survey: the sibling sweep of chunk " + std::to_string(k) +
                                   " does not end in the states entering the chunk below");
        }
        return true;
    };
    const auto lSwept = [&](uint64_t r) { return lSiblings[r]; };

    if (lBelow && a > TOptimum::kBound) {
        // Above the lowest chunk: the chunk's steps swept down to its lowest
        // index, their walks continued by the tails below.
        const TTailsWork& lTails = lWork.Tails;
        if (!ChunkTails(w.data(), a, lLow, b, aBoundaries[k].Entering, *lBelow, lWork.Tails, aStop)) return std::nullopt;
        const auto lWalk = [&](uint64_t r) {
            const TSegment& g = lTails.Segments[lTails.First[r]];
            TTailInfo t = (*lBelow)[g.Next].second;  // index 0 and the bound lie below
            t.Equals += g.Equals;
            t.MinPositive = g.MinPositive;
            return TStepWalk{t.Final, t.Equals, t.MinPositive, Flags(lOptimum, a + r, t)};
        };
        // A step whose least positive state is m has for siblings the later
        // steps in states 1 - m … 0 before its index; the tails' sweep counted
        // those in -1 and 0, all of them when m is 2 (every row of the primes
        // but a few; another m sends the chunk to the sibling sweep).
        const auto lNear = [&](uint64_t r) -> int64_t {
            if (lTails.Segments[lTails.First[r]].MinPositive != 2) return -1;
            return static_cast<int64_t>(lTails.Near[r]);
        };
        if (lTallyRows(lWalk, lNear)) {
            if (lTails.Leaving != aBoundaries[k - 1].Entering) {
                throw std::logic_error("survey: the sibling sweep of chunk " + std::to_string(k) +
                                       " does not end in the states entering the chunk below");
            }
        } else {
            if (!lSiblingSweep([&](uint64_t r) { return lTails.Segments[lTails.First[r]].MinPositive; })) {
                return std::nullopt;
            }
            lTallyRows(lWalk, lSwept);
        }
        return lOut;
    }

    // The lowest chunk (index 0, the optimum's bound): every step by the
    // walker, its walk composed with the tails below when there are any.
    std::vector<TStepWalk> lWalks(n);
    TWalker<int64_t> lWalker(w, RelativeBound(a, b), kNoBound, aStop);
    TTail t;
    for (uint64_t i = lLow; i < b; ++i) {
        if (!lWalker.Step(i - a, t)) return std::nullopt;
        TTailInfo lFull = Info(t, a == 0);
        if (lBelow) {
            const TTailInfo* lTail = Find(*lBelow, t.Final);
            if (!lTail) throw std::logic_error("survey: a step leaves its chunk without a tail below");
            lFull = Compose(lFull, *lTail);
        }
        // The optimum is searched only for the rows asked for.
        const uint8_t f = i >= aFirstRow && i <= aLastRow ? Flags(lOptimum, i, lFull) : (lFull.TwoDown > 0 ? 1 : 0);
        lWalks[i - a] = TStepWalk{lFull.Final, lFull.Equals, lFull.MinPositive, f};
    }
    if (!lSiblingSweep([&](uint64_t r) { return lWalks[r].MinPositive; })) return std::nullopt;
    lTallyRows([&](uint64_t r) { return lWalks[r]; }, lSwept);
    lOut.Tally.AddWalks(lWalker.OutsideWindow(), lWalker.StepsWalked());
    return lOut;
}

}  // namespace quillomar::survey
