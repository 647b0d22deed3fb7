// The survey: for every analysed index of a prime list, the values the
// balance step and the sibling search give (difference, equals count, where
// 2 went, sibling count) and the optimum split, in time close to linear in
// the number of primes and without any report file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "Errors.h"

namespace quillomar::survey {

// Where the primes come from.
struct TRange {
    enum class TKind { Count, Below, List };
    TKind Kind = TKind::Count;
    uint64_t Count = 0;          // Count: the first Count primes
    uint64_t Below = 0;          // Below: the primes below Below
    std::vector<int32_t> List;   // List: the values as the loader read them, any order, duplicates kept
    std::string Name;            // List: how the summary names it ("primes.txt"); empty: "the list"
    // Worker threads: 0 every core.
    unsigned Threads = 0;
    // Only the rows with index FirstRow … LastRow (inclusive) are produced
    // and summarised; 0 … kAllRows: every row. Only the work they need is done.
    uint64_t FirstRow = 0;
    uint64_t LastRow = ~uint64_t{0};
    // Progress is saved to this file (empty: none) every CheckpointEvery
    // seconds and at the end; a survey started with the same range and file
    // goes on from it. A file of another range, or damaged, is refused
    // (ECheckpoint).
    std::string Checkpoint;
    double CheckpointEvery = 10;
    // Indexes per chunk, the unit of parallel work and of checkpoints; 0: the
    // default. Any value from 1 gives the same rows and summary.
    uint64_t ChunkSize = 0;
    // Only the row of this value (a prime of the range): FirstRow and LastRow
    // become its index. A value that is not in the range is refused with
    // ENotInRange once the range's values are known.
    std::optional<int64_t> At;
};

// A value asked for with At that is not one of the range's.
struct ENotInRange : Exception {
    explicit ENotInRange(const std::string& aMessage) : Exception(aMessage, TErrorKind::Range) {}
};

// The name of a range as the summary and every front end give it: "the first
// prime", "the first 1000 primes", "the primes below 100", the list's Name.
std::string RangeName(const TRange& aRange);

// The largest value a survey takes: every state of a balance step stays
// within the largest value, far from the ends of 64-bit arithmetic.
inline constexpr uint64_t kLargestValue = uint64_t{1} << 62;

// A range or a prime beyond what the survey's arithmetic takes, or a
// partition beyond its limit.
struct ETooLarge : Exception {
    explicit ETooLarge(const std::string& aMessage) : Exception(aMessage, TErrorKind::TooLarge) {}
};

// A checkpoint file that belongs to another range, or is damaged; the
// message names the file.
struct ECheckpoint : Exception {
    explicit ECheckpoint(const std::string& aMessage) : Exception(aMessage, TErrorKind::Checkpoint) {}
};

// A checkpoint that could not be written where it is asked for (a missing
// or read-only folder, no temporary file beside it), found before any work.
struct ECheckpointUnwritable : ECheckpoint {
    using ECheckpoint::ECheckpoint;
};

// The optimum column of a list that is not the first primes in order.
inline constexpr int64_t kNoOptimum = -1;

// The least positive state of a walk that never goes above 0.
inline constexpr int64_t kNoLeastPositive = 0;

// One analysed index (1, 2, ... as the run's current index counts).
struct TRow {
    uint64_t Index = 0;
    int64_t Prime = 0;
    int64_t Difference = 0;   // upper pan minus lower pan after the greedy placement
    uint64_t Equals = 0;      // placements after which the pans stood level
    char Two = '^';           // where 2 went: '^' upper, 'v' lower
    uint64_t Siblings = 0;    // later indexes whose pure flow begins with this one's
    // |difference| of an optimal split of the first Index + 1 primes: for
    // Count and Below, and for a List that holds exactly the first primes in order.
    int64_t Optimum = kNoOptimum;
    // The least positive state of this index's own walk before any of its
    // placements (upper sum minus lower sum); kNoLeastPositive when the walk
    // never goes above 0. A later index is a sibling exactly when its state
    // before this index lies in [1 - LeastPositive, 0].
    int64_t LeastPositive = 0;

