// Every optimal split of a few values, by a search that only enters
// branches a table of reachable sums says end in one.
#include <algorithm>
#include <numeric>

#include "Splits.h"

namespace quillomar::splits {

TSplit MakeSplit(std::vector<int64_t> aOne, std::vector<int64_t> aOther);

namespace {

// The table the search reads: at most this many bits.
constexpr uint64_t kMaxTableBits = uint64_t{1} << 31;

}  // namespace

void ListSplits(std::span<const int64_t> aValues, const std::function<void(const TSplit&)>& aSplit,
                std::stop_token aStop) {
    if (aValues.size() > kMaxListed) {
        throw EValues("splits: the splits are listed for at most " + std::to_string(kMaxListed) + " values, not " +
                      std::to_string(aValues.size()));
    }
    std::vector<int64_t> v(aValues.begin(), aValues.end());
    std::sort(v.begin(), v.end(), std::greater<>());
    int64_t lSum = 0;
    for (int64_t x : v) {
        if (x < 1) throw EValues("splits: the values must be positive, not " + std::to_string(x));
        if (lSum + x > static_cast<int64_t>(kMaxSum)) {
            throw EValues("splits: the sum of the values is above the limit of " + std::to_string(kMaxSum));
        }
        lSum += x;
    }
    const auto lHalf = static_cast<uint64_t>(lSum / 2);
    const size_t n = v.size();
    if ((n + 1) * (lHalf + 1) > kMaxTableBits) {
        throw EValues("splits: the values are too large to list their splits (sum " + std::to_string(lSum) + ")");
    }
    // lReach[i][s]: some subset of v[i] … v[n-1] sums to s (s ≤ half the sum).
    std::vector<std::vector<bool>> lReach(n + 1, std::vector<bool>(lHalf + 1));
    lReach[n][0] = true;
    for (size_t i = n; i-- > 0;) {
        lReach[i] = lReach[i + 1];
        const auto x = static_cast<uint64_t>(v[i]);
        for (uint64_t s = lHalf; s >= x && s <= lHalf; --s) {
            if (lReach[i + 1][s - x]) lReach[i][s] = true;
        }
    }
    uint64_t lTarget = lHalf;
    while (!lReach[0][lTarget]) --lTarget;  // the empty subset reaches 0
    // A level split comes twice, as a subset and as its complement: only
    // the subsets holding the largest value are taken.
    const bool lLevel = 2 * lTarget == static_cast<uint64_t>(lSum);

    const TSplit lGreedy = GreedySplit(v);
    bool lGreedyMarked = false;
    std::vector<bool> lIn(n);
    auto lVisit = [&](auto& aSelf, size_t i, uint64_t aLeft) -> void {
        if (aStop.stop_requested()) return;
        if (i == n) {
            std::vector<int64_t> lOne, lOther;
            for (size_t k = 0; k < n; ++k) (lIn[k] ? lOne : lOther).push_back(v[k]);
            TSplit s = MakeSplit(std::move(lOne), std::move(lOther));
            if (!lGreedyMarked && s.Upper == lGreedy.Upper && s.Lower == lGreedy.Lower) {
                s.Greedy = lGreedyMarked = true;
            }
            aSplit(s);
            return;
        }
        const auto x = static_cast<uint64_t>(v[i]);
        if (aLeft >= x && lReach[i + 1][aLeft - x]) {
            lIn[i] = true;
            aSelf(aSelf, i + 1, aLeft - x);
            lIn[i] = false;
        }
        if (lLevel && i == 0) return;
        if (lReach[i + 1][aLeft]) aSelf(aSelf, i + 1, aLeft);
    };
    lVisit(lVisit, 0, lTarget);
}

}  // namespace quillomar::splits
