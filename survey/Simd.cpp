#include "Simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillomar::survey {
namespace {

// The sibling count and the placement of every state, in one pass that the
// compiler vectorises. n is a multiple of kLanes; the lanes past the
// histogram's entries hold no steps (count 0).
uint64_t CountAndPlacePlain(int64_t* __restrict s, const uint64_t* __restrict c, size_t n, int64_t aLow, int64_t aValue) {
    uint64_t lCount = 0;
    for (size_t j = 0; j < n; ++j) {
        const int64_t x = s[j];
        const int64_t lDown = -static_cast<int64_t>(x > 0);  // all ones when x goes down
        const uint64_t lIn = ~static_cast<uint64_t>(lDown) & (uint64_t{0} - static_cast<uint64_t>(x >= aLow));
        lCount += c[j] & lIn;
        s[j] = x + ((aValue ^ lDown) - lDown);
    }
    return lCount;
}

__attribute__((target("avx2"))) uint64_t CountAndPlaceAvx2(int64_t* __restrict s, const uint64_t* __restrict c,
                                                           size_t n, int64_t aLow, int64_t aValue) {
    return CountAndPlacePlain(s, c, n, aLow, aValue);
}

#if defined(__x86_64__)
// The sum of a vector's eight lanes.
__attribute__((target("avx512f"))) uint64_t LaneSum(__m512i x) {
    alignas(64) uint64_t lLanes[kLanes];
    _mm512_store_si512(lLanes, x);
    uint64_t lSum = 0;
    for (uint64_t c : lLanes) lSum += c;
    return lSum;
}

// Eight states at a time: the side of each state and whether it counts as a
// sibling are masks, the step one masked add.
__attribute__((target("avx512f"))) uint64_t CountAndPlaceAvx512(int64_t* __restrict s, const uint64_t* __restrict c,
                                                               size_t n, int64_t aLow, int64_t aValue) {
    const __m512i lZero = _mm512_setzero_si512();
    const __m512i lLow = _mm512_set1_epi64(aLow);
    const __m512i lUp = _mm512_set1_epi64(aValue);
    const __m512i lDownBy = _mm512_set1_epi64(-aValue);
    __m512i lCount = lZero;
    for (size_t j = 0; j < n; j += kLanes) {
        const __m512i x = _mm512_loadu_si512(s + j);
        const __mmask8 lDown = _mm512_cmpgt_epi64_mask(x, lZero);
        const __mmask8 lIn = _mm512_mask_cmpge_epi64_mask(static_cast<__mmask8>(~lDown), x, lLow);
        lCount = _mm512_mask_add_epi64(lCount, lIn, lCount, _mm512_loadu_si512(c + j));
        _mm512_storeu_si512(s + j, _mm512_add_epi64(x, _mm512_mask_blend_epi64(lDown, lUp, lDownBy)));
    }
    return LaneSum(lCount);
}
#endif

// The placement alone, for a sweep that only wants the states.
void PlacePlain(int64_t* __restrict s, size_t n, int64_t aValue) {
    for (size_t j = 0; j < n; ++j) {
        const int64_t x = s[j];
        const int64_t lDown = -static_cast<int64_t>(x > 0);
        s[j] = x + ((aValue ^ lDown) - lDown);
    }
}

__attribute__((target("avx2"))) void PlaceAvx2(int64_t* __restrict s, size_t n, int64_t aValue) {
    PlacePlain(s, n, aValue);
}

#if defined(__x86_64__)
__attribute__((target("avx512f"))) void PlaceAvx512(int64_t* __restrict s, size_t n, int64_t aValue) {
    const __m512i lZero = _mm512_setzero_si512();
    const __m512i lUp = _mm512_set1_epi64(aValue);
    const __m512i lDownBy = _mm512_set1_epi64(-aValue);
    for (size_t j = 0; j < n; j += kLanes) {
        const __m512i x = _mm512_loadu_si512(s + j);
        const __mmask8 lDown = _mm512_cmpgt_epi64_mask(x, lZero);
        _mm512_storeu_si512(s + j, _mm512_add_epi64(x, _mm512_mask_blend_epi64(lDown, lUp, lDownBy)));
    }
}
#endif

// Places aValue for every entry; aCounted: the state after it is one before
// a placement of the chunk (not the exit). The sweeps pass a multiple of
// kLanes; the block loops below, any n.
void PlaceEntriesPlain(int64_t* __restrict s, uint64_t* __restrict eq, int64_t* __restrict mn,
                       const uint64_t* __restrict c, size_t n, int64_t aValue, bool aCounted, uint64_t& aNear) {
    const int64_t lCounted = aCounted ? -1 : 0;
    uint64_t lNear = 0;
    for (size_t j = 0; j < n; ++j) {
        const int64_t x = s[j];
        const int64_t lDown = -static_cast<int64_t>(x > 0);
        const int64_t y = x + ((aValue ^ lDown) - lDown);
        s[j] = y;
        eq[j] += static_cast<uint64_t>(y == 0);
        // y + 1 as unsigned is at most 1 for the states -1 and 0 alone.
        lNear += c[j] & (uint64_t{0} - static_cast<uint64_t>(static_cast<uint64_t>(y) + 1 <= 1));
        // y - 1 as unsigned: the states <= 0 lie above every positive one.
        const uint64_t lBelow = static_cast<uint64_t>(y) - 1;
        const uint64_t lMin = static_cast<uint64_t>(mn[j]) - 1;
        const int64_t lNew = static_cast<int64_t>((lBelow < lMin ? lBelow : lMin) + 1);
        mn[j] = (lNew & lCounted) | (mn[j] & ~lCounted);
    }
    aNear += lNear;
}

__attribute__((target("avx2"))) void PlaceEntriesAvx2(int64_t* __restrict s, uint64_t* __restrict eq,
                                                      int64_t* __restrict mn, const uint64_t* __restrict c, size_t n,
                                                      int64_t aValue, bool aCounted, uint64_t& aNear) {
    PlaceEntriesPlain(s, eq, mn, c, n, aValue, aCounted, aNear);
}

#if defined(__x86_64__)
// Eight entries at a time: the side, the equals and the least positive
// state are masks and a native unsigned minimum.
__attribute__((target("avx512f"))) void PlaceEntriesAvx512(int64_t* __restrict s, uint64_t* __restrict eq,
                                                           int64_t* __restrict mn, const uint64_t* __restrict c,
                                                           size_t n, int64_t aValue, bool aCounted, uint64_t& aNear) {
    const __m512i lZero = _mm512_setzero_si512();
    const __m512i lOne = _mm512_set1_epi64(1);
    const __m512i lUp = _mm512_set1_epi64(aValue);
    const __m512i lDownBy = _mm512_set1_epi64(-aValue);
    __m512i lNear = lZero;
    for (size_t j = 0; j < n; j += kLanes) {
        const __m512i x = _mm512_loadu_si512(s + j);
        const __mmask8 lDown = _mm512_cmpgt_epi64_mask(x, lZero);
        const __m512i y = _mm512_add_epi64(x, _mm512_mask_blend_epi64(lDown, lUp, lDownBy));
        _mm512_storeu_si512(s + j, y);
        const __mmask8 lIsZero = _mm512_cmpeq_epi64_mask(y, lZero);
        const __m512i e = _mm512_loadu_si512(eq + j);
        _mm512_storeu_si512(eq + j, _mm512_mask_add_epi64(e, lIsZero, e, lOne));
        const __m512i lSteps = _mm512_loadu_si512(c + j);
        // The states -1 and 0: y + 1 at most 1 as unsigned.
        const __mmask8 lIsNear = _mm512_cmple_epu64_mask(_mm512_add_epi64(y, lOne), lOne);
        lNear = _mm512_mask_add_epi64(lNear, lIsNear, lNear, lSteps);
        if (aCounted) {
            const __m512i m = _mm512_loadu_si512(mn + j);
            const __m512i lBelow = _mm512_sub_epi64(y, lOne);
            const __m512i lMin = _mm512_mask_min_epu64(lBelow, 0xFF, lBelow, _mm512_sub_epi64(m, lOne));
            _mm512_storeu_si512(mn + j, _mm512_add_epi64(lMin, lOne));
        }
    }
    aNear += LaneSum(lNear);
}
#endif

// The block loops without AVX-512: the single placements in turn, each over
// the entries that have begun by then. (Held in registers, eight states a
// vector, they need unsigned 64-bit compares and masks that AVX2 lacks:
// written in generic vectors they came out several times slower.)
void PlaceBlockPlain(int64_t* s, size_t aFrom, const int64_t* aValues) {
    for (size_t k = 0; k < kBlock; ++k) PlacePlain(s, aFrom + k + 1, aValues[kBlock - 1 - k]);
}

__attribute__((target("avx2"))) void PlaceBlockAvx2(int64_t* s, size_t aFrom, const int64_t* aValues) {
    for (size_t k = 0; k < kBlock; ++k) PlaceAvx2(s, aFrom + k + 1, aValues[kBlock - 1 - k]);
}

void PlaceEntriesBlockPlain(int64_t* s, uint64_t* eq, int64_t* mn, const uint64_t* c, size_t aFrom,
                            const int64_t* aValues, uint64_t* aNear) {
    for (size_t k = 0; k < kBlock; ++k) {
        PlaceEntriesPlain(s, eq, mn, c, aFrom + k + 1, aValues[kBlock - 1 - k], true, aNear[k]);
    }
}

__attribute__((target("avx2"))) void PlaceEntriesBlockAvx2(int64_t* s, uint64_t* eq, int64_t* mn, const uint64_t* c,
                                                           size_t aFrom, const int64_t* aValues, uint64_t* aNear) {
    for (size_t k = 0; k < kBlock; ++k) {
        PlaceEntriesAvx2(s, eq, mn, c, aFrom + k + 1, aValues[kBlock - 1 - k], true, aNear[k]);
    }
}

#if defined(__x86_64__)
// The lanes of entries j … j + kLanes - 1 that are at most aLast.
inline __mmask8 ActiveMask(size_t j, size_t aLast) {
    if (aLast < j) return 0;
    return aLast - j >= kLanes - 1 ? 0xFF : static_cast<__mmask8>((1u << (aLast - j + 1)) - 1);
}

// One placement of aUp for the lanes of aActive: a state > 0 goes down.
[[gnu::always_inline]] inline __attribute__((target("avx512f"))) __m512i PlaceLanes(__m512i x, __mmask8 aActive,
                                                                                     __m512i aUp) {
    const __mmask8 lDown = _mm512_mask_cmpgt_epi64_mask(aActive, x, _mm512_setzero_si512());
    return _mm512_mask_sub_epi64(_mm512_mask_add_epi64(x, aActive, x, aUp), lDown, x, aUp);
}

// Eight entries through the block's placements, in registers; kEvery: every
// lane takes part in every placement (the entries below aFrom).
template <bool kEvery>
[[gnu::always_inline]] inline __attribute__((target("avx512f"))) void PlaceGroupAvx512(
    int64_t* __restrict s, size_t j, size_t aFrom, const __m512i (&aUp)[kBlock]) {
    __m512i x = _mm512_loadu_si512(s + j);
    for (size_t k = 0; k < kBlock; ++k) x = PlaceLanes(x, kEvery ? 0xFF : ActiveMask(j, aFrom + k), aUp[k]);
    _mm512_storeu_si512(s + j, x);
}

__attribute__((target("avx512f"))) void PlaceBlockAvx512(int64_t* __restrict s, size_t aFrom,
                                                         const int64_t* __restrict aValues) {
    __m512i lUp[kBlock];
    for (size_t k = 0; k < kBlock; ++k) lUp[k] = _mm512_set1_epi64(aValues[kBlock - 1 - k]);
    const size_t lEvery = aFrom / kLanes * kLanes;
    for (size_t j = 0; j < lEvery; j += kLanes) PlaceGroupAvx512<true>(s, j, aFrom, lUp);
    for (size_t j = lEvery; j < Lanes(aFrom + kBlock); j += kLanes) PlaceGroupAvx512<false>(s, j, aFrom, lUp);
}

template <bool kEvery>
[[gnu::always_inline]] inline __attribute__((target("avx512f"))) void PlaceEntriesGroupAvx512(
    int64_t* __restrict s, uint64_t* __restrict eq, int64_t* __restrict mn, const uint64_t* __restrict c, size_t j,
    size_t aFrom, const __m512i (&aUp)[kBlock], __m512i (&aNear)[kBlock]) {
    const __m512i lZero = _mm512_setzero_si512();
    const __m512i lOne = _mm512_set1_epi64(1);
    __m512i x = _mm512_loadu_si512(s + j);
    __m512i e = _mm512_loadu_si512(eq + j);
    // The least positive state less one: the states <= 0 lie above every
    // positive one, as unsigned.
    __m512i m = _mm512_sub_epi64(_mm512_loadu_si512(mn + j), lOne);
    const __m512i lSteps = _mm512_loadu_si512(c + j);
    for (size_t k = 0; k < kBlock; ++k) {
        const __mmask8 a = kEvery ? 0xFF : ActiveMask(j, aFrom + k);
        x = PlaceLanes(x, a, aUp[k]);
        e = _mm512_mask_add_epi64(e, _mm512_mask_cmpeq_epi64_mask(a, x, lZero), e, lOne);
        // The states -1 and 0: x + 1 at most 1 as unsigned.
        const __mmask8 lIsNear = _mm512_mask_cmple_epu64_mask(a, _mm512_add_epi64(x, lOne), lOne);
        aNear[k] = _mm512_mask_add_epi64(aNear[k], lIsNear, aNear[k], lSteps);
        m = _mm512_mask_min_epu64(m, a, m, _mm512_sub_epi64(x, lOne));
    }
    _mm512_storeu_si512(s + j, x);
    _mm512_storeu_si512(eq + j, e);
    _mm512_storeu_si512(mn + j, _mm512_add_epi64(m, lOne));
}

__attribute__((target("avx512f"))) void PlaceEntriesBlockAvx512(int64_t* __restrict s, uint64_t* __restrict eq,
                                                                int64_t* __restrict mn, const uint64_t* __restrict c,
                                                                size_t aFrom, const int64_t* __restrict aValues,
                                                                uint64_t* __restrict aNear) {
    __m512i lUp[kBlock], lNear[kBlock];
    for (size_t k = 0; k < kBlock; ++k) {
        lUp[k] = _mm512_set1_epi64(aValues[kBlock - 1 - k]);
        lNear[k] = _mm512_setzero_si512();
    }
    const size_t lEvery = aFrom / kLanes * kLanes;
    for (size_t j = 0; j < lEvery; j += kLanes) PlaceEntriesGroupAvx512<true>(s, eq, mn, c, j, aFrom, lUp, lNear);
    for (size_t j = lEvery; j < Lanes(aFrom + kBlock); j += kLanes) {
        PlaceEntriesGroupAvx512<false>(s, eq, mn, c, j, aFrom, lUp, lNear);
    }
    for (size_t k = 0; k < kBlock; ++k) aNear[k] += LaneSum(lNear[k]);
}
#endif

}  // namespace

