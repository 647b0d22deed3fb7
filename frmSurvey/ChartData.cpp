#include "ChartData.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace quillomar::surveywin {

int DifferenceClass(int64_t aDifference) noexcept {
    const int64_t lHighest = kLowestDifference + kDifferenceClasses - 1;
    return static_cast<int>(std::clamp(aDifference, kLowestDifference, lHighest) - kLowestDifference);
}

std::string DifferenceClassName(int aClass) {
    const int64_t lValue = kLowestDifference + aClass;
    std::string lNumber = lValue < 0 ? "\u2212" + std::to_string(-lValue) : std::to_string(lValue);
    if (aClass == 0) return "\u2264 " + lNumber;
    if (aClass == kDifferenceClasses - 1) return "\u2265 " + lNumber;
    return lNumber;
}

void TBucket::Add(const survey::TRow& aRow) {
    if (Rows == 0) {
        FirstIndex = aRow.Index;
        FirstPrime = aRow.Prime;
        EqualsMin = EqualsMax = aRow.Equals;
        SiblingsMin = SiblingsMax = aRow.Siblings;
    }
    ++Rows;
    LastIndex = aRow.Index;
    LastPrime = aRow.Prime;
    ++Differences[static_cast<size_t>(DifferenceClass(aRow.Difference))];
    EqualsMin = std::min(EqualsMin, aRow.Equals);
    EqualsMax = std::max(EqualsMax, aRow.Equals);
    EqualsSum += static_cast<double>(aRow.Equals);
    SiblingsMin = std::min(SiblingsMin, aRow.Siblings);
    SiblingsMax = std::max(SiblingsMax, aRow.Siblings);
    SiblingsSum += static_cast<double>(aRow.Siblings);
    if (aRow.Optimum != survey::kNoOptimum) {
        ++WithOptimum;
        const uint64_t lGap = aRow.Difference < 0 ? 0 - static_cast<uint64_t>(aRow.Difference)
                                                  : static_cast<uint64_t>(aRow.Difference);
        if (lGap > static_cast<uint64_t>(aRow.Optimum)) ++Misses;
    }
}

void TBucket::Merge(const TBucket& aNext) {
    if (aNext.Rows == 0) return;
    if (Rows == 0) {
        *this = aNext;
        return;
    }
    Rows += aNext.Rows;
    LastIndex = aNext.LastIndex;
    LastPrime = aNext.LastPrime;
    for (size_t c = 0; c < Differences.size(); ++c) Differences[c] += aNext.Differences[c];
    EqualsMin = std::min(EqualsMin, aNext.EqualsMin);
    EqualsMax = std::max(EqualsMax, aNext.EqualsMax);
    EqualsSum += aNext.EqualsSum;
    SiblingsMin = std::min(SiblingsMin, aNext.SiblingsMin);
    SiblingsMax = std::max(SiblingsMax, aNext.SiblingsMax);
    SiblingsSum += aNext.SiblingsSum;
    WithOptimum += aNext.WithOptimum;
    Misses += aNext.Misses;
}

TChartData::TChartData(size_t aMaxBuckets) : fMaxBuckets(aMaxBuckets) {
    if (aMaxBuckets < 2 || aMaxBuckets % 2 != 0) throw std::invalid_argument("bucket count must be even");
    fBuckets.reserve(aMaxBuckets);
}

void TChartData::Add(const survey::TRow& aRow) {
    if (fRows > 0 && aRow.Prime <= fLastPrime) fAscending = false;
    fLastPrime = aRow.Prime;
    ++fRows;
    ++fTotals[static_cast<size_t>(DifferenceClass(aRow.Difference))];
    if (fBuckets.empty() || fBuckets.back().Rows == fRowsPerBucket) {
        if (fBuckets.size() == fMaxBuckets) {
            for (size_t i = 0; i < fMaxBuckets / 2; ++i) {
                TBucket lMerged = fBuckets[2 * i];
                lMerged.Merge(fBuckets[2 * i + 1]);
                fBuckets[i] = lMerged;
            }
            fBuckets.resize(fMaxBuckets / 2);
            fRowsPerBucket *= 2;
        }
        fBuckets.emplace_back();
    }
    fBuckets.back().Add(aRow);
}

}  // namespace quillomar::surveywin
