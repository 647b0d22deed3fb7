// The charts' data: the rows of a survey folded into at most a fixed number
// of buckets of consecutive rows, and the totals the charts of the whole
// range need. When the buckets are full, neighbours merge pairwise and a
// bucket holds twice as many rows from then on, so memory and drawing time
// stay bounded however many rows stream in.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "Survey.h"

namespace quillomar::surveywin {

// The rows split by the parity of their index and where 2 went, in the
// order of the summary's keys "even,^", "even,v", "odd,^", "odd,v".
inline constexpr int kSplitGroups = 4;
int SplitGroup(const survey::TRow& aRow) noexcept;
const char* SplitKey(int aGroup) noexcept;
using TSplitCounts = std::array<std::map<int64_t, uint64_t>, kSplitGroups>;
// The summary's table in the same form; empty groups when it has none.
TSplitCounts SplitOfSummary(const survey::TSummary& aSummary);

// The sibling share of a row: its siblings over the later indexes of the
// range up to aThrough (the summary's SiblingsThrough); none for the last.
bool SiblingShare(const survey::TRow& aRow, uint64_t aThrough, double& aShare) noexcept;
// The distribution of the shares: bin 0 holds the zeros, bin k ≥ 1 the
// shares nearest 2^-(k-1) on a logarithmic scale (bin 1 is 1, bin 2 is ½,
// ...), the last bin everything smaller.
inline constexpr int kShareBins = 42;
int ShareBin(double aShare) noexcept;
// The x the equals are fitted against: p / ln²p, for p ≥ 2 (0 below).
double EqualsScale(int64_t aPrime) noexcept;
// The bin of the shares near ¼ (from 2^-2.5 up to 2^-1.5).
inline constexpr int kQuarterBin = 3;

// One state of the streams: the walks of the indexes after Index that stand
// in State just before the value of Index is placed.
struct TStreamPoint {
    uint64_t Index = 0;
    int64_t Prime = 0;
    int64_t State = 0;
    uint64_t Count = 0;
    bool operator==(const TStreamPoint&) const = default;
};
// The streams sampled at about aSamples indexes evenly spread over 1 …
// aLast (every ceil(aLast / aSamples)-th from 1; beyond kStreamSweepRows
// rows, among the indexes whose streams come at no cost, so that a large
// survey is not swept once more), at most aMostStates states
// per index (those holding the most walks), in ascending order of index
// and state. Empty when a stop came or the source keeps no walks.
// The streams chart colours a state by the decade of its count of walks:
// 0 for 1 … 9, 1 for 10 … 99, ...
inline constexpr size_t kStreamDecades = 20;
size_t StreamDecade(uint64_t aCount) noexcept;
inline constexpr uint64_t kStreamSamples = 400;
inline constexpr size_t kStreamStates = 64;
inline constexpr uint64_t kStreamSweepRows = uint64_t{1} << 25;
std::vector<TStreamPoint> SampleStreams(const survey::TRowSource& aSource, uint64_t aLast, std::stop_token aStop,
                                        uint64_t aSamples = kStreamSamples, size_t aMostStates = kStreamStates);

struct TBucket {
    uint64_t Rows = 0;
    uint64_t FirstIndex = 0, LastIndex = 0;
    int64_t FirstPrime = 0, LastPrime = 0;
    uint64_t EqualsMin = 0, EqualsMax = 0;
    double EqualsSum = 0;
    double ScaleSum = 0;      // Σ p/ln²p over the rows
    uint64_t Shared = 0;      // rows with a sibling share
    double ShareSum = 0, ShareMax = 0;
    uint64_t WithOptimum = 0; // rows that have an optimum
    uint64_t Misses = 0;      // of those, rows whose |difference| exceeds it
    uint64_t Quarter = 0;     // shared rows whose share is near ¼ (kQuarterBin)
    double TwoOverLogSum = 0; // Σ 2/ln p over the shared rows
    uint64_t Normalised = 0;  // rows with a normalised equals ratio
    double RatioSum = 0;      // Σ E / Σ_{q≤p} 1/ln q over them
    double RatioMin = 0, RatioMax = 0;

