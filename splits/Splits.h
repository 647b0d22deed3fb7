// The optimal splits of the first n values of a list: for every n, the least
// difference two pans holding the first n values can have, and the exact
// number of unordered splits that reach it. One subset-sum count runs over
// all n at once and reads the count at the sum nearest half the total after
// each value.
//
// Counts are exact. The default method counts modulo primes below 2^31, one
// array of 32-bit residues per thread, and joins the residues of a row with
// the Chinese remainder theorem (GMP); the other adds GMP limbs directly.
// Both keep only the lower half of the sums (the counts are symmetric about
// half the total). See docs/splits.md for the memory each takes.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "Errors.h"

namespace quillomar::splits {

// The largest sum of the values counted: the arrays hold half of it.
inline constexpr uint64_t kMaxSum = 1'000'000'000;
// The most first primes whose sum is within kMaxSum.
inline constexpr uint64_t kMaxPrimes = 13'940;

// Values beyond what the count takes: a value below 1, or a sum above
// kMaxSum. The message says which.
struct EValues : Exception {
    explicit EValues(const std::string& aMessage) : Exception(aMessage, TErrorKind::Range) {}
};

// One n: the first N values split into two pans.
struct TSplitsRow {
    uint64_t N = 0;
    int64_t Value = 0;    // the N-th value
    int64_t Optimum = 0;  // the least difference of the pans' sums
    mpz_class Splits;     // unordered splits whose difference is Optimum
    uint64_t Sum = 0;     // the sum of the first N values
    // The sum of their squares, for the normal estimate of the count.
    long double SumOfSquares = 0;
};

enum class TMethod { Modular, Direct };

struct TSplitsOptions {
    // The rows First … Last (inclusive, from 1) of the values given; Last 0:
    // through the last value. Only the values up to Last are counted.
    uint64_t First = 1;
    uint64_t Last = 0;
    TMethod Method = TMethod::Modular;
    // Worker threads of the modular method: 0 every core.
    unsigned Threads = 0;
};

struct TSplitsStatus {
    double Fraction = 0;     // share of the whole work done, 0 … 1
    uint64_t RowsFinal = 0;  // rows handed out
    uint64_t RowsTotal = 0;
};

struct TSplitsCallbacks {
    // Each row, in ascending N, once it is final; from the calling thread.
    std::function<void(const TSplitsRow&)> Row;
    // Progress, from the calling thread, a few times a second at most.
    std::function<void(const TSplitsStatus&)> Status;
};

struct TSplitsResult {
    uint64_t Rows = 0;        // rows handed out
    uint64_t RowsTotal = 0;   // rows of a complete count
    bool Stopped = false;     // a stop came before the last row
    double Seconds = 0;
    TMethod Method = TMethod::Modular;
    unsigned Threads = 1;
    unsigned Moduli = 0;      // modular: primes counted modulo
    uint64_t PeakBytes = 0;   // the arrays' memory at most
};

// Counts the optimal splits of aValues' prefixes (see TSplitsOptions). A
// stop request ends the count; the rows handed out before it are final.
// EValues for values it does not take; std::bad_alloc when the arrays do
// not fit. An exception of a callback stops the count and is rethrown.
TSplitsResult CountSplits(std::span<const int64_t> aValues, const TSplitsOptions& aOptions,
                          const TSplitsCallbacks& aCallbacks, std::stop_token aStop = {});

// The bytes the arrays of a count of aValues' first aLast values take at
// most, by method and threads (as CountSplits would run them).
uint64_t PeakBytes(std::span<const int64_t> aValues, uint64_t aLast, TMethod aMethod, unsigned aThreads);

// The row's count over 2^n / sqrt(2π·Σv²/4) (halved when the sum is even):
// what the normal approximation of the subset sums gives for the number of
// optimal splits when the optimum is 0 or 1. NaN for a larger optimum.
double NormalRatio(const TSplitsRow& aRow);

// The first aCount primes (aCount ≤ 50'000'000).
std::vector<int64_t> FirstPrimes(uint64_t aCount);

// One optimal split of a list's first values; the values in each pan
// largest first. Upper holds the larger sum (equal sums: the largest value).
struct TSplit {
    std::vector<int64_t> Upper, Lower;
    int64_t Difference = 0;  // Upper's sum minus Lower's, ≥ 0
    bool Greedy = false;     // the split the greedy placement makes
    bool operator==(const TSplit&) const = default;
};

// The split of the greedy placement: the values largest first, each into
// the lighter pan, into the upper one when the pans are level.
TSplit GreedySplit(std::span<const int64_t> aValues);

// Every optimal split of aValues (at most kMaxListed values), each once,
// handed to aSplit in an order fixed by the values; the greedy one marked.
// A stop request ends the listing.
inline constexpr size_t kMaxListed = 40;
void ListSplits(std::span<const int64_t> aValues, const std::function<void(const TSplit&)>& aSplit,
                std::stop_token aStop = {});

}  // namespace quillomar::splits
