/*
 * Turns survey rows into the figures the charts draw. Row helpers put a row into one of four
 * parity-and-pan groups, turn its sibling count into a share and a binned -log2 of that share, and
 * scale its equals count by p/ln²p. TChartData takes the rows in order through Add. It keeps
 * whole-run totals (difference counts per group, a histogram of shares, and the sums for two
 * least-squares fits) and a bounded list of TBucket groups, which halves by pairwise Merge
 * whenever it fills. SetSiblingsThrough has to come before the first row. SampleStreams separately
 * reads walk states from a row source at spread-out indexes.
 */
#include "ChartData.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quillomar::surveywin {

namespace {
// Indexed by the result of SplitGroup, so this order has to match that arithmetic.
constexpr const char* kSplitKeys[kSplitGroups] = {"even,^", "even,v", "odd,^", "odd,v"};
}

int SplitGroup(const survey::TRow& aRow) noexcept {
    // Example: index 5 with Two 'v' gives 2 + 1 = 3, which is "odd,v". Any Two other than '^'
    // counts as the lower pan.
    return (aRow.Index % 2 == 0 ? 0 : 2) + (aRow.Two == '^' ? 0 : 1);
}

const char* SplitKey(int aGroup) noexcept {
    // There is no bounds check, so aGroup must be from 0 to kSplitGroups-1.
    return kSplitKeys[aGroup];
}

TSplitCounts SplitOfSummary(const survey::TSummary& aSummary) {
    TSplitCounts lSplit;
    for (int g = 0; g < kSplitGroups; ++g) {
        // A group missing from the summary keeps its default-constructed counts.
        const auto lGroup = aSummary.DifferenceByParityAndTwo.find(kSplitKeys[g]);
        if (lGroup != aSummary.DifferenceByParityAndTwo.end()) lSplit[static_cast<size_t>(g)] = lGroup->second;
    }
    return lSplit;
}

bool SiblingShare(const survey::TRow& aRow, uint64_t aThrough, double& aShare) noexcept {
    // With aThrough 0 no row qualifies. Example: index 10, aThrough 50 and 8 siblings give 8 / 40
    // = 0.2.
    if (aRow.Index >= aThrough) return false;
    aShare = static_cast<double>(aRow.Siblings) / static_cast<double>(aThrough - aRow.Index);
    return true;
}

int ShareBin(double aShare) noexcept {
    // Zero, negative and NaN shares all go to bin 0, because NaN fails every comparison. Positive
    // shares take bins 1 through kShareBins-1.
    if (!(aShare > 0)) return 0;
    // -log2 of the share rounded, from its binary exponent: share = m·2^e
    // with m in [½, 1) is nearer 2^e than 2^(e-1) when m ≥ 1/√2.
    int lExponent = 0;
    const double lMantissa = std::frexp(aShare, &lExponent);
    // Example: 0.25 = 0.5·2^-1 gives 1 - (-1) = 2 and so bin 3. The share 0.2 = 0.8·2^-2 gives 0 -
    // (-2) = 2 and the same bin. The share 0.5 gives bin 2.
    const int lHalvings = (lMantissa >= 0.70710678118654752 ? 0 : 1) - lExponent;
    // Shares from about 0.71 upward, 1 included, collect in bin 1. The very smallest shares pile
    // into the last bin.
    return 1 + std::clamp(lHalvings, 0, kShareBins - 2);
}

double EqualsScale(int64_t aPrime) noexcept {
    // Below 2 the result is 0; at 1 this also avoids dividing by ln 1 = 0.
    if (aPrime < 2) return 0;
    const double p = static_cast<double>(aPrime);
    const double lLog = std::log(p);
    // Example: p = 100 gives 100 / 4.605² ≈ 4.71.
    return p / (lLog * lLog);
}

void TBucket::Add(const survey::TRow& aRow, uint64_t aThrough) {
    double lShare = 0;
    const bool lShared = SiblingShare(aRow, aThrough, lShare);
    Add(aRow, EqualsScale(aRow.Prime), lShared, lShare);
}

