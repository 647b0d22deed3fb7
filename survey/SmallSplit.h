// The exact split of a few small values: which of them go to the upper pan
// so that a given difference ends as close to 0 as the values allow. The
// optimum of the first primes keeps the greedy placement of the larger ones
// and places the smallest by this search from the greedy state.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillomar::survey {

class TSmallSplit {
public:
    static constexpr size_t kMaxValues = 64;

    // aValues: positive, at most kMaxValues of them, small enough that their
    // sum fits a table (the first primes).
    explicit TSmallSplit(std::vector<int64_t> aValues);

    // Bit t of the result set: aValues[t] goes to the upper pan, so that
    // aState + upper - lower = ±aTarget. Empty when no split reaches it.
    // Results are kept by state.
    std::optional<uint64_t> Split(int64_t aState, int64_t aTarget);

    // aState + upper - lower for the split aMask, from the values themselves.
    int64_t Final(int64_t aState, uint64_t aMask) const;

    const std::vector<int64_t>& Values() const noexcept { return fValues; }
    int64_t Sum() const noexcept { return fSum; }

private:
    std::optional<uint64_t> Search(int64_t aUpperSum) const;

    std::vector<int64_t> fValues;
    int64_t fSum = 0;
    // fReach[t][s]: some subset of the first t values sums to s.
    std::vector<std::vector<bool>> fReach;
    std::unordered_map<int64_t, std::optional<uint64_t>> fCache;
};

}  // namespace quillomar::survey
