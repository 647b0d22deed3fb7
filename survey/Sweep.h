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
// are kept as a histogram of states and counts in no particular order, each
// placement one pass over it that vectorises. Steps that come to the same
// state stay together from there on; entries of equal states are joined
// every few dozen placements, which keeps the histogram near the few dozen
// states the steps are in at any index.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "Walker.h"

namespace quillomar::survey {

class TSweep {
public:
    // Sorted by state, each state once.
    using THistogram = std::vector<std::pair<int64_t, uint64_t>>;

    TSweep() = default;
    // Starts from the states of the steps above.
    explicit TSweep(const THistogram& aHistogram);

    // For index k: returns its sibling count, given its step's least
    // positive state aMinPositive, among the steps in the histogram; then
    // adds step k in state 0 and places aValue, the value of index k, for
    // every state: the histogram then holds the states before k - 1.
    uint64_t CountAndPlace(int64_t aMinPositive, int64_t aValue);

    // The same without the sibling count, for a sweep that only wants the
    // states.
    void AddAndPlace(int64_t aValue);
    // AddAndPlace for the kBlock indexes whose values aValues holds, lowest
    // index first, from the highest down.
    void AddAndPlaceBlock(const int64_t* aValues);

    // Places aValue for every state, adding no step (index 0, which is no step).
    void PlaceOnly(int64_t aValue);

    // The histogram, sorted, each state once.
    THistogram Histogram();

    size_t Size() const noexcept { return fSize; }

private:
    // Adds step k itself: state 0, placed into the upper pan.
    void AddStep(int64_t aValue);
    // Joins the entries of equal states.
    void Join();

    // The entries [0, fSize), then lanes of no steps up to the arrays' size.
    std::vector<int64_t> fState;
    std::vector<uint64_t> fCount;
    size_t fSize = 0;
    size_t fJoined = 0;  // the size after the last join
    std::vector<uint32_t> fSlotStamp, fSlotEntry;  // the join's hash table
    uint32_t fStamp = 0;
};

}  // namespace quillomar::survey