void TBucket::Add(const survey::TRow& aRow, double aScale, bool aShared, double aShare) {
    // The first row seeds the minimum and maximum, so default values never take part in them.
    if (Rows == 0) {
        FirstIndex = aRow.Index;
        FirstPrime = aRow.Prime;
        EqualsMin = EqualsMax = aRow.Equals;
    }
    ++Rows;
    LastIndex = aRow.Index;
    LastPrime = aRow.Prime;
    EqualsMin = std::min(EqualsMin, aRow.Equals);
    EqualsMax = std::max(EqualsMax, aRow.Equals);
    EqualsSum += static_cast<double>(aRow.Equals);
    ScaleSum += aScale;
    if (aShared) {
        ++Shared;
        ShareSum += aShare;
        ShareMax = std::max(ShareMax, aShare);
        if (ShareBin(aShare) == kQuarterBin) ++Quarter;
        // The guard keeps ln p away from 0, which would otherwise be a divisor.
        if (aRow.Prime > 1) TwoOverLogSum += 2 / std::log(static_cast<double>(aRow.Prime));
    }
    if (aRow.Optimum != survey::kNoOptimum) {
        ++WithOptimum;
        // The magnitude is taken in unsigned arithmetic so that negating the most negative
        // difference cannot overflow.
        const uint64_t lGap = aRow.Difference < 0 ? 0 - static_cast<uint64_t>(aRow.Difference)
                                                  : static_cast<uint64_t>(aRow.Difference);
        if (lGap > static_cast<uint64_t>(aRow.Optimum)) ++Misses;
    }
}

void TBucket::AddRatio(double aRatio) {
    // As in Add, the first ratio seeds both extremes.
    if (Normalised == 0) RatioMin = RatioMax = aRatio;
    ++Normalised;
    RatioSum += aRatio;
    RatioMin = std::min(RatioMin, aRatio);
    RatioMax = std::max(RatioMax, aRatio);
}

void TBucket::Merge(const TBucket& aNext) {
    if (aNext.Rows == 0) return;
    if (Rows == 0) {
        *this = aNext;
        return;
    }
    Rows += aNext.Rows;
    // aNext is taken to hold the rows after this bucket's, so the First fields stay and the Last
    // fields move.
    LastIndex = aNext.LastIndex;
    LastPrime = aNext.LastPrime;
    EqualsMin = std::min(EqualsMin, aNext.EqualsMin);
    EqualsMax = std::max(EqualsMax, aNext.EqualsMax);
    EqualsSum += aNext.EqualsSum;
    ScaleSum += aNext.ScaleSum;
    Shared += aNext.Shared;
    ShareSum += aNext.ShareSum;
    ShareMax = std::max(ShareMax, aNext.ShareMax);
    WithOptimum += aNext.WithOptimum;
    Misses += aNext.Misses;
    Quarter += aNext.Quarter;
    TwoOverLogSum += aNext.TwoOverLogSum;
    if (aNext.Normalised > 0) {
        // If this bucket has no ratios yet, it takes aNext's extremes directly and does not
        // compare them with unset values.
        RatioMin = Normalised == 0 ? aNext.RatioMin : std::min(RatioMin, aNext.RatioMin);
        RatioMax = Normalised == 0 ? aNext.RatioMax : std::max(RatioMax, aNext.RatioMax);
        Normalised += aNext.Normalised;
        RatioSum += aNext.RatioSum;
    }
}

TChartData::TChartData(size_t aMaxBuckets) : fMaxBuckets(aMaxBuckets) {
    // An overflowing list is halved by merging neighbouring pairs, which needs an even count of at
    // least 2.
    if (aMaxBuckets < 2 || aMaxBuckets % 2 != 0) throw std::invalid_argument("bucket count must be even");
    fBuckets.reserve(aMaxBuckets);
}

void TChartData::SetSiblingsThrough(uint64_t aThrough) {
    if (aThrough == fThrough) return;
    // The shares already binned used the old end, so a change is refused once rows are in. Setting
    // the same value again is always allowed.
    if (fRows > 0) throw std::logic_error("the sibling counts' end changed after the first row");
    fThrough = aThrough;
}