    void Add(const survey::TRow& aRow, uint64_t aThrough);
    // The same with what the row's caller has computed already: aScale is
    // EqualsScale(aRow.Prime); aShared whether the row has a sibling share,
    // aShare that share.
    void Add(const survey::TRow& aRow, double aScale, bool aShared, double aShare);
    // The normalised equals ratio of the row just added (rows of the first
    // primes only).
    void AddRatio(double aRatio);
    void Merge(const TBucket& aNext);
};

class TChartData {
public:
    // aMaxBuckets: even, at least 2.
    explicit TChartData(size_t aMaxBuckets = 2048);

    // The index the sibling counts run to; 0 while it is not known: the
    // shares are then left out until SetSiblingsThrough gives it.
    void SetSiblingsThrough(uint64_t aThrough);
    uint64_t SiblingsThrough() const noexcept { return fThrough; }

    void Add(const survey::TRow& aRow);

    const std::vector<TBucket>& Buckets() const noexcept { return fBuckets; }
    uint64_t RowsPerBucket() const noexcept { return fRowsPerBucket; }
    uint64_t Rows() const noexcept { return fRows; }
    // Every prime larger than the one before and the first above 0: the
    // charts' x axis may be the prime, otherwise it is the index.
    bool Ascending() const noexcept { return fAscending; }
    TSplitCounts Split() const;
    const std::array<uint64_t, kShareBins>& ShareBins() const noexcept { return fShareBins; }
    uint64_t SharedRows() const noexcept { return fShared; }
    // C of the least-squares fit equals ≈ C·p/ln²p; 0 without rows.
    double FitConstant() const noexcept { return fFitDenominator > 0 ? fFitNumerator / fFitDenominator : 0; }
    // The rows are those of the first primes from index 1 on (each has an
    // optimum, the indexes run 1, 2, ...): only then is E / Σ_{q≤p} 1/ln q
    // the equals of p over the sum up to p.
    bool FirstPrimes() const noexcept { return fRows > 0 && fFirstPrimes; }
    // a and b of the least-squares fit ratio ≈ a + b/ln p over the rows of
    // the first primes; false with fewer than two distinct primes.
    bool RatioFit(double& a, double& b) const noexcept;
    // The streams (SampleStreams); empty until they are given.
    void SetStreams(std::vector<TStreamPoint> aPoints) { fStreams = std::move(aPoints); }
    const std::vector<TStreamPoint>& Streams() const noexcept { return fStreams; }

private:
    size_t fMaxBuckets;
    uint64_t fRowsPerBucket = 1;
    uint64_t fRows = 0;
    uint64_t fThrough = 0;
    int64_t fLastPrime = 0;
    bool fAscending = true;
    std::vector<TBucket> fBuckets;
    // The split's counts: the usual differences in an array, the rest in maps.
    static constexpr int64_t kNearest = 3;
    std::array<std::array<uint64_t, 2 * kNearest + 1>, kSplitGroups> fSplitNear{};
    TSplitCounts fSplitFar;
    std::array<uint64_t, kShareBins> fShareBins{};
    uint64_t fShared = 0;
    double fFitNumerator = 0, fFitDenominator = 0;
    bool fFirstPrimes = true;
    uint64_t fLastIndex = 0;
    double fInverseLogSum = 0;  // Σ_{q≤p} 1/ln q up to the last row's p
    // The sums of the least-squares fit ratio ≈ a + b·x, x = 1/ln p.
    double fN = 0, fSx = 0, fSy = 0, fSxx = 0, fSxy = 0;
    std::vector<TStreamPoint> fStreams;
};

}  // namespace quillomar::surveywin
