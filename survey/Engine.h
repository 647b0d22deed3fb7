// The survey's phases on worker threads: the primes counted, the first pass
// over every chunk, the join, the rows chunk by chunk in index order; a
// checkpoint now and then; progress with the time left.
#pragma once

#include <memory>
#include <vector>
#include <stop_token>

#include "Survey.h"
#include "Chunks.h"
#include "Values.h"

namespace quillomar::survey {

TSummary RunEngine(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop);

// The same over values given as they are; aRange gives the name and the
// options (threads, rows, checkpoint, chunk size), not the values.
// The rows (and the streams) of a survey whose join is done, on demand: what
// the Engine hands to the RowSource callback, for any runner of the chunks.
std::shared_ptr<const TRowSource> MakeRowSource(std::shared_ptr<const TValues> aValues, const TPlan& aPlan,
                                                std::vector<TBoundary> aBoundaries, unsigned aThreads);

TSummary RunEngine(std::unique_ptr<TValues> aValues, const TRange& aRange, const TCallbacks& aCallbacks,
                   std::stop_token aStop);

}  // namespace quillomar::survey