TSplitCounts TChartData::Split() const {
    TSplitCounts lSplit = fSplitFar;
    for (size_t g = 0; g < lSplit.size(); ++g) {
        for (size_t d = 0; d < fSplitNear[g].size(); ++d) {
            // Near slot d holds the difference d - kNearest. Only slots with a nonzero count are
            // copied in, and they are added to the far map.
            if (fSplitNear[g][d] > 0) lSplit[g][static_cast<int64_t>(d) - kNearest] = fSplitNear[g][d];
        }
    }
    return lSplit;
}

bool TChartData::RatioFit(double& a, double& b) const noexcept {
    const double lDenominator = fN * fSxx - fSx * fSx;
    // Least squares for y = a + b·x, with x = 1/ln p and y = the ratio. The relative bound rejects
    // x values that are all nearly equal. Example: the points (1,3) and (2,5) give a denominator
    // of 10 - 9 = 1, b = 2 and a = 1.
    if (!FirstPrimes() || fN < 2 || !(lDenominator > 1e-12 * fN * fSxx)) return false;
    b = (fN * fSxy - fSx * fSy) / lDenominator;
    a = (fSy - b * fSx) / fN;
    return true;
}

void TChartData::Add(const survey::TRow& aRow) {
    // A prime that does not rise above the previous one, or a first prime that is not positive,
    // clears fAscending for good.
    if (fRows > 0 ? aRow.Prime <= fLastPrime : aRow.Prime <= 0) fAscending = false;
    // One row without an optimum, a break in the index sequence or a prime below 3 ends
    // fFirstPrimes; nothing here sets it back.
    if (aRow.Optimum == survey::kNoOptimum || aRow.Index != fLastIndex + 1 || aRow.Prime < 3) fFirstPrimes = false;
    fLastPrime = aRow.Prime;
    fLastIndex = aRow.Index;
    ++fRows;
    const auto lGroup = static_cast<size_t>(SplitGroup(aRow));
    // Small differences are counted in fixed arrays, and only the rare far ones go into a map.
    if (aRow.Difference >= -kNearest && aRow.Difference <= kNearest) {
        ++fSplitNear[lGroup][static_cast<size_t>(aRow.Difference + kNearest)];
    } else {
        ++fSplitFar[lGroup][aRow.Difference];
    }
    double lShare = 0;
    const bool lShared = SiblingShare(aRow, fThrough, lShare);
    if (lShared) {
        ++fShared;
        ++fShareBins[static_cast<size_t>(ShareBin(lShare))];
    }
    const double lScale = EqualsScale(aRow.Prime);
    fFitNumerator += static_cast<double>(aRow.Equals) * lScale;
    // The least-squares C for E ≈ C·p/ln²p is the quotient of these two sums.
    fFitDenominator += lScale * lScale;
    // Example: with four buckets allowed and one row each, the fifth row merges the list into two
    // buckets of two rows and then opens a third bucket for itself.
    if (fBuckets.empty() || fBuckets.back().Rows == fRowsPerBucket) {
        if (fBuckets.size() == fMaxBuckets) {
            for (size_t i = 0; i < fMaxBuckets / 2; ++i) {
                // Writing to slot i only overwrites slots that have already been read, since i ≤
                // 2i.
                TBucket lMerged = fBuckets[2 * i];
                lMerged.Merge(fBuckets[2 * i + 1]);
                fBuckets[i] = lMerged;
            }
            fBuckets.resize(fMaxBuckets / 2);
            fRowsPerBucket *= 2;
        }
        fBuckets.emplace_back();
    }
    fBuckets.back().Add(aRow, lScale, lShared, lShare);
    if (fFirstPrimes) {
        // Index 0's value, 2, is placed by every walk: 1/ln 2 starts the sum.
        const double lInverseLog = 1 / std::log(static_cast<double>(aRow.Prime));
        // The sum is seeded only when the first qualifying row arrives. For p = 3 it becomes 1/ln
        // 2 + 1/ln 3 ≈ 1.443 + 0.910 = 2.353.
        if (fInverseLogSum == 0) fInverseLogSum = 1 / std::log(2.0);
        fInverseLogSum += lInverseLog;
        const double lRatio = static_cast<double>(aRow.Equals) / fInverseLogSum;
        fBuckets.back().AddRatio(lRatio);
        fN += 1;
        fSx += lInverseLog;
        fSy += lRatio;
        fSxx += lInverseLog * lInverseLog;
        fSxy += lInverseLog * lRatio;
    }
}

