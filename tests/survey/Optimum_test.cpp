// The optimum column and the partition against exhaustive splits, and the
// greedy pans of the partition against the analysis library's balance step.
#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>
#include <primesieve.hpp>

#include "BalanceStep.h"
#include "ReferenceSurvey.h"
#include "SmallSplit.h"
#include "Survey.h"

namespace quillomar {
namespace {

// The least |upper - lower| over every split of the first k + 1 values, for
// every k, by the subset sums of each prefix.
std::vector<int64_t> BestSplits(const std::vector<int64_t>& aValues) {
    // The total sum sizes the reach table, so memory grows with the sum of the values.
    const int64_t lSum = std::accumulate(aValues.begin(), aValues.end(), int64_t{0});
    // lReach[s] is true when some subset of the values seen so far sums to s.
    std::vector<bool> lReach(static_cast<size_t>(lSum) + 1);
    lReach[0] = true;
    std::vector<int64_t> lBest;
    int64_t lPrefix = 0;
    for (int64_t v : aValues) {
        lPrefix += v;
        // Going downward over s means each value is used at most once. For {2, 3}, after 2 the
        // reachable sums are {0, 2}; after 3 they are {0, 2, 3, 5}.
        for (int64_t s = lPrefix; s >= v; --s) {
            if (lReach[static_cast<size_t>(s - v)]) lReach[static_cast<size_t>(s)] = true;
        }
        // This starts from the empty subset, whose difference is the whole prefix. For {2, 3}, the
        // sum 2 gives |5 - 4| = 1, so the result is {2, 1}.
        int64_t b = lPrefix;
        for (int64_t s = 0; s <= lPrefix; ++s) {
            if (lReach[static_cast<size_t>(s)]) b = std::min(b, std::abs(lPrefix - 2 * s));
        }
        // Entry k is the best split of the first k + 1 values.
        lBest.push_back(b);
    }
    return lBest;
}
int64_t BestSplit(const std::vector<int64_t>& aValues) { return BestSplits(aValues).back(); }

TEST(Optimum, ColumnIsTheBestSplitOfTheFirstPrimes) {
    std::vector<int64_t> lPrimes;
    primesieve::generate_n_primes(400, &lPrimes);
    survey::TRange lRange;
    lRange.Count = 400;
    std::vector<survey::TRow> lRows;
    survey::TCallbacks lCallbacks;
    lCallbacks.Row = [&](const survey::TRow& r) { lRows.push_back(r); };
    const auto lSummary = survey::Survey(lRange, lCallbacks);
    // For 400 primes there are 399 rows.
    ASSERT_EQ(lRows.size(), 399u);
    uint64_t lAbove = 0;
    const auto lBest = BestSplits(lPrimes);
    for (const auto& r : lRows) {
        SCOPED_TRACE(r.Prime);
        // r.Index selects the prefix of the first Index + 1 primes in the exhaustive table.
        EXPECT_EQ(r.Optimum, lBest[r.Index]);
        // A row counts here when its greedy Difference does worse than the optimum.
        lAbove += std::abs(r.Difference) > r.Optimum ? 1 : 0;
    }
    EXPECT_EQ(lSummary.AboveOptimum, lAbove);
    EXPECT_GT(lAbove, 0u);  // the greedy rule misses some
    EXPECT_TRUE(lSummary.NoOptimumFound.empty());
}

TEST(Optimum, SmallSplitReachesWhatExhaustiveSearchReaches) {
    const std::vector<int64_t> lValues = {2, 3, 5, 7, 11, 13};
    survey::TSmallSplit lSplit(lValues);
    // The six values sum to 41, so states from -45 to 45 cover every reachable total and a few
    // beyond it.
    for (int64_t lState = -45; lState <= 45; ++lState) {
        for (int64_t lTarget = 0; lTarget <= 3; ++lTarget) {
            bool lPossible = false;
            // 64 masks cover every choice among the six values.
            for (uint64_t m = 0; m < 64; ++m) lPossible |= std::abs(lSplit.Final(lState, m)) == lTarget;
            const auto lMask = lSplit.Split(lState, lTarget);
            // Split finds a mask exactly when some mask brings the final value to the target in
            // absolute value.
            EXPECT_EQ(lMask.has_value(), lPossible) << lState << " " << lTarget;
            if (lMask) {
                EXPECT_EQ(std::abs(lSplit.Final(lState, *lMask)), lTarget);
            }
            // A second call with the same arguments must return the same mask.
            EXPECT_EQ(lSplit.Split(lState, lTarget), lMask);  // kept
        }
    }
}

TEST(Partition, PansHoldEveryPrimeAndTheOptimalOnesReachTheOptimum) {
    // Each bound is itself a prime, because Partition refuses anything that is not a prime.
    for (uint64_t lUpTo : {3u, 5u, 7u, 31u, 47u, 97u, 101u, 997u, 7919u, 104729u}) {
        SCOPED_TRACE(lUpTo);
        std::vector<int32_t> lPrimes;
        primesieve::generate_primes(lUpTo, &lPrimes);
        const auto p = survey::Partition(lUpTo);
        auto lSorted = [](const survey::TPan& a, const survey::TPan& b) {
            std::vector<int64_t> v = a.Primes;
            v.insert(v.end(), b.Primes.begin(), b.Primes.end());
            std::sort(v.begin(), v.end());
            return v;
        };
        const std::vector<int64_t> lAll(lPrimes.begin(), lPrimes.end());
        // The two pans of each kind hold, between them, every prime up to lUpTo exactly once.
        EXPECT_EQ(lSorted(p.GreedyUpper, p.GreedyLower), lAll);
        EXPECT_EQ(lSorted(p.OptimalUpper, p.OptimalLower), lAll);
        for (const auto* lPan : {&p.GreedyUpper, &p.GreedyLower, &p.OptimalUpper, &p.OptimalLower}) {
            EXPECT_EQ(lPan->Sum, std::accumulate(lPan->Primes.begin(), lPan->Primes.end(), int64_t{0}));
            EXPECT_TRUE(std::is_sorted(lPan->Primes.rbegin(), lPan->Primes.rend()));  // largest first
        }
        // The greedy pans are the balance step's.
        TBalanceStep lStep;
        const auto lList = test::ListOf(lPrimes);
        // The balance step runs up to the last index of the same list of primes.
        const auto& r = lStep.Run(lList, lList.Count() - 1);
        auto lText = [](const survey::TPan& aPan) {
            std::string s;
            for (int64_t x : aPan.Primes) s += std::to_string(x) + ";";
            return s;
        };
        // The pan is written as "x;" terms so it can be compared with the step's text.
        EXPECT_EQ(lText(p.GreedyUpper), r.Upper);
        EXPECT_EQ(lText(p.GreedyLower), r.Lower);
        const int64_t lOptimal = std::abs(p.OptimalUpper.Sum - p.OptimalLower.Sum);
        // The sum is 2 plus size - 1 odd primes, so its parity is (size - 1) & 1. For 7, the
        // primes 2 3 5 7 sum to 17, so the optimal difference is 1.
        EXPECT_EQ(lOptimal, static_cast<int64_t>((lPrimes.size() - 1) & 1));
        // The subset-sum table grows with count times sum, so only short lists are checked against
        // it.
        if (lPrimes.size() <= 30) {
            EXPECT_EQ(lOptimal, BestSplit(lAll));
        }
    }
}

TEST(Partition, RefusesPrimesOutOfItsDomain) {
    // 0, 1 and 2 are refused as range errors, and the message is not checked for them.
    for (uint64_t x : {0u, 1u, 2u}) {
        try {
            survey::Partition(x);
            ADD_FAILURE() << x;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), TErrorKind::Range) << x;
        }
    }
    // The argument is the largest prime of the split: a number that is not
    // prime is refused, not taken for the primes below it.
    for (uint64_t x : {uint64_t{4}, uint64_t{100}, uint64_t{7917}, survey::kPartitionLimit}) {
        try {
            survey::Partition(x);
            ADD_FAILURE() << x;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), TErrorKind::Range) << x;
            EXPECT_EQ(std::string(e.what()), "partition: " + std::to_string(x) + " is not a prime.");
        }
    }
    // Above kPartitionLimit the error is ETooLarge; kPartitionLimit itself was refused above as
    // not a prime.
    EXPECT_THROW(survey::Partition(survey::kPartitionLimit + 1), survey::ETooLarge);
    EXPECT_THROW(survey::Partition(UINT64_MAX), survey::ETooLarge);
}

}  // namespace
}  // namespace quillomar
