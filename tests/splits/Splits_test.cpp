/*
 * Checks the split counter against a brute-force count, against published terms and across its own
 * methods. CountSplits hands one row per prefix of the values to a row callback: row n holds the
 * least difference over the first n values and how many splits reach it. Rows gathers those rows
 * and checks that the run was not stopped and that the reported row count matches. The later tests
 * cover chosen row ranges, stopping, a throwing callback, refused input and the normal estimate.
 * The last test checks that ListSplits and GreedySplit agree with PlainCount's result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Splits.h"

namespace quillomar::splits {
namespace {

// What PlainCount returns for one list: the least difference between the two sums and how many
// unordered splits reach it.
struct TPlain {
    int64_t Optimum;
    uint64_t Splits;
};

// The least difference and the number of unordered splits reaching it, by
// trying every subset (each split is met twice: as a subset and as its
// complement).
TPlain PlainCount(const std::vector<int64_t>& aValues) {
    const size_t n = aValues.size();
    int64_t lSum = 0;
    for (int64_t v : aValues) lSum += v;
    int64_t lBest = INT64_MAX;
    uint64_t lCount = 0;
    // Every subset as a bit mask, including the empty one, so the loop runs 2^n times; callers
    // keep n at 20 or less.
    for (uint64_t lMask = 0; lMask < (uint64_t{1} << n); ++lMask) {
        int64_t lIn = 0;
        for (size_t i = 0; i < n; ++i) {
            if (lMask >> i & 1) lIn += aValues[i];
        }
        // The complement holds lSum - lIn, so this is the difference between the two sums. For {1,
        // 2, 3}, the mask for {3} gives |6 - 6| = 0.
        const int64_t d = std::abs(lSum - 2 * lIn);
        // A smaller difference discards the count for the old one, and the check just below then
        // counts this mask as the first match.
        if (d < lBest) {
            lBest = d;
            lCount = 0;
        }
        if (d == lBest) ++lCount;
    }
    // Each split was met as a mask and as its complement, so the count is always even. For {5},
    // the masks {} and {5} both give 5, so 2 / 2 = 1 split.
    return {lBest, lCount / 2};
}

// The row callback is the first member of the callbacks argument, and the second member is left
// empty. Every row is copied out in the order it was handed over.
std::vector<TSplitsRow> Rows(const std::vector<int64_t>& aValues, TSplitsOptions aOptions) {
    std::vector<TSplitsRow> r;
    const TSplitsResult lResult = CountSplits(aValues, aOptions, {[&r](const TSplitsRow& aRow) { r.push_back(aRow); }, {}});
    EXPECT_FALSE(lResult.Stopped);
    EXPECT_EQ(lResult.Rows, r.size());
    return r;
}

// The methods and thread counts every count is checked with.
const TSplitsOptions kWays[] = {{1, 0, TMethod::Direct, 1}, {1, 0, TMethod::Modular, 1}, {1, 0, TMethod::Modular, 2}};

// Splits of the first n primes with a difference of at most 1 are checked against published terms,
// for each method and thread count in kWays.
TEST(Splits, PublishedTermsOfThePrimes) {
    // The splits of the first n primes whose sums differ by at most 1, from
    // n = 2 (the first prime alone cannot do so: its row's optimum is 2).
    const uint64_t kPublished[] = {1,  1,   1,   1,   3,   2,    6,    5,    16,  13,
                                   45, 39, 138, 122, 439, 392, 1417, 1286, 4698};
    const std::vector<int64_t> lPrimes = FirstPrimes(20);
    for (const TSplitsOptions& lWay : kWays) {
        const std::vector<TSplitsRow> lRows = Rows(lPrimes, lWay);
        ASSERT_EQ(lRows.size(), 20u);
        // A single prime cannot be split evenly: the split 2 | nothing differs by 2.
        EXPECT_EQ(lRows[0].Optimum, 2);
        EXPECT_EQ(lRows[0].Splits, 1);
        for (uint64_t n = 2; n <= 20; ++n) {
            const TSplitsRow& r = lRows[n - 1];
            EXPECT_EQ(r.N, n);
            EXPECT_EQ(r.Value, lPrimes[n - 1]);
            // The least difference is the parity of the sum. For n = 2, 2 + 3 = 5, so the optimum
            // is 1, reached only by 2 | 3.
            EXPECT_EQ(r.Optimum, static_cast<int64_t>(r.Sum % 2)) << n;
            // kPublished starts at n = 2, hence the offset of 2.
            EXPECT_EQ(r.Splits, kPublished[n - 2]) << "n " << n;
        }
    }
}

TEST(Splits, AgreeWithAPlainCountOnRandomLists) {
    // A fixed seed makes the random lists the same on every run.
    std::mt19937_64 lRandom(20261213);
    std::vector<std::vector<int64_t>> lLists = {
        {1},           {5},           {7, 7},        {1, 1, 1},     {2, 4, 10},  // even values only: no odd difference
        {100, 1, 1},   {3, 3, 3, 3},  {1, 2, 4, 8, 16, 32, 64, 128},             // every sum once
        {1000000, 999999, 1, 2},
    };
    for (int lList = 0; lList < 60; ++lList) {
        // At most 14 values keeps PlainCount at 2^14 masks for each prefix.
        const size_t n = 1 + lRandom() % 14;
        const int64_t lRange = lList % 3 == 0 ? 6 : lList % 3 == 1 ? 60 : 5000;  // many duplicates, some, few
        std::vector<int64_t> v(n);
        for (int64_t& x : v) x = 1 + static_cast<int64_t>(lRandom() % static_cast<uint64_t>(lRange));
        if (lList % 5 == 0) {
            for (int64_t& x : v) x *= 3;  // no difference of 1 or 2
        }
        lLists.push_back(v);
    }
    for (const std::vector<int64_t>& v : lLists) {
        for (const TSplitsOptions& lWay : kWays) {
            const std::vector<TSplitsRow> lRows = Rows(v, lWay);
            ASSERT_EQ(lRows.size(), v.size());
            for (size_t n = 1; n <= v.size(); ++n) {
                // Row n covers only the first n values, so each prefix gets its own brute-force
                // count.
                const TPlain lPlain = PlainCount({v.begin(), v.begin() + static_cast<int64_t>(n)});
                EXPECT_EQ(lRows[n - 1].Optimum, lPlain.Optimum) << "list " << ::testing::PrintToString(v) << " n " << n;
                EXPECT_EQ(lRows[n - 1].Splits, lPlain.Splits) << "list " << ::testing::PrintToString(v) << " n " << n;
            }
        }
    }
}

// Past 30 values the modular count joins several moduli: the two methods,
// one adding limbs and one joining residues, must agree on every row.
TEST(Splits, MethodsAgreeWhereCountsTakeManyModuli) {
    std::mt19937_64 lRandom(7);
    // 150 values drawn from 1 to 40 are bound to repeat, which gives many equal subset sums.
    std::vector<int64_t> lSmall(150);
    for (int64_t& x : lSmall) x = 1 + static_cast<int64_t>(lRandom() % 40);
    // These lists are far too long to count by brute force, so the two methods are only checked
    // against each other.
    for (const std::vector<int64_t>& v : {FirstPrimes(200), lSmall}) {
        const std::vector<TSplitsRow> lDirect = Rows(v, {1, 0, TMethod::Direct, 1});
        const std::vector<TSplitsRow> lModular = Rows(v, {1, 0, TMethod::Modular, 2});
        ASSERT_EQ(lDirect.size(), v.size());
        ASSERT_EQ(lModular.size(), v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(lDirect[i].Optimum, lModular[i].Optimum) << i + 1;
            EXPECT_EQ(lDirect[i].Splits, lModular[i].Splits) << i + 1;
        }
        // A count of n values is below 2^n, and past the first rows far above 2^62.
        EXPECT_LT(mpz_sizeinbase(lDirect.back().Splits.get_mpz_t(), 2), v.size());
        EXPECT_GT(mpz_sizeinbase(lDirect.back().Splits.get_mpz_t(), 2), 100u);
    }
}

// A run limited to the rows from First to Last must give the same values as the full run for each
// row it reports.
TEST(Splits, OnlyTheRowsAsked) {
    const std::vector<int64_t> lPrimes = FirstPrimes(80);
    // The full run of 80 rows is the reference for every range below.
    const std::vector<TSplitsRow> lAll = Rows(lPrimes, {1, 0, TMethod::Modular, 1});
    for (TMethod lMethod : {TMethod::Direct, TMethod::Modular}) {
        // A Last of 0 means up to the final value, so {70, 0} asks for rows 70 to 80.
        for (auto [lFirst, lLast] : {std::pair<uint64_t, uint64_t>{61, 61}, {1, 1}, {29, 33}, {70, 0}}) {
            const std::vector<TSplitsRow> lRows = Rows(lPrimes, {lFirst, lLast, lMethod, 2});
            const uint64_t lEnd = lLast == 0 ? lPrimes.size() : lLast;
            // {29, 33} gives 5 rows, and {70, 0} gives 80 - 70 + 1 = 11.
            ASSERT_EQ(lRows.size(), lEnd - lFirst + 1);
            for (const TSplitsRow& r : lRows) {
                EXPECT_EQ(r.Splits, lAll[r.N - 1].Splits) << r.N;
                EXPECT_EQ(r.SumOfSquares, lAll[r.N - 1].SumOfSquares) << r.N;
            }
        }
    }
}

// A stop requested from inside the row callback keeps the rows already handed out and reports no
// more after them.
TEST(Splits, StopKeepsTheRowsHandedOut) {
    const std::vector<int64_t> lPrimes = FirstPrimes(300);
    for (TMethod lMethod : {TMethod::Direct, TMethod::Modular}) {
        std::stop_source lStop;
        std::vector<TSplitsRow> lRows;
        const TSplitsResult lResult = CountSplits(lPrimes, {1, 0, lMethod, 2}, {[&](const TSplitsRow& aRow) {
                                                      lRows.push_back(aRow);
                                                      if (aRow.N == 20) lStop.request_stop();
                                                  }, {}},
                                                  lStop.get_token());
        EXPECT_TRUE(lResult.Stopped);
        // The stop at row 20 takes effect before row 21 is handed out, even with two threads.
        EXPECT_EQ(lResult.Rows, 20u);
        ASSERT_EQ(lRows.size(), 20u);
        // 4698 is the published term for n = 20, the last entry of kPublished above.
        EXPECT_EQ(lRows.back().Splits, 4698);
    }
}

// An exception thrown by the row callback at row 40 comes out of CountSplits unchanged, for both
// methods.
TEST(Splits, ACallbackErrorEndsTheCount) {
    const std::vector<int64_t> lPrimes = FirstPrimes(300);
    for (TMethod lMethod : {TMethod::Direct, TMethod::Modular}) {
        auto lThrow = [](const TSplitsRow& aRow) {
            if (aRow.N == 40) throw std::runtime_error("full");
        };
        EXPECT_THROW(CountSplits(lPrimes, {1, 0, lMethod, 2}, {lThrow, {}}), std::runtime_error);
    }
}

TEST(Splits, RefusedValuesAndRows) {
    // Three values of 4·10^8 sum to 1.2·10^9, which is above the limit of 10^9 named in the
    // expected message.
    const std::vector<int64_t> lLarge(3, 400'000'000);
    struct TCase {
        std::vector<int64_t> Values;
        TSplitsOptions Options;
        std::string Message;  // empty: std::invalid_argument other than EValues
    };
    // The option cases: First past the three values, Last past them, First after Last, and First
    // of 0.
    const TCase kCases[] = {
        {{3, 0, 5}, {}, "the values must be positive, not 0"},
        {{3, -2}, {}, "the values must be positive, not -2"},
        {lLarge, {}, "the sum of the first 3 values is above the limit of 1000000000"},
        {{1, 2, 3}, {4, 0}, ""},
        {{1, 2, 3}, {1, 4}, ""},
        {{1, 2, 3}, {3, 2}, ""},
        {{1, 2, 3}, {0, 2}, ""},
    };
    for (const TCase& c : kCases) {
        try {
            CountSplits(c.Values, c.Options, {});
            // This is reached only when CountSplits accepted the case.
            ADD_FAILURE() << c.Message;
        } catch (const EValues& e) {
            // Only a part of the message is required, because the full text may say more.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            EXPECT_FALSE(c.Message.empty()) << e.what();
        } catch (const std::invalid_argument& e) {
            EXPECT_TRUE(c.Message.empty()) << e.what();
        }
    }
    // An empty list is not an error; it simply yields no rows.
    EXPECT_EQ(CountSplits(std::vector<int64_t>{}, {}, {}).Rows, 0u);
    // The bound the command line gives for the first primes.
    const std::vector<int64_t> lPrimes = FirstPrimes(kMaxPrimes + 1);
    uint64_t lSum = 0;
    for (size_t i = 0; i < kMaxPrimes; ++i) lSum += static_cast<uint64_t>(lPrimes[i]);
    EXPECT_LE(lSum, kMaxSum);
    EXPECT_GT(lSum + static_cast<uint64_t>(lPrimes.back()), kMaxSum);
}

TEST(Splits, TheNormalEstimateOfThePrimes) {
    // Observed, not proved: the count follows 2^n / sqrt(2π·Σp²/4) (halved
    // for an even sum) within a few per cent from n = 100 on.
    const std::vector<TSplitsRow> lRows = Rows(FirstPrimes(120), {100, 120, TMethod::Modular, 2});
    for (const TSplitsRow& r : lRows) EXPECT_NEAR(NormalRatio(r), 1.0, 0.05) << r.N;
    // A row built by hand, with all other fields left at their defaults, must give NaN rather than
    // a ratio.
    TSplitsRow lFar;
    lFar.N = 3;
    lFar.Optimum = 2;
    EXPECT_TRUE(std::isnan(NormalRatio(lFar)));
}

// The listed splits: as many as counted, each once, each optimal, the
// greedy one marked exactly when it is optimal.
TEST(Splits, ListingMatchesTheCount) {
    std::mt19937_64 lRandom(99);
    std::vector<std::vector<int64_t>> lLists;
    // The first 1 to 14 primes, followed by 20 random lists of distinct values.
    for (size_t n = 1; n <= 14; ++n) lLists.push_back(FirstPrimes(n));
    for (int i = 0; i < 20; ++i) {
        std::set<int64_t> lDistinct;
        const size_t n = 1 + lRandom() % 12;
        while (lDistinct.size() < n) lDistinct.insert(1 + static_cast<int64_t>(lRandom() % 300));
        lLists.emplace_back(lDistinct.begin(), lDistinct.end());
    }
    for (const std::vector<int64_t>& v : lLists) {
        const TPlain lPlain = PlainCount(v);
        std::set<std::vector<int64_t>> lSeen;
        int lGreedyMarks = 0;
        ListSplits(v, [&](const TSplit& s) {
            EXPECT_EQ(s.Difference, lPlain.Optimum);
            int64_t lUpper = 0, lLower = 0;
            for (int64_t x : s.Upper) lUpper += x;
            for (int64_t x : s.Lower) lLower += x;
            // Upper minus Lower equals the non-negative Difference, so Upper is the heavier pan,
            // or an equal one.
            EXPECT_EQ(lUpper - lLower, s.Difference);
            EXPECT_EQ(s.Upper.size() + s.Lower.size(), v.size());
            // No upper pan may be listed twice.
            EXPECT_TRUE(lSeen.insert(s.Upper).second) << "twice: " << ::testing::PrintToString(s.Upper);
            lGreedyMarks += s.Greedy;
        });
        EXPECT_EQ(lSeen.size(), lPlain.Splits) << ::testing::PrintToString(v);
        const TSplit lGreedy = GreedySplit(v);
        // Exactly one listed split is marked greedy when the greedy split is optimal; otherwise no
        // split is marked.
        EXPECT_EQ(lGreedyMarks, lGreedy.Difference == lPlain.Optimum ? 1 : 0) << ::testing::PrintToString(v);
    }
    // The greedy pans of 2 3 5 7 11 13: 13 5 3 | 11 7 2, 21 to 20.
    const TSplit lGreedy = GreedySplit(FirstPrimes(6));
    EXPECT_EQ(lGreedy.Upper, (std::vector<int64_t>{13, 5, 3}));
    EXPECT_EQ(lGreedy.Lower, (std::vector<int64_t>{11, 7, 2}));
    // ListSplits refuses 41 primes, while CountSplits took 300 primes above.
    EXPECT_THROW(ListSplits(FirstPrimes(41), [](const TSplit&) {}), EValues);
    // The sum here is 900000015, below the 10^9 that CountSplits names, yet ListSplits still
    // refuses it.
    EXPECT_THROW(ListSplits(std::vector<int64_t>{900'000'000, 5, 5, 5}, [](const TSplit&) {}), EValues);
}

}  // namespace
}  // namespace quillomar::splits
