#include "Sweep.h"

#include <algorithm>

#include "StateJoin.h"

namespace quillomar::survey {
namespace {

// Entries added between two joins.
constexpr size_t kJoinEvery = 64;

// The sibling count and the placement of every state, in one pass that the
// compiler vectorises; compiled for AVX2 where the processor has it.
__attribute__((target_clones("avx2", "default"))) uint64_t CountAndPlaceAll(int64_t* __restrict s,
                                                                         const uint64_t* __restrict c, size_t n,
                                                                         int64_t aLow, int64_t aValue) {
    uint64_t lCount = 0;
    for (size_t j = 0; j < n; ++j) {
        const int64_t x = s[j];
        const int64_t lDown = -static_cast<int64_t>(x > 0);  // all ones when x goes down
        const uint64_t lIn = ~static_cast<uint64_t>(lDown) & (uint64_t{0} - static_cast<uint64_t>(x >= aLow));
        lCount += c[j] & lIn;
        s[j] = x + ((aValue ^ lDown) - lDown);
    }
    return lCount;
}

}  // namespace

TSweep::TSweep(const THistogram& aHistogram) {
    fState.reserve(aHistogram.size() + 2 * kJoinEvery);
    fCount.reserve(aHistogram.size() + 2 * kJoinEvery);
    for (const auto& [s, c] : aHistogram) {
        fState.push_back(s);
        fCount.push_back(c);
    }
    fJoined = fState.size();
}

uint64_t TSweep::CountAndPlace(int64_t aMinPositive, int64_t aValue) {
    const int64_t lLow = aMinPositive == kInfinity ? std::numeric_limits<int64_t>::min() : 1 - aMinPositive;
    const uint64_t lCount = CountAndPlaceAll(fState.data(), fCount.data(), fState.size(), lLow, aValue);
    // Step k itself: state 0, placed into the upper pan.
    fState.push_back(aValue);
    fCount.push_back(1);
    if (fState.size() >= fJoined + kJoinEvery) Join();
    return lCount;
}

void TSweep::PlaceOnly(int64_t aValue) {
    CountAndPlaceAll(fState.data(), fCount.data(), fState.size(), 0, aValue);
}

void TSweep::Join() {
    const size_t w = JoinStates(
        fState, fSlotStamp, fSlotEntry, fStamp, [this](size_t aTo, size_t aFrom) { fCount[aTo] = fCount[aFrom]; },
        [this](size_t aKept, size_t aFrom) { fCount[aKept] += fCount[aFrom]; });
    fCount.resize(w);
    fJoined = w;
}

TSweep::THistogram TSweep::Histogram() {
    Join();
    THistogram lOut;
    lOut.reserve(fState.size());
    for (size_t j = 0; j < fState.size(); ++j) lOut.emplace_back(fState[j], fCount[j]);
    std::sort(lOut.begin(), lOut.end());
    return lOut;
}

}  // namespace quillomar::survey
