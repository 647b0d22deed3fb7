// The survey: for every analysed index of a prime list, the values the
// balance step and the sibling search give (difference, equals count, where
// 2 went, sibling count) and the optimum split, in time close to linear in
// the number of primes and without any report file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace quillomar::survey {

// Where the primes come from.
struct TRange {
    enum class TKind { Count, Below, List };
    TKind Kind = TKind::Count;
    uint64_t Count = 0;          // Count: the first Count primes
    uint64_t Below = 0;          // Below: the primes below Below
    std::vector<int32_t> List;   // List: the values as the loader read them, any order, duplicates kept
};

// The optimum column of a list that is not the first primes in order.
inline constexpr int64_t kNoOptimum = -1;

// One analysed index (1, 2, ... as the run's current index counts).
struct TRow {
    uint64_t Index = 0;
    int64_t Prime = 0;
    int64_t Difference = 0;   // upper pan minus lower pan after the greedy placement
    uint64_t Equals = 0;      // placements after which the pans stood level
    char Two = '^';           // where 2 went: '^' upper, 'v' lower
    uint64_t Siblings = 0;    // later indexes whose pure flow begins with this one's
    int64_t Optimum = kNoOptimum;  // |difference| of an optimal split of the first Index + 1 primes
};

// What a survey found, over the rows it produced.
struct TSummary {
    std::string Range;                 // "the first 1000 primes", "the primes below 100", "primes.txt"
    uint64_t Count = 0;                // rows produced
    uint64_t Total = 0;                // rows a complete survey produces
    bool Stopped = false;              // stopped before the end
    double Seconds = 0;
    int64_t MaxAbsDifference = 0;
    int64_t MaxAbsDifferencePrime = 0; // first prime reaching it
    std::map<int64_t, uint64_t> DifferenceCounts;
    uint64_t MaxEquals = 0;
    int64_t MaxEqualsPrime = 0;        // first prime reaching it
    uint64_t AboveOptimum = 0;         // rows where |difference| > optimum
    bool HasOptimum = false;           // the optimum column was computed
    std::vector<int64_t> NoOptimumFound;  // primes for which no optimal split was found (findings)
    uint64_t MaxSiblings = 0;
    int64_t MaxSiblingsPrime = 0;      // first prime reaching it
    uint64_t WalksOutsideWindow = 0;   // steps that walked past the cache window
};

struct TCallbacks {
    // Each row, in ascending index order; empty: rows are only summarised.
    std::function<void(const TRow&)> Row;
    // Progress: aDone of aTotal units, non-decreasing, called at most a few
    // hundred times a second, from the thread that called Survey.
    std::function<void(uint64_t aDone, uint64_t aTotal)> Progress;
};

// Runs the survey. A stop request ends it early: the rows and the summary
// are then those of the primes analysed so far, as if the list ended there.
// Errors (an unreadable range, memory) are exceptions.
TSummary Survey(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop = {});

// The greedy pans and an optimal split of the first primes up to aPrime.
struct TPan {
    int64_t Sum = 0;
    std::vector<int64_t> Primes;   // in the order placed, largest first
};
struct TPartition {
    TPan GreedyUpper, GreedyLower;
    TPan OptimalUpper, OptimalLower;
};
TPartition Partition(uint64_t aPrime);

}  // namespace quillomar::survey
