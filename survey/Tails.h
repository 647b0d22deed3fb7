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
    uint32_t Next = 0;       // the segment that follows, or, resolved, the index of the tail below
    uint64_t Equals = 0;
    int64_t MinPositive = 0;
    int64_t Exit = 0;        // the state it leaves the chunk with (last segments), or, resolved, the final state
};

// Buffers kept from one chunk to the next.
struct TTailsWork {
    std::vector<TSegment> Segments;
    std::vector<uint32_t> First;   // per step: its first segment
    std::vector<int64_t> State, Min;
    std::vector<uint32_t> Equals, Segment;
    std::vector<uint32_t> SlotStamp, SlotEntry;
    uint32_t Stamp = 0;
};

// aValues: the chunk's values, index aFirst first; the steps aLow … aEnd - 1
// (aLow >= aFirst >= 1). aBelow: the tails, below the chunk, of the states
// the steps leave it with. Afterwards step i's walk down to index 0 is the
// segment aWork.Segments[aWork.First[i - aFirst]] (resolved). False when a
// stop came.
bool ChunkTails(const int64_t* aValues, uint64_t aFirst, uint64_t aLow, uint64_t aEnd, const TTransfers& aBelow,
                TTailsWork& aWork, std::stop_token aStop);

}  // namespace quillomar::survey