bool Runs(TWidth aWidth) noexcept {
#if defined(__x86_64__)
    __builtin_cpu_init();
    switch (aWidth) {
        case TWidth::Plain:
            return true;
        case TWidth::Avx2:
            return __builtin_cpu_supports("avx2");
        case TWidth::Avx512:
            return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return aWidth == TWidth::Plain;
#endif
}

TWidth Widest() noexcept {
    if (Runs(TWidth::Avx512)) return TWidth::Avx512;
    if (Runs(TWidth::Avx2)) return TWidth::Avx2;
    return TWidth::Plain;
}

namespace {

#if !defined(__x86_64__)
// No wider loops than the plain ones.
constexpr TCountAndPlace CountAndPlaceAvx512 = CountAndPlacePlain;
constexpr TPlace PlaceAvx512 = PlacePlain;
constexpr TPlaceEntries PlaceEntriesAvx512 = PlaceEntriesPlain;
constexpr TPlaceBlock PlaceBlockAvx512 = PlaceBlockPlain;
constexpr TPlaceEntriesBlock PlaceEntriesBlockAvx512 = PlaceEntriesBlockPlain;
#endif

// The loop of aWidth among one loop's widths.
template <class TLoop>
TLoop Pick(TWidth aWidth, TLoop aAvx512, TLoop aAvx2, TLoop aPlain) noexcept {
    if (aWidth == TWidth::Avx512) return aAvx512;
    if (aWidth == TWidth::Avx2) return aAvx2;
    return aPlain;
}

}  // namespace

TCountAndPlace CountAndPlaceLoop(TWidth aWidth) noexcept {
    return Pick<TCountAndPlace>(aWidth, CountAndPlaceAvx512, CountAndPlaceAvx2, CountAndPlacePlain);
}

TPlace PlaceLoop(TWidth aWidth) noexcept { return Pick<TPlace>(aWidth, PlaceAvx512, PlaceAvx2, PlacePlain); }

TPlaceEntries PlaceEntriesLoop(TWidth aWidth) noexcept {
    return Pick<TPlaceEntries>(aWidth, PlaceEntriesAvx512, PlaceEntriesAvx2, PlaceEntriesPlain);
}

TPlaceBlock PlaceBlockLoop(TWidth aWidth) noexcept {
    return Pick<TPlaceBlock>(aWidth, PlaceBlockAvx512, PlaceBlockAvx2, PlaceBlockPlain);
}

TPlaceEntriesBlock PlaceEntriesBlockLoop(TWidth aWidth) noexcept {
    return Pick<TPlaceEntriesBlock>(aWidth, PlaceEntriesBlockAvx512, PlaceEntriesBlockAvx2, PlaceEntriesBlockPlain);
}

}  // namespace quillomar::survey
