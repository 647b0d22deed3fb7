// The survey in chunks of consecutive indexes.
//
// A step walks from its own index down to index 0. Cut at the chunk
// boundaries, each walk is a part inside every chunk it crosses: the part in
// the step's own chunk starts in state 0, the parts in the chunks below start
// in whatever state the walk arrives with. So a chunk [a, b) needs:
//
// - its own steps walked down to a (the steps' exit states, the states
//   before index a - 1, as a histogram: Exits);
// - the walk through the chunk of every state the steps above arrive with at
//   b - 1 (Transfers). Those states are few (a step's walk meets the walk of
//   one of the next few thousand indexes within a few hundred placements),
//   so they are found by walking the first indexes above the chunk (the
//   guard) down to b - 1, and a state that still arrives unforeseen is walked
//   through the chunk when it comes (exact, only slower).
//
// From the records of all chunks, a pass from the top down gives the
// histogram of states entering each chunk (the sibling sweep starts from
// it), and a pass from the bottom up the tail of each of those states, what
// its walk does from there down to index 0. Then every chunk's rows follow
// from the chunk alone: its steps walked again to a, their tails looked up,
// and the sibling sweep from the entering histogram.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "Bytes.h"
#include "Survey.h"
#include "Tally.h"
#include "Values.h"
#include "Walker.h"

namespace quillomar::survey {

using THistogram = std::vector<std::pair<int64_t, uint64_t>>;

// What a walk does from one state before one index down to a chunk's lowest
// index, or, composed with the tails below, down to index 0.
struct TTailInfo {
    int64_t Final = 0;                // the state after the lowest placement
    uint64_t Equals = 0;              // placements after which the state is 0
    int64_t MinPositive = kInfinity;  // least positive state before a placement
    int64_t AtBound = kNoState;       // the state before the optimum's bound index, when passed
    int8_t TwoDown = -1;              // index 0 went down (1) or up (0); -1: not passed

    bool operator==(const TTailInfo&) const = default;
};

// The walk aUpper, then from its final state the walk aLower.
inline TTailInfo Compose(const TTailInfo& aUpper, const TTailInfo& aLower) {
    TTailInfo r;
    r.Final = aLower.Final;
    r.Equals = aUpper.Equals + aLower.Equals;
    r.MinPositive = aUpper.MinPositive < aLower.MinPositive ? aUpper.MinPositive : aLower.MinPositive;
    r.AtBound = aUpper.AtBound != kNoState ? aUpper.AtBound : aLower.AtBound;
    r.TwoDown = aUpper.TwoDown >= 0 ? aUpper.TwoDown : aLower.TwoDown;
    return r;
}

using TTransfers = std::vector<std::pair<int64_t, TTailInfo>>;  // sorted by entering state

// Transfers as bytes; read back only when every state is in order, once,
// and every walk is one a walk can be (EBadBytes).
void WriteTransfers(TByteWriter& w, const TTransfers& aTransfers);
TTransfers ReadTransfers(TByteReader& r);

// What the first pass learns of one chunk.
struct TChunkRecord {
    uint64_t First = 0, End = 0;  // the chunk's indexes [First, End)
    THistogram Exits;             // exit states of its own steps (index 0 is no step)
    TTransfers Transfers;         // entering state at End - 1 → its walk through the chunk
    uint64_t OutsideWindow = 0;   // walks that left the cache window
    uint64_t Placements = 0;      // placements walked