size_t StreamDecade(uint64_t aCount) noexcept {
    size_t lDecade = 0;
    // Gives floor(log10 aCount), capped at kStreamDecades-1. For example, counts from 0 to 9 give
    // 0 and 12345 gives 4, if the cap allows.
    for (uint64_t lBound = 10; aCount >= lBound && lDecade + 1 < kStreamDecades; lBound *= 10) {
        ++lDecade;
        // Multiplying the bound by 10 once more would overflow, so the loop stops here.
        if (lBound > UINT64_MAX / 10) break;
    }
    return lDecade;
}

std::vector<TStreamPoint> SampleStreams(const survey::TRowSource& aSource, uint64_t aLast, std::stop_token aStop,
                                        uint64_t aSamples, size_t aMostStates) {
    aLast = std::min(aLast, aSource.Last());
    if (aLast == 0 || aSamples == 0 || aMostStates == 0) return {};
    // ceil(aLast / aSamples), and at least 1. For example, 1000 rows with 300 samples step by 4,
    // which gives about 250 indexes.
    const uint64_t lEvery = std::max<uint64_t>(1, aLast / aSamples + (aLast % aSamples != 0 ? 1 : 0));
    std::vector<TStreamPoint> lPoints, lIndex;
    // One index's states, cut to the aMostStates that hold the most walks.
    const auto lFlush = [&] {
        if (lIndex.size() > aMostStates) {
            // nth_element keeps the aMostStates states with the most walks, and those are then
            // sorted back by state. A set that is not cut keeps the order in which the source
            // delivered it.
            std::nth_element(lIndex.begin(), lIndex.begin() + static_cast<std::ptrdiff_t>(aMostStates), lIndex.end(),
                             [](const TStreamPoint& x, const TStreamPoint& y) { return x.Count > y.Count; });
            lIndex.resize(aMostStates);
            std::sort(lIndex.begin(), lIndex.end(),
                      [](const TStreamPoint& x, const TStreamPoint& y) { return x.State < y.State; });
        }
        lPoints.insert(lPoints.end(), lIndex.begin(), lIndex.end());
        lIndex.clear();
    };
    const auto lTake = [&](uint64_t aIndex, int64_t aPrime, int64_t aState, uint64_t aCount) {
        // Indexes are grouped by a change of index, so the source has to deliver all states of one
        // index together.
        if (!lIndex.empty() && lIndex.back().Index != aIndex) lFlush();
        lIndex.push_back({aIndex, aPrime, aState, aCount});
    };
    std::vector<uint64_t> lCheap;
    // Cheap indexes are used only for runs longer than kStreamSweepRows. If none of them fall
    // within 1..aLast, the full sweep below runs instead.
    if (aLast > kStreamSweepRows) {
        for (uint64_t i : aSource.CheapStreamIndexes()) {
            if (i >= 1 && i <= aLast) lCheap.push_back(i);
        }
    }
    bool lDone = true;
    try {
        if (lCheap.empty()) {
            lDone = aSource.Streams(1, aLast, lEvery, lTake, aStop);
        } else {
            // At most aSamples of them, evenly spread.
            const uint64_t lStep = (lCheap.size() + aSamples - 1) / aSamples;
            for (size_t j = 0; j < lCheap.size() && lDone; j += lStep) {
                lDone = aSource.Streams(lCheap[j], lCheap[j], 1, lTake, aStop);
            }
        }
    } catch (const std::logic_error&) {
        return {};  // a source that keeps no walks
    }
    // A false from Streams ends the loop, and the function returns no points at all instead of a
    // partial set.
    if (!lDone) return {};
    lFlush();
    return lPoints;
}

}  // namespace quillomar::surveywin
