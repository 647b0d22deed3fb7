// The walks of a chunk's own steps down to the chunk's lowest index, all at
// once, by a sweep down the chunk.
//
// Each step starts as an entry of its own in state 0. An entry is placed
// index by index and counts, since it began or last changed, the
// placements that left it in state 0 and its least positive state. Entries
// that come to the same state are the same walk from there on: one goes on,
// and both close what they counted as a segment that continues in the
// surviving entry's next one. At the chunk's lowest index every entry closes
// its segment into its exit state, whose tail below is known; composed
// backwards, the segments give every step's walk down to index 0.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "Chunks.h"

namespace quillomar::survey {

// One segment of an entry's walk; resolved, the walk from its start down to
// index 0.
struct TSegment {
    // The segment that follows; for a last segment kLeaves plus the index of
    // its exit state in TTailsWork::Exits; resolved, the index of the tail below.
    uint32_t Next = 0;
    uint32_t Equals = 0;       // within the chunk
    int64_t MinPositive = 0;   // resolved: down to index 0
};
inline constexpr uint32_t kLeaves = 0x80000000u;

// Buffers kept from one chunk to the next.
struct TTailsWork {
    std::vector<TSegment> Segments;
    std::vector<int64_t> Exits;    // the states the last segments leave the chunk with
    std::vector<uint32_t> First;   // per step: its first segment
    std::vector<int64_t> State, Min;
    std::vector<uint64_t> Equals;
    std::vector<uint32_t> Segment;
    std::vector<uint64_t> Count;   // per entry: the steps it stands for
    // Per step i, at i - aFirst: how many later steps are in states -1 and 0
    // before its index (its siblings when its least positive state is 2).
    std::vector<uint64_t> Near;
    THistogram Leaving;            // every step's state as it leaves the chunk
    std::vector<uint32_t> SlotStamp, SlotEntry;
    uint32_t Stamp = 0;
};

// aValues: the chunk's values, index aFirst first; the steps aLow … aEnd - 1
// (aLow >= aFirst >= 1). aEntering: the states of the steps above the
// chunk before index aEnd - 1. aBelow: the tails, below the chunk, of the
// states the steps leave it with. Afterwards step i's walk down to index 0 is the
// segment g = aWork.Segments[aWork.First[i - aFirst]] (resolved) composed
// with the tail aBelow[g.Next]: its equals count is g.Equals plus the tail's,
// its least positive state g.MinPositive, its final state the tail's. False
// when a stop came.
bool ChunkTails(const int64_t* aValues, uint64_t aFirst, uint64_t aLow, uint64_t aEnd, const THistogram& aEntering,
                const TTransfers& aBelow, TTailsWork& aWork, std::stop_token aStop);

}  // namespace quillomar::survey
