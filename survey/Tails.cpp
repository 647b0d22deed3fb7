#include "Tails.h"

#include <algorithm>
#include <stdexcept>

#include "Simd.h"
#include "StateJoin.h"

namespace quillomar::survey {
namespace {

constexpr size_t kJoinEvery = 64;
// The segment of an entry that stands only for steps above the chunk.
constexpr uint32_t kNoSegment = 0xFFFFFFFFu;

// The widest loops the processor runs, chosen once.
const TPlaceEntries PlaceEntries = PlaceEntriesLoop(Widest());
const TPlaceEntriesBlock PlaceEntriesBlock = PlaceEntriesBlockLoop(Widest());

class TEntries {
public:
    explicit TEntries(TTailsWork& aWork)
        : fSegments(aWork.Segments), fExits(aWork.Exits), fState(aWork.State), fMin(aWork.Min), fEquals(aWork.Equals),
          fSegment(aWork.Segment), fCount(aWork.Count), fSlotStamp(aWork.SlotStamp), fSlotEntry(aWork.SlotEntry),
          fStamp(aWork.Stamp) {
        fSegments.clear();
        fExits.clear();
        fState.clear();
        fMin.clear();
        fEquals.clear();
        fSegment.clear();
        fCount.clear();
    }

    // A step's entry in state 0; returns its first segment.
    uint32_t Add() {
        const auto lSegment = NewSegment();
        Append(0, 1, lSegment);
        return lSegment;
    }

    // The entries of kBlock steps in state 0, as kBlock calls of Add: their
    // first segments are the one returned and those that follow it.
    uint32_t AddBlock() {
        if (fSegments.size() + kBlock > kLeaves) throw std::length_error("survey: a chunk too large for its segments");
        const auto lFirst = static_cast<uint32_t>(fSegments.size());
        fSegments.resize(fSegments.size() + kBlock, TSegment{0, 0, kInfinity});
        if (fSize + kBlock > fState.size()) Grow(Lanes(fSize + kBlock));
        for (uint32_t t = 0; t < kBlock; ++t) Append(0, 1, lFirst + t);
        return lFirst;
    }

    // aCount steps from above the chunk in state aState.
    void AddAbove(int64_t aState, uint64_t aCount) { Append(aState, aCount, kNoSegment); }

    // Places aValue for every entry; aNear gains the steps then in states 0
    // and -1.
    void Place(int64_t aValue, bool aCounted, uint64_t& aNear) {
        PlaceEntries(fState.data(), fEquals.data(), fMin.data(), fCount.data(), fState.size(), aValue, aCounted, aNear);
        if (fSize >= fJoined + kJoinEvery) Join();
    }

    // The last kBlock entries added are the steps of a block of indexes,
    // whose values aValues holds lowest index first: places them, every
    // placement counted; aNear[k] gains the steps in states 0 and -1 after
    // the block's k-th placement from the top.
    void PlaceBlock(const int64_t* aValues, uint64_t* aNear) {
        PlaceEntriesBlock(fState.data(), fEquals.data(), fMin.data(), fCount.data(), fSize - kBlock, aValues, aNear);
        if (fSize >= fJoined + kJoinEvery) Join();
    }

    // Joins the entries of equal states.
    void Join() {
        const auto lFirstNew = static_cast<uint32_t>(fSegments.size());  // segments begun by this join
        const size_t w = JoinStates(
            fSize, fState, fSlotStamp, fSlotEntry, fStamp,
            [this](size_t aTo, size_t aFrom) {
                fEquals[aTo] = fEquals[aFrom];
                fMin[aTo] = fMin[aFrom];
                fSegment[aTo] = fSegment[aFrom];
                fCount[aTo] = fCount[aFrom];
            },
            [this, lFirstNew](size_t e, size_t j) {
                fCount[e] += fCount[j];
                // Steps from above alone: nothing of the chunk's walks to close.
                if (fSegment[j] == kNoSegment) return;
                if (fSegment[e] == kNoSegment) {
                    // e takes on j's walk.
                    fSegment[e] = fSegment[j];
                    fEquals[e] = fEquals[j];
                    fMin[e] = fMin[j];
                    return;
                }
                // Entry e goes on in a segment begun now, unless one was
                // already begun for it in this join; j's walk continues there.
                if (fSegment[e] < lFirstNew) {
                    const uint32_t lNext = NewSegment();
                    Close(fSegment[e], fEquals[e], fMin[e], lNext);
                    fSegment[e] = lNext;
                    fEquals[e] = 0;
                    fMin[e] = kInfinity;
                }
                Close(fSegment[j], fEquals[j], fMin[j], fSegment[e]);
            });
        // The lanes past the entries: placed along, never read.
        fState.resize(Lanes(w));
        fEquals.resize(Lanes(w));
        fMin.resize(Lanes(w));
        fSegment.resize(Lanes(w));
        // The lanes past the entries stand for no steps.
        fCount.resize(Lanes(w));
        std::fill(fCount.begin() + static_cast<std::ptrdiff_t>(w), fCount.end(), 0);
        fSize = fJoined = w;
    }

