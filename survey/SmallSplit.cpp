/*
 * Builds a subset-sum reachability table over the values once, at construction. Split turns a
 * state and target into the upper-pan sum that reaches it, and Search walks the table back to one
 * subset, returned as a bit mask. Final recomputes the resulting difference from a mask, and
 * fCache keeps Split's answers by key.
 */
#include "SmallSplit.h"

#include <stdexcept>

namespace quillomar::survey {

TSmallSplit::TSmallSplit(std::vector<int64_t> aValues) : fValues(std::move(aValues)) {
    if (fValues.size() > kMaxValues) throw std::invalid_argument("small split: too many values");
    for (int64_t v : fValues) {
        if (v <= 0 || v > 1'000'000) throw std::invalid_argument("small split: values must be small and positive");
        fSum += v;
    }
    fReach.assign(fValues.size() + 1, std::vector<bool>(static_cast<size_t>(fSum) + 1, false));
    fReach[0][0] = true;
    for (size_t t = 0; t < fValues.size(); ++t) {
        const auto v = static_cast<size_t>(fValues[t]);
        for (size_t s = 0; s <= static_cast<size_t>(fSum); ++s) {
            // Row t + 1 reaches s either without value t or by adding it to a sum row t reaches.
            fReach[t + 1][s] = fReach[t][s] || (s >= v && fReach[t][s - v]);
        }
    }
}

std::optional<uint64_t> TSmallSplit::Search(int64_t aUpperSum) const {
    if (aUpperSum < 0 || aUpperSum > fSum || !fReach.back()[static_cast<size_t>(aUpperSum)]) return std::nullopt;
    uint64_t lMask = 0;
    int64_t lRest = aUpperSum;
    // Tracing back: when the sum is reachable without value t, it is skipped, otherwise it must be
    // in the subset. Values {2, 3} and sum 3: row 1 lacks 3, so 3 is taken, mask 0b10.
    for (size_t t = fValues.size(); t-- > 0;) {
        if (fReach[t][static_cast<size_t>(lRest)]) continue;  // reachable without value t
        lMask |= uint64_t{1} << t;
        lRest -= fValues[t];
    }
    return lMask;
}

std::optional<uint64_t> TSmallSplit::Split(int64_t aState, int64_t aTarget) {
    // The key is distinct only for aTarget in [0, 4), which is why only those are cached.
    const int64_t lKey = aState * 4 + aTarget;  // aTarget is 0 or 1 in use; the key only has to be distinct
    if (aTarget >= 0 && aTarget < 4) {
        auto lIt = fCache.find(lKey);
        if (lIt != fCache.end()) return lIt->second;
    }
    // aState + U - (Sum - U) = ±aTarget  <=>  2U = Sum - aState ± aTarget
    std::optional<uint64_t> lResult;
    for (int64_t lSign : {1, -1}) {
        // +aTarget is tried first. Sum 10, state 1, target 1: 2U = 10, U = 5; an odd right side
        // has no integer U.
        const int64_t lTwice = fSum - aState + lSign * aTarget;
        if (lTwice % 2 != 0) continue;
        lResult = Search(lTwice / 2);
        if (lResult) break;
    }
    // Empty results are cached too, so a failed search is not repeated.
    if (aTarget >= 0 && aTarget < 4) fCache.emplace(lKey, lResult);
    return lResult;
}

int64_t TSmallSplit::Final(int64_t aState, uint64_t aMask) const {
    int64_t lUpper = 0, lLower = 0;
    for (size_t t = 0; t < fValues.size(); ++t) {
        if (aMask >> t & 1) {
            lUpper += fValues[t];
        } else {
            lLower += fValues[t];
        }
    }
    return aState + lUpper - lLower;
}

}  // namespace quillomar::survey
