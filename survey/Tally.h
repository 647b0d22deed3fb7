// The summary of a run of consecutive rows, mergeable with the next run's.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Survey.h"

namespace quillomar::survey {

// Accumulates per-row statistics for rows added in index order: differences by class, extremes
// with the first prime that reached them, least positive states, and sums of 1/log. Merge appends
// a later tally. Write and Read serialise the fields in one fixed order, and Implausible checks a
// read tally for consistency.
class TTally {
public:
    // One row, in index order. aParity: the index is odd; aTwoDown: 2 went
    // into the lower pan; aLeastPositive: the least positive state of its
    // walk (kNoLeastPositive: none); aInverseLog: 1/log of its value, 0 where
    // the normalised equals ratio is not wanted.
    void Add(int64_t aPrime, int64_t aDifference, uint64_t aEquals, bool aAboveOptimum, bool aNoOptimum, bool aParity,
             bool aTwoDown, uint64_t aSiblings, int64_t aLeastPositive = kNoLeastPositive, double aInverseLog = 0) {
        ++fRows;
        fLogSum += aInverseLog;
        // Least positive states 0 to 63 go in the array; any other value, negatives included, goes
        // in the map.
        if (aLeastPositive >= 0 && aLeastPositive < kNearLeast) {
            ++fNearLeast[static_cast<size_t>(aLeastPositive)];
        } else {
            ++fFarLeast[aLeastPositive];
        }
        const int64_t lAbs = aDifference < 0 ? -aDifference : aDifference;
        // The test is strictly greater, so the first prime with the largest value is kept. The
        // initial -1 makes the first row always count.
        if (lAbs > fMaxAbsDifference) {
            fMaxAbsDifference = lAbs;
            fMaxAbsDifferencePrime = aPrime;
        }
        // Classes 0 to 3 match kClasses: an odd index with 2 down gives 2 + 1 = 3, which is
        // "odd,v".
        const size_t lClass = (aParity ? 2u : 0u) + (aTwoDown ? 1u : 0u);
        if (aDifference >= -kNear && aDifference <= kNear) {
            // Differences -16 to 16 index the array at d + 16: -16 goes to slot 0 and 16 to slot
            // 32.
            ++fNear[lClass][static_cast<size_t>(aDifference + kNear)];
        } else {
            ++fFar[lClass][aDifference];
        }
        // fMaxEquals of -1 means no row yet, so the cast is only reached once it is 0 or more.
        if (fMaxEquals < 0 || aEquals > static_cast<uint64_t>(fMaxEquals)) {
            fMaxEquals = static_cast<int64_t>(aEquals);
            fMaxEqualsPrime = aPrime;
            // The recorded prefix sum includes this row's own 1/log, since fLogSum was raised
            // first.
            fLogSumAtMaxEquals = fLogSum;
        }
        fAboveOptimum += aAboveOptimum ? 1 : 0;
        if (aNoOptimum) fNoOptimum.push_back(aPrime);
        if (fMaxSiblings < 0 || aSiblings > static_cast<uint64_t>(fMaxSiblings)) {
            fMaxSiblings = static_cast<int64_t>(aSiblings);
            fMaxSiblingsPrime = aPrime;
        }
    }

    void AddWalks(uint64_t aOutsideWindow, uint64_t aPlacements) {
        fOutsideWindow += aOutsideWindow;
        fPlacements += aPlacements;
    }

