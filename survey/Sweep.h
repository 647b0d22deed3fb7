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

    // The histogram of the steps above aEnd - 1: none.
    void Reset() { fHistogram.clear(); }

    // The sibling count of index k, given its step's least positive state
    // aMinPositive, among the steps whose states are in the histogram.
    uint64_t Count(int64_t aMinPositive) const noexcept {
        const int64_t lLow = aMinPositive == kInfinity ? kNoState : 1 - aMinPositive;
        uint64_t lCount = 0;
        for (const auto& [lState, lSteps] : fHistogram) {
            lCount += (lState <= 0 && lState >= lLow) ? lSteps : 0;
        }
        return lCount;
    }

    // Adds the step of index k in state 0 and places the value of index k
    // for every state: the histogram then holds the states before k - 1.
    void Place(int64_t aValue) {
        auto lSplit = std::partition_point(fHistogram.begin(), fHistogram.end(),
                                           [](const auto& e) { return e.first <= 0; });
        if (lSplit != fHistogram.begin() && (lSplit - 1)->first == 0) {
            ++(lSplit - 1)->second;
        } else {
            lSplit = fHistogram.insert(lSplit, {0, 1}) + 1;
        }
        fNext.clear();
        auto a = fHistogram.begin();
        const auto aEnd = lSplit;
        auto b = lSplit;
        const auto bEnd = fHistogram.end();
        auto lPush = [this](int64_t aState, uint64_t aSteps) {
            if (!fNext.empty() && fNext.back().first == aState) {
                fNext.back().second += aSteps;
            } else {
                fNext.emplace_back(aState, aSteps);
            }
        };
        while (a != aEnd && b != bEnd) {
            const int64_t sa = a->first + aValue, sb = b->first - aValue;
            if (sa <= sb) {
                lPush(sa, a->second);
                ++a;
            } else {
                lPush(sb, b->second);
                ++b;
            }
        }
        for (; a != aEnd; ++a) lPush(a->first + aValue, a->second);
        for (; b != bEnd; ++b) lPush(b->first - aValue, b->second);
        fHistogram.swap(fNext);
    }

    size_t Size() const noexcept { return fHistogram.size(); }

private:
    THistogram fHistogram, fNext;
};

}  // namespace quillomar::survey
