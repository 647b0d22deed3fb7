// The values a survey walks, by index: a list held in memory, or the first
// primes (a count of them, or those below a bound), generated on demand by
// libprimesieve from a table of prime counts per block of numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "Survey.h"

namespace quillomar::survey {

class TValues {
public:
    virtual ~TValues() = default;
    // The number of values; indexes run from 0.
    virtual uint64_t Size() const = 0;
    // The values of indexes [aFirst, aEnd), replacing aOut's content. Safe
    // to call from several threads at once.
    virtual void Fetch(uint64_t aFirst, uint64_t aEnd, std::vector<int64_t>& aOut) const = 0;
    // The values are the first primes in order (the optimum is computed).
    virtual bool FirstPrimes() const = 0;
    // Identifies the values for a checkpoint: same kind, same bound, same list.
    virtual uint64_t Fingerprint() const = 0;
    // The first index at or after aFrom holding aValue, or -1 when there is
    // none.
    virtual int64_t IndexOf(int64_t aValue, uint64_t aFrom) const = 0;
};

// The values of aRange. Counting the primes of a Count or Below range takes
// a moment: aProgress (may be empty) gets blocks counted of the blocks to
// count; a stop request ends it with nullptr. Throws ETooLarge for a range
// beyond the arithmetic. aCopyList: a List's values are copied, so that they
// may outlive aRange; otherwise aRange must outlive them.
std::unique_ptr<TValues> MakeValues(const TRange& aRange, unsigned aThreads,
                                    const std::function<void(uint64_t, uint64_t)>& aProgress, std::stop_token aStop,
                                    bool aCopyList = false);

}  // namespace quillomar::survey