    // Appends the tally of the rows that follow this one's.
    void Merge(const TTally& aLater) {
        // Ties keep this tally's prime, just as Add keeps the first of equal maxima.
        fRows += aLater.fRows;
        if (aLater.fMaxAbsDifference > fMaxAbsDifference) {
            fMaxAbsDifference = aLater.fMaxAbsDifference;
            fMaxAbsDifferencePrime = aLater.fMaxAbsDifferencePrime;
        }
        for (size_t c = 0; c < 4; ++c) {
            for (size_t i = 0; i < fNear[c].size(); ++i) fNear[c][i] += aLater.fNear[c][i];
            // The later tally's far keys are added in, and created where this tally lacks them.
            for (const auto& [d, n] : aLater.fFar[c]) fFar[c][d] += n;
        }
        if (aLater.fMaxEquals > fMaxEquals) {
            fMaxEquals = aLater.fMaxEquals;
            fMaxEqualsPrime = aLater.fMaxEqualsPrime;
            // The later prefix sum counts from the later tally's own first row, so it is shifted
            // by this tally's whole sum; this must happen before fLogSum grows. With fLogSum 2.5
            // and a later prefix of 0.7, the result is 3.2.
            fLogSumAtMaxEquals = fLogSum + aLater.fLogSumAtMaxEquals;
        }
        fLogSum += aLater.fLogSum;
        for (size_t i = 0; i < fNearLeast.size(); ++i) fNearLeast[i] += aLater.fNearLeast[i];
        for (const auto& [m, n] : aLater.fFarLeast) fFarLeast[m] += n;
        fAboveOptimum += aLater.fAboveOptimum;
        // Appending keeps the rows' order, which Implausible checks as sorted.
        fNoOptimum.insert(fNoOptimum.end(), aLater.fNoOptimum.begin(), aLater.fNoOptimum.end());
        if (aLater.fMaxSiblings > fMaxSiblings) {
            fMaxSiblings = aLater.fMaxSiblings;
            fMaxSiblingsPrime = aLater.fMaxSiblingsPrime;
        }
        fOutsideWindow += aLater.fOutsideWindow;
        fPlacements += aLater.fPlacements;
    }

    uint64_t Rows() const noexcept { return fRows; }

    // Overwrites the summary's fields and clears both difference maps first. LeastPositiveCounts
    // is replaced by a copy of the far map.
    void Fill(TSummary& aSummary) const {
        static const char* const kClasses[4] = {"even,^", "even,v", "odd,^", "odd,v"};
        aSummary.Count = fRows;
        // A maximum of -1 means no rows, and it is reported as 0.
        aSummary.MaxAbsDifference = fMaxAbsDifference < 0 ? 0 : fMaxAbsDifference;
        aSummary.MaxAbsDifferencePrime = fMaxAbsDifferencePrime;
        aSummary.DifferenceCounts.clear();
        aSummary.DifferenceByParityAndTwo.clear();
        for (size_t c = 0; c < 4; ++c) {
            // Near slots are merged back into a copy of the far map at d = i - 16. Classes with no
            // rows get no entry, while DifferenceCounts sums all four classes.
            std::map<int64_t, uint64_t> lCounts = fFar[c];
            for (size_t i = 0; i < fNear[c].size(); ++i) {
                if (fNear[c][i] != 0) lCounts[static_cast<int64_t>(i) - kNear] = fNear[c][i];
            }
            for (const auto& [d, n] : lCounts) aSummary.DifferenceCounts[d] += n;
            if (!lCounts.empty()) aSummary.DifferenceByParityAndTwo[kClasses[c]] = std::move(lCounts);
        }
        aSummary.MaxEquals = fMaxEquals < 0 ? 0 : static_cast<uint64_t>(fMaxEquals);
        aSummary.MaxEqualsPrime = fMaxEqualsPrime;
        aSummary.AboveOptimum = fAboveOptimum;
        aSummary.NoOptimumFound = fNoOptimum;
        aSummary.MaxSiblings = fMaxSiblings < 0 ? 0 : static_cast<uint64_t>(fMaxSiblings);
        aSummary.MaxSiblingsPrime = fMaxSiblingsPrime;
        aSummary.WalksOutsideWindow = fOutsideWindow;
        aSummary.PlacementsWalked = fPlacements;
        aSummary.LeastPositiveCounts = fFarLeast;
        for (size_t i = 0; i < fNearLeast.size(); ++i) {
            // Add never puts states 0 to 63 in the map, so these keys do not clash with the copied
            // far entries.
            if (fNearLeast[i] != 0) aSummary.LeastPositiveCounts[static_cast<int64_t>(i)] = fNearLeast[i];
        }
        // Index 0's value, 2, is placed by every step: 1/log 2 belongs to every sum.
        aSummary.NormalisedEquals =
            fMaxEquals >= 0 && fLogSumAtMaxEquals > 0 ? static_cast<double>(fMaxEquals) / (fLogSumAtMaxEquals + kInverseLogTwo) : -1;
    }