    bool operator==(const TRow&) const = default;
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
    uint64_t PlacementsWalked = 0;     // placements the steps made before meeting a kept state
    // The sibling counts count later indexes up to this one. It is the last
    // row's index, except when a stop came while the rows were being handed
    // to the Row callback: the rows end there, their sibling counts are those
    // of the list up to this index.
    uint64_t SiblingsThrough = 0;
    // The count of each difference by the parity of the index and where 2
    // went: keys "even,^", "even,v", "odd,^", "odd,v".
    std::map<std::string, std::map<int64_t, uint64_t>> DifferenceByParityAndTwo;
    // The rows by the least positive state of their walk; key
    // kNoLeastPositive: the walks that never go above 0.
    std::map<int64_t, uint64_t> LeastPositiveCounts;
    // The largest equals count divided by the sum of 1/log q over the values
    // q placed by its step (index 0 up to its own): for the first primes,
    // E / Σ_{q<=p} 1/log q at p = MaxEqualsPrime. Negative where it is not
    // computed (a list that is not the first primes, rows not from the first).
    double NormalisedEquals = -1;
    // Why the checkpoint could not be kept at the end (the file holds what
    // it held before, or is not there); empty when it was, or none was asked.
    std::string CheckpointError;
};

// Where a survey is, for a progress display.
struct TStatus {
    enum class TPhase { Counting, Steps, Join, Rows, Done };
    TPhase Phase = TPhase::Counting;
    uint64_t RowsFinal = 0;      // rows whose values are final (handed out or summarised)
    uint64_t RowsTotal = 0;      // rows the survey produces
    double Fraction = 0;         // share of the whole work done, 0 … 1
    double SecondsLeft = -1;     // estimate from the measured rates; negative: not known yet
    // Known once the first pass is done: the steps' walks seldom meet (a
    // list of values of one sign, or large and irregular ones), so the
    // time grows with the square of the indexes per chunk, not linearly.
    bool WalksApart = false;
};

struct TCallbacks {
    // Each row, in ascending index order; empty: rows are only summarised.
    std::function<void(const TRow&)> Row;
    // Progress: aDone of aTotal units, non-decreasing, called at most a few
    // hundred times a second, from the thread that called Survey.
    std::function<void(uint64_t aDone, uint64_t aTotal)> Progress;
    // The same moments with the phase, the final rows and the time left.
    std::function<void(const TStatus&)> Status;
    // Once every row can be computed (the first pass and the join are done,
    // before the rows are): any row of the survey on demand, from what the
    // join keeps (a few kilobytes per chunk). Called from the thread that
    // called Survey.
    std::function<void(std::shared_ptr<const class TRowSource>)> RowSource;
};

// The rows of a survey whose join is done, computed again on demand.
class TRowSource {
public:
    virtual ~TRowSource() = default;
    // The rows' indexes run from 1 to Last() (0: no row).
    virtual uint64_t Last() const = 0;
    // The rows aFirst … aLast (clipped to 1 … Last()), in order, on the
    // calling thread with aThreads helpers (0: every core). False when a stop
    // came.
    virtual bool Rows(uint64_t aFirst, uint64_t aLast, const std::function<void(const TRow&)>& aRow,
                      std::stop_token aStop, unsigned aThreads = 0) const = 0;
    // The index of the first row of a value, or -1 when no row has it (the
    // value at index 0 has none).
    virtual int64_t IndexOf(int64_t aValue) const = 0;
    // The streams: for every aEvery-th index i of aFirst … aLast (clipped to
    // 1 … Last(); aFirst, aFirst + aEvery, ...), the states in which the
    // walks of all later indexes stand just before the value of i is
    // placed, each state once with the number of walks in it, states in
    // ascending order, indexes in ascending order. Memory stays that of a
    // few thousand indexes' states whatever the range. False when a stop
    // came; std::logic_error from a source that keeps no walks.
    using TStreamState = std::function<void(uint64_t aIndex, int64_t aPrime, int64_t aState, uint64_t aCount)>;
    virtual bool Streams(uint64_t aFirst, uint64_t aLast, uint64_t aEvery, const TStreamState& aState,
                         std::stop_token aStop) const;
    // The indexes whose streams cost next to nothing (the last index of
    // every chunk: the join gives the states there), in ascending order;
    // empty when the source keeps no such record.
    virtual std::vector<uint64_t> CheapStreamIndexes() const { return {}; }
};

// Runs the survey. A stop request ends it early: the rows and the summary
// are then those of the primes analysed so far, as if the list ended there.
// The sibling counts of a prefix need a sweep from the prefix's end down, so
// a stop ends the list where that sweep takes a moment: at the indexes the
// balance steps completed when the sweep has not begun, or, when a stop
// reaches a sweep under way, at the largest whole block of indexes a fresh
// sweep redoes in about 50 ms. Errors are exceptions: ETooLarge for a range
// beyond the memory limit, std::bad_alloc, the generator's errors.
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
// Throws an Exception of kind Range below 3 or for a number that is not a
// prime, ETooLarge above kPartitionLimit,
// std::logic_error when no optimal split is found (a finding).
inline constexpr uint64_t kPartitionLimit = 100'000'000;
TPartition Partition(uint64_t aPrime);

}  // namespace quillomar::survey
