// Sibling counts of every index at once, by a sweep from the top index down.
//
// Index j > i is a sibling of i when j's step places indexes i … 0 as i's
// own step does. Both start index i in a state <= 0 (i's in 0); from a
// state s they then differ by s all the way down, and they place alike as
// long as s + d and d, i's state, fall on the same side of 0: exactly when
// s lies in [-(m - 1), 0], m being the least positive state of i's step
// before any of its placements (no bound when there is none).
//
// The states of all later steps before index k follow from those before
// k + 1 by one placement, together with step k + 1 itself in state 0. They
// are kept as a histogram, sorted by state: the states <= 0 and those > 0
// each stay in order under a placement, so one merge gives the next. Within
// each of the two runs the states are distinct, so equal states can only
// meet across them.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "Walker.h"

namespace quillomar::survey {

class TSweep {
public:
    // Sorted by state, each state once; a count is at most the number of indexes.
    using THistogram = std::vector<std::pair<int64_t, uint64_t>>;

    TSweep() { Reserve(64); }
    // Starts from the states of the steps above.
    explicit TSweep(const THistogram& aHistogram) {
        Reserve(aHistogram.size() + 64);
        for (const auto& [s, c] : aHistogram) {
            fState[fSize] = s;
            fCount[fSize] = c;
            ++fSize;
        }
    }

    // For index k: returns its sibling count, given its step's least
    // positive state aMinPositive, among the steps in the histogram; then
    // adds step k in state 0 and places aValue, the value of index k, for
    // every state: the histogram then holds the states before k - 1.
    uint64_t CountAndPlace(int64_t aMinPositive, int64_t aValue) {
        const size_t n = fSize;
        if (fState.size() < n + 3) Reserve(2 * n + 3);
        const int64_t* const s = fState.data();
        const uint64_t* const c = fCount.data();
        const int64_t lLow = aMinPositive == kInfinity ? kNoState : 1 - aMinPositive;
        // The states <= 0 come first; those in [lLow, 0] are the siblings.
        size_t p = 0;
        uint64_t lCount = 0;
        for (size_t j = 0; j < n; ++j) {
            const auto lUp = static_cast<uint64_t>(s[j] <= 0);
            const auto lIn = lUp & static_cast<uint64_t>(s[j] >= lLow);
            p += lUp;
            lCount += c[j] & (uint64_t{0} - lIn);
        }

        // Both runs placed, each ended by a state no step reaches: the
        // states <= 0 with step k's 0 among them, placed up, then those > 0,
        // placed down.
        int64_t* const ws = fWorkState.data();
        uint64_t* const wc = fWorkCount.data();
        for (size_t j = 0; j < p; ++j) {
            ws[j] = s[j] + aValue;
            wc[j] = c[j];
        }
        size_t a = p;
        if (p > 0 && s[p - 1] == 0) {
            ++wc[p - 1];
        } else {
            ws[a] = aValue;
            wc[a] = 1;
            ++a;
        }
        ws[a] = kEnd;
        wc[a] = 0;
        const size_t b0 = a + 1;
        for (size_t j = p; j < n; ++j) {
            ws[b0 + (j - p)] = s[j] - aValue;
            wc[b0 + (j - p)] = c[j];
        }
        const size_t bEnd = b0 + (n - p);
        ws[bEnd] = kEnd;
        wc[bEnd] = 0;

        // Merge them into the histogram; equal states join.
        int64_t* const os = fState.data();
        uint64_t* const oc = fCount.data();
        size_t i = 0, k = b0, w = 0;
        while (i < a || k < bEnd) {
            // Without a branch: which run goes first follows no pattern.
            const int64_t sa = ws[i], sb = ws[k];
            const auto lTakeA = static_cast<uint64_t>(sa <= sb), lTakeB = static_cast<uint64_t>(sb <= sa);
            os[w] = sa < sb ? sa : sb;
            oc[w] = (wc[i] & (uint64_t{0} - lTakeA)) + (wc[k] & (uint64_t{0} - lTakeB));
            ++w;
            i += lTakeA;
            k += lTakeB;
        }
        fSize = w;
        return lCount;
    }

    size_t Size() const noexcept { return fSize; }

    // The states of the steps in the histogram, before the index to place next.
    THistogram Histogram() const {
        THistogram lOut;
        lOut.reserve(fSize);
        for (size_t j = 0; j < fSize; ++j) lOut.emplace_back(fState[j], fCount[j]);
        return lOut;
    }

private:
    // Above every state a step reaches: the states stay within the values' range.
    static constexpr int64_t kEnd = std::numeric_limits<int64_t>::max();

    void Reserve(size_t aCapacity) {
        fState.resize(aCapacity);
        fCount.resize(aCapacity);
        fWorkState.resize(aCapacity);
        fWorkCount.resize(aCapacity);
    }

    size_t fSize = 0;
    std::vector<int64_t> fState, fWorkState;
    std::vector<uint64_t> fCount, fWorkCount;
};

}  // namespace quillomar::survey
