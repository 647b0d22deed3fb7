// The detail of one row: its greedy pans, an optimal split (for the first
// primes in order, up to the partition limit), its pure flow and its first
// siblings, computed from the list's entries.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "Survey.h"

namespace quillomar::surveywin {

// Pans, flow and siblings are walked for rows up to this index; the
// optimal split of the first primes goes to survey::kPartitionLimit.
inline constexpr uint64_t kDetailIndexLimit = 1'000'000;
// The siblings shown, and the placements the search for them may walk.
inline constexpr size_t kDetailSiblings = 10;
inline constexpr uint64_t kDetailSiblingWork = 200'000'000;

struct TRowDetail {
    survey::TRow Row;
    bool HasGreedy = false;
    survey::TPan GreedyUpper, GreedyLower;
    bool HasOptimal = false;
    bool OptimalBeyondLimit = false;  // first primes above the partition limit
    survey::TPan OptimalUpper, OptimalLower;
    std::string PureFlow;             // '^' or 'v' per index from 0 up; empty beyond the index limit
    std::vector<int64_t> Siblings;    // the first ones' entries, in index order
    uint64_t SearchedThrough = 0;     // the last index the sibling search looked at
    bool SearchCut = false;           // it stopped before the end with siblings left to find
};

// aValue(k): the list's entry at index k, for k from 0 to aLastIndex (the
// last row's index). The first primes in order get their optimal split.
using TValueOf = std::function<int64_t(uint64_t aIndex)>;
TRowDetail ComputeDetail(const survey::TRow& aRow, const TValueOf& aValue, uint64_t aLastIndex, std::stop_token aStop);

}  // namespace quillomar::surveywin
