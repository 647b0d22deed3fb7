// The streams: the states in which the walks of all later indexes stand just
// before an index's value is placed, as the sibling sweep holds them.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "Chunks.h"
#include "Survey.h"

namespace quillomar::survey {

// The states before every index i of chunk k with aFirst <= i <= aLast and
// (i - aFirst) divisible by aEvery, to aState in ascending order of index
// and state. A sweep down the chunk from its entering histogram keeps a
// histogram every few thousand indexes; each stretch is then swept again
// from the bottom stretch up, so memory stays that of one stretch's states.
// False when a stop came.
bool StreamsOfChunk(const TValues& aValues, const TPlan& aPlan, uint64_t k, const std::vector<TBoundary>& aBoundaries,
                    uint64_t aFirst, uint64_t aLast, uint64_t aEvery, const TRowSource::TStreamState& aState,
                    std::stop_token aStop);

}  // namespace quillomar::survey
