// The charts' data: the rows of a survey folded into at most a fixed number
// of buckets of consecutive rows. When the buckets are full, neighbours merge
// pairwise and a bucket holds twice as many rows from then on, so memory and
// drawing time stay bounded however many rows stream in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Survey.h"

namespace quillomar::surveywin {

// The difference values the first chart tells apart; the outer two gather
// everything beyond them.
inline constexpr int kDifferenceClasses = 7;
inline constexpr int64_t kLowestDifference = -3;
int DifferenceClass(int64_t aDifference) noexcept;
// "≤ −3", "−2", ..., "≥ 3"
std::string DifferenceClassName(int aClass);

struct TBucket {
    uint64_t Rows = 0;
    uint64_t FirstIndex = 0, LastIndex = 0;
    int64_t FirstPrime = 0, LastPrime = 0;
    std::array<uint64_t, kDifferenceClasses> Differences{};
    uint64_t EqualsMin = 0, EqualsMax = 0;
    double EqualsSum = 0;
    uint64_t SiblingsMin = 0, SiblingsMax = 0;
    double SiblingsSum = 0;
    uint64_t WithOptimum = 0;  // rows that have an optimum
    uint64_t Misses = 0;       // of those, rows whose |difference| exceeds it

    void Add(const survey::TRow& aRow);
    void Merge(const TBucket& aNext);
};

class TChartData {
public:
    // aMaxBuckets: even, at least 2.
    explicit TChartData(size_t aMaxBuckets = 2048);

    void Add(const survey::TRow& aRow);

    const std::vector<TBucket>& Buckets() const noexcept { return fBuckets; }
    uint64_t RowsPerBucket() const noexcept { return fRowsPerBucket; }
    uint64_t Rows() const noexcept { return fRows; }
    // Every prime larger than the one before: the charts' x axis is the
    // prime, otherwise the index.
    bool Ascending() const noexcept { return fAscending; }
    const std::array<uint64_t, kDifferenceClasses>& DifferenceTotals() const noexcept { return fTotals; }

private:
    size_t fMaxBuckets;
    uint64_t fRowsPerBucket = 1;
    uint64_t fRows = 0;
    int64_t fLastPrime = 0;
    bool fAscending = true;
    std::vector<TBucket> fBuckets;
    std::array<uint64_t, kDifferenceClasses> fTotals{};
};

}  // namespace quillomar::surveywin
