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

// The primes of a Count or Below range counted per block of numbers, as far
// as the counting has come: what a checkpoint keeps of it. The blocks are
// counted in runs of kRun.
struct TCounting {
    static constexpr uint64_t kRun = 64;
    uint64_t Width = 0;            // numbers per block
    std::vector<uint64_t> Counts;  // primes per block (0 where not counted)
    std::vector<uint8_t> RunDone;  // per run of blocks: counted

    uint64_t Blocks() const noexcept { return Counts.size(); }
    uint64_t Runs() const noexcept { return RunDone.size(); }
    uint64_t RunsDone() const noexcept;
    bool Whole() const noexcept { return RunsDone() == Runs(); }
    // The same layout (width and blocks), whatever is counted.
    bool SameLayout(const TCounting& o) const noexcept { return Width == o.Width && Blocks() == o.Blocks(); }
};

// The layout a Count or Below range is counted in, nothing counted yet.
// Throws ETooLarge for a range beyond the arithmetic.
TCounting CountingOf(const TRange& aRange);

// What identifies a Count or Below range in a checkpoint (TValues::Fingerprint).
uint64_t RangeFingerprint(const TRange& aRange);

// The values of aRange. Counting the primes of a Count or Below range takes
// a moment: aProgress (may be empty) gets blocks counted of the blocks to
// count; a stop request ends it with nullptr. Throws ETooLarge for a range
// beyond the arithmetic. aCopyList: a List's values are copied, so that they
// may outlive aRange; otherwise aRange must outlive them. aCounting (may be
// null): the runs it has done are taken as counted, when its layout is the
// range's; it gains the runs counted now, also when a stop comes, and aKeep
// (may be empty) gets it as it grows, from the calling thread.
std::unique_ptr<TValues> MakeValues(const TRange& aRange, unsigned aThreads,
                                    const std::function<void(uint64_t, uint64_t)>& aProgress, std::stop_token aStop,
                                    bool aCopyList = false, TCounting* aCounting = nullptr,
                                    const std::function<void(const TCounting&)>& aKeep = {});

}  // namespace quillomar::survey
