// The survey's values computed the slow way: the analysis library's balance
// step for every index, and the sibling counts by comparing the pure flows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BalanceStep.h"
#include "PrimeList.h"
#include "Survey.h"

namespace quillomar::test {

inline TPrimeList ListOf(const std::vector<int32_t>& aValues) {
    TPrimeList lList;
    for (int32_t v : aValues) lList.Add(v);
    return lList;
}

// Rows 1 … n - 1 with prime, difference, equals and two from TBalanceStep,
// and siblings by the pure-flow prefix rule per index. The flows are
// compared through a 64-bit hash of each prefix, so that long lists need
// no quadratic memory; short lists (aExact) compare the texts.
inline std::vector<survey::TRow> ReferenceRows(const std::vector<int32_t>& aValues, bool aExact) {
    const TPrimeList lList = ListOf(aValues);
    const auto n = static_cast<int32_t>(aValues.size());
    std::vector<survey::TRow> lRows;
    std::vector<std::string> lFlows;
    std::vector<uint64_t> lHash(aValues.size());
    TBalanceStep lStep;
    for (int32_t i = 1; i < n; ++i) {
        const TBalanceRecord& r = lStep.Run(lList, i);
        survey::TRow lRow;
        lRow.Index = static_cast<uint64_t>(i);
        lRow.Prime = r.Prime;
        lRow.Difference = r.Difference();
        lRow.Equals = static_cast<uint64_t>(r.Equals);
        lRow.Two = r.Flow.back();
        // Siblings: earlier indexes whose whole pure flow begins this one's.
        if (aExact) {
            for (int32_t k = 1; k < i; ++k) {
                if (r.ReverseFlow.starts_with(lFlows[static_cast<size_t>(k - 1)])) ++lRows[static_cast<size_t>(k - 1)].Siblings;
            }
            lFlows.emplace_back(r.ReverseFlow);
        } else {
            uint64_t h = 0;
            for (int32_t k = 0; k <= i; ++k) {
                h = (h ^ static_cast<uint64_t>(r.ReverseFlow[static_cast<size_t>(k)])) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
                if (k >= 1 && k < i && h == lHash[static_cast<size_t>(k)]) ++lRows[static_cast<size_t>(k - 1)].Siblings;
            }
            lHash[static_cast<size_t>(i)] = h;
        }
        lRows.push_back(lRow);
    }
    return lRows;
}

}  // namespace quillomar::test