    // Why this cannot be the tally of aRows rows of a survey of aSize
    // values, or null: the differences counted once a row, the extremes
    // among them, no more rows above the optimum than rows.
    const char* Implausible(uint64_t aRows, uint64_t aSize) const {
        // Each failure returns a short phrase naming the part that fails.
        if (fRows != aRows) return "the rows tallied";
        uint64_t lCounted = 0;
        int64_t lLargest = -1;
        for (size_t c = 0; c < 4; ++c) {
            for (size_t i = 0; i < fNear[c].size(); ++i) {
                if (fNear[c][i] == 0) continue;
                lCounted += fNear[c][i];
                const int64_t d = static_cast<int64_t>(i) - kNear;
                lLargest = std::max(lLargest, d < 0 ? -d : d);
            }
            for (const auto& [d, n] : fFar[c]) {
                // A far entry must be nonzero, lie outside the near range, and stay within
                // kLargestValue either way.
                if (n == 0 || (d >= -kNear && d <= kNear) || d < -static_cast<int64_t>(kLargestValue) ||
                    d > static_cast<int64_t>(kLargestValue)) {
                    return "the differences";
                }
                lCounted += n;
                lLargest = std::max(lLargest, d < 0 ? -d : d);
            }
        }
        // Every row must be counted exactly once, and the largest difference seen must be the
        // recorded one. With no rows, both sides of each test are 0 and -1.
        if (lCounted != fRows || lLargest != fMaxAbsDifference) return "the differences";
        const bool lAny = fRows > 0;
        // The maxima are set exactly when there are rows. The largest sibling count must stay
        // below aSize, and rows above the optimum plus rows with none cannot exceed the rows.
        if (lAny != (fMaxEquals >= 0) || lAny != (fMaxSiblings >= 0) || fMaxSiblings >= static_cast<int64_t>(aSize) ||
            fAboveOptimum + fNoOptimum.size() > fRows || !std::is_sorted(fNoOptimum.begin(), fNoOptimum.end())) {
            return "the rows tallied";
        }
        return nullptr;
    }

    // The order here is the layout Read expects. Fixed-size arrays are written without a length,
    // and maps as a count followed by pairs.
    void Write(TByteWriter& w) const {
        w.Put(fRows);
        w.Put(fMaxAbsDifference);
        w.Put(fMaxAbsDifferencePrime);
        for (size_t c = 0; c < 4; ++c) {
            for (uint64_t n : fNear[c]) w.Put(n);
            w.Put<uint64_t>(fFar[c].size());
            for (const auto& [d, n] : fFar[c]) {
                w.Put(d);
                w.Put(n);
            }
        }
        w.Put(fMaxEquals);
        w.Put(fMaxEqualsPrime);
        w.Put(fAboveOptimum);
        w.Put<uint64_t>(fNoOptimum.size());
        for (int64_t p : fNoOptimum) w.Put(p);
        w.Put(fMaxSiblings);
        w.Put(fMaxSiblingsPrime);
        w.Put(fOutsideWindow);
        w.Put(fPlacements);
        // From here on come the fields that Read skips when aWalkStates is false.
        for (uint64_t n : fNearLeast) w.Put(n);
        w.Put<uint64_t>(fFarLeast.size());
        for (const auto& [m, n] : fFarLeast) {
            w.Put(m);
            w.Put(n);
        }
        w.Put(fLogSum);
        w.Put(fLogSumAtMaxEquals);
    }

