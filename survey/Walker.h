// The balance steps of consecutive indexes, with a cache of where they meet.
//
// A step only depends on the state d = upper sum - lower sum: d <= 0 puts
// the next value into the upper pan (d += p), otherwise into the lower one
// (d -= p). Two steps in the same state before the same index are the same
// from there down, so the outcome of a state (what the step ends with from
// there) is kept for every few indexes, over a window of the most recent
// indexes. A new step walks down until it meets a kept state, then takes that outcome and
// keeps the states it walked through. A step that does not meet one inside
// the window walks on to index 0 without the cache: exact, only slower.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <span>
#include <stop_token>
#include <vector>

namespace quillomar::survey {

inline constexpr int64_t kInfinity = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kNoState = std::numeric_limits<int64_t>::min();
inline constexpr uint64_t kNoBound = std::numeric_limits<uint64_t>::max();

// One placement: the state after placing p in state d.
// Without a branch: the side changes in no pattern a predictor could follow.
// Both sides are computed and one chosen by a conditional move, so a walk's
// chain of placements is two instructions a placement long.
inline int64_t Place(int64_t d, int64_t p) noexcept {
    const int64_t lDown = d - p, lUp = d + p;
    return __builtin_expect_with_probability(d > 0, 1, 0.5) ? lDown : lUp;
}

// What a step does from one state before one index down to index 0.
struct TTail {
    int64_t Final = 0;                // the difference after index 0
    int64_t MinPositive = kInfinity;  // least positive state before a placement
    int64_t AtBound = kNoState;       // the state before placing the bound index
    int64_t AtMark = kNoState;        // the state before placing the marked index
    uint32_t Equals = 0;              // placements after which the state is 0
    uint8_t TwoDown = 0;              // index 0 went into the lower pan
};

template <class T>
class TWalker {
public:
    static constexpr uint64_t kWindow = 8192;  // indexes whose states are kept
    static constexpr uint64_t kStride = 8;     // states are kept at every kStride-th index
    static constexpr uint64_t kSlots = kWindow / kStride;
    static constexpr unsigned kWays = 16;      // states kept per index

    // aValues outlive the walker; steps are of its indexes. aBound, aMark:
    // the indexes whose states TTail::AtBound and TTail::AtMark report
    // (kNoBound: none). A short list gets a cache of its own size: a walker
    // costs what its values need, not the whole window.
    TWalker(std::span<const T> aValues, uint64_t aBound, uint64_t aMark, std::stop_token aStop)
        : fValues(aValues.data()),
          fBound(aBound),
          fMark(aMark),
          fStop(std::move(aStop)),
          fSlotMask(std::bit_ceil(std::min<uint64_t>(kSlots, aValues.size() / kStride + 1)) - 1),
          fRing(fSlotMask + 1),
          fPath(std::min<uint64_t>(kWindow, aValues.size()) + 1) {}

    // The step of index aIndex, from state aStart (0 for the step's own
    // start) down to index 0. False when a stop came during a long walk
    // outside the window.
    bool Step(uint64_t aIndex, TTail& aTail, int64_t aStart = 0) {
        const T* v = fValues;
        int64_t d = aStart;
        uint64_t k = aIndex;
        size_t t = 0;
        const uint64_t lLow = aIndex >= kWindow ? aIndex - kWindow + 1 : 0;
        TTail lTail;
        bool lFound = false;
        for (;;) {
            TSlot& s = fRing[(k / kStride) & fSlotMask];
            if (k % kStride == 0 && s.K == k) {
                const int w = Find(s, d);
                if (w >= 0) {
                    lTail = s.R[w];
                    s.Hits = static_cast<uint16_t>(s.Hits | (1u << w));
                    lFound = true;
                    break;
                }
            }
            fPath[t++] = d;
            d = Place(d, static_cast<int64_t>(v[k]));
            if (k == lLow) break;
            --k;
        }
        fStepsWalked += t;
        fPath[t] = d;  // the state after the last placement walked
        if (!lFound) {
            if (lLow == 0) {
                lTail.Final = d;
            } else {
                ++fOutsideWindow;
                if (!WalkOn(lLow - 1, d, lTail)) return false;
            }
        }
        // Back up the walked path: the outcome of each state it went through.
        // The indexes whose state is noted (the bound, the mark, 0) are
        // rarely on it: without them, a loop with less to check.
        const uint64_t lLowest = aIndex + 1 - t;
        const auto lOn = [&](uint64_t aAt) { return aAt >= lLowest && aAt <= aIndex; };
        if (t > 0 && (lOn(fBound) || lOn(fMark) || lLowest == 0)) {
            for (size_t u = t; u-- > 0;) {
                const uint64_t kk = aIndex - u;
                const int64_t dd = fPath[u];
                lTail.Equals += fPath[u + 1] == 0 ? 1 : 0;
                if (dd > 0 && dd < lTail.MinPositive) lTail.MinPositive = dd;
                if (kk == fBound) lTail.AtBound = dd;
                if (kk == fMark) lTail.AtMark = dd;
                if (kk == 0) lTail.TwoDown = dd > 0;
                if (kk % kStride == 0) Keep(kk, dd, lTail);
            }
        } else {
            uint32_t lEquals = lTail.Equals;
            uint64_t lMinPositive = static_cast<uint64_t>(lTail.MinPositive);
            for (size_t u = t; u-- > 0;) {
                const uint64_t kk = aIndex - u;
                const int64_t dd = fPath[u];
                lEquals += fPath[u + 1] == 0 ? 1 : 0;
                // dd - 1 as unsigned: the states <= 0 lie above every positive one.
                const uint64_t lBelow = static_cast<uint64_t>(dd) - 1;
                lMinPositive = lBelow < lMinPositive - 1 ? lBelow + 1 : lMinPositive;
                if (kk % kStride == 0) {
                    lTail.Equals = lEquals;
                    lTail.MinPositive = static_cast<int64_t>(lMinPositive);
                    Keep(kk, dd, lTail);
                }
            }
            lTail.Equals = lEquals;
            lTail.MinPositive = static_cast<int64_t>(lMinPositive);
        }
        aTail = lTail;
        return true;
    }

