// One survey over values in memory: the balance steps forward, on two
// threads for long lists, then the sibling sweep down, then the rows.
#pragma once

#include <cstdint>
#include <stop_token>

#include "Survey.h"

namespace quillomar::survey {

// aPrimes: the values are the first primes in order (the optimum column is
// computed). aTotal: the rows of the complete range (more than aCount - 1
// when a stop cut the values short). aThreads: as TRange::Threads. Fills everything but Range and Seconds.
template <class T>
void RunSurvey(const T* aValues, uint64_t aCount, bool aPrimes, uint64_t aTotal, unsigned aThreads,
               const TCallbacks& aCallbacks, std::stop_token aStop, TSummary& aSummary);

}  // namespace quillomar::survey
