// The survey against the analysis library: the balance step's records and
// the pure flows' prefixes on random lists and on the first 20,000 primes,
// the sibling search on lists of distinct values, and the survey's own
// promises: any chunk size and any number of threads give the same rows,
// slices are those of the whole, a stopped survey resumes from its
// checkpoint to the rows and summary of one never stopped.
#include "Survey.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <primesieve.hpp>

#include "Analysis.h"
#include "FakeWindow.h"
#include "Checkpoint.h"
#include "Engine.h"
#include "ReferenceSurvey.h"
#include "Values.h"
#include "VectorValues.h"
#include "TempDir.h"

namespace quillomar {
namespace {

using survey::TRange;
using survey::TRow;
using survey::TSummary;


}  // namespace
}  // namespace quillomar

namespace quillomar::survey {
void PrintTo(const TRow& r, std::ostream* aOut) {
    *aOut << "{" << r.Index << ": " << r.Prime << " d=" << r.Difference << " eq=" << r.Equals << " two=" << r.Two
          << " sib=" << r.Siblings << " opt=" << r.Optimum << " m=" << r.LeastPositive << "}";
}
}  // namespace quillomar::survey

namespace quillomar {
namespace {

struct TResult {
    std::vector<TRow> Rows;
    TSummary Summary;
};

TResult Surveyed(const TRange& aRange, std::stop_token aStop = {}) {
    TResult r;
    survey::TCallbacks lCallbacks;
    lCallbacks.Row = [&](const TRow& aRow) { r.Rows.push_back(aRow); };
    r.Summary = survey::Survey(aRange, lCallbacks, aStop);
    return r;
}

TRange WithChunk(TRange aRange, uint64_t aChunk, unsigned aThreads = 0) {
    aRange.ChunkSize = aChunk;
    aRange.Threads = aThreads;
    return aRange;
}

TRange ListRange(std::vector<int32_t> aValues) {
    TRange r;
    r.Kind = TRange::TKind::List;
    r.List = std::move(aValues);
    return r;
}
TRange CountRange(uint64_t aCount) {
    TRange r;
    r.Kind = TRange::TKind::Count;
    r.Count = aCount;
    return r;
}
TRange BelowRange(uint64_t aBelow) {
    TRange r;
    r.Kind = TRange::TKind::Below;
    r.Below = aBelow;
    return r;
}

std::vector<int32_t> FirstPrimes(size_t aCount) {
    std::vector<int32_t> lPrimes;
    primesieve::generate_n_primes(aCount, &lPrimes);
    return lPrimes;
}

// The rows without the optimum column, as the reference has none.
std::vector<TRow> WithoutOptimum(std::vector<TRow> aRows) {
    for (auto& r : aRows) r.Optimum = survey::kNoOptimum;
    return aRows;
}

// The summary's fields over given rows, computed plainly.
void ExpectSummaryOf(const std::vector<TRow>& aRows, const TSummary& s) {
    ASSERT_EQ(s.Count, aRows.size());
    int64_t lMaxAbs = -1, lMaxAbsPrime = 0, lMaxEq = -1, lMaxEqPrime = 0, lMaxSib = -1, lMaxSibPrime = 0;
    std::map<int64_t, uint64_t> lCounts, lLeast;
    uint64_t lAbove = 0;
    for (const TRow& r : aRows) {
        ++lLeast[r.LeastPositive];
        if (std::abs(r.Difference) > lMaxAbs) lMaxAbs = std::abs(r.Difference), lMaxAbsPrime = r.Prime;
        if (static_cast<int64_t>(r.Equals) > lMaxEq) lMaxEq = static_cast<int64_t>(r.Equals), lMaxEqPrime = r.Prime;
        if (static_cast<int64_t>(r.Siblings) > lMaxSib) lMaxSib = static_cast<int64_t>(r.Siblings), lMaxSibPrime = r.Prime;
        ++lCounts[r.Difference];
        if (r.Optimum != survey::kNoOptimum && std::abs(r.Difference) > r.Optimum) ++lAbove;
    }
    if (aRows.empty()) return;
    EXPECT_EQ(s.MaxAbsDifference, lMaxAbs);
    EXPECT_EQ(s.MaxAbsDifferencePrime, lMaxAbsPrime);
    EXPECT_EQ(s.MaxEquals, static_cast<uint64_t>(lMaxEq));
    EXPECT_EQ(s.MaxEqualsPrime, lMaxEqPrime);
    EXPECT_EQ(s.MaxSiblings, static_cast<uint64_t>(lMaxSib));
    EXPECT_EQ(s.MaxSiblingsPrime, lMaxSibPrime);
    EXPECT_EQ(s.DifferenceCounts, lCounts);
    EXPECT_EQ(s.AboveOptimum, lAbove);
    EXPECT_EQ(s.LeastPositiveCounts, lLeast);
}

TEST(Survey, WorkedRunOfFifteenPrimes) {
    const auto lPrimes = FirstPrimes(15);
    const TResult r = Surveyed(ListRange(lPrimes));
    // index: difference, equals, where 2 went, siblings (as the search counts them)
    const struct {
        int Difference, Equals;
        char Two;
        int Siblings;
    } kTable[] = {{1, 0, 'v', 5}, {0, 1, 'v', 1}, {1, 0, '^', 2}, {0, 1, 'v', 1}, {1, 1, 'v', 1},
                  {0, 2, 'v', 0}, {1, 1, '^', 1}, {0, 2, 'v', 0}, {1, 1, 'v', 0}, {2, 1, '^', 1},
                  {1, 2, '^', 0}, {2, 1, '^', 0}, {1, 2, 'v', 0}, {2, 2, '^', 0}};
    ASSERT_EQ(r.Rows.size(), 14u);
    for (size_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(r.Rows[i].Index, i + 1);
        EXPECT_EQ(r.Rows[i].Prime, lPrimes[i + 1]);
        EXPECT_EQ(r.Rows[i].Difference, kTable[i].Difference);
        EXPECT_EQ(r.Rows[i].Equals, static_cast<uint64_t>(kTable[i].Equals));
        EXPECT_EQ(r.Rows[i].Two, kTable[i].Two);
        EXPECT_EQ(r.Rows[i].Siblings, static_cast<uint64_t>(kTable[i].Siblings));
        EXPECT_EQ(r.Rows[i].Optimum, static_cast<int64_t>((i + 1) & 1));  // the list is the first primes
    }
    EXPECT_EQ(r.Summary.Range, "the list");
    EXPECT_EQ(r.Summary.Total, 14u);
    EXPECT_FALSE(r.Summary.Stopped);
    EXPECT_TRUE(r.Summary.HasOptimum);
    EXPECT_EQ(r.Summary.MaxAbsDifference, 2);
    EXPECT_EQ(r.Summary.MaxAbsDifferencePrime, 31);
    EXPECT_EQ(r.Summary.AboveOptimum, 3u);  // 31, 41, 47
    EXPECT_EQ(r.Summary.MaxSiblings, 5u);
    EXPECT_EQ(r.Summary.MaxSiblingsPrime, 3);
    ExpectSummaryOf(r.Rows, r.Summary);
}

// Random lists of each kind the loader lets through.
std::vector<int32_t> RandomList(int aKind, std::mt19937& aRandom) {
    std::uniform_int_distribution<int> lSize(0, 400);
    const size_t n = static_cast<size_t>(lSize(aRandom));
    std::vector<int32_t> v;
    switch (aKind) {
    case 0:  // the first primes
        v = FirstPrimes(n);
        break;
    case 1:  // the first primes shuffled
        v = FirstPrimes(n);
        std::shuffle(v.begin(), v.end(), aRandom);
        break;
    case 2: {  // negative and positive values
        std::uniform_int_distribution<int32_t> lValue(-1000, 1000);
        for (size_t i = 0; i < n; ++i) v.push_back(lValue(aRandom));
        break;
    }
    case 3: {  // few distinct values, many duplicates
        std::uniform_int_distribution<int32_t> lValue(-3, 7);
        for (size_t i = 0; i < n; ++i) v.push_back(lValue(aRandom));
        break;
    }
    case 4: {  // the extremes of 32 bits
        std::uniform_int_distribution<int32_t> lValue(INT32_MIN, INT32_MAX);
        for (size_t i = 0; i < n; ++i) v.push_back(i % 7 == 3 ? INT32_MIN : lValue(aRandom));
        break;
    }
    }
    return v;
}

TEST(Survey, AgreesWithTheBalanceStepAndThePureFlowsOnRandomLists) {
    std::mt19937 lRandom(20261212);
    for (int lKind = 0; lKind < 5; ++lKind) {
        for (int lTry = 0; lTry < 12; ++lTry) {
            const auto v = RandomList(lKind, lRandom);
            SCOPED_TRACE("kind " + std::to_string(lKind) + " size " + std::to_string(v.size()));
            const TResult r = Surveyed(ListRange(v));
            const auto lExpected = test::ReferenceRows(v, true);
            ASSERT_EQ(WithoutOptimum(r.Rows), lExpected);
            ExpectSummaryOf(r.Rows, r.Summary);
            EXPECT_EQ(r.Summary.HasOptimum, lKind == 0 && v.size() >= 2);
        }
    }
}

// The sibling search of the analysis library over the report files of a
// real run: for every analysed value, the count it finds.
std::vector<uint64_t> SearchedSiblings(const std::vector<int32_t>& aValues) {
    test::TTempDir lDir;
    test::TFakeWindow lWindow;
    TAnalysis lAnalysis(lWindow, lDir.Path());
    std::string lText;
    for (int32_t v : aValues) lText += std::to_string(v) + "\n";
    lDir.Write("primes.txt", lText);
    lAnalysis.FormCreate();
    lAnalysis.btnStartClick();
    std::vector<uint64_t> lCounts;
    for (size_t i = 1; i < aValues.size(); ++i) lCounts.push_back(static_cast<uint64_t>(lAnalysis.SearchSibil(aValues[i]).Count()));
    return lCounts;
}

TEST(Survey, SiblingCountsAreThoseTheSearchFindsForDistinctValues) {
    std::mt19937 lRandom(8);
    std::vector<std::vector<int32_t>> lLists = {FirstPrimes(150)};
    auto lShuffled = FirstPrimes(120);
    std::shuffle(lShuffled.begin(), lShuffled.end(), lRandom);
    lLists.push_back(lShuffled);
    std::set<int32_t> lDistinct;
    std::uniform_int_distribution<int32_t> lValue(-500, 500);
    while (lDistinct.size() < 100) lDistinct.insert(lValue(lRandom));
    std::vector<int32_t> lMixed(lDistinct.begin(), lDistinct.end());
    std::shuffle(lMixed.begin(), lMixed.end(), lRandom);
    lLists.push_back(lMixed);
    for (const auto& v : lLists) {
        const TResult r = Surveyed(ListRange(v));
        std::vector<uint64_t> lSurveyed;
        for (const TRow& lRow : r.Rows) lSurveyed.push_back(lRow.Siblings);
        EXPECT_EQ(lSurveyed, SearchedSiblings(v));
    }
}

TEST(Survey, FirstTwentyThousandPrimesByCountBelowAndList) {
    const auto lPrimes = FirstPrimes(20000);
    const TResult lByCount = Surveyed(CountRange(20000));
    ASSERT_EQ(WithoutOptimum(lByCount.Rows), test::ReferenceRows(lPrimes, false));
    const TResult lByBelow = Surveyed(BelowRange(static_cast<uint64_t>(lPrimes.back()) + 1));
    const TResult lByList = Surveyed(ListRange(lPrimes));
    EXPECT_EQ(lByBelow.Rows, lByCount.Rows);
    EXPECT_EQ(lByList.Rows, lByCount.Rows);
    for (const TResult* r : {&lByCount, &lByBelow, &lByList}) {
        ExpectSummaryOf(lByCount.Rows, r->Summary);
        EXPECT_TRUE(r->Summary.HasOptimum);
        EXPECT_TRUE(r->Summary.NoOptimumFound.empty());
        EXPECT_EQ(r->Summary.Total, 19999u);
        EXPECT_EQ(r->Summary.SiblingsThrough, 19999u);
        EXPECT_FALSE(r->Summary.Stopped);
    }
    EXPECT_EQ(lByCount.Summary.Range, "the first 20000 primes");
    EXPECT_EQ(lByBelow.Summary.Range, "the primes below " + std::to_string(lPrimes.back() + 1));
    for (const TRow& r : lByCount.Rows) EXPECT_EQ(r.Optimum, static_cast<int64_t>(r.Index & 1));
    // Summary-only gives the same summary.
    const TSummary lOnly = survey::Survey(CountRange(20000), {});
    ExpectSummaryOf(lByCount.Rows, lOnly);
    // The largest equals over the sum of 1/log q up to its prime, 2 included.
    double lSum = 0;
    for (int32_t q : lPrimes) {
        lSum += 1 / std::log(static_cast<double>(q));
        if (q == lOnly.MaxEqualsPrime) break;
    }
    for (const TSummary* t : {&lOnly, &lByCount.Summary, &lByBelow.Summary, &lByList.Summary}) {
        EXPECT_NEAR(t->NormalisedEquals, static_cast<double>(lOnly.MaxEquals) / lSum, 1e-12);
    }
    EXPECT_EQ(lOnly.WalksOutsideWindow, lByCount.Summary.WalksOutsideWindow);
}

TEST(Survey, StepsThatLeaveTheCacheWindowStayExact) {
    // Large values of both signs: the steps seldom meet, most walk far,
    // past the walker's window of kept states.
    std::mt19937 lRandom(3);
    std::uniform_int_distribution<int32_t> lValue(-2'000'000'000, 2'000'000'000);
    std::vector<int32_t> v(10'000);
    for (auto& x : v) x = lValue(lRandom);
    const TResult r = Surveyed(ListRange(v));
    EXPECT_GT(r.Summary.WalksOutsideWindow, 0u);
    ASSERT_EQ(r.Rows.size(), v.size() - 1);
    for (size_t i = 1; i < v.size(); ++i) {
        int64_t d = 0;
        uint64_t lEquals = 0;
        bool lTwoDown = false;
        for (size_t k = i + 1; k-- > 0;) {
            if (k == 0) lTwoDown = d > 0;
            d = d <= 0 ? d + v[k] : d - v[k];
            lEquals += d == 0 ? 1 : 0;
        }
        const TRow& lRow = r.Rows[i - 1];
        ASSERT_EQ(lRow.Difference, d) << i;
        ASSERT_EQ(lRow.Equals, lEquals) << i;
        ASSERT_EQ(lRow.Two, lTwoDown ? 'v' : '^') << i;
    }
}

TEST(Survey, TwoThreadsGiveTheRowsOfOne) {
    TRange lOne = CountRange(300'000);
    lOne.Threads = 1;
    const TResult a = Surveyed(lOne);
    const TResult b = Surveyed(CountRange(300'000));
    ASSERT_EQ(a.Rows.size(), 299'999u);
    EXPECT_TRUE(a.Rows == b.Rows);
    ExpectSummaryOf(a.Rows, b.Summary);
    EXPECT_EQ(a.Summary.NoOptimumFound, b.Summary.NoOptimumFound);
    EXPECT_TRUE(b.Summary.NoOptimumFound.empty());
}

TEST(Survey, SizesAndRanges) {
    struct {
        TRange Range;
        uint64_t Rows;
        std::string Text;
    } kCases[] = {
        {CountRange(0), 0, "the first 0 primes"}, {CountRange(1), 0, "the first prime"},
        {CountRange(2), 1, "the first 2 primes"}, {BelowRange(0), 0, "the primes below 0"},
        {BelowRange(3), 0, "the primes below 3"}, {BelowRange(4), 1, "the primes below 4"},
        {BelowRange(100), 24, "the primes below 100"}, {BelowRange(101), 24, "the primes below 101"},
        {BelowRange(102), 25, "the primes below 102"}, {ListRange({}), 0, "the list"},
        {ListRange({5}), 0, "the list"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Text);
        const TResult r = Surveyed(c.Range);
        EXPECT_EQ(r.Rows.size(), c.Rows);
        EXPECT_EQ(r.Summary.Count, c.Rows);
        EXPECT_EQ(r.Summary.Total, c.Rows);
        EXPECT_EQ(r.Summary.Range, c.Text);
        EXPECT_FALSE(r.Summary.Stopped);
    }
    TRange lNamed = ListRange({2, 3, 5});
    lNamed.Name = "primes.txt";
    EXPECT_EQ(Surveyed(lNamed).Summary.Range, "primes.txt");
}

TEST(Survey, RangesBeyondTheArithmeticAreRefusedBeforeAnyWork) {
    for (const TRange& r : {CountRange(UINT64_MAX), BelowRange(UINT64_MAX), BelowRange((uint64_t{1} << 62) + 1)}) {
        bool lCalled = false;
        survey::TCallbacks lCallbacks;
        lCallbacks.Progress = [&](uint64_t, uint64_t) { lCalled = true; };
        lCallbacks.Status = [&](const survey::TStatus&) { lCalled = true; };
        EXPECT_THROW(survey::Survey(r, lCallbacks), survey::ETooLarge);
        EXPECT_FALSE(lCalled);
    }
}

// Every chunk size from 1 up, and one thread against several: the rows of
// the reference on lists of each kind, and the same summary.
TEST(Survey, AnyChunkSizeAndThreadsGiveTheSameRows) {
    std::mt19937 lRandom(1414);
    for (int lKind = 0; lKind < 5; ++lKind) {
        auto v = RandomList(lKind, lRandom);
        if (v.size() < 150) v = lKind == 0 ? FirstPrimes(300) : RandomList(lKind, lRandom);
        const auto lExpected = test::ReferenceRows(v, true);
        const TResult lWhole = Surveyed(ListRange(v));
        for (uint64_t lChunk = 1; lChunk <= v.size() + 1; lChunk += lChunk < 40 ? 1 : 37) {
            for (unsigned lThreads : {1u, 3u}) {
                SCOPED_TRACE("kind " + std::to_string(lKind) + " size " + std::to_string(v.size()) + " chunk " +
                             std::to_string(lChunk) + " threads " + std::to_string(lThreads));
                const TResult r = Surveyed(WithChunk(ListRange(v), lChunk, lThreads));
                ASSERT_EQ(WithoutOptimum(r.Rows), lExpected);
                EXPECT_TRUE(r.Rows == lWhole.Rows);
                ExpectSummaryOf(r.Rows, r.Summary);
                EXPECT_EQ(r.Summary.DifferenceByParityAndTwo, lWhole.Summary.DifferenceByParityAndTwo);
            }
        }
    }
    // The primes by count, in chunks far smaller than the cache window.
    // (The tiniest chunks over fewer primes: each chunk generates its primes anew.)
    for (const uint64_t lCount : {uint64_t{3'000}, uint64_t{30'000}}) {
        const TResult lPrimes = Surveyed(CountRange(lCount));
        for (uint64_t lChunk : {1u, 7u, 64u, 1000u, 4096u, 29'999u}) {
            if (lCount > 3'000 && lChunk < 64) continue;
            const TResult r = Surveyed(WithChunk(CountRange(lCount), lChunk, 2));
            EXPECT_TRUE(r.Rows == lPrimes.Rows) << lCount << " primes, chunk " << lChunk;
        }
    }
}

TEST(Survey, DifferenceByParityAndWhereTwoWent) {
    const TResult r = Surveyed(CountRange(5000));
    std::map<std::string, std::map<int64_t, uint64_t>> lExpected;
    for (const TRow& lRow : r.Rows) {
        ++lExpected[std::string(lRow.Index % 2 ? "odd," : "even,") + lRow.Two][lRow.Difference];
    }
    EXPECT_EQ(r.Summary.DifferenceByParityAndTwo, lExpected);
    // The structure the survey shows: odd indexes differ by 1, even ones by 0
    // when 2 went down and by 2 when it went up.
    EXPECT_EQ(lExpected["odd,^"].size() + lExpected["odd,v"].size(), 2u);
    EXPECT_EQ(lExpected["even,v"].begin()->first, 0);
    EXPECT_EQ(lExpected["even,^"].begin()->first, 2);
}

// Rows A … B: exactly those rows of the whole survey, and a summary of them.
TEST(Survey, SlicesAreThoseOfTheWhole) {
    const TResult lWhole = Surveyed(WithChunk(CountRange(5000), 300));
    const struct {
        uint64_t First, Last;
    } kSlices[] = {{1, 1}, {1, 4999}, {0, 10}, {299, 301}, {300, 300}, {4990, 4999}, {4990, 100'000}, {2500, 2400}};
    for (const auto& c : kSlices) {
        SCOPED_TRACE(std::to_string(c.First) + ":" + std::to_string(c.Last));
        TRange lRange = WithChunk(CountRange(5000), 300);
        lRange.FirstRow = c.First;
        lRange.LastRow = c.Last;
        const TResult r = Surveyed(lRange);
        std::vector<TRow> lExpected;
        for (const TRow& lRow : lWhole.Rows) {
            if (lRow.Index >= c.First && lRow.Index <= c.Last) lExpected.push_back(lRow);
        }
        EXPECT_TRUE(r.Rows == lExpected);
        ExpectSummaryOf(lExpected, r.Summary);
        EXPECT_EQ(r.Summary.Total, lExpected.size());
        EXPECT_FALSE(r.Summary.Stopped);
    }
    // Rows that begin beyond the last are refused, as a value that is not there.
    TRange lBeyond = CountRange(5000);
    lBeyond.FirstRow = 5000;
    lBeyond.LastRow = 7000;
    try {
        Surveyed(lBeyond);
        ADD_FAILURE() << "no error";
    } catch (const survey::ENotInRange& e) {
        EXPECT_STREQ(e.what(), "survey: row 5000 is beyond the last row of the first 5000 primes, 4999.");
    }
}

// Values past 32 bits: the primes just above 2^32, against a plain 64-bit
// balance step and the pure flows.
TEST(Survey, SixtyFourBitValuesAgreeWithAPlainBalanceStep) {
    std::vector<uint64_t> lValues = {2, 3};
    primesieve::generate_n_primes(3000, uint64_t{1} << 32, &lValues);
    const uint64_t n = lValues.size();
    std::vector<survey::TRow> lExpected;
    std::vector<std::string> lFlows;
    for (uint64_t i = 1; i < n; ++i) {
        int64_t d = 0, lLeast = survey::kNoLeastPositive;
        uint64_t lEquals = 0;
        std::string lPure;
        for (uint64_t k = i + 1; k-- > 0;) {
            const auto p = static_cast<int64_t>(lValues[k]);
            if (d > 0 && (lLeast == survey::kNoLeastPositive || d < lLeast)) lLeast = d;
            lPure.insert(lPure.begin(), d <= 0 ? '^' : 'v');
            d = d <= 0 ? d + p : d - p;
            lEquals += d == 0 ? 1 : 0;
        }
        survey::TRow r;
        r.Index = i;
        r.Prime = static_cast<int64_t>(lValues[i]);
        r.Difference = d;
        r.Equals = lEquals;
        r.Two = lPure.front();
        r.LeastPositive = lLeast;
        for (uint64_t k = 1; k < i; ++k) {
            if (lPure.starts_with(lFlows[k - 1])) ++lExpected[k - 1].Siblings;
        }
        lFlows.push_back(lPure);
        lExpected.push_back(r);
    }
    for (uint64_t lChunk : {0u, 1u, 100u}) {
        TResult r;
        survey::TCallbacks lCallbacks;
        lCallbacks.Row = [&](const TRow& aRow) { r.Rows.push_back(aRow); };
        r.Summary = survey::RunEngine(survey::MakeVectorValues({lValues.begin(), lValues.end()}),
                                      WithChunk(ListRange({}), lChunk), lCallbacks, {});
        EXPECT_TRUE(r.Rows == lExpected) << "chunk " << lChunk;
        ExpectSummaryOf(r.Rows, r.Summary);
    }
}

// A stop keeps what is done; with a checkpoint, the next survey goes on
// from it to the rows and summary of a survey never stopped. Stops come in
// every phase, after a varying number of progress reports.
TEST(Survey, StoppedAndResumedEqualsUninterrupted) {
    const TRange lBase = WithChunk(CountRange(60'000), 2000, 2);
    const TResult lWhole = Surveyed(lBase);
    std::mt19937 lRandom(77);
    using TPhase = survey::TStatus::TPhase;
    for (TPhase lPhase : {TPhase::Counting, TPhase::Steps, TPhase::Join, TPhase::Rows}) {
        for (bool lRows : {false, true}) {
            test::TTempDir lDir;
            TRange lRange = lBase;
            lRange.Checkpoint = lDir.Path() + "/survey.ckpt";
            lRange.CheckpointEvery = 0.001;
            // Stopped two or three times before it may finish.
            TResult r;
            for (int lRun = 0;; ++lRun) {
                std::stop_source lStop;
                r = TResult{};
                survey::TCallbacks lCallbacks;
                if (lRows) lCallbacks.Row = [&](const TRow& aRow) { r.Rows.push_back(aRow); };
                int lReports = std::uniform_int_distribution<int>(0, 3)(lRandom);
                lCallbacks.Status = [&](const survey::TStatus& s) {
                    if (lRun < 3 && s.Phase == lPhase && lReports-- == 0) lStop.request_stop();
                };
                r.Summary = survey::Survey(lRange, lCallbacks, lStop.get_token());
                if (!r.Summary.Stopped) break;
                ASSERT_LT(lRun, 3);
                // What a stopped survey gives: the first rows of the whole, final.
                ASSERT_LE(r.Summary.Count, lWhole.Rows.size());
                const std::vector<TRow> lFirst(lWhole.Rows.begin(), lWhole.Rows.begin() + static_cast<long>(r.Summary.Count));
                ExpectSummaryOf(lFirst, r.Summary);
                if (lRows) {
                    EXPECT_TRUE(r.Rows == lFirst);
                }
            }
            SCOPED_TRACE("phase " + std::to_string(static_cast<int>(lPhase)) + (lRows ? " rows" : " summary"));
            if (lRows) {
                EXPECT_TRUE(r.Rows == lWhole.Rows);
            }
            ExpectSummaryOf(lWhole.Rows, r.Summary);
            EXPECT_EQ(r.Summary.DifferenceByParityAndTwo, lWhole.Summary.DifferenceByParityAndTwo);
            EXPECT_EQ(r.Summary.Total, 59'999u);
        }
    }
}

// A checkpoint of the first layout (its tally ends before the least positive
// states and the sums of 1/log) still gives its first pass; its rows are
// made again, so the summary has every field.
TEST(Survey, ACheckpointOfTheFirstLayoutGivesItsFirstPassAndRowsAgain) {
    test::TTempDir lDir;
    TRange lRange = WithChunk(CountRange(20'000), 1000);
    lRange.Checkpoint = lDir.Path() + "/c";
    const TSummary lWhole = survey::Survey(lRange, {});
    // Back to the first layout: version 1, the tally's last fields gone (an
    // array of 64 counts, an empty map, two sums), length and checksum again.
    std::ifstream lIn(lRange.Checkpoint, std::ios::binary);
    std::vector<unsigned char> lBytes((std::istreambuf_iterator<char>(lIn)), std::istreambuf_iterator<char>());
    lIn.close();
    constexpr size_t kHead = 32, kTail = 64 * 8 + 8 + 2 * 8;
    ASSERT_GT(lBytes.size(), kHead + 4 + kTail);
    std::vector<unsigned char> lPayload(lBytes.begin() + kHead, lBytes.end() - kTail);
    // Nor the primes counted per block: the block width, the blocks, the
    // runs counted, and for each its index and its blocks' counts.
    constexpr size_t kCounting = 4 + 1 + 3 * 8;
    uint64_t lBlocks = 0, lRuns = 0;
    std::memcpy(&lBlocks, lPayload.data() + kCounting + 8, 8);
    std::memcpy(&lRuns, lPayload.data() + kCounting + 16, 8);
    ASSERT_EQ(lBlocks, 1u);
    lPayload.erase(lPayload.begin() + kCounting, lPayload.begin() + kCounting + 24 + 8 * (lRuns + lBlocks));
    const uint32_t lVersion = 1;
    std::memcpy(lPayload.data(), &lVersion, 4);
    const uint64_t lLength = lPayload.size(), lSum = survey::Fnv1a(lPayload.data(), lPayload.size());
    std::memcpy(lBytes.data() + 16, &lLength, 8);
    std::memcpy(lBytes.data() + 24, &lSum, 8);
    lBytes.resize(kHead);
    lBytes.insert(lBytes.end(), lPayload.begin(), lPayload.end());
    std::ofstream(lRange.Checkpoint, std::ios::binary).write(reinterpret_cast<const char*>(lBytes.data()),
                                                            static_cast<std::streamsize>(lBytes.size()));
    survey::TStatus lSteps;
    survey::TCallbacks lCallbacks;
    lCallbacks.Status = [&](const survey::TStatus& s) {
        if (s.Phase == survey::TStatus::TPhase::Steps) lSteps = s;
    };
    const TSummary lResumed = survey::Survey(lRange, lCallbacks);
    EXPECT_GE(lSteps.Fraction, 0.02);  // no step of the first pass walked again
    EXPECT_EQ(lResumed.Count, lWhole.Count);
    EXPECT_EQ(lResumed.DifferenceCounts, lWhole.DifferenceCounts);
    EXPECT_EQ(lResumed.LeastPositiveCounts, lWhole.LeastPositiveCounts);
    EXPECT_EQ((std::map<int64_t, uint64_t>{{2, 19'998}, {3, 1}}), lResumed.LeastPositiveCounts);
    EXPECT_DOUBLE_EQ(lResumed.NormalisedEquals, lWhole.NormalisedEquals);
    // And it was written again in the present layout.
    EXPECT_EQ(survey::Survey(lRange, {}).LeastPositiveCounts, lWhole.LeastPositiveCounts);
}

TEST(Survey, ACompletedCheckpointGivesAnySliceWithoutTheFirstPass) {
    test::TTempDir lDir;
    TRange lRange = WithChunk(CountRange(40'000), 1000);
    lRange.Checkpoint = lDir.Path() + "/c";
    const TResult lWhole = Surveyed(lRange);
    lRange.FirstRow = 23'456;
    lRange.LastRow = 23'460;
    std::vector<survey::TStatus::TPhase> lPhases;
    survey::TCallbacks lCallbacks;
    std::vector<TRow> lRows;
    lCallbacks.Row = [&](const TRow& r) { lRows.push_back(r); };
    lCallbacks.Status = [&](const survey::TStatus& s) {
        if (lPhases.empty() || lPhases.back() != s.Phase) lPhases.push_back(s.Phase);
    };
    survey::Survey(lRange, lCallbacks);
    EXPECT_TRUE(std::equal(lRows.begin(), lRows.end(), lWhole.Rows.begin() + 23'455));
    EXPECT_EQ(lRows.size(), 5u);
    // No step of the first pass was walked again: its phase reports nothing to do.
    survey::TStatus lLast;
    lCallbacks.Status = [&](const survey::TStatus& s) {
        if (s.Phase == survey::TStatus::TPhase::Steps) lLast = s;
    };
    survey::Survey(lRange, lCallbacks);
    EXPECT_GE(lLast.Fraction, 0.02);
}

// A checkpoint of another survey, or damaged in any way, is refused with a
// message naming the file, and left as it was.
TEST(Survey, ForeignOrDamagedCheckpointsAreRefused) {
    test::TTempDir lDir;
    const std::string lPath = lDir.Path() + "/c";
    TRange lRange = WithChunk(CountRange(3000), 500);
    lRange.Checkpoint = lPath;
    survey::Survey(lRange, {});
    const std::string lGood = lDir.Read("c");
    const auto lExpectRefused = [&](const TRange& r, const std::string& aWhat) {
        SCOPED_TRACE(aWhat);
        try {
            survey::Survey(r, {});
            ADD_FAILURE() << "accepted";
        } catch (const survey::ECheckpoint& e) {
            EXPECT_EQ(std::string(e.what()).rfind("checkpoint " + lPath + ": ", 0), 0u) << e.what();
        }
    };
    TRange lOther = lRange;
    lOther.Count = 3001;
    lExpectRefused(lOther, "another count");
    TRange lBelow = lRange;
    lBelow.Kind = TRange::TKind::Below;
    lBelow.Below = 27'449;  // the same 3000 primes
    lExpectRefused(lBelow, "another kind");
    TRange lChunk = lRange;
    lChunk.ChunkSize = 501;
    lExpectRefused(lChunk, "another chunk size");
    EXPECT_EQ(lDir.Read("c"), lGood);
    std::mt19937 lRandom(5);
    for (size_t lAt : {size_t{0}, size_t{20}, size_t{40}, lGood.size() / 2, lGood.size() - 1}) {
        std::string lBad = lGood;
        lBad[lAt] = static_cast<char>(lBad[lAt] ^ 0x20);
        lDir.Write("c", lBad);
        lExpectRefused(lRange, "byte " + std::to_string(lAt) + " changed");
        EXPECT_EQ(lDir.Read("c"), lBad);
    }
    for (size_t lLength : {size_t{0}, size_t{10}, lGood.size() - 1}) {
        lDir.Write("c", lGood.substr(0, lLength));
        lExpectRefused(lRange, "cut to " + std::to_string(lLength));
    }
    lDir.Write("c", lGood + "x");
    lExpectRefused(lRange, "a byte more");
    std::remove(lPath.c_str());
    ASSERT_EQ(::symlink((lDir.Path() + "/elsewhere").c_str(), lPath.c_str()), 0);
    lExpectRefused(lRange, "a symbolic link");
    std::remove(lPath.c_str());
    ASSERT_EQ(::mkfifo(lPath.c_str(), 0600), 0);
    lExpectRefused(lRange, "a FIFO");
}

// The head of a checkpoint of a list of aSize values, every row asked for.
survey::TCheckpoint ListCheckpoint(uint64_t aFingerprint, uint64_t aSize, uint64_t aChunk) {
    survey::TCheckpoint c;
    c.Kind = static_cast<uint8_t>(TRange::TKind::List);
    c.Fingerprint = aFingerprint;
    c.Size = aSize;
    c.Chunk = aChunk;
    c.FirstRow = 1;
    c.LastRow = aSize - 1;
    return c;
}

// Records moved out of memory are written as the records themselves were,
// byte for byte, chunks not done included.
TEST(Survey, RecordsKeptBesideTheCheckpointAreWrittenAsThemselves) {
    test::TTempDir lDir;
    survey::TCheckpoint c = ListCheckpoint(99, 3000, 1000);
    c.Records.resize(3);
    for (uint64_t k : {uint64_t{0}, uint64_t{2}}) {
        survey::TChunkRecord r;
        r.First = k * 1000;
        r.End = r.First + 1000;
        r.Exits = {{-3, 400}, {5, 599 + (k == 0 ? 0 : 1)}};
        r.Transfers = {{-7, survey::TTailInfo{2, 3, 4, 5, 1}}, {9, survey::TTailInfo{-2, 0, 6, 7, 0}}};
        r.Placements = 12345 + k;
        c.Records[k] = r;
    }
    survey::WriteCheckpoint(lDir.Path() + "/held", c);
    const auto lSpill = survey::TRecordsSpill::Make(lDir.Path() + "/kept", c.Records);
    ASSERT_TRUE(lSpill);
    EXPECT_EQ(lSpill->Done(), 2u);
    survey::TCheckpoint lKept = c;
    lKept.Records.clear();
    lKept.Spill = lSpill;
    survey::WriteCheckpoint(lDir.Path() + "/kept", lKept);
    survey::WriteCheckpoint(lDir.Path() + "/kept", lKept);  // and again from the same file
    EXPECT_EQ(lDir.Read("kept"), lDir.Read("held"));
    // The spill's own file has no name: nothing is left beside the checkpoint.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(lDir.Path()), std::filesystem::directory_iterator()), 2);
}

TEST(Survey, WhatTheWriterWritesTheReaderReads) {
    // A chunk whose steps never meet leaves it in a state each, and each
    // row has a difference of its own (a list of 40,000 values -1 in one
    // chunk: 1.28 MB); its checkpoint is read back.
    // One that no survey of its size could write is not written.
    test::TTempDir lDir;
    const std::string lPath = lDir.Path() + "/c";
    survey::TCheckpoint c = ListCheckpoint(12345, 40000, 40000);
    survey::TChunkRecord r;
    r.End = 40000;
    for (int64_t s = -39999; s <= -1; ++s) r.Exits.emplace_back(s, 1);
    c.Records.push_back(r);
    c.RowChunks = 1;
    for (int64_t i = 1; i <= 39999; ++i) c.Tally.Add(-1, -(i + 1), 0, false, false, (i & 1) != 0, false, 39999 - i);
    survey::WriteCheckpoint(lPath, c);
    EXPECT_GT(std::filesystem::file_size(lPath), 1'250'000u);
    const auto lRead = survey::ReadCheckpoint(lPath, c);
    ASSERT_TRUE(lRead);
    EXPECT_EQ(lRead->Records.at(0)->Exits, r.Exits);

    std::remove(lPath.c_str());
    survey::TCheckpoint lSmall = c;
    lSmall.Size = lSmall.Chunk = 1000;
    lSmall.LastRow = 999;
    try {
        survey::WriteCheckpoint(lPath, lSmall);
        ADD_FAILURE() << "written";
    } catch (const survey::ECheckpoint& e) {
        EXPECT_EQ(std::string(e.what()), "checkpoint " + lPath + ": too large to keep.");
    }
    EXPECT_FALSE(std::filesystem::exists(lPath));
}

TEST(Survey, ForgedCheckpointsAreRefusedByWhatTheyHold) {
    // A checkpoint edited and written again, its checksum and all: what it
    // holds must be what a survey could have written, else it is refused
    // with its name and no summary comes from it.
    test::TTempDir lDir;
    const std::string lPath = lDir.Path() + "/c";
    TRange lRange = WithChunk(CountRange(3000), 500);
    lRange.Checkpoint = lPath;
    survey::Survey(lRange, {});
    const auto lValues = survey::MakeValues(lRange, 1, {}, {});
    survey::TCheckpoint lExpected;
    lExpected.Kind = static_cast<uint8_t>(lRange.Kind);
    lExpected.Fingerprint = lValues->Fingerprint();
    lExpected.Size = lValues->Size();
    lExpected.Chunk = 500;
    const survey::TCheckpoint lGood = *survey::ReadCheckpoint(lPath, lExpected);
    ASSERT_EQ(lGood.RowChunks, 6u);
    // The tally with its largest |difference| moved by aBy.
    const auto lLargestMoved = [](const survey::TTally& aTally, int64_t aBy) {
        survey::TByteWriter w;
        aTally.Write(w);
        int64_t lLargest;
        std::memcpy(&lLargest, w.Bytes().data() + 8, 8);
        lLargest += aBy;
        std::memcpy(w.Bytes().data() + 8, &lLargest, 8);
        survey::TByteReader r(w.Bytes().data(), w.Bytes().size());
        return survey::TTally::Read(r);
    };
    // Records are only walked again when rows are still to be made.
    const auto lNoRows = [](survey::TCheckpoint& c) {
        c.RowChunks = 0;
        c.Tally = {};
    };
    const struct {
        const char* What;
        std::function<void(survey::TCheckpoint&)> Edit;
        const char* Message;
    } kCases[] = {
        {"a row tallied twice", [](auto& c) { c.Tally.Add(3, 1, 0, false, false, true, false, 0); },
         "damaged (the rows tallied)"},
        {"a chunk's rows claimed without their tally", [](auto& c) { c.RowChunks = 5; }, "damaged (the rows tallied)"},
        {"rows of another slice", [](auto& c) { c.LastRow = 2700; }, "damaged (the rows tallied)"},
        {"rows past the values", [](auto& c) { c.LastRow = 3000; }, "damaged (rows)"},
        {"rows before every chunk's first pass", [](auto& c) { c.Records[4].reset(); }, "damaged (rows)"},
        {"a largest |difference| no row has", [&](auto& c) { c.Tally = lLargestMoved(c.Tally, 2); },
         "damaged (the differences)"},
        {"a walk with more equals than placements",
         [&](auto& c) {
             lNoRows(c);
             c.Records[3]->Transfers[0].second.Equals = 501;
         },
         "damaged (a chunk's walks)"},
        {"index 0 passed above its chunk",
         [&](auto& c) {
             lNoRows(c);
             c.Records[2]->Transfers[0].second.TwoDown = 1;
         },
         "damaged (a chunk's walks)"},
        {"the optimum's bound passed above its chunk",
         [&](auto& c) {
             lNoRows(c);
             c.Records[2]->Transfers[0].second.AtBound = 0;
         },
         "damaged (a chunk's walks)"},
        {"a state beyond any value",
         [&](auto& c) {
             lNoRows(c);
             c.Records[1]->Exits.back().first = int64_t{1} << 62 | 1;
         },
         "damaged (a chunk's exits)"},
        {"a step moved to another exit",
         [&](auto& c) {
             lNoRows(c);
             auto& e = c.Records[3]->Exits;
             e.front().second -= 1;
             e.emplace_back(e.back().first + 2, 1);
         },
         "damaged (its chunks do not agree)"},
    };
    for (const auto& lCase : kCases) {
        SCOPED_TRACE(lCase.What);
        survey::TCheckpoint lForged = lGood;
        lCase.Edit(lForged);
        survey::WriteCheckpoint(lPath, lForged);
        try {
            const TSummary s = survey::Survey(lRange, {});
            ADD_FAILURE() << "accepted, " << s.Count << " rows";
        } catch (const survey::ECheckpoint& e) {
            EXPECT_EQ(std::string(e.what()), "checkpoint " + lPath + ": " + lCase.Message + ".");
        }
    }
}

TEST(Survey, StatusSaysWhenWalksSeldomMeet) {
    // Walks that never meet (every value -1: each step's states run down
    // on their own) or seldom do (large irregular values) make the time
    // grow with the square of the list: the status says so from the join
    // on. The primes' walks meet.
    std::mt19937 lRandom(7);
    std::vector<int32_t> lIrregular(1500);
    for (auto& v : lIrregular) v = static_cast<int32_t>(lRandom() % 2'000'000'000 + 1);
    const struct {
        const char* What;
        TRange Range;
        bool Apart;
    } kCases[] = {
        {"every value -1", ListRange(std::vector<int32_t>(1500, -1)), true},
        {"large irregular values", ListRange(lIrregular), true},
        {"the first primes", CountRange(20000), false},
    };
    for (const auto& lCase : kCases) {
        SCOPED_TRACE(lCase.What);
        std::vector<survey::TStatus> lStatus;
        survey::TCallbacks lCallbacks;
        lCallbacks.Status = [&](const survey::TStatus& aStatus) { lStatus.push_back(aStatus); };
        survey::Survey(lCase.Range, lCallbacks);
        ASSERT_FALSE(lStatus.empty());
        for (const auto& st : lStatus) {
            if (st.Phase == survey::TStatus::TPhase::Counting || st.Phase == survey::TStatus::TPhase::Steps) {
                EXPECT_FALSE(st.WalksApart);
            } else {
                EXPECT_EQ(st.WalksApart, lCase.Apart);
            }
        }
        EXPECT_EQ(lStatus.back().Phase, survey::TStatus::TPhase::Done);
    }
}

TEST(Survey, ProgressCountsFinalRowsAndEndsAtItsTotal) {
    for (bool lRows : {false, true}) {
        std::vector<std::pair<uint64_t, uint64_t>> lCalls;
        std::vector<survey::TStatus> lStatus;
        survey::TCallbacks lCallbacks;
        uint64_t lSeen = 0;
        if (lRows) lCallbacks.Row = [&](const TRow&) { ++lSeen; };
        lCallbacks.Progress = [&](uint64_t aDone, uint64_t aTotal) {
            lCalls.emplace_back(aDone, aTotal);
            if (lRows) {
                EXPECT_LE(aDone, lSeen);
            }
        };
        lCallbacks.Status = [&](const survey::TStatus& s) { lStatus.push_back(s); };
        survey::Survey(WithChunk(CountRange(300'000), 20'000), lCallbacks);
        ASSERT_FALSE(lCalls.empty());
        for (size_t i = 0; i < lCalls.size(); ++i) {
            EXPECT_EQ(lCalls[i].second, 299'999u);
            if (i > 0) {
                EXPECT_GE(lCalls[i].first, lCalls[i - 1].first);
                EXPECT_GE(lStatus[i].Fraction, lStatus[i - 1].Fraction);
                EXPECT_GE(static_cast<int>(lStatus[i].Phase), static_cast<int>(lStatus[i - 1].Phase));
            }
        }
        EXPECT_EQ(lCalls.back().first, 299'999u);
        EXPECT_EQ(lStatus.back().Phase, survey::TStatus::TPhase::Done);
        EXPECT_DOUBLE_EQ(lStatus.back().Fraction, 1.0);
    }
}

TEST(Survey, StopBeforeTheStartGivesNoRows) {
    std::stop_source lStop;
    lStop.request_stop();
    for (bool lRows : {false, true}) {
        survey::TCallbacks lCallbacks;
        uint64_t lSeen = 0;
        if (lRows) lCallbacks.Row = [&](const TRow&) { ++lSeen; };
        const TSummary s = survey::Survey(ListRange(FirstPrimes(1000)), lCallbacks, lStop.get_token());
        EXPECT_TRUE(s.Stopped);
        EXPECT_EQ(s.Count, 0u);
        EXPECT_EQ(lSeen, 0u);
        EXPECT_EQ(s.Total, 999u);
    }
}

// The first index at or after a given one that holds a value, in the primes
// and in a list that repeats values.
TEST(Survey, IndexOfAValue) {
    auto lPrimes = survey::MakeValues(BelowRange(1000), 1, {}, {});
    auto lList = survey::MakeVectorValues({5, 3, 5, -7, 3});
    const struct {
        const survey::TValues& Values;
        int64_t Value;
        uint64_t From;
        int64_t Index;
    } kCases[] = {{*lPrimes, 2, 0, 0},    {*lPrimes, 2, 1, -1},    {*lPrimes, 3, 1, 1},     {*lPrimes, 997, 0, 167},
                  {*lPrimes, 997, 167, 167}, {*lPrimes, 997, 168, -1}, {*lPrimes, 4, 0, -1},  {*lPrimes, 1, 0, -1},
                  {*lPrimes, -3, 0, -1},  {*lPrimes, 1009, 0, -1}, {*lPrimes, 1000, 0, -1}, {*lList, 5, 0, 0},
                  {*lList, 5, 1, 2},      {*lList, 3, 2, 4},       {*lList, -7, 0, 3},      {*lList, 9, 0, -1},
                  {*lList, 3, 5, -1},     {*lList, 3, 99, -1}};
    for (const auto& c : kCases) {
        EXPECT_EQ(c.Values.IndexOf(c.Value, c.From), c.Index) << c.Value << " from " << c.From;
    }
}

}  // namespace
}  // namespace quillomar

namespace quillomar {
namespace {

// Once the join is done, any page of rows comes again from the row source,
// after the survey and its range have gone.
TEST(Survey, RowSourceGivesAnyPageAfterTheSurvey) {
    for (const TRange& lRange : {WithChunk(CountRange(20'000), 700), WithChunk(ListRange(RandomList(2, *std::make_unique<std::mt19937>(9))), 13)}) {
        TResult lWhole;
        std::shared_ptr<const survey::TRowSource> lSource;
        {
            const TRange lCopy = lRange;
            survey::TCallbacks lCallbacks;
            lCallbacks.Row = [&](const TRow& r) { lWhole.Rows.push_back(r); };
            lCallbacks.RowSource = [&](std::shared_ptr<const survey::TRowSource> aSource) { lSource = std::move(aSource); };
            survey::Survey(lCopy, lCallbacks);
        }
        ASSERT_TRUE(lSource);
        EXPECT_EQ(lSource->Last(), lWhole.Rows.size());
        for (const auto& [lFirst, lLast] : std::vector<std::pair<uint64_t, uint64_t>>{
                 {1, 1}, {0, 5}, {650, 760}, {lWhole.Rows.size() - 3, lWhole.Rows.size() + 10}, {9, 8}}) {
            std::vector<TRow> lPage;
            EXPECT_TRUE(lSource->Rows(lFirst, lLast, [&](const TRow& r) { lPage.push_back(r); }, {}));
            std::vector<TRow> lExpected;
            for (const TRow& r : lWhole.Rows) {
                if (r.Index >= lFirst && r.Index <= lLast) lExpected.push_back(r);
            }
            EXPECT_TRUE(lPage == lExpected) << lFirst << ":" << lLast;
        }
        if (!lWhole.Rows.empty()) {
            EXPECT_GE(lSource->IndexOf(lWhole.Rows.back().Prime), 0);
        }
    }
}

// The streams against the walks of every later index, and the sibling rule
// they carry: a later walk is a sibling exactly when its state before the
// index lies in [1 - m, 0], m the index's least positive state.
TEST(Survey, StreamsAreTheStatesOfEveryLaterWalk) {
    std::mt19937 lRandom(2412);
    struct TCase {
        const char* Name;
        TRange Range;
        std::vector<int32_t> Values;
        uint64_t First, Last, Every;
    };
    const auto lPrimes = FirstPrimes(9000);
    const std::vector<TCase> kCases = {
        {"a few primes, every index", WithChunk(CountRange(40), 7), FirstPrimes(40), 1, 39, 1},
        {"a random list, every index", WithChunk(ListRange(RandomList(1, lRandom)), 5), {}, 1, ~uint64_t{0}, 1},
        {"negative values, every third", WithChunk(ListRange(RandomList(2, lRandom)), 11), {}, 2, ~uint64_t{0}, 3},
        {"many duplicates, every index", WithChunk(ListRange(RandomList(3, lRandom)), 64), {}, 1, ~uint64_t{0}, 1},
        {"stretches across chunks", WithChunk(CountRange(9000), 5000), lPrimes, 4090, 8999, 613},
        {"a grid past the end", CountRange(9000), lPrimes, 8990, 8999, 100},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::vector<int32_t> v = c.Values.empty() ? c.Range.List : c.Values;
        TResult lWhole;
        std::shared_ptr<const survey::TRowSource> lSource;
        survey::TCallbacks lCallbacks;
        lCallbacks.Row = [&](const TRow& r) { lWhole.Rows.push_back(r); };
        lCallbacks.RowSource = [&](std::shared_ptr<const survey::TRowSource> aSource) { lSource = std::move(aSource); };
        survey::Survey(c.Range, lCallbacks);
        ASSERT_TRUE(lSource);
        std::map<uint64_t, std::map<int64_t, uint64_t>> lGot;
        std::vector<std::pair<uint64_t, int64_t>> lOrder;
        ASSERT_TRUE(lSource->Streams(c.First, c.Last, c.Every,
                                     [&](uint64_t i, int64_t p, int64_t aState, uint64_t aCount) {
                                         EXPECT_EQ(p, v[i]);
                                         lOrder.emplace_back(i, aState);
                                         lGot[i][aState] = aCount;
                                     },
                                     {}));
        EXPECT_TRUE(std::is_sorted(lOrder.begin(), lOrder.end())) << "index, then state, ascending";
        const uint64_t lEnd = v.size() < 2 ? 0 : std::min<uint64_t>(c.Last, v.size() - 1);
        for (uint64_t i = c.First; i <= lEnd; i += c.Every) {
            const auto lExpected = test::StreamsAt(v, i);
            const std::map<int64_t, uint64_t> lStates = lGot.count(i) ? lGot[i] : std::map<int64_t, uint64_t>{};
            EXPECT_EQ(lStates, lExpected) << "index " << i;
            lGot.erase(i);
            const TRow& lRow = lWhole.Rows[i - 1];
            EXPECT_EQ(lRow.LeastPositive, test::LeastPositiveOf(v, i)) << "index " << i;
            uint64_t lSiblings = 0;
            for (const auto& [lState, lCount] : lExpected) {
                if (lState <= 0 && (lRow.LeastPositive == survey::kNoLeastPositive || lState >= 1 - lRow.LeastPositive)) {
                    lSiblings += lCount;
                }
            }
            EXPECT_EQ(lRow.Siblings, lSiblings) << "index " << i;
        }
        EXPECT_TRUE(lGot.empty()) << "states of indexes not asked for";
    }
}

TEST(Survey, AtGivesTheRowOfOnePrime) {
    const TResult lWhole = Surveyed(CountRange(3000));
    for (const TRow& lRow : {lWhole.Rows.front(), lWhole.Rows[1234], lWhole.Rows.back()}) {
        TRange lRange = CountRange(3000);
        lRange.At = lRow.Prime;
        const TResult r = Surveyed(lRange);
        ASSERT_EQ(r.Rows.size(), 1u);
        EXPECT_EQ(r.Rows[0], lRow);
        EXPECT_EQ(r.Summary.Total, 1u);
    }
    for (int64_t lValue : {int64_t{2}, int64_t{4}, int64_t{-3}, int64_t{27'457}}) {
        TRange lRange = CountRange(3000);
        lRange.At = lValue;
        EXPECT_THROW(survey::Survey(lRange, {}), survey::ENotInRange) << lValue;
    }
    // In a list, the first row of a value: the entry at index 0 has no row,
    // the same value later has.
    const std::vector<int32_t> kList = {7, 3, 5, 7, 11, 7};
    const TResult lListed = Surveyed(ListRange(kList));
    TRange lRange = ListRange(kList);
    lRange.At = 7;
    const TResult r = Surveyed(lRange);
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(r.Rows[0], lListed.Rows[2]);
    EXPECT_EQ(r.Rows[0].Index, 3u);
}

}  // namespace
}  // namespace quillomar
