/*
 * Builds, for a prime p, a greedy split and an optimal split of all primes up to p into two pans.
 * The greedy walk places the primes from largest to smallest, putting each in the upper pan while
 * the running difference is at most zero. It also notes the difference just before index
 * TOptimum::kBound. When the greedy |difference| misses the parity target, TOptimum searches the
 * smallest primes from that noted state. Its mask replaces their placement, and the optimal pans
 * are summed again and checked.
 */
#include <string>

#include "Optimum.h"
#include "Primes.h"
#include "Survey.h"
#include "Walker.h"

namespace quillomar::survey {

TPartition Partition(uint64_t aPrime) {
    if (aPrime < 3) throw Exception("partition: the prime must be at least 3", TErrorKind::Range);
    if (aPrime > kPartitionLimit) {
        throw ETooLarge("partition: " + std::to_string(aPrime) + " is above the limit of " +
                        std::to_string(kPartitionLimit));
    }
    std::vector<uint64_t> lPrimes;
    // With aCount 0 and aBelow = p + 1, this collects every prime up to p.
    GeneratePrimes(0, aPrime + 1, lPrimes, {});
    // The split is of the primes up to the largest, which aPrime must be.
    if (lPrimes.empty() || lPrimes.back() != aPrime) {
        throw Exception("partition: " + std::to_string(aPrime) + " is not a prime.", TErrorKind::Range);
    }
    const uint64_t lLast = lPrimes.size() - 1;  // the index of the largest, >= 1

    TPartition r;
    int64_t d = 0;
    int64_t lAtBound = 0;
    std::vector<bool> lUpper(lPrimes.size());
    // Runs k from lLast down to 0 inclusive.
    for (uint64_t k = lLast + 1; k-- > 0;) {
        // This is the state TOptimum::Split expects as aAtBound. When lLast < kBound it stays 0,
        // which Split disregards.
        if (k == TOptimum::kBound) lAtBound = d;
        const auto p = static_cast<int64_t>(lPrimes[k]);
        lUpper[k] = d <= 0;
        TPan& lPan = lUpper[k] ? r.GreedyUpper : r.GreedyLower;
        lPan.Sum += p;
        lPan.Primes.push_back(p);
        d = Place(d, p);
    }
    // The primes up to index lLast are 2 and lLast odd primes, so the sum's parity is lLast's. For
    // p = 7: primes 2, 3, 5, 7, so lLast is 3 and the target is 1 (sum 17, 9 against 8).
    const auto lTarget = static_cast<int64_t>(lLast & 1);  // 2 and lLast odd primes
    std::vector<bool> lOptimalUpper = lUpper;
    if ((d < 0 ? -d : d) != lTarget) {
        std::vector<int64_t> lSmallest;
        for (uint64_t i = 0; i <= lLast && i <= TOptimum::kBound; ++i) lSmallest.push_back(static_cast<int64_t>(lPrimes[i]));
        TOptimum lOptimum(std::move(lSmallest));
        const auto lMask = lOptimum.Split(lLast, lAtBound, lTarget);
        if (!lMask) throw std::logic_error("partition: no optimal split found for the primes up to " + std::to_string(aPrime));
        const uint64_t lSearched = lLast < TOptimum::kBound ? lLast : TOptimum::kBound;
        // Bit t of the mask places index t, for t up to min(lLast, kBound). Indexes above keep
        // their greedy placement.
        for (uint64_t t = 0; t <= lSearched; ++t) lOptimalUpper[t] = (*lMask >> t & 1) != 0;
    }
    for (uint64_t k = lLast + 1; k-- > 0;) {
        const auto p = static_cast<int64_t>(lPrimes[k]);
        TPan& lPan = lOptimalUpper[k] ? r.OptimalUpper : r.OptimalLower;
        lPan.Sum += p;
        lPan.Primes.push_back(p);
    }
    // Every prime went into one pan by construction; the split found must
    // reach the optimum.
    const int64_t lDiff = r.OptimalUpper.Sum - r.OptimalLower.Sum;
    // Split checked only its own primes; this check covers the full sums, including the greedy
    // primes above the bound.
    if (lDiff != lTarget && lDiff != -lTarget) {
        throw std::logic_error("partition: the optimal split of the primes up to " + std::to_string(aPrime) +
                               " does not add up");
    }
    return r;
}

}  // namespace quillomar::survey
