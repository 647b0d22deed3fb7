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
// each stay in order under a placement, so one merge gives the next.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Walker.h"

namespace quillomar::survey {

class TSweep {
public:
    using THistogram = std::vector<std::pair<int64_t, uint64_t>>;

    TSweep() = default;
    // Starts from the states of the steps above: sorted, each state once.
    explicit TSweep(THistogram aHistogram) : fHistogram(std::move(aHistogram)) {}


    // For index k: returns its sibling count, given its step's least
    // positive state aMinPositive, among the steps in the histogram; then
    // adds step k in state 0 and places aValue, the value of index k, for
    // every state: the histogram then holds the states before k - 1.
    uint64_t CountAndPlace(int64_t aMinPositive, int64_t aValue) {
        const auto n = fHistogram.size();
        const TEntry* h = fHistogram.data();
        // The states <= 0 come first.
        size_t p = static_cast<size_t>(std::partition_point(h, h + n, [](const TEntry& e) { return e.first <= 0; }) - h);
        const int64_t lLow = aMinPositive == kInfinity ? kNoState : 1 - aMinPositive;
        uint64_t lCount = 0;
        for (size_t j = p; j > 0 && h[j - 1].first >= lLow; --j) lCount += h[j - 1].second;

        // The states <= 0 with step k's 0 among them, each placed up.
        fUp.assign(h, h + p);
        if (p > 0 && fUp.back().first == 0) {
            ++fUp.back().second;
        } else {
            fUp.emplace_back(0, 1);
        }
        // Merge them with the states > 0 placed down; equal states join.
        fNext.resize(fUp.size() + (n - p) + 1);
        TEntry* o = fNext.data();
        o[0] = {kNoState, 0};  // a state no step has, so that the first entry stands alone
        size_t w = 1;
        const TEntry* a = fUp.data();
        const TEntry* const aEnd = a + fUp.size();
        const TEntry* b = h + p;
        const TEntry* const bEnd = h + n;
        auto lPush = [&](int64_t aState, uint64_t aSteps) {
            const bool lSame = o[w - 1].first == aState;
            TEntry& e = o[w - (lSame ? 1 : 0)];
            e.second = (lSame ? e.second : 0) + aSteps;
            e.first = aState;
            w += lSame ? 0 : 1;
        };
        while (a != aEnd && b != bEnd) {
            const int64_t sa = a->first + aValue, sb = b->first - aValue;
            const bool lTakeA = sa <= sb;
            lPush(lTakeA ? sa : sb, lTakeA ? a->second : b->second);
            a += lTakeA ? 1 : 0;
            b += lTakeA ? 0 : 1;
        }
        for (; a != aEnd; ++a) lPush(a->first + aValue, a->second);
        for (; b != bEnd; ++b) lPush(b->first - aValue, b->second);
        fHistogram.assign(o + 1, o + w);
        return lCount;
    }

    size_t Size() const noexcept { return fHistogram.size(); }

private:
    using TEntry = std::pair<int64_t, uint64_t>;
    THistogram fHistogram, fNext, fUp;
};

}  // namespace quillomar::survey