    void Write(TByteWriter& w) const;
    static TChunkRecord Read(TByteReader& r);
};

// The chunks of a survey of aSize values: [k·aChunk, (k+1)·aChunk).
struct TPlan {
    uint64_t Size = 0;     // values
    uint64_t Chunk = 1;    // indexes per chunk
    uint64_t Chunks() const noexcept { return Size == 0 ? 0 : (Size - 1) / Chunk + 1; }
    uint64_t First(uint64_t k) const noexcept { return k * Chunk; }
    uint64_t End(uint64_t k) const noexcept { return (k + 1) * Chunk < Size ? (k + 1) * Chunk : Size; }
    uint64_t ChunkOf(uint64_t aIndex) const noexcept { return aIndex / Chunk; }
    // Indexes walked above a chunk to find the states entering it.
    uint64_t Guard() const noexcept { return Chunk < 64 ? 64 : Chunk < 4096 ? Chunk : 4096; }
};

// The default chunk size for aSize values.
uint64_t DefaultChunk(uint64_t aSize);

// The index below which the optimum is found by an exact search.
uint64_t OptimumBound();

// The first pass over chunk k. Empty when a stop came.
std::optional<TChunkRecord> StepChunk(const TValues& aValues, const TPlan& aPlan, uint64_t k, std::stop_token aStop);

// The walk of state aState before index End - 1 through chunk k (for a state
// no record foresaw).
TTailInfo WalkThrough(const TValues& aValues, const TPlan& aPlan, uint64_t k, int64_t aState);

// What the passes over the records give each chunk: the histogram of the
// states of the steps above it as they enter it (before index End - 1), and
// the tail of each of those states down to index 0.
struct TBoundary {
    THistogram Entering;
    TTransfers Tails;
};

// The pass from the top down, then from the bottom up, over the records of
// every chunk (all there). A state that no record foresaw is walked through
// its chunk; the count of such walks is returned in aUnforeseen.
std::vector<TBoundary> Join(const TValues& aValues, const TPlan& aPlan,
                            const std::vector<std::optional<TChunkRecord>>& aRecords, uint64_t& aUnforeseen,
                            std::stop_token aStop);

// Consecutive rows in columns, under half the size of TRow's.
class TRowColumns {
public:
    // Rows come in order of index, one after the other.
    void push_back(const TRow& r) {
        if (fPrime.empty()) fFirst = r.Index;
        fPrime.push_back(r.Prime);
        fDifference.push_back(r.Difference);
        fEquals.push_back(r.Equals);
        fSiblings.push_back(r.Siblings);
        fOptimum.push_back(static_cast<int8_t>(r.Optimum));
        fTwo.push_back(r.Two);
        fLeastPositive.push_back(r.LeastPositive);
    }
    TRow operator[](size_t i) const {
        TRow r;
        r.Index = fFirst + i;
        r.Prime = fPrime[i];
        r.Difference = fDifference[i];
        r.Equals = fEquals[i];
        r.Two = fTwo[i];
        r.Siblings = fSiblings[i];
        r.Optimum = fOptimum[i];
        r.LeastPositive = fLeastPositive[i];
        return r;
    }
    size_t size() const noexcept { return fPrime.size(); }
    bool empty() const noexcept { return fPrime.empty(); }
    void reserve(size_t n) {
        fPrime.reserve(n);
        fDifference.reserve(n);
        fEquals.reserve(n);
        fSiblings.reserve(n);
        fOptimum.reserve(n);
        fTwo.reserve(n);
        fLeastPositive.reserve(n);
    }

    class TIterator {
    public:
        TIterator(const TRowColumns& aRows, size_t i) : fRows(&aRows), fAt(i) {}
        TRow operator*() const { return (*fRows)[fAt]; }
        TIterator& operator++() {
            ++fAt;
            return *this;
        }
        bool operator!=(const TIterator& o) const { return fAt != o.fAt; }
        bool operator==(const TIterator& o) const { return fAt == o.fAt; }

    private:
        const TRowColumns* fRows;
        size_t fAt;
    };
    TIterator begin() const { return {*this, 0}; }
    TIterator end() const { return {*this, size()}; }

private:
    uint64_t fFirst = 0;
    std::vector<int64_t> fPrime, fDifference;
    std::vector<uint64_t> fEquals, fSiblings;
    std::vector<int8_t> fOptimum;  // the optimum is 0, 1 or none
    std::vector<char> fTwo;
    std::vector<int64_t> fLeastPositive;
};

// The rows of chunk k with index in [aFirstRow, aLastRow].
struct TChunkRows {
    uint64_t Chunk = 0;
    TTally Tally;
    TRowColumns Rows;  // when asked for
};

struct TRowsWork;  // buffers kept from one chunk to the next (Chunks.cpp)

// The second pass over chunk k: every row's values, the tally of those in
// [aFirstRow, aLastRow], and the rows themselves when aKeepRows. Empty when a
// stop came. Throws std::logic_error when the sweep does not end in the
// histogram the join gave the chunk below (a broken invariant).
std::optional<TChunkRows> RowsOfChunk(const TValues& aValues, const TPlan& aPlan, uint64_t k,
                                      const std::vector<TBoundary>& aBoundaries, const std::vector<int64_t>& aSmallest,
                                      uint64_t aFirstRow, uint64_t aLastRow, bool aKeepRows, std::stop_token aStop);

// The same, reusing the buffers of a worker that goes from chunk to chunk.
class TRowsWorker {
public:
    TRowsWorker();
    ~TRowsWorker();
    TRowsWorker(const TRowsWorker&) = delete;
    TRowsWorker& operator=(const TRowsWorker&) = delete;
    std::optional<TChunkRows> Rows(const TValues& aValues, const TPlan& aPlan, uint64_t k,
                                   const std::vector<TBoundary>& aBoundaries, const std::vector<int64_t>& aSmallest,
                                   uint64_t aFirstRow, uint64_t aLastRow, bool aKeepRows, std::stop_token aStop);

private:
    std::unique_ptr<TRowsWork> fWork;
};

}  // namespace quillomar::survey
