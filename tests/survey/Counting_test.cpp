// The primes of a range counted per block: resumed from the runs a
// checkpoint kept, never counted again once whole, and a checkpoint of
// another range refused before any counting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "Checkpoint.h"
#include "Survey.h"
#include "TempDir.h"
#include "Values.h"

namespace quillomar::survey {
namespace {

TRange Below(uint64_t aBelow) {
    TRange r;
    r.Kind = TRange::TKind::Below;
    r.Below = aBelow;
    return r;
}

std::vector<int64_t> Fetched(const TValues& aValues, uint64_t aFirst, uint64_t aEnd) {
    std::vector<int64_t> v;
    aValues.Fetch(aFirst, aEnd, v);
    return v;
}

TEST(Counting, ResumedFromTheRunsCountedGivesTheSameValues) {
    // Three runs of blocks: the primes below 6·10^8 in 144 blocks of 2^22.
    const TRange lRange = Below(600'000'000);
    TCounting lAll;
    const auto lWhole = MakeValues(lRange, 2, {}, {}, false, &lAll);
    ASSERT_TRUE(lWhole);
    ASSERT_EQ(lAll.Runs(), 3u);
    ASSERT_TRUE(lAll.Whole());
    // The middle run not counted, its counts nonsense that must not be taken.
    TCounting lPartial = lAll;
    lPartial.RunDone[1] = 0;
    for (uint64_t b = TCounting::kRun; b < 2 * TCounting::kRun; ++b) lPartial.Counts[b] = 7;
    uint64_t lCalls = 0;
    const auto lResumed = MakeValues(lRange, 2, {}, {}, false, &lPartial, [&](const TCounting&) { ++lCalls; });
    ASSERT_TRUE(lResumed);
    EXPECT_EQ(lResumed->Size(), lWhole->Size());
    EXPECT_EQ(lPartial.Counts, lAll.Counts);
    EXPECT_TRUE(lPartial.Whole());
    EXPECT_EQ(lCalls, 1u);  // one run counted
    // The first values, those about the end of the run counted again, the last.
    uint64_t lEndOfRun1 = 0;
    for (uint64_t b = 0; b < 2 * TCounting::kRun; ++b) lEndOfRun1 += lAll.Counts[b];
    for (const uint64_t i : {uint64_t{0}, lEndOfRun1 - 3, lResumed->Size() - 5}) {
        EXPECT_EQ(Fetched(*lResumed, i, i + 5), Fetched(*lWhole, i, i + 5)) << i;
    }

    // Whole already: nothing counted, nothing kept.
    lCalls = 0;
    EXPECT_EQ(MakeValues(lRange, 2, {}, {}, false, &lPartial, [&](const TCounting&) { ++lCalls; })->Size(), lWhole->Size());
    EXPECT_EQ(lCalls, 0u);
    // A counting of another layout is not taken, but replaced.
    TCounting lOther = CountingOf(Below(1'000'000));
    EXPECT_EQ(MakeValues(lRange, 2, {}, {}, false, &lOther)->Size(), lWhole->Size());
    EXPECT_EQ(lOther.Counts, lAll.Counts);
}

TEST(Counting, AStopKeepsTheRunsCounted) {
    const TRange lRange = Below(600'000'000);
    TCounting lAll;
    ASSERT_TRUE(MakeValues(lRange, 1, {}, {}, false, &lAll));
    // Stopped once a run is counted: that run is kept, exact.
    std::stop_source lStop;
    TCounting lKept;
    const auto lValues = MakeValues(lRange, 1, {}, lStop.get_token(), false, &lKept,
                                    [&](const TCounting&) { lStop.request_stop(); });
    ASSERT_GE(lKept.RunsDone(), 1u);
    if (!lValues) {
        EXPECT_LT(lKept.RunsDone(), lKept.Runs());
    }
    for (uint64_t r = 0; r < lKept.Runs(); ++r) {
        if (!lKept.RunDone[r]) continue;
        for (uint64_t b = r * TCounting::kRun; b < std::min(lKept.Blocks(), (r + 1) * TCounting::kRun); ++b) {
            EXPECT_EQ(lKept.Counts[b], lAll.Counts[b]) << b;
        }
    }
}

TEST(Counting, ACheckpointKeepsTheCountingForTheNextStart) {
    test::TTempDir lDir;
    TRange lRange;
    lRange.Kind = TRange::TKind::Count;
    lRange.Count = 20'000;
    const TSummary lPlain = Survey(lRange, {});
    lRange.Checkpoint = lDir.Path() + "/c";

    // What a survey stopped while counting leaves: the counting alone.
    TCounting lCounted;
    ASSERT_TRUE(MakeValues(lRange, 1, {}, {}, false, &lCounted));
    TCheckpoint lOnly;
    lOnly.Kind = static_cast<uint8_t>(lRange.Kind);
    lOnly.Fingerprint = RangeFingerprint(lRange);
    lOnly.Counting = lCounted;
    lOnly.FirstRow = 1;
    WriteCheckpoint(lRange.Checkpoint, lOnly);
    uint64_t lCountingReports = 0;
    TCallbacks lCallbacks;
    lCallbacks.Status = [&](const TStatus& s) {
        if (s.Phase == TStatus::TPhase::Counting && s.Fraction > 0) ++lCountingReports;
    };
    const TSummary lResumed = Survey(lRange, lCallbacks);
    EXPECT_EQ(lCountingReports, 0u);
    EXPECT_EQ(lResumed.Count, lPlain.Count);
    EXPECT_EQ(lResumed.DifferenceCounts, lPlain.DifferenceCounts);
    EXPECT_EQ(lResumed.MaxSiblings, lPlain.MaxSiblings);
    // The finished checkpoint keeps it: read before the values are counted.
    TCheckpoint lBefore;
    lBefore.Kind = lOnly.Kind;
    lBefore.Fingerprint = lOnly.Fingerprint;
    lBefore.Counting = CountingOf(lRange);
    const auto lRead = ReadCheckpoint(lRange.Checkpoint, lBefore);
    ASSERT_TRUE(lRead);
    EXPECT_NE(lRead->Size, 0u);
    EXPECT_TRUE(lRead->Counting.Whole());
    EXPECT_EQ(lRead->Counting.Counts, lCounted.Counts);

    // The checkpoint of another range: refused before any counting.
    TRange lOther = Below(600'000'000);
    lOther.Checkpoint = lRange.Checkpoint;
    lCountingReports = 0;
    try {
        Survey(lOther, lCallbacks);
        ADD_FAILURE() << "taken";
    } catch (const ECheckpoint& e) {
        EXPECT_EQ(std::string(e.what()), "checkpoint " + lRange.Checkpoint + ": belongs to another survey.");
    }
    EXPECT_EQ(lCountingReports, 0u);

    // Longer than any checkpoint of the range can be: refused unread,
    // before the counting as after it.
    {
        std::ofstream lLong(lRange.Checkpoint, std::ios::binary | std::ios::trunc);
        lLong << std::string(4 << 20, 'Q');
    }
    try {
        Survey(lRange, {});
        ADD_FAILURE() << "taken";
    } catch (const ECheckpoint& e) {
        EXPECT_EQ(std::string(e.what()), "checkpoint " + lRange.Checkpoint + ": damaged (its length).");
    }

    // A block said to hold more primes than numbers: damaged.
    lOnly.Counting.Counts[0] = lOnly.Counting.Width + 1;
    WriteCheckpoint(lRange.Checkpoint, lOnly);
    try {
        Survey(lRange, {});
        ADD_FAILURE() << "taken";
    } catch (const ECheckpoint& e) {
        EXPECT_EQ(std::string(e.what()), "checkpoint " + lRange.Checkpoint + ": damaged (counting).");
    }
}

}  // namespace
}  // namespace quillomar::survey
