// The sweeps' inner loops in every width the processor runs, against the
// placement written out state by state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Simd.h"
#include "Walker.h"

namespace quillomar::survey {
namespace {

// Passed as the window's lower end, this accepts every state at or below 0, so a case with kMin
// has no sibling window.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// One input to the loops: the states, the lower end of the window the count uses, and the value
// placed onto every state.
struct TCase {
    std::string Name;
    std::vector<int64_t> States;
    int64_t Low;    // the sibling window's lower end
    int64_t Value;  // the value placed
};

// Six written cases plus six random ones; every case has a multiple of kLanes states, which the
// first test asserts before running any loop.
std::vector<TCase> Cases() {
    std::vector<TCase> lCases = {
        {"nothing", {}, kMin, 7},
        {"zero goes up, one goes down", {0, 1, -1, 0, 1, -1, 2, -2}, -1, 5},
        {"onto 0 and -1 from both sides", {-5, 5, -6, 4, 0, 1, -1, 2}, -2, 5},
        {"the window's ends", {-3, -2, -1, 0, -4, 3, 2, 1}, -3, 11},
        {"no window: every state <= 0 counts", {-7, 7, 0, -1, 1, -100, 100, 0, 5, -5, 0, 0, 9, -9, 3, -3}, kMin, 13},
        {"states near 2^62", {(int64_t{1} << 62) - 1, -(int64_t{1} << 62) + 1, 1, 0, 0, -1, 17, -17}, -(int64_t{1} << 61),
         (int64_t{1} << 61) + 3},
    };
    // A fixed seed, so the random cases are the same on every run.
    std::mt19937_64 lRandom(7);
    for (int c = 0; c < 6; ++c) {
        TCase t{"random " + std::to_string(c), {}, 0, 0};
        const size_t n = kLanes * (1 + lRandom() % 9);
        // A spread of 40 makes states land on 0 and -1 often; a spread of 2^40 checks wide values.
        // Odd c uses no window, even c a lower end drawn from (-spread, 0].
        const int64_t lSpread = c < 3 ? 40 : int64_t{1} << 40;
        for (size_t j = 0; j < n; ++j) t.States.push_back(static_cast<int64_t>(lRandom() % (2 * lSpread)) - lSpread);
        t.Low = c % 2 ? kMin : -static_cast<int64_t>(lRandom() % lSpread);
        t.Value = 1 + static_cast<int64_t>(lRandom() % lSpread);
        lCases.push_back(t);
    }
    return lCases;
}

// Only the widths Runs accepts, so the tests pass on any processor and check every width it can
// execute.
std::vector<TWidth> WidthsRun() {
    std::vector<TWidth> lWidths;
    for (TWidth w : {TWidth::Plain, TWidth::Avx2, TWidth::Avx512}) {
        if (Runs(w)) lWidths.push_back(w);
    }
    return lWidths;
}

TEST(Simd, CountAndPlaceAgreesWithThePlacementStateByState) {
    for (TWidth w : WidthsRun()) {
        for (const TCase& c : Cases()) {
            SCOPED_TRACE(c.Name + ", width " + std::to_string(static_cast<int>(w)));
            ASSERT_EQ(c.States.size() % kLanes, 0u);
            std::vector<int64_t> s = c.States, lExpected = c.States;
            std::vector<uint64_t> lCounts(s.size());
            uint64_t lExpectedCount = 0;
            for (size_t j = 0; j < s.size(); ++j) {
                // Distinct counts 1 + 3j (j = 2 gives 7), so counting the wrong lane changes the
                // sum.
                lCounts[j] = 1 + 3 * j;
                // The count looks at the state before placement: only states in [Low, 0] add their
                // count.
                if (lExpected[j] <= 0 && lExpected[j] >= c.Low) lExpectedCount += lCounts[j];
                // Placement: a positive state goes down by Value, zero or negative goes up. With
                // Value 5: 1 becomes -4, 0 becomes 5, -1 becomes 4.
                lExpected[j] = lExpected[j] > 0 ? lExpected[j] - c.Value : lExpected[j] + c.Value;
            }
            std::vector<int64_t> lPlaced = c.States;
            // CountAndPlaceLoop must both return the count and place in place; PlaceLoop must give
            // the same states without counting.
            EXPECT_EQ(CountAndPlaceLoop(w)(s.data(), lCounts.data(), s.size(), c.Low, c.Value), lExpectedCount);
            EXPECT_EQ(s, lExpected);
            PlaceLoop(w)(lPlaced.data(), lPlaced.size(), c.Value);
            EXPECT_EQ(lPlaced, lExpected);
        }
    }
}

TEST(Simd, PlaceEntriesAgreesWithThePlacementStateByState) {
    for (TWidth w : WidthsRun()) {
        for (const bool lCounted : {true, false}) {
            for (const TCase& c : Cases()) {
                SCOPED_TRACE(c.Name + ", width " + std::to_string(static_cast<int>(w)) + (lCounted ? "" : ", the exit"));
                std::vector<int64_t> s = c.States, lState = c.States;
                std::vector<uint64_t> lEquals(s.size()), lExpectedEquals(s.size());
                std::vector<int64_t> lMin(s.size()), lExpectedMin(s.size());
                for (size_t j = 0; j < s.size(); ++j) {
                    lEquals[j] = lExpectedEquals[j] = j;
                    // Every third entry starts at kInfinity, the others at 1 + 5j, so both an
                    // unset and a set least positive state are exercised.
                    lMin[j] = lExpectedMin[j] = j % 3 == 0 ? kInfinity : static_cast<int64_t>(1 + j * 5);
                    lState[j] = lState[j] > 0 ? lState[j] - c.Value : lState[j] + c.Value;
                    lExpectedEquals[j] += lState[j] == 0 ? 1 : 0;
                    // The least positive state takes only positive placed states, and only when
                    // counted; the exit call must leave lMin unchanged.
                    if (lCounted && lState[j] > 0 && lState[j] < lExpectedMin[j]) lExpectedMin[j] = lState[j];
                }
                std::vector<uint64_t> lSteps(s.size());
                // Starting at 5 checks that the loop adds to lNear rather than overwriting it.
                uint64_t lExpectedNear = 5;
                for (size_t j = 0; j < s.size(); ++j) {
                    lSteps[j] = 1 + 3 * j;
                    // A placed state of 0 or -1 adds that entry's steps to the near total.
                    if (lState[j] == 0 || lState[j] == -1) lExpectedNear += lSteps[j];
                }
                uint64_t lNear = 5;
                PlaceEntriesLoop(w)(s.data(), lEquals.data(), lMin.data(), lSteps.data(), s.size(), c.Value, lCounted,
                                    lNear);
                EXPECT_EQ(lNear, lExpectedNear);
                EXPECT_EQ(s, lState);
                EXPECT_EQ(lEquals, lExpectedEquals);
                EXPECT_EQ(lMin, lExpectedMin);
            }
        }
    }
}

// The block loops against kBlock placements written out state by state,
// the block's new steps starting wherever they fall among the vectors.
TEST(Simd, BlockLoopsAgreeWithTheirPlacementsOneByOne) {
    for (TWidth w : WidthsRun()) {
        for (const TCase& c : Cases()) {
            const size_t n = c.States.size();
            // New steps begin at 0, at lane 3 or n, halfway, at the last state and past all
            // states, so the block starts both on and within vectors.
            for (const size_t lFrom : {size_t{0}, std::min<size_t>(3, n), n / 2, n > 0 ? n - 1 : 0, n}) {
                SCOPED_TRACE(c.Name + ", width " + std::to_string(static_cast<int>(w)) + ", new steps from " +
                             std::to_string(lFrom));
                // The entries below lFrom as the case has them, the block's own
                // steps in state 0, and lanes above them that must stay as they are.
                const size_t lSize = Lanes(lFrom + kBlock) + kLanes;
                std::vector<int64_t> s(lSize, 99), lMin(lSize);
                std::vector<uint64_t> lEquals(lSize), lSteps(lSize);
                for (size_t j = 0; j < lSize; ++j) {
                    if (j < lFrom) s[j] = c.States[j];
                    if (j >= lFrom && j < lFrom + kBlock) s[j] = 0;
                    lEquals[j] = j;
                    lMin[j] = j % 3 == 0 ? kInfinity : static_cast<int64_t>(1 + j * 5);
                    lSteps[j] = 1 + 3 * j;
                }
                int64_t lValues[kBlock];  // lowest index first
                for (size_t k = 0; k < kBlock; ++k) {
                    // Values differ per placement: with Value 5, k = 1 gives 5 + 3 - 1 = 7 and k =
                    // 2 gives 5 + 6 = 11.
                    lValues[k] = c.Value + static_cast<int64_t>(k % 3) * (c.Value / 2 + 1) - static_cast<int64_t>(k % 2);
                }
                std::vector<int64_t> lState = s, lExpectedMin = lMin;
                std::vector<uint64_t> lExpectedEquals = lEquals, lExpectedNear(kBlock, 0);
                for (size_t k = 0; k < kBlock; ++k) {
                    // Placement k uses lValues[kBlock - 1 - k] and reaches entries 0 … lFrom + k,
                    // so the new step at lFrom + k first moves in its own placement.
                    const int64_t v = lValues[kBlock - 1 - k];
                    for (size_t j = 0; j <= lFrom + k; ++j) {
                        lState[j] = lState[j] > 0 ? lState[j] - v : lState[j] + v;
                        lExpectedEquals[j] += lState[j] == 0 ? 1 : 0;
                        // The near total is kept per placement, one entry of lExpectedNear for
                        // each k.
                        if (lState[j] == 0 || lState[j] == -1) lExpectedNear[k] += lSteps[j];
                        if (lState[j] > 0 && lState[j] < lExpectedMin[j]) lExpectedMin[j] = lState[j];
                    }
                }
                std::vector<int64_t> lPlaced = s;
                // Starting at 7 checks that the block loop adds to each near total.
                std::vector<uint64_t> lNear(kBlock, 7);
                for (auto& e : lExpectedNear) e += 7;
                PlaceEntriesBlockLoop(w)(s.data(), lEquals.data(), lMin.data(), lSteps.data(), lFrom, lValues,
                                         lNear.data());
                EXPECT_EQ(s, lState);
                EXPECT_EQ(lEquals, lExpectedEquals);
                EXPECT_EQ(lMin, lExpectedMin);
                EXPECT_EQ(lNear, lExpectedNear);
                // PlaceBlockLoop must reach the same states as the tallying loop, without the
                // tallies.
                PlaceBlockLoop(w)(lPlaced.data(), lFrom, lValues);
                EXPECT_EQ(lPlaced, lState);
            }
        }
    }
}

}  // namespace
}  // namespace quillomar::survey