    // aWalkStates: the least positive states and the sums of 1/log follow
    // (the checkpoints of the first layout end before them).
    static TTally Read(TByteReader& r, bool aWalkStates = true) {
        TTally t;
        t.fRows = r.Get<uint64_t>();
        t.fMaxAbsDifference = r.Get<int64_t>();
        t.fMaxAbsDifferencePrime = r.Get<int64_t>();
        for (size_t c = 0; c < 4; ++c) {
            for (uint64_t& n : t.fNear[c]) n = r.Get<uint64_t>();
            const uint64_t lFar = r.GetCount(16);
            for (uint64_t i = 0; i < lFar; ++i) {
                const auto d = r.Get<int64_t>();
                t.fFar[c][d] = r.Get<uint64_t>();
            }
        }
        t.fMaxEquals = r.Get<int64_t>();
        t.fMaxEqualsPrime = r.Get<int64_t>();
        t.fAboveOptimum = r.Get<uint64_t>();
        const uint64_t lNo = r.GetCount(8);
        for (uint64_t i = 0; i < lNo; ++i) t.fNoOptimum.push_back(r.Get<int64_t>());
        t.fMaxSiblings = r.Get<int64_t>();
        t.fMaxSiblingsPrime = r.Get<int64_t>();
        t.fOutsideWindow = r.Get<uint64_t>();
        t.fPlacements = r.Get<uint64_t>();
        // Without walk states, the least positive counts and both log sums stay zero.
        if (!aWalkStates) return t;
        for (uint64_t& n : t.fNearLeast) n = r.Get<uint64_t>();
        const uint64_t lFarLeast = r.GetCount(16);
        for (uint64_t i = 0; i < lFarLeast; ++i) {
            const auto m = r.Get<int64_t>();
            t.fFarLeast[m] = r.Get<uint64_t>();
        }
        t.fLogSum = r.Get<double>();
        t.fLogSumAtMaxEquals = r.Get<double>();
        // The test is written as !(x >= 0) so that NaN is rejected too. The prefix sum cannot
        // exceed the whole sum.
        if (!(t.fLogSum >= 0) || !(t.fLogSumAtMaxEquals >= 0) || t.fLogSumAtMaxEquals > t.fLogSum) {
            throw EBadBytes("a sum of logarithms out of range");
        }
        return t;
    }

private:
    // Each class has 33 slots, holding differences -16 to 16.
    static constexpr int64_t kNear = 16;
    static constexpr int64_t kNearLeast = 64;
    static constexpr double kInverseLogTwo = 1.4426950408889634;  // 1/ln 2
    uint64_t fRows = 0;
    // -1 marks no rows yet, which is below any absolute difference.
    int64_t fMaxAbsDifference = -1;
    int64_t fMaxAbsDifferencePrime = 0;
    // Per class (even/odd index × 2 up/down): the differences near 0 in an
    // array, the others in a map.
    std::array<std::array<uint64_t, 2 * kNear + 1>, 4> fNear{};
    std::array<std::map<int64_t, uint64_t>, 4> fFar;
    int64_t fMaxEquals = -1;
    int64_t fMaxEqualsPrime = 0;
    uint64_t fAboveOptimum = 0;
    std::vector<int64_t> fNoOptimum;
    int64_t fMaxSiblings = -1;
    int64_t fMaxSiblingsPrime = 0;
    uint64_t fOutsideWindow = 0;
    uint64_t fPlacements = 0;
    // Rows by least positive state: 0 (none) … kNearLeast - 1 in an array,
    // the others in a map.
    std::array<uint64_t, kNearLeast> fNearLeast{};
    std::map<int64_t, uint64_t> fFarLeast;
    // Σ 1/log of the rows' values, and that sum up to the row of the largest equals.
    double fLogSum = 0;
    double fLogSumAtMaxEquals = 0;
};

}  // namespace quillomar::survey