    uint64_t OutsideWindow() const noexcept { return fOutsideWindow; }
    uint64_t StepsWalked() const noexcept { return fStepsWalked; }

private:
    struct TSlot {
        uint64_t K = std::numeric_limits<uint64_t>::max();  // the index whose states these are
        uint8_t Used = 0;
        uint8_t Hand = 0;    // the next to replace, when full
        uint16_t Hits = 0;   // per state: met since the hand last passed it
        alignas(16) uint8_t F[16] = {};  // a byte of each state, to rule most out at once
        int64_t D[kWays];
        TTail R[kWays];
    };

    static uint8_t Fingerprint(int64_t d) noexcept {
        return static_cast<uint8_t>((static_cast<uint64_t>(d) * 0x9E3779B97F4A7C15ULL) >> 56);
    }

    // The way holding state d, or -1.
    static int Find(const TSlot& s, int64_t d) noexcept {
        static_assert(kWays <= 16);
        const uint8_t f = Fingerprint(d);
#if defined(__SSE2__)
        unsigned lCandidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_load_si128(reinterpret_cast<const __m128i*>(s.F)), _mm_set1_epi8(static_cast<char>(f)))));
#else
        unsigned lCandidates = 0;
        for (unsigned w = 0; w < 16; ++w) lCandidates |= (s.F[w] == f ? 1u : 0u) << w;
#endif
        lCandidates &= (1u << s.Used) - 1;
        while (lCandidates != 0) {
            const int w = __builtin_ctz(lCandidates);
            if (s.D[w] == d) return w;
            lCandidates &= lCandidates - 1;
        }
        return -1;
    }

    // From state d before index k down to 0, without the cache.
    bool WalkOn(uint64_t k, int64_t d, TTail& aTail) {
        TTail r;
        const T* v = fValues;
        // The least positive state less one, as unsigned: the states <= 0
        // lie above every positive one, so it is a minimum without a branch.
        uint64_t lMinBelow = static_cast<uint64_t>(r.MinPositive) - 1;
        uint32_t lEquals = 0;
        // Places the indexes aHigh down to aLow, noting no state.
        const auto lPlace = [&](uint64_t aHigh, uint64_t aLow) {
            for (uint64_t kk = aHigh + 1; kk-- > aLow;) {
                const uint64_t lBelow = static_cast<uint64_t>(d) - 1;
                lMinBelow = lBelow < lMinBelow ? lBelow : lMinBelow;
                d = Place(d, static_cast<int64_t>(v[kk]));
                lEquals += d == 0 ? 1 : 0;
            }
        };
        // In runs down to the next index whose state is noted (the bound,
        // the mark, index 0) or after which a stop is looked for.
        constexpr uint64_t kStopEvery = uint64_t{1} << 20;
        for (uint64_t lHigh = k;;) {
            uint64_t lLow = lHigh & ~(kStopEvery - 1);
            if (fBound <= lHigh && fBound > lLow) lLow = fBound;
            if (fMark <= lHigh && fMark > lLow) lLow = fMark;
            if (lHigh > lLow) lPlace(lHigh, lLow + 1);
            if (lLow == fBound) r.AtBound = d;
            if (lLow == fMark) r.AtMark = d;
            if (lLow == 0) r.TwoDown = d > 0;
            lPlace(lLow, lLow);
            if (lLow % kStopEvery == 0 && fStop.stop_requested()) return false;
            if (lLow == 0) break;
            lHigh = lLow - 1;
        }
        fStepsWalked += k + 1;
        r.MinPositive = static_cast<int64_t>(lMinBelow + 1);
        r.Equals = lEquals;
        r.Final = d;
        aTail = r;
        return true;
    }

    // Keeps the outcome of state d before index k; when the index's states
    // are full, replaces one not met since the hand last passed (a clock).
    void Keep(uint64_t k, int64_t d, const TTail& aTail) {
        TSlot& s = fRing[(k / kStride) & fSlotMask];
        if (s.K != k) {
            s.K = k;
            s.Used = 0;
            s.Hand = 0;
            s.Hits = 0;
        }
        unsigned w;
        if (s.Used < kWays) {
            w = s.Used++;
        } else {
            while (s.Hits & (1u << s.Hand)) {
                s.Hits = static_cast<uint16_t>(s.Hits & ~(1u << s.Hand));
                s.Hand = static_cast<uint8_t>((s.Hand + 1) % kWays);
            }
            w = s.Hand;
            s.Hand = static_cast<uint8_t>((s.Hand + 1) % kWays);
        }
        s.D[w] = d;
        s.F[w] = Fingerprint(d);
        s.R[w] = aTail;
        s.Hits = static_cast<uint16_t>(s.Hits & ~(1u << w));
    }

    const T* fValues;
    uint64_t fBound;
    uint64_t fMark;
    std::stop_token fStop;
    uint64_t fSlotMask;  // slots - 1, a power of two less one
    std::vector<TSlot> fRing;
    std::vector<int64_t> fPath;
    uint64_t fOutsideWindow = 0;
    uint64_t fStepsWalked = 0;
};

}  // namespace quillomar::survey
