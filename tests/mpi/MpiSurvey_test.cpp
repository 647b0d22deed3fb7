// The survey shared by the ranks of an MPI job against the survey of one
// process: the same rows and summary for ranges, chunk sizes and slices; a
// stop and a resume from the checkpoint; errors that leave the ranks ready
// for the next survey. Run under mpirun with any number of ranks: rank 0
// runs the tests, the others serve.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>

#include <gtest/gtest.h>
#include <primesieve.hpp>

#include "Errors.h"
#include "Mpi.h"
#include "MpiSurvey.h"
#include "StopSignals.h"
#include "Survey.h"
#include "TempDir.h"
#include "Worker.h"

namespace quillomar {
namespace {

using survey::TRange;
using survey::TRow;
using survey::TSummary;

// The ranks of the job the tests run in.
mpi::TMpiSurvey& Ranks(mpi::TMpiSurvey* aSet = nullptr) {
    static mpi::TMpiSurvey* sRanks = nullptr;
    if (aSet) sRanks = aSet;
    return *sRanks;
}

struct TResult {
    std::vector<TRow> Rows;
    TSummary Summary;
};

TResult Surveyed(const TRange& aRange, bool aRows, bool aMpi, std::stop_token aStop = {},
                 std::function<void(const survey::TStatus&)> aStatus = {}) {
    TResult r;
    survey::TCallbacks lCallbacks;
    if (aRows) lCallbacks.Row = [&](const TRow& aRow) { r.Rows.push_back(aRow); };
    lCallbacks.Status = std::move(aStatus);
    r.Summary = aMpi ? Ranks().Run(aRange, lCallbacks, aStop) : survey::Survey(aRange, lCallbacks, aStop);
    return r;
}

void ExpectSameSummary(const TSummary& a, const TSummary& b) {
    EXPECT_EQ(a.Range, b.Range);
    EXPECT_EQ(a.Count, b.Count);
    EXPECT_EQ(a.Total, b.Total);
    EXPECT_EQ(a.Stopped, b.Stopped);
    EXPECT_EQ(a.MaxAbsDifference, b.MaxAbsDifference);
    EXPECT_EQ(a.MaxAbsDifferencePrime, b.MaxAbsDifferencePrime);
    EXPECT_EQ(a.DifferenceCounts, b.DifferenceCounts);
    EXPECT_EQ(a.MaxEquals, b.MaxEquals);
    EXPECT_EQ(a.MaxEqualsPrime, b.MaxEqualsPrime);
    EXPECT_EQ(a.AboveOptimum, b.AboveOptimum);
    EXPECT_EQ(a.HasOptimum, b.HasOptimum);
    EXPECT_EQ(a.NoOptimumFound, b.NoOptimumFound);
    EXPECT_EQ(a.MaxSiblings, b.MaxSiblings);
    EXPECT_EQ(a.MaxSiblingsPrime, b.MaxSiblingsPrime);
    EXPECT_EQ(a.WalksOutsideWindow, b.WalksOutsideWindow);
    EXPECT_EQ(a.PlacementsWalked, b.PlacementsWalked);
    EXPECT_EQ(a.SiblingsThrough, b.SiblingsThrough);
    EXPECT_EQ(a.DifferenceByParityAndTwo, b.DifferenceByParityAndTwo);
}

TRange Range(TRange::TKind aKind, uint64_t aLimit, uint64_t aChunk, uint64_t aFirst = 0, uint64_t aLast = ~uint64_t{0}) {
    TRange r;
    r.Kind = aKind;
    (aKind == TRange::TKind::Count ? r.Count : r.Below) = aLimit;
    r.ChunkSize = aChunk;
    r.Threads = 2;
    r.FirstRow = aFirst;
    r.LastRow = aLast;
    return r;
}

TRange At(TRange aRange, int64_t aValue) {
    aRange.At = aValue;
    return aRange;
}

// A list that is not the first primes: primes shuffled in blocks, some
// repeated, some composite.
TRange ShuffledList(size_t aSize, uint64_t aChunk) {
    std::vector<int32_t> v;
    primesieve::generate_n_primes(aSize, &v);
    std::mt19937 lRandom(18);
    for (size_t i = 0; i + 8 <= v.size(); i += 8) std::shuffle(v.begin() + static_cast<long>(i), v.begin() + static_cast<long>(i) + 8, lRandom);
    for (size_t i = 5; i < v.size(); i += 97) v[i] = v[i - 3] + 1;
    TRange r;
    r.Kind = TRange::TKind::List;
    r.List = std::move(v);
    r.Name = "a shuffled list";
    r.ChunkSize = aChunk;
    r.Threads = 2;
    return r;
}

TEST(MpiSurvey, SameRowsAndSummaryAsOneProcess) {
    using K = TRange::TKind;
    const TRange kRanges[] = {
        Range(K::Count, 1, 0),          Range(K::Count, 2, 0),        Range(K::Count, 1000, 13),
        Range(K::Count, 20'000, 0),     Range(K::Below, 200'000, 1000), Range(K::Below, 3, 1),
        Range(K::Count, 5000, 300, 299, 301), Range(K::Count, 5000, 300, 4990, 100'000),
        Range(K::Count, 5000, 300, 2500, 2400), Range(K::Count, 5000, 300, 0, 0),
        ShuffledList(1200, 45),           At(Range(K::Count, 20'000, 999), 104'729),
    };
    for (const TRange& lRange : kRanges) {
        for (bool lRows : {true, false}) {
            SCOPED_TRACE(survey::RangeName(lRange) + " chunk " + std::to_string(lRange.ChunkSize) + " rows " +
                         std::to_string(lRange.FirstRow) + ":" + std::to_string(lRange.LastRow) +
                         (lRows ? " kept" : " summarised"));
            const TResult lOne = Surveyed(lRange, lRows, false);
            const TResult lMany = Surveyed(lRange, lRows, true);
            EXPECT_TRUE(lMany.Rows == lOne.Rows) << lMany.Rows.size() << " rows, expected " << lOne.Rows.size();
            ExpectSameSummary(lMany.Summary, lOne.Summary);
        }
    }
}

// A stop in any phase keeps what is done; with a checkpoint the next survey
// goes on to the rows and summary of one never stopped.
TEST(MpiSurvey, StoppedAndResumedEqualsUninterrupted) {
    const TRange lBase = Range(TRange::TKind::Count, 30'000, 750);
    const TResult lWhole = Surveyed(lBase, true, false);
    std::mt19937 lRandom(18);
    using TPhase = survey::TStatus::TPhase;
    for (TPhase lPhase : {TPhase::Counting, TPhase::Steps, TPhase::Join, TPhase::Rows}) {
        for (bool lRows : {false, true}) {
            SCOPED_TRACE("phase " + std::to_string(static_cast<int>(lPhase)) + (lRows ? " rows" : " summary"));
            test::TTempDir lDir;
            TRange lRange = lBase;
            lRange.Checkpoint = lDir.File("survey.ckpt");
            lRange.CheckpointEvery = 0.001;
            TResult r;
            for (int lRun = 0;; ++lRun) {
                std::stop_source lStop;
                int lReports = std::uniform_int_distribution<int>(0, 3)(lRandom);
                r = Surveyed(lRange, lRows, true, lStop.get_token(), [&](const survey::TStatus& s) {
                    if (lRun < 3 && s.Phase == lPhase && lReports-- == 0) lStop.request_stop();
                });
                if (!r.Summary.Stopped) break;
                ASSERT_LT(lRun, 3);
                ASSERT_LE(r.Summary.Count, lWhole.Rows.size());
                if (lRows) {
                    EXPECT_TRUE(std::equal(r.Rows.begin(), r.Rows.end(), lWhole.Rows.begin()));
                    EXPECT_EQ(r.Rows.size(), r.Summary.Count);
                }
            }
            if (lRows) {
                EXPECT_TRUE(r.Rows == lWhole.Rows);
            }
            ExpectSameSummary(r.Summary, lWhole.Summary);
        }
    }
}

// A stop before the start: the summary of a survey that did nothing, as
// the survey of one process gives it.
TEST(MpiSurvey, StopBeforeTheStartGivesTheSameSummary) {
    using K = TRange::TKind;
    for (const TRange& lRange : {Range(K::Count, 20'000, 0), Range(K::Count, 5000, 300, 10, 20), Range(K::Below, 20'000, 0)}) {
        SCOPED_TRACE(survey::RangeName(lRange));
        std::stop_source lStop;
        lStop.request_stop();
        const TResult lOne = Surveyed(lRange, true, false, lStop.get_token());
        const TResult lMany = Surveyed(lRange, true, true, lStop.get_token());
        EXPECT_TRUE(lMany.Summary.Stopped);
        EXPECT_TRUE(lMany.Rows.empty());
        ExpectSameSummary(lMany.Summary, lOne.Summary);
    }
}

// Errors end a survey with an exception on rank 0; the ranks take the next
// survey as if nothing had happened.
TEST(MpiSurvey, AfterAnErrorTheNextSurveyIsWhole) {
    test::TTempDir lDir;
    TRange lForeign = Range(TRange::TKind::Count, 3000, 500);
    lForeign.Checkpoint = lDir.File("c");
    Surveyed(lForeign, false, true);
    TRange lOther = Range(TRange::TKind::Count, 4000, 500);
    lOther.Checkpoint = lForeign.Checkpoint;
    EXPECT_THROW(Surveyed(lOther, false, true), survey::ECheckpoint);
    EXPECT_THROW(Surveyed(Range(TRange::TKind::Below, survey::kLargestValue + 1, 0), false, true), survey::ETooLarge);
    EXPECT_THROW(Surveyed(At(Range(TRange::TKind::Count, 20'000, 999), 104'730), true, true), survey::ENotInRange);
    // A Row callback that throws, in the middle of the rows.
    TRange lRange = Range(TRange::TKind::Count, 9000, 100);
    survey::TCallbacks lThrowing;
    lThrowing.Row = [](const TRow& r) {
        if (r.Index == 4321) throw std::runtime_error("row 4321");
    };
    EXPECT_THROW(Ranks().Run(lRange, lThrowing, {}), std::runtime_error);
    const TResult lOne = Surveyed(lRange, true, false);
    const TResult lMany = Surveyed(lRange, true, true);
    EXPECT_TRUE(lMany.Rows == lOne.Rows);
    ExpectSameSummary(lMany.Summary, lOne.Summary);
}

TEST(MpiSurvey, ProgressCountsFinalRowsUpToTheTotal) {
    const TRange lRange = Range(TRange::TKind::Count, 30'000, 700);
    std::vector<std::pair<uint64_t, uint64_t>> lSeen;
    survey::TCallbacks lCallbacks;
    lCallbacks.Progress = [&](uint64_t aDone, uint64_t aTotal) { lSeen.emplace_back(aDone, aTotal); };
    Ranks().Run(lRange, lCallbacks, {});
    ASSERT_FALSE(lSeen.empty());
    EXPECT_EQ(lSeen.back(), std::make_pair(uint64_t{29'999}, uint64_t{29'999}));
    for (size_t i = 1; i < lSeen.size(); ++i) EXPECT_LE(lSeen[i - 1].first, lSeen[i].first);
}

// Run with QUILLOMAR_MPI_TEST_FAULT=RANK:fail: that rank fails its first
// chunk as if out of memory; the survey ends with an error naming it.
TEST(MpiSurvey, ARankThatFailsIsNamed) {
    const char* lFault = std::getenv("QUILLOMAR_MPI_TEST_FAULT");
    if (!lFault) GTEST_SKIP() << "QUILLOMAR_MPI_TEST_FAULT not set";
    const std::string lRank = std::string(lFault).substr(0, std::string(lFault).find(':'));
    for (bool lRows : {false, true}) {
        try {
            Surveyed(Range(TRange::TKind::Count, 50'000, 1000), lRows, true);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "survey: rank " + lRank + ": " + MessageOf(std::bad_alloc()));
        }
    }
}

}  // namespace
}  // namespace quillomar

int main(int argc, char** argv) {
    using namespace quillomar;
    const TStopSignalBlock lBlock;
    mpi::TSession lSession(argc, argv);
    if (lSession.Rank() != 0) {
        mpi::ServeSurveys(lSession.Rank());
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    mpi::TMpiSurvey lRanks(lSession.Size());
    Ranks(&lRanks);
    const int lResult = RUN_ALL_TESTS();
    lRanks.End();
    return lResult;
}