    // Every entry leaves the chunk in its state; aLeaving gets every step's
    // state, sorted.
    void Exit(THistogram& aLeaving) {
        Join();
        aLeaving.clear();
        for (size_t j = 0; j < fSize; ++j) {
            aLeaving.emplace_back(fState[j], fCount[j]);
            if (fSegment[j] == kNoSegment) continue;
            TSegment& s = fSegments[fSegment[j]];
            s.Next = kLeaves | static_cast<uint32_t>(fExits.size());
            s.Equals = static_cast<uint32_t>(fEquals[j]);
            s.MinPositive = fMin[j];
            fExits.push_back(fState[j]);
        }
        std::sort(aLeaving.begin(), aLeaving.end());
    }

private:
    // The columns padded to aSize entries.
    void Grow(size_t aSize) {
        fState.resize(aSize, 0);
        fEquals.resize(aSize, 0);
        fMin.resize(aSize, kInfinity);
        fSegment.resize(aSize, 0);
        fCount.resize(aSize, 0);
    }

    void Append(int64_t aState, uint64_t aCount, uint32_t aSegment) {
        if (fSize == fState.size()) Grow(fSize + kLanes);
        fState[fSize] = aState;
        fEquals[fSize] = 0;
        fMin[fSize] = kInfinity;
        fSegment[fSize] = aSegment;
        fCount[fSize] = aCount;
        ++fSize;
    }

    uint32_t NewSegment() {
        if (fSegments.size() >= kLeaves) throw std::length_error("survey: a chunk too large for its segments");
        fSegments.push_back({0, 0, kInfinity});
        return static_cast<uint32_t>(fSegments.size() - 1);
    }
    void Close(uint32_t aSegment, uint64_t aEquals, int64_t aMin, uint32_t aNext) {
        TSegment& s = fSegments[aSegment];
        s.Next = aNext;
        s.Equals = static_cast<uint32_t>(aEquals);  // within a chunk of fewer than 2^31 indexes
        s.MinPositive = aMin;
    }

    std::vector<TSegment>& fSegments;
    std::vector<int64_t>& fExits;
    std::vector<int64_t>& fState;
    std::vector<int64_t>& fMin;
    std::vector<uint64_t>& fEquals;
    std::vector<uint32_t>& fSegment;
    std::vector<uint64_t>& fCount;
    size_t fSize = 0;  // entries; the arrays are padded past them
    size_t fJoined = 0;
    std::vector<uint32_t>& fSlotStamp;
    std::vector<uint32_t>& fSlotEntry;
    uint32_t& fStamp;
};

}  // namespace

bool ChunkTails(const int64_t* aValues, uint64_t aFirst, uint64_t aLow, uint64_t aEnd, const THistogram& aEntering,
                const TTransfers& aBelow, TTailsWork& aWork, std::stop_token aStop) {
    aWork.First.resize(aEnd - aFirst);
    aWork.Near.resize(aEnd - aFirst);
    TEntries lEntries(aWork);
    uint64_t lNear = 0;
    for (const auto& [s, n] : aEntering) {
        lEntries.AddAbove(s, n);
        if (s == 0 || s == -1) lNear += n;
    }
    uint64_t i = aEnd;
    // Blocks of kBlock steps while every placement of the block is counted
    // (index aFirst's is the exit).
    for (; i >= std::max(aLow, aFirst + 1) + kBlock; i -= kBlock) {
        const uint32_t lSegment = lEntries.AddBlock();
        for (size_t k = 0; k < kBlock; ++k) aWork.First[i - 1 - k - aFirst] = lSegment + static_cast<uint32_t>(k);
        uint64_t lBlockNear[kBlock] = {};
        lEntries.PlaceBlock(aValues + (i - kBlock - aFirst), lBlockNear);
        aWork.Near[i - 1 - aFirst] = lNear;
        for (size_t k = 1; k < kBlock; ++k) aWork.Near[i - 1 - k - aFirst] = lBlockNear[k - 1];
        lNear = lBlockNear[kBlock - 1];
        if (i % 4096 < kBlock && aStop.stop_requested()) return false;
    }
    while (i-- > aLow) {
        aWork.Near[i - aFirst] = lNear;
        lNear = 0;
        aWork.First[i - aFirst] = lEntries.Add();
        lEntries.Place(aValues[i - aFirst], i > aFirst, lNear);
    }
    for (i = aLow; i-- > aFirst;) lEntries.Place(aValues[i - aFirst], i > aFirst, lNear);
    lEntries.Exit(aWork.Leaving);
    // Each segment's walk down to index 0, from the last segment to the first
    // (a segment always continues in a later one), in place.
    auto& lSegments = aWork.Segments;
    for (size_t s = lSegments.size(); s-- > 0;) {
        TSegment& g = lSegments[s];
        if (g.Next & kLeaves) {
            const int64_t lExit = aWork.Exits[g.Next & ~kLeaves];
            const auto lIt = std::lower_bound(aBelow.begin(), aBelow.end(), lExit,
                                              [](const auto& e, int64_t x) { return e.first < x; });
            if (lIt == aBelow.end() || lIt->first != lExit) {
                throw std::logic_error("survey: a step leaves its chunk without a tail below");
            }
            g.MinPositive = std::min(g.MinPositive, lIt->second.MinPositive);
            g.Next = static_cast<uint32_t>(lIt - aBelow.begin());
        } else {
            const TSegment& n = lSegments[g.Next];
            g.Equals += n.Equals;
            g.MinPositive = std::min(g.MinPositive, n.MinPositive);
            g.Next = n.Next;
        }
    }
    return true;
}

}  // namespace quillomar::survey
