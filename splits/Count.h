// What the two counting methods share: the sums, the optimum and the target
// sum of every row, and how a method hands back the count of a row.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

namespace quillomar::splits {

struct TPlan {
    std::span<const int64_t> Values;  // the first Last values
    uint64_t First = 1, Last = 0;     // the rows wanted
    std::vector<uint64_t> Sum;        // Sum[n]: the sum of the first n values
    std::vector<int64_t> Optimum;     // Optimum[n]: the least difference of their split
    std::vector<uint64_t> Target;     // Target[n] = (Sum[n] - Optimum[n]) / 2: the lighter pan's sum
    uint64_t Work = 0;                // Σ Half(n) over n ≤ Last: array cells one pass updates

    uint64_t Half(uint64_t aN) const { return Sum[aN] / 2; }
};

// Sums, optima and targets of aValues' rows aFirst … aLast.
TPlan MakePlan(std::span<const int64_t> aValues, uint64_t aFirst, uint64_t aLast);

struct TCounting {
    const TPlan& Plan;
    // The number of subsets of the first n values that sum to Target[n], for
    // each row wanted in ascending n, on the calling thread.
    std::function<void(uint64_t aN, const mpz_class& aSubsets)> Final;
    // The share of the work done, on the calling thread.
    std::function<void(double aFraction)> Progress;
    std::stop_token Stop;
};

// Both return once every row is handed out or a stop came.
// The moduli used; aThreads ≥ 1.
unsigned CountModular(const TCounting& aCounting, unsigned aThreads);
void CountDirect(const TCounting& aCounting);

// Bytes of the arrays.
uint64_t ModularBytes(const TPlan& aPlan, unsigned aThreads);
uint64_t DirectBytes(const TPlan& aPlan);
// The moduli a count through row aLast needs.
unsigned ModuliNeeded(uint64_t aLast);
// Threads the modular method runs with, given the threads asked for (0:
// every core): at most one per pass, and no more arrays than fit in
// kArrayBudget (at least one).
inline constexpr uint64_t kArrayBudget = uint64_t{4} << 30;
unsigned ModularThreads(const TPlan& aPlan, unsigned aThreads);

}  // namespace quillomar::splits
