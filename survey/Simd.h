// The sweeps' inner loops: every state of a histogram placed at once, in
// each width of vector the processor may run. The arrays hold a multiple of
// kLanes entries; the sweeps pad them with entries of no steps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillomar::survey {

inline constexpr size_t kLanes = 8;

// n rounded up to a multiple of kLanes.
inline size_t Lanes(size_t n) noexcept { return (n + kLanes - 1) / kLanes * kLanes; }

enum class TWidth { Plain, Avx2, Avx512 };

// The processor runs the width.
bool Runs(TWidth aWidth) noexcept;
// The widest width the processor runs.
TWidth Widest() noexcept;

// For every state s[j]: counts c[j] when aLow <= s[j] <= 0, then places
// aValue (s[j] <= 0 adds it, otherwise subtracts it). Returns the count.
using TCountAndPlace = uint64_t (*)(int64_t* s, const uint64_t* c, size_t n, int64_t aLow, int64_t aValue);
// For every state s[j]: places aValue, counting nothing.
using TPlace = void (*)(int64_t* s, size_t n, int64_t aValue);
// For every entry: places aValue, adds 1 to eq[j] when the state is then 0
// and, when aCounted, lowers mn[j] (a positive state or kInfinity) to the
// state when that is positive and less; adds c[j], the steps the entry
// stands for, to aNear when the state is then 0 or -1.
using TPlaceEntries = void (*)(int64_t* s, uint64_t* eq, int64_t* mn, const uint64_t* c, size_t n, int64_t aValue,
                               bool aCounted, uint64_t& aNear);

// The block loops make kBlock placements in one pass over the states,
// each vector of states held in registers through them. Placement k places
// aValues[kBlock - 1 - k] (aValues: the block's values, lowest index first)
// for the entries 0 … aFrom + k: entry aFrom + k is the step whose own
// placement is placement k (the entries above it are left as they are).
// The arrays hold at least Lanes(aFrom + kBlock) entries.
inline constexpr size_t kBlock = 8;
using TPlaceBlock = void (*)(int64_t* s, size_t aFrom, const int64_t* aValues);
// The same, every placement counted as TPlaceEntries counts it; aNear[k]
// gains the steps in states 0 and -1 after placement k.
using TPlaceEntriesBlock = void (*)(int64_t* s, uint64_t* eq, int64_t* mn, const uint64_t* c, size_t aFrom,
                                    const int64_t* aValues, uint64_t* aNear);

// The loops of a width the processor runs.
TCountAndPlace CountAndPlaceLoop(TWidth aWidth) noexcept;
TPlace PlaceLoop(TWidth aWidth) noexcept;
TPlaceEntries PlaceEntriesLoop(TWidth aWidth) noexcept;
TPlaceBlock PlaceBlockLoop(TWidth aWidth) noexcept;
TPlaceEntriesBlock PlaceEntriesBlockLoop(TWidth aWidth) noexcept;

}  // namespace quillomar::survey
