// The join of the entries of equal states, shared by the sweeps of the
// rows and of the chunks' tails: open addressing over a table of at least
// twice the entries, a slot taken when its stamp is this join's (the
// table stays between joins and is cleared only when the stamp wraps).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillomar::survey {

// Keeps the first entry of each state of aState, moved to the front in
// order: aMove(w, j) moves entry j's other columns to w. Each later entry j
// of a state is handed to aMerge(e, j), e the kept entry of its state.
// Joins the first n entries of aState and returns how many are kept; the
// caller sizes the columns to them (the sweeps pad them to whole vectors).
template <class TMove, class TMerge>
size_t JoinStates(size_t n, std::vector<int64_t>& aState, std::vector<uint32_t>& aSlotStamp,
                  std::vector<uint32_t>& aSlotEntry, uint32_t& aStamp, TMove aMove, TMerge aMerge) {
    size_t lSlots = 64;
    while (lSlots < 2 * n) lSlots *= 2;
    if (aSlotStamp.size() < lSlots) {
        aSlotStamp.assign(lSlots, 0);
        aSlotEntry.resize(lSlots);
        aStamp = 0;
    }
    if (++aStamp == 0) {
        std::fill(aSlotStamp.begin(), aSlotStamp.end(), 0);
        aStamp = 1;
    }
    const size_t lMask = lSlots - 1;
    const int lShift = 64 - __builtin_ctzll(lSlots);
    size_t w = 0;
    for (size_t j = 0; j < n; ++j) {
        const int64_t x = aState[j];
        size_t h = static_cast<size_t>((static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL) >> lShift);
        for (;;) {
            if (aSlotStamp[h] != aStamp) {
                aSlotStamp[h] = aStamp;
                aSlotEntry[h] = static_cast<uint32_t>(w);
                aState[w] = x;
                aMove(w, j);
                ++w;
                break;
            }
            const uint32_t e = aSlotEntry[h];
            if (aState[e] == x) {
                aMerge(e, j);
                break;
            }
            h = (h + 1) & lMask;
        }
    }
    return w;
}

}  // namespace quillomar::survey
