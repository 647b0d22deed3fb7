/*
 * Keeps the step states as two parallel columns, state and count, padded with zero-count lanes so
 * that every placement is one vectorised pass over the full arrays. Each call places its value for
 * every entry, then appends the new step as an entry of count 1. CountAndPlace counts siblings in
 * that same pass, before the step is added. Entries of equal state are joined after every
 * kJoinEvery additions, and once more in Histogram.
 */
#include "Sweep.h"

#include <algorithm>

#include "Simd.h"
#include "StateJoin.h"

namespace quillomar::survey {
namespace {

// Entries added between two joins.
constexpr size_t kJoinEvery = 64;

// The widest loop the processor runs, chosen once.
const TCountAndPlace CountAndPlaceAll = CountAndPlaceLoop(Widest());
const TPlace PlaceAll = PlaceLoop(Widest());
const TPlaceBlock PlaceBlock = PlaceBlockLoop(Widest());

}  // namespace

TSweep::TSweep(const THistogram& aHistogram) {
    // Leaves room for two join intervals of added steps beyond the histogram.
    fState.reserve(Lanes(aHistogram.size() + 2 * kJoinEvery));
    fCount.reserve(Lanes(aHistogram.size() + 2 * kJoinEvery));
    for (const auto& [s, c] : aHistogram) {
        fState.push_back(s);
        fCount.push_back(c);
    }
    fSize = fJoined = fState.size();
    // Padding lanes get state 0 and count 0, so they are placed along with the entries but never
    // counted.
    fState.resize(Lanes(fSize), 0);
    fCount.resize(Lanes(fSize), 0);
}

uint64_t TSweep::CountAndPlace(int64_t aMinPositive, int64_t aValue) {
    // This is the lower end of the sibling window [1 - m, 0]. With m = 3 the bound is -2; with no
    // positive state there is no lower bound.
    const int64_t lLow = aMinPositive == kInfinity ? std::numeric_limits<int64_t>::min() : 1 - aMinPositive;
    const uint64_t lCount = CountAndPlaceAll(fState.data(), fCount.data(), fState.size(), lLow, aValue);
    AddStep(aValue);
    return lCount;
}

void TSweep::AddAndPlace(int64_t aValue) {
    PlaceAll(fState.data(), fState.size(), aValue);
    AddStep(aValue);
}

void TSweep::AddAndPlaceBlock(const int64_t* aValues) {
    // The block's steps in state 0, each placed from its own placement on.
    if (fSize + kBlock > fState.size()) {
        fState.resize(Lanes(fSize + kBlock), 0);
        fCount.resize(Lanes(fSize + kBlock), 0);
    }
    std::fill_n(fState.begin() + static_cast<std::ptrdiff_t>(fSize), kBlock, 0);
    // Each block step starts in state 0 with count 1. PlaceBlock starts at fSize, the block's
    // first entry.
    std::fill_n(fCount.begin() + static_cast<std::ptrdiff_t>(fSize), kBlock, 1);
    PlaceBlock(fState.data(), fSize, aValues);
    fSize += kBlock;
    if (fSize >= fJoined + kJoinEvery) Join();
}

void TSweep::AddStep(int64_t aValue) {
    if (fSize == fState.size()) {
        fState.resize(fSize + kLanes, 0);
        fCount.resize(fSize + kLanes, 0);
    }
    fState[fSize] = aValue;
    fCount[fSize] = 1;
    ++fSize;
    // If the last join left fJoined = 10 entries, the next join comes when fSize reaches 74.
    if (fSize >= fJoined + kJoinEvery) Join();
}

void TSweep::PlaceOnly(int64_t aValue) { PlaceAll(fState.data(), fState.size(), aValue); }

void TSweep::Join() {
    const size_t w = JoinStates(
        fSize, fState, fSlotStamp, fSlotEntry, fStamp, [this](size_t aTo, size_t aFrom) { fCount[aTo] = fCount[aFrom]; },
        [this](size_t aKept, size_t aFrom) { fCount[aKept] += fCount[aFrom]; });
    // The lanes past the entries hold no steps.
    fState.resize(Lanes(w));
    fCount.resize(Lanes(w));
    std::fill(fState.begin() + static_cast<std::ptrdiff_t>(w), fState.end(), 0);
    std::fill(fCount.begin() + static_cast<std::ptrdiff_t>(w), fCount.end(), 0);
    fSize = fJoined = w;
}

TSweep::THistogram TSweep::Histogram() {
    // Joining first makes each state appear once, so the sort orders the pairs by state alone.
    Join();
    THistogram lOut;
    lOut.reserve(fSize);
    for (size_t j = 0; j < fSize; ++j) lOut.emplace_back(fState[j], fCount[j]);
    std::sort(lOut.begin(), lOut.end());
    return lOut;
}

}  // namespace quillomar::survey
