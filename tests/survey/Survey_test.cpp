// The survey against the analysis library: the balance step's records and
// the pure flows' prefixes on random lists and on the first 20,000 primes,
// the sibling search on lists of distinct values, and the survey's own
// promises (stops, progress, sizes, threads).
#include "Survey.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include <gtest/gtest.h>
#include <primesieve.hpp>

#include "Analysis.h"
#include "FakeWindow.h"
#include "ReferenceSurvey.h"
#include "Run.h"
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
          << " sib=" << r.Siblings << " opt=" << r.Optimum << "}";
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
    std::map<int64_t, uint64_t> lCounts;
    uint64_t lAbove = 0;
    for (const TRow& r : aRows) {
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
    EXPECT_EQ(lOnly.WalksOutsideWindow, lByCount.Summary.WalksOutsideWindow);
}

TEST(Survey, StepsThatLeaveTheCacheWindowStayExact) {
    // Large values of both signs: the steps seldom meet, most walk far.
    std::mt19937 lRandom(3);
    std::uniform_int_distribution<int32_t> lValue(-2'000'000'000, 2'000'000'000);
    std::vector<int32_t> v(5000);
    for (auto& x : v) x = lValue(lRandom);
    const TResult r = Surveyed(ListRange(v));
    EXPECT_GT(r.Summary.WalksOutsideWindow, 0u);
    ASSERT_EQ(r.Rows, test::ReferenceRows(v, false));
    ExpectSummaryOf(r.Rows, r.Summary);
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

TEST(Survey, RangesBeyondTheMemoryLimitAreRefusedBeforeAnyWork) {
    TRange lSmallLimit = CountRange(1'000'000);
    lSmallLimit.MemoryLimit = 1'000'000;
    TRange lSmallLimitList = ListRange(std::vector<int32_t>(100'000, 3));
    lSmallLimitList.MemoryLimit = 50'000;
    for (const TRange& r : {CountRange(1'000'000'000'000), CountRange(UINT64_MAX), BelowRange(UINT64_MAX),
                            BelowRange(uint64_t{1} << 40), lSmallLimit, lSmallLimitList}) {
        bool lCalled = false;
        survey::TCallbacks lCallbacks;
        lCallbacks.Progress = [&](uint64_t, uint64_t) { lCalled = true; };
        EXPECT_THROW(survey::Survey(r, lCallbacks), survey::ETooLarge);
        EXPECT_FALSE(lCalled);
    }
    try {
        survey::Survey(CountRange(1'000'000'000'000), {});
    } catch (const survey::ETooLarge& e) {
        EXPECT_EQ(std::string(e.what()),
                  "survey: the first 1000000000000 primes are more than 4294967294 values");
    }
    try {
        survey::Survey(lSmallLimit, {});
    } catch (const survey::ETooLarge& e) {
        EXPECT_EQ(std::string(e.what()),
                  "survey: the first 1000000 primes need about 5 MiB of memory, more than the limit of 1 MiB");
    }
}

// A stopped survey equals the complete survey of the list cut where it
// stopped: the rows, the summary, and Stopped when rows are missing.
void ExpectAsIfCut(const TResult& aStopped, uint64_t aTotal) {
    const uint64_t lRows = aStopped.Summary.Count;
    EXPECT_EQ(aStopped.Summary.Stopped, lRows < aTotal);
    EXPECT_EQ(aStopped.Summary.SiblingsThrough, lRows);
    const TResult lCut = Surveyed(CountRange(lRows + 1));
    ExpectSummaryOf(lCut.Rows, aStopped.Summary);
    if (!aStopped.Rows.empty() || lRows == 0) {
        EXPECT_TRUE(aStopped.Rows == lCut.Rows);
    }
}

TEST(Survey, StopBeforeTheStartGivesNoRows) {
    std::stop_source lStop;
    lStop.request_stop();
    for (bool lRows : {false, true}) {
        survey::TCallbacks lCallbacks;
        uint64_t lSeen = 0;
        if (lRows) lCallbacks.Row = [&](const TRow&) { ++lSeen; };
        const TSummary s = survey::Survey(CountRange(100'000), lCallbacks, lStop.get_token());
        EXPECT_TRUE(s.Stopped);
        EXPECT_EQ(s.Count, 0u);
        EXPECT_EQ(lSeen, 0u);
        EXPECT_EQ(s.Total, 99'999u);
    }
}

TEST(Survey, StopDuringTheStepsEndsTheListWhereTheyGot) {
    for (bool lRows : {false, true}) {
        std::stop_source lStop;
        TResult r;
        survey::TCallbacks lCallbacks;
        if (lRows) lCallbacks.Row = [&](const TRow& aRow) { r.Rows.push_back(aRow); };
        // The first progress of the steps.
        lCallbacks.Progress = [&](uint64_t aDone, uint64_t) {
            if (aDone > 0) lStop.request_stop();
        };
        r.Summary = survey::Survey(CountRange(600'000), lCallbacks, lStop.get_token());
        EXPECT_TRUE(r.Summary.Stopped);
        ExpectAsIfCut(r, 599'999);
    }
}

TEST(Survey, StopDuringTheSweepEndsTheListWhereASweepIsQuick) {
    for (bool lRows : {false, true}) {
        std::stop_source lStop;
        TResult r;
        survey::TCallbacks lCallbacks;
        if (lRows) lCallbacks.Row = [&](const TRow& aRow) { r.Rows.push_back(aRow); };
        const uint64_t lTotal = 599'999;
        lCallbacks.Progress = [&](uint64_t aDone, uint64_t) {
            if (aDone > lTotal) lStop.request_stop();  // the sweep has begun
        };
        r.Summary = survey::Survey(CountRange(600'000), lCallbacks, lStop.get_token());
        ExpectAsIfCut(r, lTotal);
    }
}

TEST(Survey, StopWhileRowsAreHandedOutEndsTheRows) {
    std::stop_source lStop;
    TResult r;
    survey::TCallbacks lCallbacks;
    lCallbacks.Row = [&](const TRow& aRow) {
        r.Rows.push_back(aRow);
        if (r.Rows.size() == 10) lStop.request_stop();
    };
    r.Summary = survey::Survey(CountRange(100'000), lCallbacks, lStop.get_token());
    EXPECT_TRUE(r.Summary.Stopped);
    EXPECT_LE(r.Rows.size(), 4096u + 10);
    EXPECT_EQ(r.Summary.SiblingsThrough, 99'999u);  // the counts are those of the whole list
    const TResult lWhole = Surveyed(CountRange(100'000));
    ASSERT_LE(r.Rows.size(), lWhole.Rows.size());
    EXPECT_TRUE(std::equal(r.Rows.begin(), r.Rows.end(), lWhole.Rows.begin()));
    ExpectSummaryOf(r.Rows, r.Summary);
}

TEST(Survey, ProgressRisesToItsTotal) {
    for (bool lRows : {false, true}) {
        std::vector<std::pair<uint64_t, uint64_t>> lCalls;
        survey::TCallbacks lCallbacks;
        if (lRows) lCallbacks.Row = [](const TRow&) {};
        lCallbacks.Progress = [&](uint64_t aDone, uint64_t aTotal) { lCalls.emplace_back(aDone, aTotal); };
        survey::Survey(CountRange(300'000), lCallbacks);
        ASSERT_FALSE(lCalls.empty());
        const uint64_t lTotal = 299'999u * (lRows ? 3 : 2);
        for (size_t i = 0; i < lCalls.size(); ++i) {
            EXPECT_EQ(lCalls[i].second, lTotal);
            if (i > 0) {
                EXPECT_GE(lCalls[i].first, lCalls[i - 1].first);
            }
        }
        EXPECT_EQ(lCalls.back().first, lTotal);
    }
}

}  // namespace
}  // namespace quillomar

namespace quillomar {
namespace {

// Values past 32 bits take the 64-bit path: the primes just above 2^32,
// against a plain 64-bit balance step and the pure flows.
TEST(Survey, SixtyFourBitValuesAgreeWithAPlainBalanceStep) {
    std::vector<uint64_t> lValues = {2, 3};
    primesieve::generate_n_primes(3000, uint64_t{1} << 32, &lValues);
    const uint64_t n = lValues.size();
    std::vector<survey::TRow> lExpected;
    std::vector<std::string> lFlows;
    for (uint64_t i = 1; i < n; ++i) {
        int64_t d = 0;
        uint64_t lEquals = 0;
        std::string lPure;
        for (uint64_t k = i + 1; k-- > 0;) {
            const auto p = static_cast<int64_t>(lValues[k]);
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
        for (uint64_t k = 1; k < i; ++k) {
            if (lPure.starts_with(lFlows[k - 1])) ++lExpected[k - 1].Siblings;
        }
        lFlows.push_back(lPure);
        lExpected.push_back(r);
    }
    TResult r;
    survey::TCallbacks lCallbacks;
    lCallbacks.Row = [&](const TRow& aRow) { r.Rows.push_back(aRow); };
    survey::RunSurvey(lValues.data(), n, false, n - 1, 0, lCallbacks, {}, r.Summary);
    EXPECT_TRUE(r.Rows == lExpected);
    ExpectSummaryOf(r.Rows, r.Summary);
}

}  // namespace
}  // namespace quillomar
