// An optimal split of the first primes: for n >= 2 of them some split ends
// with |difference| = (their sum mod 2). The greedy placement reaches it for
// most n; for the others the greedy placement of every prime above a small
// bound is kept and the smallest primes are placed by an exact search from
// the greedy state before the bound.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "SmallSplit.h"

namespace quillomar::survey {

class TOptimum {
public:
    // The index below which the primes are placed by the exact search.
    static constexpr uint64_t kBound = 24;

    // aSmallest: the first min(n, kBound + 1) primes.
    explicit TOptimum(std::vector<int64_t> aSmallest) : fSmallest(std::move(aSmallest)) {}

    // For the first aIndex + 1 primes: the placement of indexes
    // min(aIndex, kBound) … 0 (bit t: index t goes to the upper pan) that
    // ends with |difference| = aTarget, starting from aAtBound, the greedy
    // state before index kBound (0 when aIndex <= kBound, where every prime
    // is searched). Its final difference is computed again from the primes
    // and checked; empty when no split was found.
    std::optional<uint64_t> Split(uint64_t aIndex, int64_t aAtBound, int64_t aTarget) {
        const uint64_t m = aIndex < kBound ? aIndex : kBound;
        const int64_t lState = aIndex <= kBound ? 0 : aAtBound;
        if (m >= fSmallest.size()) return std::nullopt;
        // Above the bound the greedy walks have nearly all met: the same few
        // searches come again and again.
        for (const TKnown& k : fKnown) {
            if (k.Searched == m && k.State == lState && k.Target == aTarget) return k.Mask;
        }
        const auto lMask = Search(m, lState, aTarget);
        if (fKnown.size() < kKnown) {
            fKnown.push_back({m, lState, aTarget, lMask});
        } else {
            fKnown[fNextKnown] = {m, lState, aTarget, lMask};
            fNextKnown = (fNextKnown + 1) % kKnown;
        }
        return lMask;
    }

private:
    std::optional<uint64_t> Search(uint64_t m, int64_t lState, int64_t aTarget) {
        if (fSplits.size() <= m) fSplits.resize(m + 1);
        auto& lSplit = fSplits[m];
        if (!lSplit) lSplit.emplace(std::vector<int64_t>(fSmallest.begin(), fSmallest.begin() + static_cast<long>(m) + 1));
        auto lMask = lSplit->Split(lState, aTarget);
        if (!lMask) return std::nullopt;
        const int64_t lFinal = lSplit->Final(lState, *lMask);
        if (lFinal != aTarget && lFinal != -aTarget) return std::nullopt;
        return lMask;
    }

    // A search done: the indexes searched, the state and target, its outcome.
    struct TKnown {
        uint64_t Searched;
        int64_t State, Target;
        std::optional<uint64_t> Mask;
    };
    static constexpr size_t kKnown = 16;

    std::vector<int64_t> fSmallest;
    std::vector<std::optional<TSmallSplit>> fSplits;
    std::vector<TKnown> fKnown;  // the latest searches, at most kKnown
    size_t fNextKnown = 0;
};

}  // namespace quillomar::survey
